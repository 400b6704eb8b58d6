import QtQuick
import Velnoria
import Velnoria.Core

// The page of one podcast at "/podcast/:id".
DetailScaffold {
    id: page

    property string routeId: Router.params.id !== undefined ? Router.params.id : ""
    readonly property PodcastDetailScreenState podcastState: PodcastDetailScreenState { routeId: page.routeId }

    detail: podcastState
    heroShape: "square"
    oneColumn: [metaLine, episodes, related]
    sideColumn: []
    mainColumn: [metaLine, episodes, related]

    Component {
        id: metaLine
        Item {
            implicitHeight: line.shown ? line.implicitHeight : 0
            height: implicitHeight
            MetaLine {
                id: line
                x: 16
                width: parent.width - 32
                parts: [page.podcastState.metaLine]
            }
        }
    }

    Component {
        id: episodes
        DetailSection {
            visible: page.podcastState.episodes.length > 0
            height: visible ? implicitHeight : 0
            title: L10n.detailEpisodes
            detailSectionId: page.podcastState.sectionPrefix + ":episodes"
            TrackList {
                width: parent.width
                sectionId: page.podcastState.sectionPrefix + ":episodes"
                items: page.podcastState.episodes
                canAddToPlaylist: false
                downloadAction: function(index, forceMethodChoice) { page.podcastState.downloadItem(index, forceMethodChoice) }
                onTapped: (index) => page.podcastState.playEpisode(index)
            }
        }
    }
    Component {
        id: related
        DetailRail {
            scaffold: page
            detail: page.podcastState
            title: L10n.detailMorePodcasts
            sectionId: page.podcastState.sectionPrefix + ":related"
            items: page.podcastState.related
        }
    }
}
