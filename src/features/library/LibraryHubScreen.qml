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

    Flickable {
        id: scroller
        objectName: "library-hub-scroll"
        anchors.fill: parent
        contentWidth: width
        contentHeight: content.height
        boundsBehavior: Flickable.DragOverBounds
        clip: true

        ScrollMemory { flickable: scroller; key: "library-hub-scroll" }

        Column {
            id: content
            width: scroller.width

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
            Item { width: 1; height: 16 }
            LibraryCategoryList {
                id: categories
                objectName: "library-hub-categories"
                x: page.pad
                width: parent.width - 2 * page.pad
                windowWidth: page.width
                playlistsCount: hub.playlistsCount
                playlistsCountText: hub.digits(String(hub.playlistsCount))
                // Built again on the way back from a category, the hub
                // enters the section it was left in at the item it left.
                routeKey: "library-hub"
                focus: true
                onSelected: (id) => hub.openCategory(id)
            }
            Loader {
                width: parent.width
                active: hub.status === LibraryHubState.Loading
                visible: active
                sourceComponent: Column {
                    topPadding: 28
                    spacing: 12
                    Repeater {
                        model: 2
                        ShimmerPlaceholder { x: page.pad; width: 160; height: 16 }
                    }
                }
            }
            Loader {
                width: parent.width
                active: hub.status === LibraryHubState.Failed
                visible: active
                sourceComponent: StatePanel {
                    variant: KitEnums.StatePanelVariant.compact
                    icon: "cloudOff"
                    title: L10n.libraryErrorTitle
                    message: L10n.libraryErrorContent
                    actionLabel: L10n.libraryRetry
                    actionEnabled: true
                    onAction: hub.reload()
                }
            }
            Loader {
                width: parent.width
                active: hub.status === LibraryHubState.Ready && hub.empty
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
                active: hub.status === LibraryHubState.Ready && hub.continueWatching.length > 0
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
                    SectionFocusScope {
                        sectionId: "library-hub:continue"
                        routeKey: "library-hub"
                        width: parent.width
                        height: page.recentWidth * 9 / 16 + 60
                        ListView {
                            anchors.fill: parent
                            anchors.leftMargin: page.pad
                            orientation: ListView.Horizontal
                            spacing: 20
                            clip: true
                            model: hub.continueWatching
                            delegate: SectionFocusItem {
                                required property var modelData
                                required property int index
                                itemKey: modelData.id
                                plain: false
                                semanticLabel: L10n.texts.libraryResumeLabel(modelData.item.title, modelData.item.subtitle)
                                width: page.recentWidth
                                height: ListView.view.height
                                onActivated: hub.resumeEntry(index)
                                TapHandler { onTapped: hub.resumeEntry(parent.index) }
                                ArtworkImage {
                                    id: still
                                    width: parent.width
                                    height: parent.width * 9 / 16
                                    borderRadius: 12
                                    artSeed: parent.modelData.item.artSeed
                                    artworkUrl: parent.modelData.item.backdropUrl ? String(parent.modelData.item.backdropUrl)
                                               : parent.modelData.item.artworkUrl ? String(parent.modelData.item.artworkUrl) : ""
                                    placeholderIcon: "playFilled"
                                    ResumeFractionBar {
                                        anchors.left: parent.left
                                        anchors.right: parent.right
                                        anchors.bottom: parent.bottom
                                        fraction: parent.parent.modelData.progress
                                    }
                                }
                                KitText {
                                    anchors.top: still.bottom
                                    anchors.topMargin: 8
                                    width: parent.width
                                    text: parent.modelData.item.title
                                    textFormat: Text.PlainText
                                    font.weight: Font.DemiBold
                                    elide: Text.ElideRight
                                    horizontalAlignment: Text.AlignLeft
                                }
                            }
                        }
                    }
                }
            }
            Loader {
                width: parent.width
                active: hub.status === LibraryHubState.Ready && hub.myListFailed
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
                active: hub.status === LibraryHubState.Ready && hub.myList.length > 0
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
                        routeKey: "library-hub"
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
