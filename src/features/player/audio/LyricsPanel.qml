import QtQuick
import Velnoria
import Velnoria.Core

// Synced lyrics: the current line larger, kept in the middle; each line is a
// control that seeks to its time.
ListView {
    id: panel
    objectName: "lyrics-panel"

    // [{timeMs, text}]
    property var lines: []
    signal seek(int timeMs)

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
        const target = PlayerRules.lyricScrollTarget(activeIndex, height, Math.max(0, contentHeight - height))
        if (Theme.reducedMotion) { scroller.stop(); contentY = target }
        else { scroller.to = target; scroller.restart() }
    }
    NumberAnimation { id: scroller; target: panel; property: "contentY"; duration: 300; easing.type: Easing.OutCubic }

    clip: true
    model: lines
    activeFocusOnTab: true
    keyNavigationEnabled: true
    highlightFollowsCurrentItem: false
    boundsBehavior: Flickable.StopAtBounds

    delegate: Item {
        id: line
        required property var modelData
        required property int index
        objectName: "lyric-" + index
        width: panel.width
        height: 40
        readonly property bool active: index === panel.activeIndex
        Accessible.role: Accessible.Button
        Accessible.name: modelData.text
        Accessible.selected: active
        Accessible.onPressAction: panel.seek(modelData.timeMs)
        Rectangle {
            anchors.fill: parent
            anchors.margins: 2
            radius: 8
            color: "transparent"
            border.width: panel.activeFocus && panel.currentIndex === line.index && InputModality.isKeyDriven ? 2 : 0
            border.color: "white"
        }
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
        MouseArea {
            anchors.fill: parent
            onClicked: { panel.currentIndex = line.index; panel.seek(line.modelData.timeMs) }
        }
    }
    Keys.onPressed: (event) => {
        if (KitMetrics.isActivateKey(event.key) && currentIndex >= 0) {
            event.accepted = true
            panel.seek(lines[currentIndex].timeMs)
        }
    }
}
