import QtQuick
import QtQuick.Window
import Velnoria.Core
import Velnoria

Window {
    id: root
    width: 1280
    height: 800
    visible: true
    title: L10n.appWindowTitle
    color: Theme.background

    // The location asked for on the command line; the router takes it over.
    property string initialLocation: "/"

    Item {
        id: page
        anchors.fill: parent
        // Persian mirrors every layout below the root.
        LayoutMirroring.enabled: L10n.rightToLeft
        LayoutMirroring.childrenInherit: true
        // The kit's text takes the surrounding text colour from the palette.
        palette.windowText: Theme.textColor

        ShellNavigationSidebar {
            id: sidebar
            anchors.left: parent.left
            height: parent.height
            windowWidth: root.width
        }

        // The router's page; locations without a page yet keep the title.
        Loader {
            id: routePage
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            anchors.right: parent.right
            anchors.left: sidebar.visible ? sidebar.right : parent.left
            focus: true
            sourceComponent: Router.routeName === "home" ? homePage
                           : Router.routeName === "explore" ? explorePage
                           : Router.routeName === "exploreRail" ? exploreRailPage : null
        }
        Component {
            id: homePage
            HomeScreen {}
        }
        Component {
            id: explorePage
            ExploreScreen {}
        }
        Component {
            id: exploreRailPage
            ExploreRailScreen {}
        }

        Text {
            visible: routePage.sourceComponent === null
            anchors.centerIn: parent
            text: L10n.appWindowTitle
            color: Theme.textColor
            font.family: Theme.fontFamily !== "" ? Theme.fontFamily : Qt.application.font.family
            font.pixelSize: 48
            font.letterSpacing: L10n.rightToLeft ? 0 : 8
            textFormat: Text.PlainText
        }
    }

    // In-window media keys: in place, off while the desktop media session
    // answers those keys.
    MediaKeyScope {
        active: false
    }

    // Every sheet, dialog and menu opens on this one overlay.
    ModalHost {
        anchors.fill: parent
    }
}
