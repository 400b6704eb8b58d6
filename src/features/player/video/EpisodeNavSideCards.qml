import QtQuick
import Velnoria
import Velnoria.Core

// The previous/next episode cards, previous at the left and next at the right
// in every language; a compact next chip when the two do not fit.
Item {
    id: cards
    objectName: "episode-nav-side-cards"

    required property PlayerOverlayModel model
    property real slotReserve: 0

    readonly property var placement: PlayerRules.episodeCards(width, height, model.previousEpisode !== undefined,
                                                              model.nextEpisode !== undefined, slotReserve,
                                                              Theme.textScale, Theme.minTapTarget)
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    EpisodeNavMiniCard {
        objectName: "episode-nav-previous"
        visible: cards.placement.showPrevious && !cards.placement.compact
        x: 12
        y: cards.placement.top
        width: cards.placement.cardWidth
        height: cards.placement.cardHeight
        episode: cards.model.previousEpisode
        onTap: cards.model.playPreviousEpisode()
    }
    EpisodeNavMiniCard {
        objectName: "episode-nav-next"
        visible: cards.placement.showNext
        compact: cards.placement.compact
        x: cards.width - 12 - width
        y: cards.placement.top
        width: cards.placement.cardWidth
        height: cards.placement.cardHeight
        episode: cards.model.nextEpisode
        onTap: cards.model.playNextEpisodeCard()
    }
}
