import QtQuick
import Velnoria
import Velnoria.Core

// The page of one series at "/series/:id".
DetailScaffold {
    id: page

    property string routeId: Router.params.id !== undefined ? Router.params.id : ""
    readonly property SeriesDetailScreenState seriesState: SeriesDetailScreenState { routeId: page.routeId }

    detail: seriesState
    heroShape: "poster"
    shimmerRows: 6
    actions: resumeActions
    oneColumn: [banner, metaLine, advisories, synopsis, trailer, episodes, related]
    sideColumn: [relatedSide]
    mainColumn: [banner, metaLine, advisories, synopsis, trailer, episodes]

    Component {
        id: resumeActions
        SeriesResumeActionBar {
            detail: page.seriesState
            focus: true
        }
    }
    Component {
        id: banner
        SeriesResumeBanner {
            detail: page.seriesState
            onPlay: (episodeId) => page.seriesState.playEpisodeById(episodeId, false)
        }
    }
    Component {
        id: metaLine
        Item {
            implicitHeight: 28 + line.implicitHeight
            height: implicitHeight
            MetaLine {
                id: line
                x: 16
                y: 28
                width: parent.width - 32
                parts: [page.seriesState.metaLine]
            }
        }
    }
    Component {
        id: advisories
        AdvisoryChips {
            advisories: page.seriesState.advisoryKeys
            topPadding: 14
            leftPadding: 16
            rightPadding: 16
        }
    }
    Component {
        id: synopsis
        DetailSection {
            visible: page.seriesState.item !== undefined && page.seriesState.item.description !== undefined
            title: L10n.detailSynopsis
            KitText {
                horizontalAlignment: Text.AlignLeft
                width: parent.width
                text: page.seriesState.item && page.seriesState.item.description ? page.seriesState.item.description : ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                lineHeightFactor: 1.5
                font.pixelSize: KitMetrics.typography.bodyMedium
                color: Qt.rgba(Theme.textColor.r, Theme.textColor.g, Theme.textColor.b, 0.7)
            }
        }
    }
    Component {
        id: trailer
        DetailSection {
            visible: page.seriesState.hasTrailer
            title: L10n.detailTrailer
            detailSectionId: "trailer"
            TrailerTile {
                width: parent.width
                artSeed: page.seriesState.item ? page.seriesState.item.artSeed : 0
                durationText: page.seriesState.trailerDuration
                onTapped: page.seriesState.playTrailer()
            }
        }
    }
    Component {
        id: episodes
        DetailSection {
            // The header keeps its label without an action: a whole season is
            // not downloaded from here.
            title: L10n.detailEpisodes
            actionRole: true
            actionLabel: L10n.detailDownloadAll
            actionEnabled: false
            detailSectionId: "episodes-block"
            // The pills (from two seasons up), then either 10, the count and
            // the episodes, or the empty state right under the pills.
            Column {
                objectName: "series-episode-block"
                width: parent.width
                SeasonPills {
                    width: parent.width
                    sectionId: page.seriesState.sectionPrefix + ":seasons"
                    seasons: page.seriesState.seasons
                    selectedIndex: page.seriesState.selectedSeasonIndex
                    onSelected: (index) => page.seriesState.selectSeason(index)
                }
                Item {
                    objectName: "series-episode-count-gap"
                    visible: page.seriesState.episodeModel.count > 0
                    width: 1
                    height: 10
                }
                KitText {
                    objectName: "series-episode-count"
                    horizontalAlignment: Text.AlignLeft
                    visible: page.seriesState.episodeModel.count > 0
                    width: parent.width
                    text: page.seriesState.episodeCount
                    font.pixelSize: KitMetrics.typography.bodySmall
                    color: Qt.rgba(Theme.textColor.r, Theme.textColor.g, Theme.textColor.b, 0.54)
                }
                SeriesEpisodeList {
                    visible: page.seriesState.episodeModel.count > 0
                    width: parent.width
                    sectionId: page.seriesState.sectionPrefix + ":episodes"
                    episodes: page.seriesState.episodeModel
                    artSeed: page.seriesState.artSeed
                    downloadsDisabled: false
                    onPlay: (episodeId) => page.seriesState.playEpisodeById(episodeId, false)
                    onLongPress: (episodeId) => page.seriesState.playEpisodeById(episodeId, true)
                    onDownload: (episodeId) => page.seriesState.downloadEpisodeById(episodeId, false)
                    onDownloadLongPress: (episodeId) => page.seriesState.downloadEpisodeById(episodeId, true)
                }
                SeriesEmptyEpisodes {
                    visible: page.seriesState.episodeModel.count === 0
                    width: parent.width
                }
            }
        }
    }
    Component {
        id: related
        DetailRail {
            scaffold: page
            detail: page.seriesState
            title: L10n.detailFansAlsoLike
            sectionId: page.seriesState.sectionPrefix + ":related"
            items: page.seriesState.related
        }
    }
    Component {
        id: relatedSide
        DetailSection {
            visible: page.seriesState.related.length > 0
            title: L10n.detailFansAlsoLike
            detailSectionId: page.seriesState.sectionPrefix + ":related-side"
            RelatedTileList {
                width: parent.width
                detail: page.seriesState
                sectionId: page.seriesState.sectionPrefix + ":related-side"
                items: page.seriesState.related
            }
        }
    }
}
