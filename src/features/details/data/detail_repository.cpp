/*
 * Answers the detail pages' requests from the sample catalog. Apart from fetchArtistCatalog(), a
 * fetch method builds a key from a prefix and an id and passes cached() a loader to run when the
 * cache needs the value; the matching peek method reads the same key without a loader. The loaders
 * simulate latency and assemble their result from catalog lookups. A missing main item throws,
 * while missing secondary data, such as an artist's profile or an album's track, just leaves its
 * part of the result empty or shorter.
 */
#include "features/details/data/detail_repository.h"

#include "core/cache/app_cache.h"
#include "core/data/demo_catalog.h"
#include "core/data/offline_miss.h"
#include "core/sync/connectivity.h"

#include <algorithm>

namespace vel {

namespace {

// The length is passed along, so the name need not end in a null character.
QString kindName(MediaKind kind) {
    return QString::fromLatin1(mediaKindName(kind).data(), static_cast<qsizetype>(mediaKindName(kind).size()));
}

// An id of another kind fails just like an unknown one, so an album's id given to loadMovie()
// throws instead of yielding an album. Both arguments go into one arg() call, which keeps a "%1"
// inside an id from being replaced in turn.
MediaItem requireItem(const QString &id, MediaKind kind) {
    const auto it = demoCatalogById().constFind(id);
    if (it == demoCatalogById().cend() || it->kind() != kind)
        throw StateError(QStringLiteral("No %1 with id \"%2\"").arg(kindName(kind), id).toStdString());
    return *it;
}

// Keeps the order of the ids and drops unknown ones, so the result can be shorter than the input.
QList<MediaItem> resolve(const QStringList &ids) {
    QList<MediaItem> out;
    for (const QString &id : ids)
        if (auto it = demoCatalogById().constFind(id); it != demoCatalogById().cend()) out.push_back(*it);
    return out;
}

std::optional<ArtistProfile> profileOf(const QString &artistId) {
    const auto it = demoArtistProfiles().constFind(artistId);
    if (it == demoArtistProfiles().cend()) return std::nullopt;
    return *it;
}

// Same kind, another id and another title, in catalog order.
QList<MediaItem> peersOf(const MediaItem &item) {
    QList<MediaItem> out;
    for (const MediaItem &other : allCatalogItems())
        if (other.kind() == item.kind() && other.id() != item.id() && other.title() != item.title()) out.push_back(other);
    return out;
}

// Peers of the same genre come first and the others fill up the rest, each group in catalog order:
// with 3 matches and a count of 12, up to 9 others follow. For an item without a genre all peers
// land in the second group, since two missing genres must not count as a match.
QList<MediaItem> relatedByGenre(const MediaItem &item, int count) {
    QList<MediaItem> same, rest;
    for (const MediaItem &other : peersOf(item))
        (item.genre() && other.genre() == item.genre() ? same : rest).push_back(other);
    return (same + rest).mid(0, count);
}

} // namespace

// A null dependency falls back to the shared instance. The repository keeps plain pointers and
// does not own what they point to, so the dependencies must outlive it.
DetailRepository::DetailRepository(Millis latency, Dependencies d)
    : m_latency(latency), m_cache(d.cache ? d.cache : &appCache()),
      m_connectivity(d.connectivity ? d.connectivity : &demoConnectivity()),
      m_scheduler(d.scheduler ? d.scheduler : &systemScheduler()) {}

DetailRepository::~DetailRepository() = default;

// The prefix keeps results of different types apart under one id: "album:x" holds a bundle,
// "trackAlbumTracklist:x" a list. A prefix must therefore go with a single type, the same one in
// fetch and peek.
QString DetailRepository::key(const char *kind, const QString &id) {
    return QString::fromLatin1(kind) + QLatin1Char(':') + id;
}

// Key and loader are taken by value because the coroutine frame must own them while it is
// suspended. As this is a coroutine, OfflineMiss reaches whoever awaits the task, not the code
// that merely calls a fetch method.
template<typename T>
QCoro::Task<T> DetailRepository::cached(QString key, std::function<QCoro::Task<T>()> loader) {
    // Offline, any entry serves, however old; its background refresh then
    // fails quietly and the entry stays.
    if (!m_connectivity->isOnline() && !m_cache->details().contains(key)) throw OfflineMiss();
    co_return co_await m_cache->details().getAs<T>(std::move(key), std::move(loader));
}

// No connectivity check is made here, so cached entries can be peeked at offline as well.
template<typename T>
std::optional<T> DetailRepository::peek(const QString &key) const {
    return m_cache->details().peekAs<T>(key);
}

// Not a coroutine itself: it hands on the task from cached(). The lambda holds its own copy of the
// id but only a pointer to the repository, which must outlive any load. The loaders take their
// arguments by value too, so a suspended one does not depend on the lambda that started it. The
// other cached fetch methods follow the same pattern.
QCoro::Task<TrackBundle> DetailRepository::fetchTrackBundle(QString id) {
    return cached<TrackBundle>(key("track", id), [this, id] { return loadTrack(id); });
}
std::optional<TrackBundle> DetailRepository::peekTrackBundle(const QString &id) const {
    return peek<TrackBundle>(key("track", id));
}
QCoro::Task<AlbumBundle> DetailRepository::fetchAlbumBundle(QString id) {
    return cached<AlbumBundle>(key("album", id), [this, id] { return loadAlbum(id); });
}
std::optional<AlbumBundle> DetailRepository::peekAlbumBundle(const QString &id) const {
    return peek<AlbumBundle>(key("album", id));
}
// Unlike fetchAlbumBundle(), an unknown album gives an empty list here and not an error.
QCoro::Task<QList<MediaItem>> DetailRepository::fetchAlbumTracklistForTrack(QString albumId) {
    return cached<QList<MediaItem>>(key("trackAlbumTracklist", albumId),
                                    [this, albumId] { return loadAlbumTracklist(albumId); });
}
std::optional<QList<MediaItem>> DetailRepository::peekAlbumTracklistForTrack(const QString &albumId) const {
    return peek<QList<MediaItem>>(key("trackAlbumTracklist", albumId));
}
QCoro::Task<ArtistBundle> DetailRepository::fetchArtistBundle(QString id) {
    return cached<ArtistBundle>(key("artist", id), [this, id] { return loadArtist(id); });
}
std::optional<ArtistBundle> DetailRepository::peekArtistBundle(const QString &id) const {
    return peek<ArtistBundle>(key("artist", id));
}
// The whole item is captured because the ranking needs its genre, but the key holds only the id.
// Calls with the same id share one entry, whatever else differs in the item.
QCoro::Task<QList<MediaItem>> DetailRepository::fetchRelatedArtists(MediaItem artist) {
    const QString id = artist.id();
    return cached<QList<MediaItem>>(key("artistRelated", id), [this, artist] { return loadRelatedArtists(artist); });
}
std::optional<QList<MediaItem>> DetailRepository::peekRelatedArtists(const QString &artistId) const {
    return peek<QList<MediaItem>>(key("artistRelated", artistId));
}
QCoro::Task<MediaItem> DetailRepository::fetchMovie(QString id) {
    return cached<MediaItem>(key("movie", id), [this, id] { return loadMovie(id); });
}
std::optional<MediaItem> DetailRepository::peekMovie(const QString &id) const {
    return peek<MediaItem>(key("movie", id));
}
QCoro::Task<SeriesBundle> DetailRepository::fetchSeriesBundle(QString id) {
    return cached<SeriesBundle>(key("series", id), [this, id] { return loadSeries(id); });
}
std::optional<SeriesBundle> DetailRepository::peekSeriesBundle(const QString &id) const {
    return peek<SeriesBundle>(key("series", id));
}
QCoro::Task<PodcastBundle> DetailRepository::fetchPodcastBundle(QString id) {
    return cached<PodcastBundle>(key("podcast", id), [this, id] { return loadPodcast(id); });
}
std::optional<PodcastBundle> DetailRepository::peekPodcastBundle(const QString &id) const {
    return peek<PodcastBundle>(key("podcast", id));
}
QCoro::Task<QList<MediaItem>> DetailRepository::fetchVideoRelated(MediaItem item) {
    const QString id = item.id();
    return cached<QList<MediaItem>>(key("videoRelated", id), [this, item] { return loadRelated(item, 12); });
}
std::optional<QList<MediaItem>> DetailRepository::peekVideoRelated(const QString &itemId) const {
    return peek<QList<MediaItem>>(key("videoRelated", itemId));
}
QCoro::Task<QList<MediaItem>> DetailRepository::fetchAudioRelated(MediaItem item) {
    const QString id = item.id();
    return cached<QList<MediaItem>>(key("audioRelated", id), [this, item] { return loadAudioRelated(item); });
}
std::optional<QList<MediaItem>> DetailRepository::peekAudioRelated(const QString &itemId) const {
    return peek<QList<MediaItem>>(key("audioRelated", itemId));
}
QCoro::Task<QList<MediaItem>> DetailRepository::fetchAudioFansAlsoLike(MediaItem item) {
    const QString id = item.id();
    return cached<QList<MediaItem>>(key("audioFansAlsoLike", id), [this, item] { return loadFansAlsoLike(item); });
}
std::optional<QList<MediaItem>> DetailRepository::peekAudioFansAlsoLike(const QString &itemId) const {
    return peek<QList<MediaItem>>(key("audioFansAlsoLike", itemId));
}

// Bypasses cached(), so neither the cache nor the online check applies. The artist's full list is
// gathered again for each page and then cut.
QCoro::Task<ArtistCatalogPage> DetailRepository::fetchArtistCatalog(QString artistId, int page, int pageSize,
                                                                    ArtistCatalogSort sort, ArtistCatalogType type) {
    co_await delay(*m_scheduler, m_latency);
    co_return pageArtistCatalog(demoArtistCatalog(artistId), page, pageSize, sort, type);
}

// The empty answer makes loadRelated() go on to its genre ranking.
QCoro::Task<QList<MediaItem>> DetailRepository::recommendationsFor(QString /*itemId*/) {
    co_return QList<MediaItem>();
}

// The suffix keeps the trailer's id apart from its item's: "x" becomes "x-trailer". The kind is
// Movie even for a series. Advisories, explicit flag and rating are carried over, so that a check
// on them sees the same values as for the item itself.
MediaItem DetailRepository::trailerItemFor(const MediaItem &item, const QString &title) const {
    MediaItem::Extras extras;
    extras.source = item.trailerSource();
    extras.advisories = item.advisories();
    extras.isExplicit = item.isExplicit();
    extras.contentRating = item.contentRating();
    return MediaItem(item.id() + QStringLiteral("-trailer"), title, item.subtitle(), MediaKind::Movie, item.artSeed(),
                     std::move(extras));
}

QCoro::Task<TrackBundle> DetailRepository::loadTrack(QString id) {
    co_await delay(*m_scheduler, m_latency);
    const MediaItem song = requireItem(id, MediaKind::Song);
    // Without an artist id there is nothing to look up, so the bundle holds the song alone.
    if (!song.artistId()) co_return TrackBundle(song, {}, {}, {});
    const QString artistId = *song.artistId();
    std::optional<MediaItem> artist;
    QList<MediaItem> moreByArtist, artistAlbums;
    // The artist may be missing from the catalog; songs that carry its id are still collected
    // below.
    if (auto it = demoCatalogById().constFind(artistId); it != demoCatalogById().cend()) artist = *it;
    for (const MediaItem &other : allCatalogItems()) {
        // Tested before adding, so the list stops at the first 8 matches in catalog order.
        if (moreByArtist.size() >= 8) break;
        if (other.kind() == MediaKind::Song && other.artistId() == artistId && other.id() != id)
            moreByArtist.push_back(other);
    }
    // Albums come from the profile, not from a catalog scan, so an artist without a profile shows
    // none here.
    if (const auto profile = profileOf(artistId)) artistAlbums = resolve(profile->albumIds());
    co_return TrackBundle(song, {}, moreByArtist, artistAlbums, artist);
}

QCoro::Task<AlbumBundle> DetailRepository::loadAlbum(QString id) {
    co_await delay(*m_scheduler, m_latency);
    const MediaItem album = requireItem(id, MediaKind::Album);
    QList<MediaItem> tracks;
    // An album without details still loads, with an empty tracklist; only a missing album throws.
    if (auto it = demoAlbumDetails().constFind(id); it != demoAlbumDetails().cend()) tracks = resolve(it->trackIds());
    std::optional<MediaItem> artist;
    if (album.artistId())
        if (auto it = demoCatalogById().constFind(*album.artistId()); it != demoCatalogById().cend()) artist = *it;
    co_return AlbumBundle(album, tracks, artist);
}

QCoro::Task<QList<MediaItem>> DetailRepository::loadAlbumTracklist(QString albumId) {
    co_await delay(*m_scheduler, m_latency);
    const auto it = demoAlbumDetails().constFind(albumId);
    co_return it == demoAlbumDetails().cend() ? QList<MediaItem>() : resolve(it->trackIds());
}

QCoro::Task<ArtistBundle> DetailRepository::loadArtist(QString id) {
    co_await delay(*m_scheduler, m_latency);
    const MediaItem artist = requireItem(id, MediaKind::Artist);
    const auto profile = profileOf(id);
    QList<MediaItem> topSongs, albums;
    // The profile is optional: without one the artist still loads, with both lists empty.
    if (profile) {
        topSongs = resolve(profile->topSongIds());
        albums = resolve(profile->albumIds());
    }
    co_return ArtistBundle(artist, profile, topSongs, albums, ArtistFacts());
}

QCoro::Task<QList<MediaItem>> DetailRepository::loadRelatedArtists(MediaItem artist) {
    co_await delay(*m_scheduler, m_latency);
    QList<MediaItem> others;
    for (const MediaItem &other : allCatalogItems())
        if (other.kind() == MediaKind::Artist && other.id() != artist.id()) others.push_back(other);
    // Rank 0 is a shared genre, 1 everything else. If the artist has no genre, all get 1 and the
    // title alone decides.
    const auto rank = [&](const MediaItem &other) { return artist.genre() && other.genre() == artist.genre() ? 0 : 1; };
    // Same-genre artists B and D come before A of another genre, giving B, D, A. Sorting before
    // the cut to 8 means the other genres are dropped first.
    std::stable_sort(others.begin(), others.end(), [&](const MediaItem &a, const MediaItem &b) {
        const int ra = rank(a), rb = rank(b);
        return ra != rb ? ra < rb : a.title() < b.title();
    });
    co_return others.mid(0, 8);
}

QCoro::Task<MediaItem> DetailRepository::loadMovie(QString id) {
    co_await delay(*m_scheduler, m_latency);
    co_return requireItem(id, MediaKind::Movie);
}

QCoro::Task<SeriesBundle> DetailRepository::loadSeries(QString id) {
    co_await delay(*m_scheduler, m_latency);
    const MediaItem series = requireItem(id, MediaKind::Series);
    const auto it = demoSeriesDetails().constFind(id);
    co_return SeriesBundle(series, it == demoSeriesDetails().cend() ? QList<Season>() : it->seasons());
}

QCoro::Task<PodcastBundle> DetailRepository::loadPodcast(QString id) {
    co_await delay(*m_scheduler, m_latency);
    const MediaItem podcast = requireItem(id, MediaKind::Podcast);
    // The podcast is checked first, so a bad id fails without starting this load. When there are
    // no recommendations, loadRelated() waits for the latency a second time.
    QList<MediaItem> related = co_await loadRelated(podcast, 8);
    co_return PodcastBundle(podcast, related, {});
}

QCoro::Task<QList<MediaItem>> DetailRepository::loadRelated(MediaItem item, int count) {
    QList<MediaItem> recommended;
    // The fallback stands after the handler because C++ does not allow co_await inside a catch
    // block.
    try {
        recommended = co_await recommendationsFor(item.id());
    } catch (const std::exception &) {
        // A failed hook counts as no recommendations.
    }
    // Recommendations are used alone, without genre peers to fill up: a single one gives a list of
    // one.
    if (!recommended.isEmpty()) co_return recommended.mid(0, count);
    co_await delay(*m_scheduler, m_latency);
    co_return relatedByGenre(item, count);
}

QCoro::Task<QList<MediaItem>> DetailRepository::loadAudioRelated(MediaItem item) {
    co_await delay(*m_scheduler, m_latency);
    QList<MediaItem> byArtist, byGenre;
    for (const MediaItem &peer : peersOf(item)) {
        // The else keeps a peer by the same artist and of the same genre from being listed twice.
        // The check that the item has an artist matters because two missing artist ids would
        // compare equal.
        if (item.artistId() && peer.artistId() == item.artistId()) byArtist.push_back(peer);
        else if (item.genre() && peer.genre() == item.genre()) byGenre.push_back(peer);
    }
    // The artist's own items take precedence in the cut: 3 of them and 15 by genre give 3 + 9 =
    // 12.
    co_return (byArtist + byGenre).mid(0, 12);
}

QCoro::Task<QList<MediaItem>> DetailRepository::loadFansAlsoLike(MediaItem item) {
    co_await delay(*m_scheduler, m_latency);
    QList<MediaItem> out;
    // Without this return, peers that also lack a genre would count as matches.
    if (!item.genre()) co_return out;
    for (const MediaItem &peer : peersOf(item))
        if (peer.genre() == item.genre() && peer.artistId() != item.artistId()) out.push_back(peer);
    co_return out.mid(0, 12);
}

DetailRepository &sampleDetailRepository() {
    // Created on first use and never deleted, so the reference stays valid while other static
    // objects are destroyed at exit.
    static DetailRepository *instance = new DetailRepository();
    return *instance;
}

} // namespace vel
