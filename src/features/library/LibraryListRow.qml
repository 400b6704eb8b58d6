import QtQuick
import Velnoria
import Velnoria.Core

// One row of a library list: an optional position number, the artwork (or a
// view given in its place), title and subtitle, an optional trailing text and
// the "more" button. The row is a focus stop and its "more" button the next
// one (Tab, or the arrow toward it); the context-menu key on either opens
// the row's menu.
MediaFocusable {
    id: row

    property string title: ""
    property string subtitle: ""
    property real artSeed: 0
    property string artworkUrl: ""
    property Component artwork: null
    property string placeholderIcon: "musicNote"
    property bool circular: false
    // Shown as written (already localised); empty for none.
    property string position: ""
    property string trailingText: ""
    signal more()

    implicitHeight: 64
    height: Math.max(64, content.implicitHeight + 16)
    radius: 12
    longPressEnabled: true
    secondaryClickEnabled: true
    activeFocusOnTab: true
    onLongPressed: row.more()
    onSecondaryClicked: row.more()

    Item {
        id: content
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 4
        implicitHeight: 48

        KitText {
            id: number
            visible: row.position !== ""
            width: visible ? 28 : 0
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            text: row.position
            font.weight: Font.DemiBold
            opacity: 0.6
            horizontalAlignment: Text.AlignHCenter
        }
        Item {
            id: art
            anchors.left: number.right
            anchors.leftMargin: number.visible ? 8 : 0
            anchors.verticalCenter: parent.verticalCenter
            width: 48
            height: 48
            Loader {
                anchors.fill: parent
                active: row.artwork !== null
                sourceComponent: row.artwork
            }
            ArtworkImage {
                anchors.fill: parent
                visible: row.artwork === null
                artSeed: row.artSeed
                artworkUrl: row.artworkUrl
                decodeSize: Qt.size(96, 96)
                borderRadius: row.circular ? 24 : 8
                circle: row.circular
                placeholderIcon: row.placeholderIcon
            }
        }
        Column {
            anchors.left: art.right
            anchors.leftMargin: 12
            anchors.right: trailing.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            KitText {
                width: parent.width
                text: row.title
                textFormat: Text.PlainText
                font.pixelSize: KitMetrics.typography.bodyLarge
                font.weight: Font.DemiBold
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignLeft
            }
            KitText {
                width: parent.width
                visible: row.subtitle !== ""
                text: row.subtitle
                textFormat: Text.PlainText
                font.pixelSize: KitMetrics.typography.bodySmall
                opacity: 0.6
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignLeft
            }
        }
        KitText {
            id: trailing
            anchors.right: moreButton.left
            anchors.rightMargin: visible ? 8 : 0
            anchors.verticalCenter: parent.verticalCenter
            visible: row.trailingText !== ""
            width: visible ? implicitWidth : 0
            text: row.trailingText
            font.pixelSize: KitMetrics.typography.bodySmall
            opacity: 0.6
        }
        AppIconButton {
            id: moreButton
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            icon: "more"
            size: KitEnums.AppButtonSize.small
            objectName: "library-row-more"
            label: L10n.texts.libraryMoreOptionsFor(row.title)
            longPressEnabled: true
            onPressed: row.more()
            onLongPressed: row.more()
        }
    }
}
