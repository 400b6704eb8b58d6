import QtQuick
import Velnoria
import Velnoria.Core

// The floating list of suggestions under the search field: each row the
// glyph of its type or kind, the title and the subtitle. Each row is a Tab
// stop; Enter, Space, Select or a tap picks it, Escape closes the panel.
FocusScope {
    id: panel

    property bool shown: false
    property var suggestions: []
    property Item nextFocus: null

    readonly property Item firstRow: rowRepeater.count > 0 ? rowRepeater.itemAt(0) : null

    signal chosen(int index)
    signal dismissed()

    visible: shown && suggestions.length > 0
    height: visible ? rows.height + 8 : 0

    // Frosted glass shows nothing sharp through it: with no blur of the page
    // behind, the tint lies on the page's own colour rather than on the
    // tab chips under the panel.
    Rectangle {
        objectName: "suggest-panel-base"
        anchors.fill: parent
        radius: 16
        color: Theme.background
    }
    Rectangle {
        anchors.fill: parent
        radius: 16
        color: Qt.rgba(Theme.surface.r, Theme.surface.g, Theme.surface.b, 0.94)
        border.color: Qt.rgba(1, 1, 1, 0.12)
    }

    Column {
        id: rows
        y: 4
        width: panel.width
        Repeater {
            id: rowRepeater
            model: panel.visible ? panel.suggestions : []
            delegate: FocusScope {
                id: row
                required property var modelData
                required property int index
                objectName: "suggest-" + modelData.key
                width: rows.width
                height: Math.max(44, texts.height + 24)
                activeFocusOnTab: true
                KeyNavigation.tab: index < rowRepeater.count - 1 ? rowRepeater.itemAt(index + 1) : panel.nextFocus
                Accessible.role: Accessible.Button
                Accessible.name: modelData.title
                Keys.onPressed: (event) => {
                    if (!DpadKeys.isActivation(event.key, event.modifiers)) return
                    event.accepted = true
                    if (!event.isAutoRepeat) panel.chosen(index)
                }
                Keys.onEscapePressed: panel.dismissed()

                Rectangle {
                    anchors.fill: parent
                    anchors.margins: 2
                    radius: 12
                    color: row.activeFocus || hover.hovered ? Qt.rgba(1, 1, 1, 0.08) : "transparent"
                    border.width: row.activeFocus ? 2 : 0
                    border.color: Theme.primary
                }
                KitIcon {
                    id: glyph
                    objectName: "suggest-glyph"
                    anchors.left: parent.left
                    anchors.leftMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    name: row.modelData.glyph
                    size: 20
                    color: Qt.rgba(Theme.textColor.r, Theme.textColor.g, Theme.textColor.b, 0.7)
                }
                Column {
                    id: texts
                    anchors.left: glyph.right
                    anchors.leftMargin: 16
                    anchors.right: parent.right
                    anchors.rightMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    KitText {
                        width: parent.width
                        text: row.modelData.title
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        horizontalAlignment: Text.AlignLeft
                        font.pixelSize: 14
                    }
                    KitText {
                        width: parent.width
                        visible: row.modelData.subtitle !== ""
                        text: row.modelData.subtitle
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        horizontalAlignment: Text.AlignLeft
                        opacity: 0.6
                        font.pixelSize: 12
                    }
                }
                HoverHandler { id: hover }
                TapHandler { onTapped: panel.chosen(row.index) }
            }
        }
    }
}
