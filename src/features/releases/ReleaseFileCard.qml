import QtQuick
import Velnoria
import Velnoria.Core

// One installer: platform, variant and version, size and date, with its
// download and share actions; this device's files carry a badge and the
// primary download button.
Rectangle {
    id: card

    // {id, title, subtitle, icon, thisDevice, detail, downloadLabel, shareLabel}
    property var file: ({})
    signal download()
    signal share()

    width: parent ? parent.width : 0
    height: content.implicitHeight + 24
    radius: 16
    color: Qt.rgba(Theme.textColor.r, Theme.textColor.g, Theme.textColor.b, 0.06)
    border.color: Qt.rgba(Theme.textColor.r, Theme.textColor.g, Theme.textColor.b, card.file.thisDevice ? 0.3 : 0.1)

    Column {
        id: content
        x: 16
        y: 12
        width: parent.width - 32
        spacing: 8
        Row {
            width: parent.width
            spacing: 12
            KitIcon { name: card.file.icon; size: 24; anchors.verticalCenter: parent.verticalCenter }
            Column {
                width: parent.width - 36 - (badge.visible ? badge.width + 12 : 0)
                KitText { width: parent.width; text: card.file.title; textFormat: Text.PlainText; font.weight: Font.DemiBold; elide: Text.ElideRight; horizontalAlignment: Text.AlignLeft }
                KitText { width: parent.width; text: card.file.subtitle; textFormat: Text.PlainText; opacity: 0.7; font.pixelSize: 13; elide: Text.ElideRight; horizontalAlignment: Text.AlignLeft }
            }
            AppBadge { id: badge; visible: card.file.thisDevice === true; text: L10n.sideThisDevice; anchors.verticalCenter: parent.verticalCenter }
        }
        KitText { width: parent.width; text: card.file.detail; textFormat: Text.PlainText; opacity: 0.6; font.pixelSize: 12; horizontalAlignment: Text.AlignLeft }
        Row {
            spacing: 12
            AppButton {
                objectName: "release-download-" + card.file.id
                icon: "download"
                label: L10n.releasesDownload
                semanticLabel: card.file.downloadLabel
                style: card.file.thisDevice ? KitEnums.AppButtonStyle.primary : KitEnums.AppButtonStyle.secondary
                onPressed: card.download()
            }
            AppButton {
                objectName: "release-share-" + card.file.id
                icon: "share"
                label: L10n.releasesShare
                semanticLabel: card.file.shareLabel
                style: KitEnums.AppButtonStyle.secondary
                onPressed: card.share()
            }
        }
    }
}
