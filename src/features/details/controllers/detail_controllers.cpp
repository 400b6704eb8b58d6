/*
 * Loads the data behind each kind of detail page and tells the view when it changes. The shared
 * load() first tries to fill the page from the repository's cache and otherwise runs the
 * controller's own loadInternal(), which publishes the main item early and the related lists
 * later. Errors are caught in load() and kept as page state. The series controller also tracks the
 * chosen season and builds play queues. A separate probe answers from watch history which items
 * are finished or can be resumed.
 */
#include "features/details/controllers/detail_controllers.h"

#include "core/bootstrap/app_preferences.h"
#include "core/cache/media_item_registry.h"
#include "core/network/active_profile.h"
#include "core/playback/control/playback_controller.h"
#include "core/playback/coordinators/series_navigation.h"
#include "core/utils/async.h"
#include "features/details/data/detail_repository.h"
#include "features/details/data/remote_detail_repository.h"

#include <QCoro/QCoroFuture>
#include <QPointer>

namespace vel {

// Returned by reference so that the app can install its logger; while it is empty, views are
// marked as reported but go nowhere.
DetailViewLogger &detailViewLogger() {
    static DetailViewLogger logger;
    return logger;
}

std::optional<MediaItem> detailSeed(const QString &id, MediaKind kind) {
    auto item = mediaItemRegistry().lookup(id);
    // An id registered under another kind is refused, so a page isn't seeded with an item it can't
    // show.
    if (item && item->kind() == kind) return item;
    return std::nullopt;
}

DetailControllerBase::DetailControllerBase(QString id, DetailRepository *repository, QObject *parent)
    : QObject(parent), m_id(std::move(id)), m_repository(repository ? repository : &detailRepository()) {}

DetailControllerBase::~DetailControllerBase() { m_life.end(); }

std::optional<MediaItem> DetailControllerBase::seed() const { return detailSeed(m_id, kind()); }

void DetailControllerBase::notify() {
    if (!m_disposed) emit changed();
}

// Sets a flag and cancels nothing: a running load goes on filling its fields, while notify() and
// reportView() stay quiet.
void DetailControllerBase::dispose() { m_disposed = true; }

void DetailControllerBase::reportView() {
    // One report per controller. A page that failed or has no main item yet isn't marked, so a
    // later successful load can still report it.
    if (m_viewReported || m_error || m_disposed) return;
    const auto item = mainItem();
    if (!item) return;
    // Set before the logger runs, so a call back into this method can't report twice.
    m_viewReported = true;
    if (auto &logger = detailViewLogger())
        logger(item->id(), QString::fromLatin1(mediaKindName(item->kind()).data()));
}

QCoro::Task<> DetailControllerBase::load() {
    // After an error the cache is skipped, so a retry really fetches. Otherwise a complete cached
    // page appears without a loading state.
    if (!m_error && primeFromCache()) {
        m_loading = false;
        reportView();
        notify();
        co_return;
    }
    m_loading = true;
    m_error = nullptr;
    notify();
    const LifeWatch guard = m_life.watch();
    std::exception_ptr failure;
    try {
        co_await loadInternal();
    } catch (...) {
        // Held in a local because the controller may have been destroyed during the wait; members
        // are touched only after the guard below.
        failure = std::current_exception();
    }
    if (!guard) co_return;
    m_error = failure;
    m_loading = false;
    // Comes after m_error is set, because reportView() reads it to leave failed loads out.
    reportView();
    notify();
}

namespace {
// Turns a failed list into an empty one, so a missing shelf neither fails the page nor loses the
// other list.
QCoro::Task<QList<MediaItem>> orEmpty(QCoro::Task<QList<MediaItem>> task) {
    try {
        co_return co_await std::move(task);
    } catch (...) {
        co_return QList<MediaItem>();
    }
}
} // namespace

// The pair keeps the order of the arguments, and a failure of either task shows up as an empty
// list.
QCoro::Task<std::pair<QList<MediaItem>, QList<MediaItem>>> fetchBothLists(QCoro::Task<QList<MediaItem>> a,
                                                                        QCoro::Task<QList<MediaItem>> b) {
    // Both start now; awaiting them in turn still lets them run together.
    auto first = orEmpty(std::move(a));
    auto second = orEmpty(std::move(b));
    QList<MediaItem> left = co_await std::move(first);
    QList<MediaItem> right = co_await std::move(second);
    co_return std::make_pair(std::move(left), std::move(right));
}

// --- track ---------------------------------------------------------------

bool TrackDetailController::primeFromCache() {
    auto bundle = repository().peekTrackBundle(id());
    if (!bundle) return false;
    const auto &albumId = bundle->song().albumId();
    // Starts as an empty list, not as absent: a track without an album has nothing to look up and
    // still counts as cached. With an album, a missing tracklist is a cache miss.
    std::optional<QList<MediaItem>> tracklist = QList<MediaItem>();
    if (albumId) tracklist = repository().peekAlbumTracklistForTrack(*albumId);
    auto rel = repository().peekAudioRelated(id());
    auto fans = repository().peekAudioFansAlsoLike(id());
    // All parts are checked before the first field is written, so a miss leaves the page as it was
    // for loadInternal().
    if (!tracklist || !rel || !fans) return false;
    song = bundle->song();
    artist = bundle->artist();
    albumTracklist = *tracklist;
    related = *rel;
    fansAlsoLike = *fans;
    return true;
}

QCoro::Task<> TrackDetailController::loadInternal() {
    // The controller can be destroyed during any await below, so the guard is tested after each
    // one before a member is used.
    const auto guard = alive();
    TrackBundle bundle = co_await repository().fetchTrackBundle(id());
    if (!guard) co_return;
    song = bundle.song();
    artist = bundle.artist();
    // Shows the song and artist while the slower lists are still on their way.
    notify();
    const MediaItem item = bundle.song();
    if (item.albumId()) {
        // Not wrapped in orEmpty: a failure here reaches load() as the page's error, with the song
        // already in place.
        QList<MediaItem> tracks = co_await repository().fetchAlbumTracklistForTrack(*item.albumId());
        if (!guard) co_return;
        albumTracklist = tracks;
        notify();
    }
    auto lists = co_await fetchBothLists(repository().fetchAudioRelated(item), repository().fetchAudioFansAlsoLike(item));
    if (!guard) co_return;
    // No notify() is needed, as load() sends one after this returns.
    related = lists.first;
    fansAlsoLike = lists.second;
}

// --- album ---------------------------------------------------------------

bool AlbumDetailController::primeFromCache() {
    auto bundle = repository().peekAlbumBundle(id());
    auto rel = repository().peekAudioRelated(id());
    auto fans = repository().peekAudioFansAlsoLike(id());
    // The related lists must be cached too; with the bundle alone the page goes through a normal
    // load.
    if (!bundle || !rel || !fans) return false;
    album = bundle->album();
    artist = bundle->artist();
    tracklist = bundle->tracklist();
    related = *rel;
    fansAlsoLike = *fans;
    return true;
}

QCoro::Task<> AlbumDetailController::loadInternal() {
    const auto guard = alive();
    AlbumBundle bundle = co_await repository().fetchAlbumBundle(id());
    if (!guard) co_return;
    album = bundle.album();
    artist = bundle.artist();
    tracklist = bundle.tracklist();
    // Album and tracklist can be shown and played before the two related lists arrive.
    notify();
    const MediaItem item = bundle.album();
    auto lists = co_await fetchBothLists(repository().fetchAudioRelated(item), repository().fetchAudioFansAlsoLike(item));
    if (!guard) co_return;
    related = lists.first;
    fansAlsoLike = lists.second;
}

// --- artist --------------------------------------------------------------

bool ArtistDetailController::primeFromCache() {
    // The page's id may need resolving to an artist first; peeks and fetches use the resolved id,
    // not id().
    const auto artistId = resolveArtistId(id());
    if (!artistId) return false;
    auto bundle = repository().peekArtistBundle(*artistId);
    auto rel = repository().peekRelatedArtists(*artistId);
    if (!bundle || !rel) return false;
    artist = bundle->artist();
    profile = bundle->profile();
    topSongs = bundle->topSongs();
    facts = bundle->facts();
    relatedArtists = *rel;
    return true;
}

QCoro::Task<> ArtistDetailController::loadInternal() {
    const auto artistId = resolveArtistId(id());
    if (!artistId) {
        // Clears what an earlier load may have left, then throws so that load() records the error.
        artist.reset();
        relatedArtists.clear();
        throw StateError(("No artist matches \"" + id() + "\"").toStdString());
    }
    const auto guard = alive();
    ArtistBundle bundle = co_await repository().fetchArtistBundle(*artistId);
    if (!guard) co_return;
    artist = bundle.artist();
    profile = bundle.profile();
    topSongs = bundle.topSongs();
    facts = bundle.facts();
    notify();
    // Unlike the audio lists, a failure here isn't swallowed: the artist stays visible but the
    // load ends with an error.
    QList<MediaItem> rel = co_await repository().fetchRelatedArtists(bundle.artist());
    if (!guard) co_return;
    relatedArtists = rel;
}

// --- movie ---------------------------------------------------------------

bool MovieDetailController::primeFromCache() {
    auto item = repository().peekMovie(id());
    if (!item) return false;
    // Looked up by the id of the item found, which need not be the id the page was opened with.
    auto rel = repository().peekVideoRelated(item->id());
    if (!rel) return false;
    movie = item;
    related = *rel;
    return true;
}

QCoro::Task<> MovieDetailController::loadInternal() {
    const auto guard = alive();
    MediaItem item = co_await repository().fetchMovie(id());
    if (!guard) co_return;
    movie = item;
    // The film appears now; a failure of the related fetch below still ends the load with an
    // error.
    notify();
    QList<MediaItem> rel = co_await repository().fetchVideoRelated(item);
    if (!guard) co_return;
    related = rel;
}

// --- podcast -------------------------------------------------------------

bool PodcastDetailController::primeFromCache() {
    auto bundle = repository().peekPodcastBundle(id());
    if (!bundle) return false;
    podcast = bundle->podcast();
    relatedPodcasts = bundle->relatedPodcasts();
    episodes = bundle->episodes();
    return true;
}

QCoro::Task<> PodcastDetailController::loadInternal() {
    const auto guard = alive();
    // One request brings everything, so there is no early notify(); the one in load() is enough.
    PodcastBundle bundle = co_await repository().fetchPodcastBundle(id());
    if (!guard) co_return;
    podcast = bundle.podcast();
    relatedPodcasts = bundle.relatedPodcasts();
    episodes = bundle.episodes();
}

// --- series --------------------------------------------------------------

QList<MediaItem> seasonPlayQueue(const SeriesDetail &detail, const Season &season,
                                 const std::optional<MediaItem> &seriesItem) {
    // One item per episode in the same order, so an index into the season's episodes is also an
    // index into this queue. Both play requests below rely on that.
    QList<MediaItem> items;
    for (const Episode &episode : season.episodes()) {
        MediaItem item = episodeMediaItem(detail, episode);
        // The series' pictures replace the episode's, each only when the series has one.
        if (seriesItem) {
            MediaItem::Changes changes;
            if (seriesItem->artworkUrl()) changes.artworkUrl = seriesItem->artworkUrl();
            if (seriesItem->backdropUrl()) changes.backdropUrl = seriesItem->backdropUrl();
            item = item.copyWith(changes);
        }
        items.push_back(item);
    }
    return items;
}

void SeriesDetailController::project() {
    // Needed before the clamp, whose upper bound would be -1 without seasons, and std::clamp is
    // undefined when the bounds are crossed.
    if (seasons.isEmpty()) {
        selectedSeasonIndex = 0;
        episodes.clear();
        return;
    }
    // With three seasons, index 7 becomes 2 and -1 becomes 0. A reload that brings fewer seasons
    // is corrected the same way.
    selectedSeasonIndex = std::clamp(selectedSeasonIndex, 0, static_cast<int>(seasons.size()) - 1);
    episodes = seasons.at(selectedSeasonIndex).episodes();
}

void SeriesDetailController::registerLive() { registerLiveSeries(SeriesDetail(id(), seasons)); }

bool SeriesDetailController::primeFromCache() {
    auto bundle = repository().peekSeriesBundle(id());
    if (!bundle) return false;
    auto rel = repository().peekVideoRelated(bundle->series().id());
    if (!rel) return false;
    series = bundle->series();
    seasons = bundle->seasons();
    related = *rel;
    // Must follow the assignment of `seasons`, which both project() and registerLive() read.
    project();
    registerLive();
    return true;
}

QCoro::Task<> SeriesDetailController::loadInternal() {
    const auto guard = alive();
    SeriesBundle bundle = co_await repository().fetchSeriesBundle(id());
    if (!guard) co_return;
    series = bundle.series();
    seasons = bundle.seasons();
    // Keeps the season the user had chosen, as far as the new list still has it.
    project();
    registerLive();
    notify();
    QList<MediaItem> rel = co_await repository().fetchVideoRelated(bundle.series());
    if (!guard) co_return;
    related = rel;
}

void SeriesDetailController::selectSeason(int index) {
    // Any index may be passed in; project() brings it into range.
    selectedSeasonIndex = index;
    project();
    notify();
}

std::optional<SeriesPlayRequest>
SeriesDetailController::playFromStartRequest(const std::function<bool(const QString &)> &isCompleted) {
    if (seasons.isEmpty() || seasons.first().episodes().isEmpty()) return std::nullopt;
    // Moves the page to the first season as well, so the list on screen matches what is about to
    // play.
    selectSeason(0);
    const auto &list = seasons.first().episodes();
    int start = 0;
    for (int i = 0; i < list.size(); ++i) {
        // Starts at the first unfinished episode: with the first two completed, start is 2. If all
        // are completed, it stays 0 and the season plays again.
        if (!isCompleted(list.at(i).id())) {
            start = i;
            break;
        }
    }
    return SeriesPlayRequest{seasonPlayQueue(SeriesDetail(id(), seasons), seasons.first(), series), start};
}

std::optional<SeriesPlayRequest> SeriesDetailController::playRequestForEpisode(const Episode &episode) {
    for (int s = 0; s < seasons.size(); ++s) {
        const auto &list = seasons.at(s).episodes();
        for (int e = 0; e < list.size(); ++e) {
            // Matched by id across all seasons, so the episode needn't come from the season on
            // screen. An unknown id leaves the selection alone.
            if (list.at(e).id() != episode.id()) continue;
            // Skipped when the season is already shown, which avoids a needless changed().
            if (s != selectedSeasonIndex) selectSeason(s);
            const Season season = seasons.at(s);
            return SeriesPlayRequest{seasonPlayQueue(SeriesDetail(id(), seasons), season, series), e};
        }
    }
    return std::nullopt;
}

// Searches in season and episode order. The int is the season's own number, not its position in
// `seasons`, so it can't be passed to selectSeason().
std::optional<std::pair<Episode, int>>
SeriesDetailController::firstResumable(const std::function<bool(const QString &)> &isResumable) const {
    for (const Season &season : seasons)
        for (const Episode &episode : season.episodes())
            if (isResumable(episode.id())) return std::make_pair(episode, season.number());
    return std::nullopt;
}

// --- resume probe --------------------------------------------------------

ResumeProbe::ResumeProbe(PlaybackController *playback, Loader loader, QObject *parent)
    : QObject(parent), m_loader(std::move(loader)) {
    if (!m_loader) {
        m_loader = [](const QString &profileId) {
            return WatchHistoryStore(appPreferences()).loadAll(profileId);
        };
    }
    if (playback) {
        QPointer<PlaybackController> source(playback);
        connect(playback, &PlaybackController::changed, this, [this, source] {
            if (!source || m_disposed) return;
            const QString current = source->currentItem().id();
            // The controller's changed signal may come without a new item; history is reloaded
            // only when the current item's id differs from the last one seen.
            if (current == m_lastItemId) return;
            m_lastItemId = current;
            refresh();
        });
    }
    refresh();
}

void ResumeProbe::refresh() {
    QHash<QString, WatchHistoryEntry> entries;
    try {
        // The profile is read on each refresh, so a switch takes effect at the next one. If an id
        // occurs twice, the later entry wins.
        for (const auto &entry : m_loader(activeProfileId().value())) entries.insert(entry.mediaId, entry);
    } catch (...) {
        // An unreadable history counts as an empty one: nothing is resumable or completed, and the
        // page still works.
        entries.clear();
    }
    m_entries = std::move(entries);
    if (!m_disposed) emit changed();
}

bool ResumeProbe::isResumable(const QString &id) const {
    auto it = m_entries.constFind(id);
    // A started, unfinished item qualifies: position 0 doesn't, 1 ms does, and a completed one
    // doesn't at any position.
    return it != m_entries.cend() && !it->completed && it->positionMs >= 1;
}

bool ResumeProbe::isCompleted(const QString &id) const {
    auto it = m_entries.constFind(id);
    // An id without an entry counts as not completed, which is what makes playFromStartRequest
    // stop at unseen episodes.
    return it != m_entries.cend() && it->completed;
}

std::optional<WatchHistoryEntry> ResumeProbe::entryFor(const QString &id) const {
    auto it = m_entries.constFind(id);
    if (it == m_entries.cend()) return std::nullopt;
    // Returns a copy, so the entry stays usable after a refresh replaces the table.
    return *it;
}

void ResumeProbe::dispose() {
    m_disposed = true;
    // Cuts the listeners of this object's own signals. The connection coming from the playback
    // controller remains, which is why its slot tests m_disposed.
    disconnect();
}

bool DetailSaveState::finishRefresh(int generation, bool saved) {
    // An answer that belongs to an older generation is dropped: finishing 2 while m_generation is
    // 3 returns false and leaves m_saved unchanged.
    if (generation != m_generation) return false;
    m_saved = saved;
    return true;
}

} // namespace vel
