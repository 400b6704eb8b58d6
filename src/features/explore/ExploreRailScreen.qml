import QtQuick
import Velnoria
import Velnoria.Core

// Every item of one explore rail as a list, with a way back.
RoutePageFrame {
    id: page

    readonly property ExploreRailScreenState railState: ExploreRailScreenState {
        railKey: Router.params.key !== undefined ? Router.params.key : ""
    }

    title: L10n.exploreTitle

    AppIconButton {
        id: backButton
        objectName: "explore-rail-back"
        anchors.left: parent.left
        anchors.leftMargin: 8
        y: 8
        icon: page.LayoutMirroring.enabled ? "chevronRight" : "chevronLeft"
        style: KitEnums.AppIconButtonStyle.glass
        label: L10n.exploreBack
        onPressed: page.railState.back()
    }

    Loader {
        anchors.top: backButton.bottom
        anchors.topMargin: 8
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        sourceComponent: page.railState.status === ExploreRailScreenState.Loading ? loading
                       : page.railState.status === ExploreRailScreenState.Content ? list : panel
    }

    Component {
        id: loading
        Item { KitSpinner { anchors.centerIn: parent; radius: 16; strokeWidth: 2.5; color: Theme.primary } }
    }
    Component {
        id: panel
        StatePanel {
            readonly property bool failed: page.railState.status === ExploreRailScreenState.Error
            icon: failed ? "cloudOff" : "inbox"
            objectName: failed ? "explore-rail-error" : "explore-rail-empty"
            title: failed ? L10n.kitStateErrorTitle : L10n.kitStateEmptyTitle
            message: failed ? L10n.kitStateErrorMessage : L10n.kitStateEmptyMessage
            actionLabel: failed ? L10n.homeRetry : ""
            actionEnabled: failed
            onAction: page.railState.reload()
        }
    }
    Component {
        id: list
        Flickable {
            id: scroller
            objectName: "explore-rail-list"
            contentWidth: width
            contentHeight: rows.height + 24 + AppShellScope.bottomInset
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollMemory { flickable: scroller; key: "explore-rail" }
            RecentlyViewedList {
                id: rows
                width: scroller.width
                sectionId: "explore:rail:" + page.railState.railKey
                title: page.railState.title
                items: page.railState.items
                padding: Theme.horizontalPaddingFor(page.width)
                onOpen: (i) => page.railState.openItem(i)
            }
        }
    }
}
