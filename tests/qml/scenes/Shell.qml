import QtQuick
import Velnoria
import Velnoria.Core

// A page as the shell shows it: the expanded sidebar on the leading edge, a
// capped page with its back header and title, placeholder content, the
// offline pill, and a button that opens the More sheet.
Item {
    id: scene
    width: 1280
    height: 800

    palette.windowText: Theme.textColor
    LayoutMirroring.enabled: L10n.rightToLeft
    LayoutMirroring.childrenInherit: true

    Component.onCompleted: Navigation.go("/library/playlists")

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    NavigationSidebar {
        id: sidebar
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        readonly property NavSidebarModel sidebarState: NavSidebarModel { windowWidth: scene.width }
        visible: sidebarState.shown
        items: [
            { icon: "home", selectedIcon: "homeFilled", label: L10n.chromeNavHome },
            { icon: "search", label: L10n.chromeNavExplore },
            { icon: "collections", selectedIcon: "collectionsFilled", label: L10n.chromeNavLibrary }
        ]
        selectedIndex: sidebarState.selectedIndex
        expanded: sidebarState.expanded
        toggleAvailable: sidebarState.canToggle
        headerTitle: L10n.appWindowTitle
        headerIcon: "musicNotes"
        headerSubtitle: L10n.chromeSidebarSubtitle
        onSelect: (index) => sidebarState.select(index)
        onToggle: sidebarState.toggle()
    }

    EdgeSwipeBack {
        anchors.left: sidebar.right
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom

        CappedPageScaffold {
            anchors.fill: parent
            title: L10n.chromeSamplePageTitle

            Column {
                width: parent.width
                spacing: Theme.cardSpacing
                topPadding: 12

                Grid {
                    columns: 3
                    spacing: Theme.cardSpacing
                    x: 16
                    Repeater {
                        model: 6
                        Rectangle {
                            width: (640 - 32 - 2 * Theme.cardSpacing) / 3
                            height: width * 1.25
                            radius: 12
                            color: Qt.hsla((index * 0.13) % 1, 0.45, Theme.dark ? 0.35 : 0.7, 1)
                        }
                    }
                }
                AppButton {
                    x: 16
                    label: L10n.chromeSampleOpenMore
                    onPressed: MoreSheet.show()
                }
            }
        }
    }

    OfflineIndicator {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        online: false
    }

    ModalHost {}

    Timer {
        interval: 300
        running: true
        onTriggered: MoreSheet.show()
    }
}
