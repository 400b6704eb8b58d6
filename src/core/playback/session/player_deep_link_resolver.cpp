/*
 * Finds the item a player link names and opens the player on it. resolve tries the registry, then
 * the catalog, then a fetcher chosen by kind. openPlayerDeepLink runs resolve, asks the optional
 * admission check, and only then parses the start time and opens the overlay. These steps can
 * suspend, so the resolver must outlive the task, while the overlay is watched for deletion.
 */
#include "player_deep_link_resolver.h"

#include "player_location.h"
#include "player_overlay_controller.h"

#include "core/cache/media_item_registry.h"
#include "core/data/demo_catalog.h"

#include <QPointer>

namespace vel {

namespace {

// Separates podcasts from their episodes. Other kinds, and a missing kind, match any known item.
bool acceptsKind(const MediaItem &item, const std::optional<QString> &kind) {
    if (kind == QStringLiteral("podcast_episode")) return item.isPodcastEpisode();
    if (kind == QStringLiteral("podcast")) return !item.isPodcastEpisode();
    return true;
}

QCoro::Task<std::optional<MediaItem>> sampleDetail(Scheduler *scheduler, Millis wait, MediaKind kind, QString id) {
    co_await vel::delay(*scheduler, wait);
    const auto &catalog = demoCatalogById();
    const auto found = catalog.constFind(id);
    // An item of another kind, or a podcast episode, counts as not found even though its id is in
    // the catalog.
    if (found == catalog.cend() || found->kind() != kind || found->isPodcastEpisode()) co_return std::nullopt;
    std::optional<MediaItem> result = *found;
    co_return result;
}

// The coroutine takes copies, so it outlives whichever function object started it.
PlayerDeepLinkResolver::Fetch sampleFetch(Scheduler &scheduler, Millis wait, MediaKind kind) {
    return [scheduler = &scheduler, wait, kind](QString id) { return sampleDetail(scheduler, wait, kind, std::move(id)); };
}

} // namespace

PlayerDeepLinkResolver::PlayerDeepLinkResolver() : PlayerDeepLinkResolver(Dependencies{}) {}

PlayerDeepLinkResolver::PlayerDeepLinkResolver(Dependencies deps) : m_deps(std::move(deps)) {
    if (!m_deps.registry) m_deps.registry = &mediaItemRegistry();
    if (!m_deps.catalogById) {
        m_deps.catalogById = [](const QString &id) -> std::optional<MediaItem> {
            const auto &catalog = demoCatalogById();
            const auto found = catalog.constFind(id);
            if (found == catalog.cend()) return std::nullopt;
            return *found;
        };
    }
    // The scheduler must be filled in before the next line, which dereferences it to build the
    // sample fetchers.
    if (!m_deps.scheduler) m_deps.scheduler = &systemScheduler();
    m_details = m_deps.details ? *m_deps.details : sampleDetails(*m_deps.scheduler);
}

PlayerDeepLinkResolver::DetailFetchers PlayerDeepLinkResolver::sampleDetails(Scheduler &scheduler, Millis delay) {
    return {sampleFetch(scheduler, delay, MediaKind::Song), sampleFetch(scheduler, delay, MediaKind::Movie),
            sampleFetch(scheduler, delay, MediaKind::Podcast)};
}

QCoro::Task<std::optional<MediaItem>> PlayerDeepLinkResolver::resolve(QString id, std::optional<QString> kind) {
    std::optional<MediaItem> known = m_deps.registry->lookup(id);
    if (!known) known = m_deps.catalogById(id);
    // A known item that fails the kind check does not end the search. An id known as an episode
    // but asked for as "podcast" goes on to the podcast fetcher.
    if (known && acceptsKind(*known, kind)) co_return known;

    Fetch fetch;
    if (kind == QStringLiteral("song")) fetch = m_details.song;
    else if (kind == QStringLiteral("movie")) fetch = m_details.movie;
    else if (kind == QStringLiteral("podcast")) fetch = m_details.podcast;
    // "podcast_episode" has no fetcher, so an unknown episode ends here with none. So does a
    // missing kind, or a fetcher left empty in the dependencies.
    if (!fetch) co_return std::nullopt;
    std::optional<MediaItem> fetched = co_await fetch(id);
    co_return fetched;
}

QCoro::Task<PlayerDeepLinkOutcome> openPlayerDeepLink(PlayerDeepLinkResolver &resolver,
                                                      PlayerOverlayController &overlay, QString id,
                                                      std::optional<QString> kind, std::optional<QString> startSeconds,
                                                      PlayerDeepLinkAdmission admit) {
    // The overlay may be deleted while this coroutine is suspended, so the pointer is checked
    // after resolving and again after the admission check.
    const QPointer<PlayerOverlayController> alive(&overlay);
    std::optional<MediaItem> item = co_await resolver.resolve(id, kind);
    PlayerDeepLinkOutcome outcome;
    if (!item || !alive) co_return outcome;
    if (admit) {
        const MediaItem candidate = *item;
        const std::optional<QString> refusal = co_await admit(candidate);
        if (!alive) co_return outcome;
        if (refusal) {
            // The text is what lets the caller tell a refusal from an item that was not found, as
            // opened is false in both cases.
            outcome.refusal = *refusal;
            co_return outcome;
        }
    }
    const std::optional<Micros> startAt = parsePlayerStart(startSeconds);
    co_await overlay.open(*item, startAt);
    // Reached only when open finishes without throwing; an exception from it passes to the caller
    // instead.
    outcome.opened = true;
    co_return outcome;
}

} // namespace vel
