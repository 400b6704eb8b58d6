import QtQuick
import Velnoria
import Velnoria.Core

// One numbered row of a track list: title (with the explicit badge), an
// optional subtitle, the duration, add-to-playlist and download buttons.
// Enter plays; Left and Right reach the buttons.
FocusScope {
    id: row

    // 0-based; the row shows it plus one.
    property int position: 0
    property var item: ({})
    property bool showSubtitle: false
    property bool canAddToPlaylist: true
    property bool canDownload: false

    signal tapped()
    signal addToPlaylist()
    signal downloadRequested()

    height: 60
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: L10n.texts.detailTrackLabel(String(position + 1), item.title || "")

    Rectangle {
        anchors.fill: parent
        radius: 10
        color: row.activeFocus || mouse.containsMouse ? Qt.rgba(Theme.textColor.r, Theme.textColor.g, Theme.textColor.b, 0.08)
                                                     : "transparent"
        border.width: row.activeFocus && InputModality.isKeyDriven ? Theme.focusRingWidth : 0
        border.color: Theme.accent
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        onClicked: row.tapped()
    }
    Keys.onReturnPressed: row.tapped()
    Keys.onEnterPressed: row.tapped()
    Keys.onSpacePressed: row.tapped()

    KitText {

        id: number
        anchors.left: parent.left
        anchors.leftMargin: 8
        width: 32
        anchors.verticalCenter: parent.verticalCenter
        horizontalAlignment: Text.AlignHCenter
        text: DetailKit.localDigits(String(row.position + 1), L10n.localeName)
        color: Qt.rgba(Theme.textColor.r, Theme.textColor.g, Theme.textColor.b, 0.6)
    }
    Column {
        anchors.left: number.right
        anchors.leftMargin: 8
        anchors.right: buttons.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        KitText {
            horizontalAlignment: Text.AlignLeft
            width: parent.width
            text: row.item.title || ""
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            color: Theme.textColor
            font.pixelSize: 15 * Theme.textScale
            font.weight: Font.Medium
        }
        KitText {
            horizontalAlignment: Text.AlignLeft
            width: parent.width
            visible: row.showSubtitle
            text: row.item.subtitle || ""
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            color: Qt.rgba(Theme.textColor.r, Theme.textColor.g, Theme.textColor.b, 0.6)
            font.pixelSize: 13 * Theme.textScale
        }
    }
    Row {
        id: buttons
        anchors.right: parent.right
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
        KitText {
            horizontalAlignment: Text.AlignLeft
            anchors.verticalCenter: parent.verticalCenter
            text: row.item.source && row.item.source.durationMs > 0 ? DetailKit.trackDuration(row.item.source.durationMs) : ""
            color: Qt.rgba(Theme.textColor.r, Theme.textColor.g, Theme.textColor.b, 0.6)
        }
        AppIconButton {
            id: addButton
            visible: row.canAddToPlaylist
            icon: "playlist"
            label: L10n.texts.detailAddTitleToPlaylist(row.item.title || "")
            onPressed: row.addToPlaylist()
        }
        AppIconButton {
            id: downloadButton
            visible: row.canDownload
            icon: "download"
            label: L10n.texts.detailDownloadTitle(row.item.title || "")
            onPressed: row.downloadRequested()
        }
    }
    Keys.onRightPressed: (event) => event.accepted = row.walk(!LayoutMirroring.enabled)
    Keys.onLeftPressed: (event) => event.accepted = row.walk(LayoutMirroring.enabled)

    function walk(forward) {
        const stops = [row]
        if (addButton.visible) stops.push(addButton)
        if (downloadButton.visible) stops.push(downloadButton)
        const index = downloadButton.activeFocus ? stops.indexOf(downloadButton)
                    : addButton.activeFocus ? stops.indexOf(addButton) : 0
        const next = index + (forward ? 1 : -1)
        if (next < 0 || next >= stops.length) return false
        stops[next].forceActiveFocus(Qt.TabFocusReason)
        return true
    }
}
