import QtQuick
import Velnoria
import Velnoria.Core

// The page of one album at "/album/:id".
AudioDetailScaffold {
    id: page

    property string routeId: Router.params.id !== undefined ? Router.params.id : ""
    readonly property AlbumDetailScreenState albumState: AlbumDetailScreenState { routeId: page.routeId }

    detail: albumState
    hero: heroView

    // "Download all" sends the dot from the button pressed to the Downloads
    // button once the batch is on its way.
    Connections {
        target: page.albumState
        function onBatchDownloadStarted() { DownloadBulb.fireFromLastOrigin(page) }
    }
    oneColumn: [tracklist, artistSection, related, fans]
    sideColumn: [artistSection, relatedSide, fansSide]
    mainColumn: [tracklist]

    Component {
        id: heroView
        AudioDetailHero {
            item: page.albumState.item
            subtitle: page.albumState.heroSubtitle
            subtitleLinked: page.albumState.heroSubtitleLinked
            subtitleSectionId: page.albumState.sectionPrefix + ":subtitle"
            onSubtitleTapped: page.albumState.openSubtitle()
            metaLine: metaLineView
            actionBar: actionBarView
            powerSaving: true
            // The scaffold loads the hero; Play, inside it, is the page's first focus.
            focus: true
        }
    }
    Component {
        id: metaLineView
        MetaLine { parts: page.albumState.metaParts }
    }
    Component {
        id: actionBarView
        DetailActionBar { detail: page.albumState }
    }

    Component {
        id: tracklist
        DetailSection {
            title: L10n.detailTracklist
            actionRole: true
            actionLabel: L10n.detailDownloadAll
            actionEnabled: page.albumState.tracklist.length > 0
            detailSectionId: page.albumState.sectionPrefix + ":tracklist"
            onAction: page.albumState.downloadAllTracks()
            // Only one of the two shows; the column closes up around it.
            Column {
                width: parent.width
                EmptyTracklist {
                    visible: page.albumState.tracklist.length === 0
                    width: parent.width
                    metaLine: metaLineView
                }
                Column {
                    visible: page.albumState.tracklist.length > 0
                    width: parent.width
                    spacing: 8
                    Loader {
                        anchors.left: parent.left
                        width: item ? Math.min(item.implicitWidth, parent.width) : 0
                        sourceComponent: metaLineView
                    }
                    TrackList {
                        width: parent.width
                        sectionId: page.albumState.sectionPrefix + ":tracklist"
                        items: page.albumState.tracklist
                        downloadStates: page.albumState.trackDownloadStates
                        showSubtitle: function(index) { return page.albumState.showsSubtitle(index) }
                        downloadAction: function(index, forceMethodChoice) { page.albumState.downloadTrack(index, forceMethodChoice) }
                        onTapped: (index) => page.albumState.playAll(false, index)
                    }
                }
            }
        }
    }
    Component {
        id: artistSection
        DetailSection {
            visible: page.albumState.artist !== undefined
            height: visible ? implicitHeight : 0
            title: L10n.detailArtist
            detailSectionId: "artist"
            ArtistLinkSection {
                width: parent.width
                sectionId: page.albumState.sectionPrefix + ":artist"
                artist: page.albumState.artist
                onTapped: page.albumState.openItem(page.albumState.artist)
            }
        }
    }
    Component {
        id: related
        AudioRail {
            scaffold: page
            detail: page.albumState
            title: L10n.detailRelated
            railId: page.albumState.sectionPrefix + ":related"
            items: page.albumState.related
        }
    }
    Component {
        id: fans
        AudioRail {
            scaffold: page
            detail: page.albumState
            title: L10n.detailUsersAlsoLiked
            railId: page.albumState.sectionPrefix + ":users-also-liked"
            items: page.albumState.fansAlsoLike
        }
    }
    Component {
        id: relatedSide
        AudioSideRail {
            detail: page.albumState
            title: L10n.detailRelated
            sectionId: page.albumState.sectionPrefix + ":related-side"
            items: page.albumState.related
        }
    }
    Component {
        id: fansSide
        AudioSideRail {
            detail: page.albumState
            title: L10n.detailUsersAlsoLiked
            sectionId: page.albumState.sectionPrefix + ":users-also-liked-side"
            items: page.albumState.fansAlsoLike
        }
    }
}
