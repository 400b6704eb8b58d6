import QtQuick
import Velnoria
import Velnoria.Core

// The docked player until the full mini player lands: the title, play/pause
// and (in the sidebar layouts) close. Tapping the title opens the player.
Rectangle {
    id: pill

    property bool showClose: true

    radius: height / 2
    color: Theme.surface
    border.color: Qt.rgba(Theme.textColor.r, Theme.textColor.g, Theme.textColor.b, 0.12)

    KitText {
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.right: toggle.left
        anchors.verticalCenter: parent.verticalCenter
        elide: Text.ElideRight
        textFormat: Text.PlainText
        text: Playback.pendingItem ? Playback.pendingItem.title : (Playback.currentItem ? Playback.currentItem.title : "")
        TapHandler { onTapped: PlayerOverlayController.expand() }
    }
    AppIconButton {
        id: toggle
        anchors.right: close.visible ? close.left : parent.right
        anchors.verticalCenter: parent.verticalCenter
        icon: "play"
        label: L10n.shellTabMore
        selected: Playback.isPlaying
        onPressed: Playback.toggle()
    }
    AppIconButton {
        id: close
        visible: pill.showClose
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        icon: "close"
        label: L10n.shellBack
        onPressed: Playback.closeSession()
    }
}
