import QtQuick
import Velnoria
import Velnoria.Core

// What the app view opens over everything, the gate's cross-fade included:
// the one modal overlay and the hosts that answer through it.
Item {
    // In-window media keys: in place, off while the desktop media session
    // answers those keys.
    MediaKeyScope {
        active: false
    }

    // Every sheet, dialog and menu opens on this one overlay.
    ModalHost {
        anchors.fill: parent
    }
    // The exit-PIN, confirmation and play-method questions of the profile flows.
    ProfilePromptHost {}
}
