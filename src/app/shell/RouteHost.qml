import QtQuick
import Velnoria
import Velnoria.Core

// Shows the router's location: the shell with its page, or a page outside
// the shell (onboarding, Not Found).
FocusScope {
    id: host

    // Route name → page Component for in-shell routes built elsewhere.
    property var pages: ({})

    // A notification's banner needs a root view on screen.
    Component.onCompleted: PushNotificationNavigatorKey.context = host
    Component.onDestruction: PushNotificationNavigatorKey.release(host)

    Loader {
        id: shellLoader
        anchors.fill: parent
        active: Router.inShell
        focus: Router.inShell
        sourceComponent: AppShell { pages: host.pages; focus: true }
    }
    Loader {
        anchors.fill: parent
        active: !Router.inShell
        focus: !Router.inShell
        sourceComponent: Router.notFound ? notFound : onboarding
        // Outside the shell a system back that no page took follows the
        // history, else the parent location; at the top it does nothing.
        Keys.onPressed: (event) => {
            if (event.key === Qt.Key_Escape || event.key === Qt.Key_Back) {
                event.accepted = true
                Navigation.systemBack()
            }
        }
    }

    Component {
        id: notFound
        StubScreen {
            title: L10n.shellNotFoundTitle
            subtitle: Router.path
            focus: true
        }
    }
    Component {
        id: onboarding
        OnboardingScreen { focus: true }
    }
}
