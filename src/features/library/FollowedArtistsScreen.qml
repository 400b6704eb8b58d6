import QtQuick
import Velnoria
import Velnoria.Core

// "/library/artists": the followed artists a page of the service at a time,
// each with Follow / Unfollow.
RoutePageFrame {
    id: page

    readonly property real pad: Theme.horizontalPaddingFor(width)
    title: L10n.libraryCategoryArtists

    FollowedArtistsState { id: artistsState }
    LibrarySignInDialogHost {}
    Component.onCompleted: artistsState.start()

    // The rows are one focus section that the page, built again on the way
    // back from an artist, enters at the row it left.
    SectionFocusScope {
        anchors.fill: parent
        sectionId: "library-artists:list"
        focus: true
        ListView {
            id: list
            objectName: "followed-artists-list"
            anchors.fill: parent
            clip: true
            focus: true
            keyNavigationEnabled: true
            ScrollMemory { flickable: list; key: "library-artists" }
            // Always draggable, so the list can be pulled to refresh.
            flickableDirection: Flickable.VerticalFlick
            boundsBehavior: Flickable.DragAndOvershootBounds
            // Pulling past the top loads the first page and the followed set
            // again; a guest's pull ends at once.
            PullToRefresh {
                objectName: "library-artists-refresh"
                z: 2
                width: list.width
                y: list.originY - height
                flickable: list
                refreshing: artistsState.refreshing
                onRefresh: artistsState.refresh()
            }
            model: !artistsState.guest && !artistsState.loading && !artistsState.error ? artistsState.artists : []
            onContentYChanged: if (contentHeight - contentY - height < 600) artistsState.loadMore()
            header: Column {
                width: list.width
                LibraryPageHeader {
                    title: L10n.libraryCategoryArtists
                    sectionId: "library-artists:toolbar"
                    horizontalPadding: page.pad
                    showBack: true
                    onBack: Navigation.appBack("/library")
                }
                Item { width: 1; height: 16 }
                LibraryEmptyState {
                    visible: artistsState.guest
                    icon: "personCircle"
                    title: L10n.libraryGuestTitle
                    message: L10n.libraryArtistsMessage
                    actionLabel: L10n.librarySignInButton
                    hasAction: true
                    primary: true
                    onAction: Navigation.goOrReplace("/login?from=/library/artists")
                }
                Column {
                    visible: !artistsState.guest && artistsState.loading
                    Repeater {
                        model: 5
                        Row {
                            x: page.pad
                            topPadding: 8
                            bottomPadding: 8
                            spacing: 12
                            ShimmerPlaceholder { width: 48; height: 48; radius: 14 }
                            Column {
                                spacing: 8
                                anchors.verticalCenter: parent.verticalCenter
                                ShimmerPlaceholder { width: 160; height: 12; radius: 6 }
                                ShimmerPlaceholder { width: 100; height: 12; radius: 6 }
                            }
                        }
                    }
                }
                Loader {
                    width: parent.width
                    active: !artistsState.guest && !artistsState.loading && artistsState.error
                    visible: active
                    sourceComponent: StatePanel {
                        variant: KitEnums.StatePanelVariant.compact
                        icon: "warning"
                        title: L10n.libraryErrorTitle
                        message: L10n.librarySectionError
                        actionLabel: L10n.libraryRetry
                        actionEnabled: true
                        onAction: artistsState.reload()
                    }
                }
                LibraryEmptyState {
                    visible: !artistsState.guest && !artistsState.loading && !artistsState.error && artistsState.artists.length === 0
                    icon: "people"
                    title: L10n.libraryArtistsEmptyTitle
                    message: L10n.libraryArtistsMessage
                    actionLabel: L10n.libraryBrowse
                    actionIcon: "search"
                    hasAction: true
                    primary: true
                    onAction: Navigation.go("/explore")
                }
            }
            footer: Item { width: 1; height: AppShellScope.bottomInset + Platform.safeAreaBottom + 24 }
            delegate: SectionFocusItem {
                id: cell
                required property var modelData
                required property int index
                itemKey: modelData.id
                width: ListView.view.width
                height: 64
                focus: ListView.isCurrentItem
                MediaFocusable {
                    id: row
                    x: page.pad
                    width: parent.width - 2 * page.pad
                    height: 64
                    radius: 12
                    focus: true
                    activeFocusOnTab: true
                    semanticLabel: cell.modelData.name
                    onTapped: artistsState.open(cell.index)
                    ArtworkImage {
                        id: picture
                        x: 12
                        anchors.verticalCenter: parent.verticalCenter
                        width: 48
                        height: 48
                        circle: true
                        artSeed: cell.modelData.artSeed
                        artworkUrl: cell.modelData.imageUrl
                        decodeSize: Qt.size(48, 48)
                        placeholderIcon: "person"
                    }
                    Column {
                        anchors.left: picture.right
                        anchors.leftMargin: 12
                        anchors.right: toggle.left
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        KitText {
                            width: parent.width
                            text: cell.modelData.name
                            textFormat: Text.PlainText
                            font.weight: Font.DemiBold
                            elide: Text.ElideRight
                            horizontalAlignment: Text.AlignLeft
                        }
                        KitText {
                            width: parent.width
                            visible: cell.modelData.subtitle !== ""
                            text: cell.modelData.subtitle
                            font.pixelSize: KitMetrics.typography.bodySmall
                            opacity: 0.6
                            elide: Text.ElideRight
                            horizontalAlignment: Text.AlignLeft
                        }
                    }
                    AppButton {
                        id: toggle
                        objectName: "follows-toggle-" + cell.modelData.id
                        anchors.right: parent.right
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        size: KitEnums.AppButtonSize.small
                        style: KitEnums.AppButtonStyle.secondary
                        label: cell.modelData.followed ? L10n.libraryUnfollow : L10n.libraryFollow
                        onPressed: artistsState.toggle(cell.index)
                    }
                }
            }
        }
    }
}
