#pragma once
// Where an episode sits in its series, the episodes before and after it across
// season boundaries, the playable item of an episode, and the intro, recap and
// end windows the player offers skips in.

#include "core/models/media_item.h"
#include "core/models/series_models.h"
#include "core/utils/clock.h"
#include "core/utils/text_hash.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

namespace vel {

class AppLocalizations;

struct EpisodeLocation {
    SeriesDetail series;
    int seasonIndex = 0;
    int episodeIndex = 0;

    const Season &season() const { return series.seasons().at(seasonIndex); }
    const Episode &episode() const { return season().episodes().at(episodeIndex); }
    bool operator==(const EpisodeLocation &) const = default;
};

// Series fetched from the service while the program runs; replaces an earlier
// one with the same id but keeps its first place.
void registerLiveSeries(const SeriesDetail &series);
// In the order first registered.
QList<SeriesDetail> liveSeriesDetails();
// For tests: forgets every registered series.
void clearLiveSeriesForTests();

// The built-in series first, then the live ones.
std::optional<EpisodeLocation> locateEpisode(const QString &episodeId);
std::optional<EpisodeLocation> nextEpisodeLocation(const EpisodeLocation &location);
std::optional<EpisodeLocation> previousEpisodeLocation(const EpisodeLocation &location);
QStringList seriesEpisodeIdsInOrder(const SeriesDetail &series);
std::optional<MediaItem> seriesCatalogItem(const SeriesDetail &series);
MediaItem episodeMediaItem(const SeriesDetail &series, const Episode &episode);
MediaItem episodeMediaItem(const SeriesDetail &series, const Episode &episode, const AppLocalizations &texts);
// An episode's item as `texts` titles it: the queue title an item was made
// with is worded in the language of that moment, and an item held since (the
// queue, the playing item) would keep that wording after a switch. Any other
// item, and an episode titled otherwise (a download's own title), comes back
// as it is.
MediaItem episodeItemInLanguage(const MediaItem &item, const AppLocalizations &texts);

bool inEpisodeEndWindow(Micros duration, Micros position);
bool isInIntroWindow(const Episode &episode, Micros position);
bool isInRecapWindow(const Episode &episode, Micros position);

// The controller's seek by fraction and its duration.
struct SeekPort {
    std::function<Micros()> duration;
    std::function<void(double fraction)> seek;
};
void skipIntroSeek(const SeekPort &port, const EpisodeLocation &location);
void skipRecapSeek(const SeekPort &port, const EpisodeLocation &location);
void skipPastIntroAndRecapSeek(const SeekPort &port, const EpisodeLocation &location);

} // namespace vel
