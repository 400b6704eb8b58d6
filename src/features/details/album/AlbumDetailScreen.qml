import QtQuick
import Velnoria
import Velnoria.Core

// The page of one album at "/album/:id".
AudioDetailScaffold {
    id: page

    property string routeId: Router.params.id !== undefined ? Router.params.id : ""
    readonly property AlbumDetailScreenState albumState: AlbumDetailScreenState { routeId: page.routeId }

    detail: albumState
    heroShape: "square"
    oneColumn: [tracklist, artistSection, related, fans]
    sideColumn: [artistSection, relatedSide, fansSide]
    mainColumn: [tracklist]

    Component {
        id: tracklist
        DetailSection {
            title: L10n.detailTracklist
            actionRole: true
            actionLabel: L10n.detailDownloadAll
            actionEnabled: page.albumState.tracklist.length > 0
            detailSectionId: page.albumState.sectionPrefix + ":tracklist"
            onAction: page.albumState.downloadAllTracks()
            Column {
                width: parent.width
                spacing: 8
                KitText {
                    horizontalAlignment: Text.AlignLeft
                    width: parent.width
                    text: page.albumState.metaLine
                    textFormat: Text.PlainText
                    color: Qt.rgba(Theme.textColor.r, Theme.textColor.g, Theme.textColor.b, 0.6)
                }
                Column {
                    visible: page.albumState.tracklist.length === 0
                    width: parent.width
                    spacing: 8
                    topPadding: 12
                    bottomPadding: 12
                    KitIcon { name: "playlist"; size: 32; opacity: 0.4; anchors.horizontalCenter: parent.horizontalCenter }
                    KitText {
                        horizontalAlignment: Text.AlignLeft
                        objectName: "noTracks"
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: L10n.detailNoTracksYet
                        color: Qt.rgba(Theme.textColor.r, Theme.textColor.g, Theme.textColor.b, 0.6)
                    }
                }
                TrackList {
                    width: parent.width
                    sectionId: page.albumState.sectionPrefix + ":tracklist"
                    items: page.albumState.tracklist
                    showSubtitle: function(index) { return page.albumState.showsSubtitle(index) }
                    canDownload: true
                    onTapped: (index) => page.albumState.playAll(false, index)
                    onDownloadRequested: (index) => page.albumState.downloadTrack(index, false)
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
            ArtistLink {
                width: parent.width
                artist: page.albumState.artist
                onTapped: page.albumState.openItem(page.albumState.artist)
            }
        }
    }
    Component {
        id: related
        DetailRail {
            scaffold: page
            detail: page.albumState
            title: L10n.detailRelated
            sectionId: page.albumState.sectionPrefix + ":related"
            items: page.albumState.related
        }
    }
    Component {
        id: fans
        DetailRail {
            scaffold: page
            detail: page.albumState
            title: L10n.detailUsersAlsoLiked
            sectionId: page.albumState.sectionPrefix + ":users-also-liked"
            items: page.albumState.fansAlsoLike
        }
    }
    Component {
        id: relatedSide
        DetailSection {
            visible: page.albumState.related.length > 0
            height: visible ? implicitHeight : 0
            title: L10n.detailRelated
            detailSectionId: page.albumState.sectionPrefix + ":related-side"
            RelatedTileList {
                width: parent.width
                detail: page.albumState
                sectionId: page.albumState.sectionPrefix + ":related-side"
                items: page.albumState.related
            }
        }
    }
    Component {
        id: fansSide
        DetailSection {
            visible: page.albumState.fansAlsoLike.length > 0
            height: visible ? implicitHeight : 0
            title: L10n.detailUsersAlsoLiked
            detailSectionId: page.albumState.sectionPrefix + ":users-also-liked-side"
            RelatedTileList {
                width: parent.width
                detail: page.albumState
                sectionId: page.albumState.sectionPrefix + ":users-also-liked-side"
                items: page.albumState.fansAlsoLike
            }
        }
    }
}
