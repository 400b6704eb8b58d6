import QtQuick
import Velnoria
import Velnoria.Core

// "+" for a new playlist, in a library page's toolbar.
AppIconButton {
    objectName: "library-new-playlist"
    icon: "add"
    style: KitEnums.AppIconButtonStyle.glass
    label: L10n.libraryNewPlaylist
}
