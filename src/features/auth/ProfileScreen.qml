import QtQuick
import Velnoria
import Velnoria.Core

// "/auth": the account hub, the guest view or the signed-in view, switching
// at once when the sign-in state changes anywhere.
RoutePageFrame {
    id: screen
    title: L10n.profilePageTitle

    SessionBuilder {
        anchors.fill: parent
        focus: true
        guest: Component { GuestView {} }
        signedIn: Component { AuthenticatedView {} }
    }
}
