import QtQuick
import Velnoria
import Velnoria.Core

// The page of one film at "/movie/:id".
DetailScaffold {
    id: page

    property string routeId: Router.params.id !== undefined ? Router.params.id : ""
    readonly property MovieDetailScreenState movieState: MovieDetailScreenState { routeId: page.routeId }

    detail: movieState
    heroShape: "poster"
    shimmerRows: 4
    oneColumn: [banner, metaLine, advisories, synopsis, trailer, related]
    sideColumn: [relatedSide]
    mainColumn: [banner, metaLine, advisories, synopsis, trailer]

    Component {
        id: banner
        Item {
            visible: page.movieState.showBanner
            height: visible ? 84 + 28 : 0
            ContinueBanner {
                x: 16
                y: 28
                width: parent.width - 32
                artSeed: page.movieState.item ? page.movieState.item.artSeed : 0
                title: L10n.detailContinueWatching
                subtitle: page.movieState.bannerSubtitle
                fraction: page.movieState.bannerFraction
                onTapped: page.movieState.play(false)
            }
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
                parts: [page.movieState.metaLine]
            }
        }
    }
    Component {
        id: advisories
        AdvisoryChips {
            advisories: page.movieState.advisoryKeys
            topPadding: 14
            leftPadding: 16
            rightPadding: 16
        }
    }
    Component {
        id: synopsis
        DetailSection {
            visible: page.movieState.item !== undefined && page.movieState.item.description !== undefined
            title: L10n.detailSynopsis
            KitText {
                horizontalAlignment: Text.AlignLeft
                width: parent.width
                text: page.movieState.item && page.movieState.item.description ? page.movieState.item.description : ""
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
            visible: page.movieState.hasTrailer
            title: L10n.detailTrailer
            detailSectionId: "trailer"
            TrailerTile {
                width: parent.width
                artSeed: page.movieState.item ? page.movieState.item.artSeed : 0
                durationText: page.movieState.trailerDuration
                onTapped: page.movieState.playTrailer()
            }
        }
    }
    Component {
        id: related
        DetailRail {
            scaffold: page
            detail: page.movieState
            title: L10n.detailMoreLikeThis
            sectionId: page.movieState.sectionPrefix + ":related"
            items: page.movieState.related
        }
    }
    Component {
        id: relatedSide
        DetailSection {
            visible: page.movieState.related.length > 0
            title: L10n.detailMoreLikeThis
            detailSectionId: page.movieState.sectionPrefix + ":related-side"
            RelatedTileList {
                width: parent.width
                detail: page.movieState
                sectionId: page.movieState.sectionPrefix + ":related-side"
                items: page.movieState.related
            }
        }
    }
}
