import QtQuick
import Velnoria
import Velnoria.Core

// The home page, and the docked mini player over its bottom when asked.
Item {
    id: root
    property bool docked: false
    palette.windowText: Theme.textColor
    Rectangle { anchors.fill: parent; color: Theme.background }
    HomeScreen { anchors.fill: parent }
    Loader {
        active: root.docked
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        sourceComponent: GlassMiniPlayer {
            item: Playback.pendingItem ? Playback.pendingItem : Playback.currentItem
            isPlaying: Playback.isPlaying
            showClose: true
        }
    }
}
