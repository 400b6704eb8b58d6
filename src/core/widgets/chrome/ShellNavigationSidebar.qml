import QtQuick
import Velnoria
import Velnoria.Core

// The shell's sidebar: Home, Explore and Library, expanded from 1024 wide
// unless the user collapsed it, the entry of the current section selected,
// and selecting an entry going to its section.
NavigationSidebar {
    id: shellSidebar

    property real windowWidth: 0
    readonly property NavSidebarModel sidebarState: NavSidebarModel { windowWidth: shellSidebar.windowWidth }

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
    expandLabel: L10n.chromeSidebarExpand
    collapseLabel: L10n.chromeSidebarCollapse
    onSelect: (index) => sidebarState.select(index)
    onToggle: sidebarState.toggle()
}
