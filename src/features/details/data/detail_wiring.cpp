/*
 * Hands the player its detail lookups as plain callbacks. Each one asks for the repository or
 * client when it is called, awaits one fetch and wraps the item or series it gets in an optional.
 * A failed fetch is not turned into an empty optional here: its exception passes on to the player.
 */
#include "features/details/data/detail_wiring.h"

#include "features/details/data/remote_detail_repository.h"

namespace vel {

PlayerDeepLinkResolver::DetailFetchers appDetailFetchers() {
    PlayerDeepLinkResolver::DetailFetchers fetchers;
    fetchers.song = [](QString id) -> QCoro::Task<std::optional<MediaItem>> {
        const TrackBundle bundle = co_await detailRepository().fetchTrackBundle(id);
        co_return std::optional<MediaItem>(bundle.song());
    };
    fetchers.movie = [](QString id) -> QCoro::Task<std::optional<MediaItem>> {
        const MediaItem movie = co_await detailRepository().fetchMovie(id);
        co_return std::optional<MediaItem>(movie);
    };
    fetchers.podcast = [](QString id) -> QCoro::Task<std::optional<MediaItem>> {
        const PodcastBundle bundle = co_await detailRepository().fetchPodcastBundle(id);
        co_return std::optional<MediaItem>(bundle.podcast());
    };
    return fetchers;
}

LiveEpisodeAdjacency::SeriesForEpisode appSeriesForEpisode() {
    return [](QString episodeId) -> QCoro::Task<std::optional<SeriesDetail>> {
        // Lives in the coroutine's frame, so it stays alive for as long as its lookup is awaited.
        EpisodeAdjacencyClient client;
        std::optional<SeriesDetail> series = co_await client.seriesForEpisode(episodeId);
        co_return series;
    };
}

PlayerDeepLinkResolver &playerDeepLinkResolver() {
    // Built by the first call and shared from then on.
    static PlayerDeepLinkResolver instance(PlayerDeepLinkResolver::Dependencies{.details = appDetailFetchers()});
    return instance;
}

} // namespace vel
