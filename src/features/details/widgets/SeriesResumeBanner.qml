import QtQuick
import Velnoria
import Velnoria.Core

// "Continue watching" for the first episode in progress across all seasons,
// 28 below what stands above it and 16 in from each side; nothing when no
// episode is under way. It follows the series state, which notifies when the
// watch history does.
Item {
    id: banner

    property SeriesDetailScreenState detail: null
    property var detailSectionId: "continue"

    signal play(string episodeId)

    visible: detail !== null && detail.showBanner
    implicitHeight: visible ? 28 + continueBanner.height : 0
    height: implicitHeight

    ContinueBanner {
        id: continueBanner
        objectName: "seriesResumeBanner"
        x: 16
        y: 28
        width: banner.width - 32
        detailSectionId: banner.detailSectionId
        artSeed: banner.detail ? banner.detail.bannerArtSeed : 0
        title: banner.detail ? banner.detail.bannerTitle : ""
        subtitle: banner.detail && banner.detail.item ? banner.detail.item.title : ""
        fraction: banner.detail ? banner.detail.bannerFraction : 0
        onTapped: banner.play(banner.detail.bannerEpisodeId)
    }
}
