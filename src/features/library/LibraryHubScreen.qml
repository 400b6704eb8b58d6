import QtQuick
import Velnoria
import Velnoria.Core

// "/library": the categories, then continue watching and the start of My
// List, with "New playlist" in the toolbar; an invitation when the library
// is empty.
RoutePageFrame {
    id: page

    title: L10n.libraryTitle
    readonly property real pad: Theme.horizontalPaddingFor(width)
    readonly property real recentWidth: width >= 1024 ? 320 : width >= 600 ? 280 : 240

    LibraryHubState { id: hub }
    LibrarySignInDialogHost {}

    function createPlaylist() {
        PlaylistNameSheet.show(L10n.libraryNewPlaylist).then(function (name) {
            if (name !== undefined && name !== null) hub.createPlaylist(name)
        })
    }

    Column {
        id: frameColumn
        anchors.fill: parent
        LibraryPageHeader {
            title: L10n.libraryTitle
            sectionId: "library-hub:toolbar"
            horizontalPadding: page.pad
            actions: Component {
                SectionFocusItem {
                    itemKey: "action-0"
                    NewPlaylistButton { onPressed: page.createPlaylist() }
                }
            }
        }
        // The last answer stays up while a new load runs: the placeholder
        // only before the first, the error in place of the content.
        Loader {
            id: body
            width: parent.width
            height: parent.height - y
            focus: true
            sourceComponent: hub.status === LibraryHubState.Loading ? placeholder
                           : hub.status === LibraryHubState.Failed ? failure : content
        }
    }

    Component {
        id: placeholder
        Column {
            objectName: "library-hub-placeholder"
            x: page.pad
            width: page.width - 2 * page.pad
            topPadding: 16
            spacing: 12
            Repeater {
                model: 7
                Row {
                    spacing: 12
                    ShimmerPlaceholder { width: 28; height: 28 }
                    ShimmerPlaceholder { width: 140; height: 14; anchors.verticalCenter: parent.verticalCenter }
                }
            }
            Item { width: 1; height: 16 }
            ShimmerPlaceholder { width: 160; height: 16 }
            Row {
                spacing: 12
                ShimmerPlaceholder { width: (page.width - 2 * page.pad - 12) / 2; height: 120 }
                ShimmerPlaceholder { width: (page.width - 2 * page.pad - 12) / 2; height: 120 }
            }
        }
    }

    Component {
        id: failure
        AsyncStateMessage {
            objectName: "library-hub-error"
            icon: "cloudOff"
            title: L10n.kitStateErrorTitle
            text: L10n.kitStateErrorMessage
            showRetry: true
            onRetry: hub.reload()
        }
    }

    Component {
        id: content
        Flickable {
            id: scroller
            objectName: "library-hub-scroll"
            contentWidth: width
            contentHeight: column.height
            // Always draggable, so the content can be pulled to refresh.
            flickableDirection: Flickable.VerticalFlick
            boundsBehavior: Flickable.DragAndOvershootBounds
            clip: true

            ScrollMemory { flickable: scroller; key: "library-hub-scroll" }
            // Pulling past the top loads the hub again; the spinner stays
            // until that load has finished.
            PullToRefresh {
                objectName: "library-hub-refresh"
                z: 2
                width: scroller.width
                y: -height
                flickable: scroller
                refreshing: hub.refreshing
                onRefresh: hub.refresh()
            }

            Column {
                id: column
                width: scroller.width
                Item { width: 1; height: 16 }
                LibraryCategoryList {
                    id: categories
                    objectName: "library-hub-categories"
                    x: page.pad
                    width: parent.width - 2 * page.pad
                    windowWidth: page.width
                    playlistsCount: hub.playlistsCount
                    playlistsCountText: hub.digits(String(hub.playlistsCount))
                    focus: true
                    onSelected: (id) => hub.openCategory(id)
                }
                Loader {
                    width: parent.width
                    active: hub.empty
                    visible: active
                    sourceComponent: LibraryEmptyState {
                        objectName: "library-hub-empty"
                        icon: hub.signedIn ? "collections" : "personCircle"
                        title: hub.signedIn ? L10n.libraryEmptySignedInTitle : L10n.libraryGuestTitle
                        message: hub.signedIn ? L10n.libraryEmptySignedInMessage : L10n.libraryGuestMessage
                        actionLabel: hub.signedIn ? L10n.libraryBrowse : L10n.librarySignInButton
                        actionIcon: hub.signedIn ? "search" : ""
                        hasAction: true
                        primary: true
                        onAction: hub.signedIn ? Navigation.go("/explore") : Navigation.goOrReplace("/login?from=/library")
                    }
                }
                Loader {
                    width: parent.width
                    active: hub.continueWatching.length > 0
                    visible: active
                    sourceComponent: Column {
                        topPadding: 28
                        spacing: 12
                        GlassSectionHeader {
                            width: parent.width
                            title: L10n.libraryCategoryContinue
                            actionLabel: L10n.librarySeeAll
                            actionEnabled: true
                            leftPadding: page.pad
                            rightPadding: page.pad
                            onAction: Navigation.go("/library/continue-watching")
                        }
                        // The kit's rail: arrow keys enter it at the card
                        // left, and its offset is kept for the way back.
                        HorizontalMediaRail {
                            objectName: "library-hub-continue"
                            width: parent.width
                            height: page.recentWidth * 9 / 16 + 60
                            railId: "library-hub:continue"
                            itemKeys: hub.continueWatching.map(function (entry) { return entry.id })
                            itemCount: hub.continueWatching.length
                            gap: 20
                            leftPadding: page.pad
                            rightPadding: page.pad
                            snapExtent: page.recentWidth + 20
                            itemBuilder: RecentCardWithHistory {
                                property int index: 0
                                width: page.recentWidth
                                activeFocusOnTab: true
                                entry: hub.continueWatching[index] || ({})
                                onTapped: hub.resumeEntry(index)
                            }
                        }
                    }
                }
                Loader {
                    width: parent.width
                    active: hub.myListFailed
                    visible: active
                    sourceComponent: Column {
                        topPadding: 28
                        LibraryEmptyState {
                            objectName: "library-hub:my-list-error"
                            icon: "warning"
                            title: L10n.libraryMyListErrorTitle
                            message: L10n.libraryMyListErrorMessage
                            actionLabel: L10n.libraryRetry
                            actionIcon: "refresh"
                            hasAction: true
                            onAction: hub.reload()
                        }
                    }
                }
                Loader {
                    width: parent.width
                    active: hub.myList.length > 0
                    visible: active
                    sourceComponent: Column {
                        topPadding: 28
                        spacing: 12
                        GlassSectionHeader {
                            width: parent.width
                            title: L10n.libraryCategoryMyList
                            actionLabel: L10n.librarySeeAll
                            actionEnabled: true
                            leftPadding: page.pad
                            rightPadding: page.pad
                            onAction: Navigation.go("/library/watch-later")
                        }
                        LibraryMediaGrid {
                            x: page.pad
                            width: parent.width - 2 * page.pad
                            sectionId: "library-hub:my-list"
                            items: hub.myList
                            maxRows: 2
                            onOpen: (index) => hub.openMyListItem(index)
                        }
                    }
                }
                Item { width: 1; height: AppShellScope.bottomInset + Platform.safeAreaBottom + 24 }
            }
        }
    }
}
