import QtQuick
import Velnoria
import Velnoria.Core

// Synced lyrics: the current line larger, kept in the middle; each line is a
// control that seeks to its time. One focus section, so the line last
// focused is the one focus comes back to when the panel is shown again.
SectionFocusScope {
    id: panel
    sectionId: "lyrics-panel"

    // [{timeMs, text}]
    property var lines: []
    signal seek(int timeMs)
    property alias currentIndex: list.currentIndex

    // Followed only while shown, as the seek bar: hidden lyrics neither
    // scroll nor make the window redraw.
    property int shownPositionMs: 0
    Binding on shownPositionMs {
        when: panel.visible
        value: Playback.positionMs
        restoreMode: Binding.RestoreNone
    }
    readonly property int activeIndex: PlayerRules.activeLyricIndex(lines, shownPositionMs)
    onActiveIndexChanged: scrollToActive()
    onHeightChanged: scrollToActive()
    function scrollToActive() {
        if (activeIndex < 0) return
        const target = PlayerRules.lyricScrollTarget(activeIndex, list.height, Math.max(0, list.contentHeight - list.height))
        if (Theme.reducedMotion) { scroller.stop(); list.contentY = target }
        else { scroller.to = target; scroller.restart() }
    }
    NumberAnimation { id: scroller; target: list; property: "contentY"; duration: 300; easing.type: Easing.OutCubic }

    ListView {
        id: list
        objectName: "lyrics-list"
        anchors.fill: parent
        clip: true
        model: panel.lines
        focus: true
        keyNavigationEnabled: true
        highlightFollowsCurrentItem: false
        boundsBehavior: Flickable.StopAtBounds
        onCountChanged: if (count > 0) currentIndex = Math.min(count - 1, panel.rememberedIndex(panel.lines.map((l, i) => "lyric-" + i)))

        delegate: SectionFocusItem {
            id: line
            required property var modelData
            required property int index
            readonly property bool active: index === panel.activeIndex
            itemKey: "lyric-" + index
            frameRadius: 12
            width: ListView.view.width
            height: 40
            // The list clips: the line's control stands inside its 40 high
            // row by the frame's inset, so its frame shows whole there.
            MediaFocusable {
                objectName: "lyric-" + line.index
                x: frameInset
                y: frameInset
                width: line.width - 2 * frameInset
                height: 40 - 2 * frameInset
                radius: 8
                focus: true
                semanticLabel: line.modelData.text
                Accessible.selected: line.active
                onTapped: panel.seek(line.modelData.timeMs)
                KitText {
                    anchors.centerIn: parent
                    width: parent.width - 16
                    horizontalAlignment: Text.AlignHCenter
                    text: line.modelData.text
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: line.active ? "white" : Qt.rgba(1, 1, 1, 0.38)
                    font.pixelSize: line.active ? 18 : 15
                    font.weight: line.active ? 600 : 400
                    Accessible.ignored: true
                }
            }
        }
    }
}
