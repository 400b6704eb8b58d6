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

        RouteHost {
            anchors.fill: parent
            focus: true
            pages: ({ "home": homePage, "explore": explorePage, "exploreRail": exploreRailPage,
                     "downloads": downloadsPage })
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
        Component {
            id: downloadsPage
            DownloadsScreen {
                from: Router.queryValue("from")
                ctl: DownloadsController {}
            }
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
