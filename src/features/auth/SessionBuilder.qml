import QtQuick
import Velnoria
import Velnoria.Core

// Rebuilds its content whenever the sign-in state changes: `guest` without a
// session, `signedIn` with one (which reads the session from AuthController).
Loader {
    property Component guest: null
    property Component signedIn: null
    sourceComponent: AuthController.signedIn ? signedIn : guest
}
