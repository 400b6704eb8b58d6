import QtQuick
import Velnoria
import Velnoria.Core

// The selected season's episodes: a thumbnail with the watched fraction, the
// episode title, its duration, the series line and a download button.
FocusScope {
    id: episodes

    property string sectionId: ""
    property var items: []
    property var detailSectionId: sectionId

    signal play(int index)
    signal download(int index)

    height: column.height

    Column {
        id: column
        width: episodes.width
        spacing: 8
        Repeater {
            id: repeater
            model: episodes.items
            delegate: FocusScope {
                id: tile
                required property var modelData
                required property int index
                objectName: modelData.id
                width: column.width
                height: 96
                focus: index === 0
                activeFocusOnTab: true
                Accessible.role: Accessible.Button
                Accessible.name: modelData.title
                Rectangle {
                    anchors.fill: parent
                    radius: 12
                    color: tile.activeFocus ? Qt.rgba(Theme.textColor.r, Theme.textColor.g, Theme.textColor.b, 0.08) : "transparent"
                    border.width: tile.activeFocus && InputModality.isKeyDriven ? Theme.focusRingWidth : 0
                    border.color: Theme.accent
                }
                Item {
                    id: thumb
                    anchors.left: parent.left
                    anchors.leftMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    width: 142
                    height: 80
                    ArtworkImage {
                        anchors.fill: parent
                        artSeed: tile.modelData.artSeed
                        artworkUrl: tile.modelData.artworkUrl
                        borderRadius: 8
                    }
                    ResumeFractionBar {
                        visible: tile.modelData.fraction > 0
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        fraction: tile.modelData.fraction
                    }
                }
                Column {
                    anchors.left: thumb.right
                    anchors.leftMargin: 12
                    anchors.right: downloadButton.left
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 3
                    KitText {
                        horizontalAlignment: Text.AlignLeft
                        width: parent.width
                        text: tile.modelData.title
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: Theme.textColor
                        font.weight: Font.Medium
                    }
                    KitText {
                        horizontalAlignment: Text.AlignLeft
                        visible: text !== ""
                        text: tile.modelData.duration
                        color: Qt.rgba(Theme.textColor.r, Theme.textColor.g, Theme.textColor.b, 0.6)
                    }
                    KitText {
                        horizontalAlignment: Text.AlignLeft
                        width: parent.width
                        text: tile.modelData.seriesLine
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: Qt.rgba(Theme.textColor.r, Theme.textColor.g, Theme.textColor.b, 0.5)
                        font.pixelSize: 12 * Theme.textScale
                    }
                }
                AppIconButton {
                    id: downloadButton
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    icon: "download"
                    label: tile.modelData.downloadLabel
                    onPressed: episodes.download(tile.index)
                }
                MouseArea { anchors.fill: thumb; onClicked: episodes.play(tile.index) }
                Keys.onReturnPressed: episodes.play(tile.index)
                Keys.onEnterPressed: episodes.play(tile.index)
                Keys.onDownPressed: (event) => event.accepted = episodes.move(index + 1)
                Keys.onUpPressed: (event) => event.accepted = episodes.move(index - 1)
            }
        }
    }

    function move(index) {
        if (index < 0 || index >= repeater.count) return false
        repeater.itemAt(index).forceActiveFocus(Qt.TabFocusReason)
        return true
    }
}
