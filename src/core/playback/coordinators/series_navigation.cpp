/*
 * Finds episodes by id, steps between them, builds their playable items and works out skip
 * targets. Lookups walk the built-in series in sorted id order, then the process-wide list that
 * registerLiveSeries() fills. A hit is an EpisodeLocation holding its own copy of the series, so
 * stepping from it is not affected by a later registration. The skip functions turn an episode's
 * markers into a fraction for the SeekPort.
 */
#include "core/playback/coordinators/series_navigation.h"

#include "app_localizations.h"
#include "core/cache/media_item_registry.h"
#include "core/data/demo_catalog.h"
#include "core/format/localized.h"
#include "core/l10n/l10n_support.h"

#include <algorithm>

namespace vel {

namespace {

QList<SeriesDetail> &liveSeries() {
    static QList<SeriesDetail> series;
    return series;
}

// QHash order changes from run to run; the lookup must not.
QList<SeriesDetail> builtInSeries() {
    const auto &all = demoSeriesDetails();
    QStringList ids = all.keys();
    ids.sort();
    QList<SeriesDetail> out;
    for (const auto &id : ids) out.append(*all.constFind(id));
    return out;
}

std::optional<EpisodeLocation> find(const QList<SeriesDetail> &all, const QString &episodeId) {
    for (const auto &series : all) {
        const auto &seasons = series.seasons();
        for (int s = 0; s < seasons.size(); ++s) {
            const auto &episodes = seasons[s].episodes();
            for (int e = 0; e < episodes.size(); ++e) {
                if (episodes[e].id() == episodeId) return EpisodeLocation{series, s, e};
            }
        }
    }
    return std::nullopt;
}

// Sends nothing without a target or a known duration, which also rules out a division by zero. A
// 90 s target in 1800 s is sent as 0.05.
void seekTo(const SeekPort &port, std::optional<Micros> target) {
    const Micros duration = port.duration();
    if (duration <= Micros(0) || !target) return;
    port.seek(static_cast<double>(target->count()) / static_cast<double>(duration.count()));
}

} // namespace

void registerLiveSeries(const SeriesDetail &series) {
    auto &all = liveSeries();
    for (auto &existing : all) {
        if (existing.seriesId() == series.seriesId()) {
            existing = series;
            return;
        }
    }
    all.append(series);
}

QList<SeriesDetail> liveSeriesDetails() { return liveSeries(); }

void clearLiveSeriesForTests() { liveSeries().clear(); }

// An episode id present in both lists resolves to the built-in series.
std::optional<EpisodeLocation> locateEpisode(const QString &episodeId) {
    if (auto found = find(builtInSeries(), episodeId)) return found;
    return find(liveSeries(), episodeId);
}

// Seasons without episodes are stepped over: with 3, 0 and 2 episodes, season index 0, episode
// index 2 is followed by season index 2, episode index 0. After the last episode the result is
// empty. The location's season index must be valid, as it is used directly.
std::optional<EpisodeLocation> nextEpisodeLocation(const EpisodeLocation &location) {
    const auto &seasons = location.series.seasons();
    if (location.episodeIndex + 1 < seasons[location.seasonIndex].episodes().size()) {
        return EpisodeLocation{location.series, location.seasonIndex, location.episodeIndex + 1};
    }
    for (int s = location.seasonIndex + 1; s < seasons.size(); ++s) {
        if (!seasons[s].episodes().isEmpty()) return EpisodeLocation{location.series, s, 0};
    }
    return std::nullopt;
}

// Mirrors nextEpisodeLocation(): from a season's first episode it lands on the last one of the
// nearest earlier season that has any.
std::optional<EpisodeLocation> previousEpisodeLocation(const EpisodeLocation &location) {
    if (location.episodeIndex > 0) {
        return EpisodeLocation{location.series, location.seasonIndex, location.episodeIndex - 1};
    }
    const auto &seasons = location.series.seasons();
    for (int s = location.seasonIndex - 1; s >= 0; --s) {
        const auto count = static_cast<int>(seasons[s].episodes().size());
        if (count > 0) return EpisodeLocation{location.series, s, count - 1};
    }
    return std::nullopt;
}

QStringList seriesEpisodeIdsInOrder(const SeriesDetail &series) {
    QStringList ids;
    for (const auto &season : series.seasons()) {
        for (const auto &episode : season.episodes()) ids.append(episode.id());
    }
    return ids;
}

std::optional<MediaItem> seriesCatalogItem(const SeriesDetail &series) {
    for (const auto &item : allCatalogItems()) {
        if (item.id() == series.seriesId()) return item;
    }
    return mediaItemRegistry().lookup(series.seriesId());
}

MediaItem episodeMediaItem(const SeriesDetail &series, const Episode &episode) {
    return episodeMediaItem(series, episode, currentLocalizations());
}

MediaItem episodeMediaItem(const SeriesDetail &series, const Episode &episode, const AppLocalizations &texts) {
    const std::optional<MediaItem> show = seriesCatalogItem(series);
    MediaItem::Extras extras;
    extras.source = episode.source();
    // With no show to name, the episode's own title serves as both title and subtitle, and the art
    // seed is derived from the episode id instead of being shared across the show.
    if (!show) {
        return MediaItem(episode.id(), episode.title(), episode.title(), MediaKind::Series,
                         stableTextHash(episode.id()), extras);
    }
    extras.advisories = show->advisories();
    extras.isExplicit = show->isExplicit();
    const QString title =
        texts.playerEpisodeQueueTitle(show->title(), localizeDigits(QString::number(episode.seasonNumber()), texts),
                                      localizeDigits(QString::number(episode.episodeNumber()), texts));
    return MediaItem(episode.id(), title, episode.title(), MediaKind::Series, show->artSeed(), extras);
}

MediaItem episodeItemInLanguage(const MediaItem &item, const AppLocalizations &texts) {
    if (item.kind() != MediaKind::Series) return item;
    const auto at = locateEpisode(item.id());
    if (!at) return item;
    // What the held item may differ in from a freshly made one: its resolved
    // source, and the series' art a season's queue puts on each episode.
    const auto asHeld = [&](const AppLocalizations &language) {
        return episodeMediaItem(at->series, at->episode(), language)
            .copyWith({.source = item.source(), .artworkUrl = item.artworkUrl(), .backdropUrl = item.backdropUrl()});
    };
    // The item is rebuilt in the wanted language and, if that differs, in English and Persian.
    // Only an exact match with one of those two shows that the title was generated, so only then
    // is it replaced.
    MediaItem now = asHeld(texts);
    if (item == now) return item;
    static const AppLocalizationsEn english;
    static const AppLocalizationsFa persian;
    if (item == asHeld(english) || item == asHeld(persian)) return now;
    return item;
}

bool inEpisodeEndWindow(Micros duration, Micros position) {
    if (duration <= Micros(0)) return false;
    // A fifth of the duration, at most 180 s: 120 s for a 600 s episode, 180 s for a 2700 s one,
    // with the cap taking over at 900 s. Durations under 5 microseconds divide to zero and get no
    // window. A position past the end counts as inside.
    const Micros window = std::min(Micros(duration.count() / 5), Micros(std::chrono::seconds(180)));
    return window > Micros(0) && duration - position <= window;
}

// Needs both marks. The end is exclusive, so a skip that lands exactly on it is out of the window.
bool isInIntroWindow(const Episode &episode, Micros position) {
    return episode.introStart() && episode.introEnd() && *episode.introStart() <= position &&
           position < *episode.introEnd();
}

// There is no start mark: the window opens at position zero.
bool isInRecapWindow(const Episode &episode, Micros position) {
    return episode.recapEnd() && position < *episode.recapEnd();
}

void skipIntroSeek(const SeekPort &port, const EpisodeLocation &location) {
    seekTo(port, location.episode().introEnd());
}

void skipRecapSeek(const SeekPort &port, const EpisodeLocation &location) {
    seekTo(port, location.episode().recapEnd());
}

void skipPastIntroAndRecapSeek(const SeekPort &port, const EpisodeLocation &location) {
    const auto &intro = location.episode().introEnd();
    const auto &recap = location.episode().recapEnd();
    // The later mark wins, whichever part comes first: a recap ending at 60 s and an intro ending
    // at 90 s give 90 s. With neither mark seekTo() does nothing.
    std::optional<Micros> target;
    if (intro && recap) target = std::max(*intro, *recap);
    else if (intro) target = intro;
    else target = recap;
    seekTo(port, target);
}

} // namespace vel
