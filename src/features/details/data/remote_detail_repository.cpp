/*
 * Serves the detail pages from the media service through a cache whose keys begin with the viewing
 * scope. A cached fetch fixes the scope, then runs a loader on a miss or an old entry; the track,
 * album, artist, movie and series loaders first claim an answer that prefetchMedia may have
 * started. Peeks see fresh entries alone. Main bundles pass their failures to the caller, while
 * the side lists turn the failures they expect into an empty list. The end of the file parses
 * detail links, finds the series of an episode and owns the process-wide sources.
 */
#include "features/details/data/remote_detail_repository.h"

#include "core/cache/app_cache.h"
#include "core/cache/media_item_registry.h"
#include "core/data/offline_miss.h"
#include "core/network/api_client.h"
#include "core/network/api_config.h"
#include "core/network/api_errors.h"
#include "features/details/data/media_mapper.h"
#include "features/explore/form_encoding.h"
#include "features/home/content_item_mapper.h"
#include "features/home/recommendations_repository.h"
#include "features/home/viewing_scope.h"

#include <QRegularExpression>

namespace vel {

namespace {

// An id as one path segment; an empty id is refused before anything is sent.
// So is an id of only dots: Qt's URL class turns "%2E" back into "." and the
// segment would then be resolved as a step up the path.
QString idSegment(const QString &id) {
    if (id.isEmpty()) throw StateError("empty id in a detail request");
    // ".." has two dots in two characters and is refused, "a.b" has one in three and passes. The
    // empty id is tested first because zero of zero would match here too.
    if (id.count(QLatin1Char('.')) == id.size()) throw StateError("an id of only dots cannot travel as a path segment");
    return encodePathSegment(id);
}

QList<MediaItem> withoutItem(QList<MediaItem> items, const QString &id) {
    // Drops every entry with this id, so an item is not suggested on its own page.
    items.removeIf([&](const MediaItem &i) { return i.id() == id; });
    return items;
}

QList<MediaItem> songsOf(const Json &answer, const char *key) {
    QList<MediaItem> out;
    // One malformed entry throws and fails the whole list.
    for (const Json &entry : strictObjectList(answer, key)) out.push_back(songItemFromJson(entry));
    return out;
}

} // namespace

QString detailCacheScope() {
    // The default scope function. It is asked anew for each key, so a change of viewer takes
    // effect at the next fetch or peek.
    return viewingScopeKey();
}

QCoro::Task<QList<MediaItem>> RemoteRelatedRepository::relatedTo(QString mediaId, int limit, QString strategy) {
    try {
        // Built inside the try because idSegment throws StateError for an id it refuses, which
        // then ends as an empty list like the other failures caught below.
        const QString path = QStringLiteral("/media/") + idSegment(mediaId) + QStringLiteral("/related?strategy=") +
                             encodeUriComponent(strategy) + QStringLiteral("&limit=") + QString::number(limit);
        const Json answer = co_await m_client.get(path);
        co_return mediaItemListFromJson(jsonField(answer, "items"));
    } catch (const ApiException &) {
    } catch (const NetworkException &) {
    } catch (const JsonError &) {
    } catch (const OfflineMiss &) {
    } catch (const StateError &) {
    }
    // Reached after a caught failure, so a caller cannot tell it from an answer without items.
    // Other exception types still pass through.
    co_return QList<MediaItem>();
}

// A null `details` selects the app cache's details bucket and an empty `scope` the viewing scope.
// The recommendations and related sources are built over the same client.
RemoteDetailRepository::RemoteDetailRepository(ApiClient &client, AnyCache *details, ScopeFn scope)
    : m_client(client), m_details(details ? *details : appCache().details()),
      m_scope(scope ? std::move(scope) : ScopeFn(&detailCacheScope)),
      m_recommendations(std::make_unique<RemoteRecommendationsRepository>(client)), m_related(client) {}

// Defined here because deleting through the unique_ptr needs the complete type of
// RemoteRecommendationsRepository.
RemoteDetailRepository::~RemoteDetailRepository() = default;

QString RemoteDetailRepository::scoped(const QString &key) const {
    // Scope "p1" and key "track:t9" give "p1|track:t9", the same form cachedFetch builds by hand.
    return m_scope() + QLatin1Char('|') + key;
}

template<typename T>
QCoro::Task<T> RemoteDetailRepository::cachedFetch(QString plainKey, std::function<QCoro::Task<T>(QString)> loader) {
    // Read once and handed to the loader. Were it read again later, a profile change during the
    // wait could store one viewer's answer under another's key.
    const QString scope = m_scope();
    const QString key = scope + QLatin1Char('|') + plainKey;
    // Never served stale while the service answers: an old entry is
    // reloaded and the caller waits. When the service cannot be reached at
    // all, the entry is what this viewer saw last (kept over a restart by the
    // cache mirror), and a page seen before shows it rather than an error.
    const bool stale = m_details.contains(key) && !m_details.isFresh(key);
    // Fits the loader to the cache's form without arguments. It owns the loader and a copy of the
    // scope, so it does not lean on this frame's variables.
    std::function<QCoro::Task<T>()> bound = [loader = std::move(loader), scope] { return loader(scope); };
    std::exception_ptr unreachable;
    try {
        co_return co_await m_details.getAs<T>(key, std::move(bound), stale);
    } catch (const NetworkException &) {
        // With no old entry to fall back on, the network failure goes to the caller. An
        // ApiException is not caught at all: the service did answer, so an old entry must not hide
        // it.
        if (!stale) throw;
        unreachable = std::current_exception();
    }
    // The old entry is looked up again, since it may have left the cache while the reload was
    // awaited.
    if (std::optional<T> kept = m_details.peekAs<T>(key)) {
        T value = std::move(*kept);
        co_return value;
    }
    // No old entry was found after all, so the caller gets the original network failure.
    std::rethrow_exception(unreachable);
}

template<typename T>
std::optional<T> RemoteDetailRepository::freshPeek(const QString &key) const {
    const QString k = scoped(key);
    // Stricter than the fallback in cachedFetch: an old entry is not shown as a first frame, and
    // the page waits for its fetch instead.
    if (!m_details.isFresh(k)) return std::nullopt;
    return m_details.peekAs<T>(k);
}

QCoro::Task<Json> RemoteDetailRepository::getMedia(QString id, QString type) {
    // The id is encoded but the type goes in as it is, so it must be a plain word such as "track".
    const QString path = QStringLiteral("/media/") + idSegment(id) + QStringLiteral("?type=") + type;
    co_return co_await m_client.get(path);
}

void RemoteDetailRepository::prefetchMedia(const QString &id, const QString &type) {
    // The same "<kind>:<id>" text as the plain cache key, which is why the freshness test below
    // can reuse it. The scope is stored in the value, so there is one prefetch per item, and one
    // for a new scope replaces the old.
    const QString key = type + QLatin1Char(':') + id;
    const QString scope = m_scope();
    // A prefetch already waiting for this scope is enough; no second request is sent.
    if (auto it = m_inFlight.constFind(key); it != m_inFlight.cend() && it->scope == scope) return;
    // A fresh entry will answer the page without a request, so a prefetch would go unclaimed.
    if (m_details.isFresh(scope + QLatin1Char('|') + key)) return;
    // SharedFuture keeps a failure to itself: a failed prefetch is never
    // reported, only retried by the fetch that claims it.
    m_inFlight.insert(key, Prefetch{scope, SharedFuture<Json>::start(getMedia(id, type))});
}

bool RemoteDetailRepository::hasPrefetch(const QString &type, const QString &id) const {
    // Tells whether a prefetch is waiting for any scope; showMedia still drops one made for
    // another.
    return m_inFlight.contains(type + QLatin1Char(':') + id);
}

QCoro::Task<Json> RemoteDetailRepository::showMedia(QString id, QString type, QString scope) {
    const QString key = type + QLatin1Char(':') + id;
    std::optional<Prefetch> prefetch;
    if (auto it = m_inFlight.find(key); it != m_inFlight.end()) {
        // Copied out and erased before anything is awaited. A prefetch thus serves one fetch at
        // most, and no iterator is held while other code may change the map.
        prefetch = *it;
        m_inFlight.erase(it);
    }
    // A prefetch made for another profile is dropped: its answer may differ.
    if (prefetch && prefetch->scope == scope) {
        try {
            co_return co_await prefetch->answer;
        } catch (...) {
            // The one retry below.
        }
    }
    // Reached with no prefetch, with one of another scope, or after a failed one. It stands
    // outside the handler because C++ does not allow co_await inside a catch block. A failure here
    // goes to the caller.
    co_return co_await getMedia(id, type);
}

QCoro::Task<TrackBundle> RemoteDetailRepository::fetchTrackBundle(QString id) {
    // The id is captured by value because the loader may run after this function has returned. It
    // also captures `this`, so the repository must outlive the task; the same holds for the other
    // bundle fetches.
    return cachedFetch<TrackBundle>(key("track", id), [this, id](QString scope) { return loadTrack(id, scope); });
}
std::optional<TrackBundle> RemoteDetailRepository::peekTrackBundle(const QString &id) const {
    return freshPeek<TrackBundle>(key("track", id));
}
QCoro::Task<AlbumBundle> RemoteDetailRepository::fetchAlbumBundle(QString id) {
    return cachedFetch<AlbumBundle>(key("album", id), [this, id](QString scope) { return loadAlbum(id, scope); });
}
std::optional<AlbumBundle> RemoteDetailRepository::peekAlbumBundle(const QString &id) const {
    return freshPeek<AlbumBundle>(key("album", id));
}
QCoro::Task<QList<MediaItem>> RemoteDetailRepository::fetchAlbumTracklistForTrack(QString albumId) {
    bool failed = false;
    try {
        // Named locals: a temporary argument of a coroutine inside co_await
        // can be destroyed twice with this compiler.
        const QString plainKey = key("trackAlbumTracklist", albumId);
        // The scope is ignored because the track list has its own address and no prefetch to
        // claim. The result is still cached under the scope.
        std::function<QCoro::Task<QList<MediaItem>>(QString)> loader = [this, albumId](QString) {
            return loadAlbumTracks(albumId);
        };
        co_return co_await cachedFetch<QList<MediaItem>>(plainKey, std::move(loader));
    } catch (const ApiException &) {
        failed = true;
    } catch (const NetworkException &) {
        failed = true;
    } catch (const JsonError &) {
        failed = true;
    } catch (const StateError &) {
        failed = true;
    }
    Q_UNUSED(failed);
    // The failures caught above end here, so the track page goes without the list rather than
    // failing.
    co_return QList<MediaItem>();
}
std::optional<QList<MediaItem>> RemoteDetailRepository::peekAlbumTracklistForTrack(const QString &albumId) const {
    return freshPeek<QList<MediaItem>>(key("trackAlbumTracklist", albumId));
}
QCoro::Task<ArtistBundle> RemoteDetailRepository::fetchArtistBundle(QString id) {
    return cachedFetch<ArtistBundle>(key("artist", id), [this, id](QString scope) { return loadArtist(id, scope); });
}
std::optional<ArtistBundle> RemoteDetailRepository::peekArtistBundle(const QString &id) const {
    return freshPeek<ArtistBundle>(key("artist", id));
}
QCoro::Task<QList<MediaItem>> RemoteDetailRepository::fetchRelatedArtists(MediaItem) {
    // This source has no related artists and sends no request for them.
    co_return QList<MediaItem>();
}
std::optional<QList<MediaItem>> RemoteDetailRepository::peekRelatedArtists(const QString &) const {
    // An empty list rather than no value: the answer is already known, so the page has nothing to
    // wait for.
    return QList<MediaItem>();
}
QCoro::Task<MediaItem> RemoteDetailRepository::fetchMovie(QString id) {
    return cachedFetch<MediaItem>(key("movie", id), [this, id](QString scope) { return loadMovie(id, scope); });
}
std::optional<MediaItem> RemoteDetailRepository::peekMovie(const QString &id) const {
    return freshPeek<MediaItem>(key("movie", id));
}
QCoro::Task<SeriesBundle> RemoteDetailRepository::fetchSeriesBundle(QString id) {
    return cachedFetch<SeriesBundle>(key("series", id), [this, id](QString scope) { return loadSeries(id, scope); });
}
std::optional<SeriesBundle> RemoteDetailRepository::peekSeriesBundle(const QString &id) const {
    return freshPeek<SeriesBundle>(key("series", id));
}
QCoro::Task<PodcastBundle> RemoteDetailRepository::fetchPodcastBundle(QString id) {
    // No scope is passed on, because podcasts have their own address and never claim a prefetch.
    return cachedFetch<PodcastBundle>(key("podcast", id), [this, id](QString) { return loadPodcast(id); });
}
std::optional<PodcastBundle> RemoteDetailRepository::peekPodcastBundle(const QString &id) const {
    return freshPeek<PodcastBundle>(key("podcast", id));
}

QCoro::Task<QList<MediaItem>> RemoteDetailRepository::fetchVideoRelated(MediaItem item) {
    // The kind picks the recommendation bucket. Anything but a movie or a series gets an empty
    // list without a request or a cache entry.
    QString bucket;
    if (item.kind() == MediaKind::Movie) bucket = QStringLiteral("more_like_this");
    else if (item.kind() == MediaKind::Series) bucket = QStringLiteral("fans_also_like");
    else co_return QList<MediaItem>();
    const QString id = item.id();
    try {
        // Keyed by the item although the bucket is not specific to it, because the loader takes
        // this item out of the list it stores.
        const QString plainKey = key("videoRelated", id);
        std::function<QCoro::Task<QList<MediaItem>>(QString)> loader = [this, bucket, id](QString) {
            return loadBucket(bucket, id);
        };
        co_return co_await cachedFetch<QList<MediaItem>>(plainKey, std::move(loader));
    } catch (const ApiException &) {
    } catch (const NetworkException &) {
    } catch (const JsonError &) {
    } catch (const OfflineMiss &) {
    }
    co_return QList<MediaItem>();
}
std::optional<QList<MediaItem>> RemoteDetailRepository::peekVideoRelated(const QString &itemId) const {
    return freshPeek<QList<MediaItem>>(key("videoRelated", itemId));
}

// `kind` is the cache key's prefix and `strategy` the word sent to the service. They differ in
// spelling, as in "audioFansAlsoLike" and "fans_also_like", and the prefix must match the one used
// by the peek.
QCoro::Task<QList<MediaItem>> RemoteDetailRepository::audioStrategy(QString kind, MediaItem item, QString strategy) {
    const QString id = item.id();
    try {
        // The Latin-1 bytes exist until the end of this statement, so key() must not keep the
        // pointer.
        const QString plainKey = key(kind.toLatin1().constData(), id);
        std::function<QCoro::Task<QList<MediaItem>>(QString)> loader = [this, id, strategy](QString) {
            return loadStrategy(id, strategy);
        };
        co_return co_await cachedFetch<QList<MediaItem>>(plainKey, std::move(loader));
    } catch (const ApiException &) {
    } catch (const NetworkException &) {
    } catch (const JsonError &) {
    } catch (const OfflineMiss &) {
    }
    co_return QList<MediaItem>();
}
QCoro::Task<QList<MediaItem>> RemoteDetailRepository::fetchAudioRelated(MediaItem item) {
    return audioStrategy(QStringLiteral("audioRelated"), std::move(item), QStringLiteral("related"));
}
std::optional<QList<MediaItem>> RemoteDetailRepository::peekAudioRelated(const QString &itemId) const {
    return freshPeek<QList<MediaItem>>(key("audioRelated", itemId));
}
QCoro::Task<QList<MediaItem>> RemoteDetailRepository::fetchAudioFansAlsoLike(MediaItem item) {
    return audioStrategy(QStringLiteral("audioFansAlsoLike"), std::move(item), QStringLiteral("fans_also_like"));
}
std::optional<QList<MediaItem>> RemoteDetailRepository::peekAudioFansAlsoLike(const QString &itemId) const {
    return freshPeek<QList<MediaItem>>(key("audioFansAlsoLike", itemId));
}

QCoro::Task<ArtistCatalogPage> RemoteDetailRepository::fetchArtistCatalog(QString artistId, int page, int pageSize,
                                                                          ArtistCatalogSort sort,
                                                                          ArtistCatalogType type) {
    // Each call sends a request, and its failures reach the caller. Page and page size are sent as
    // given, without a range check.
    const QString path = QStringLiteral("/artists/") + idSegment(artistId) + QStringLiteral("/media?type=") +
                         artistCatalogTypeWire(type) + QStringLiteral("&sort=") + artistCatalogSortWire(sort) +
                         QStringLiteral("&page=") + QString::number(page) + QStringLiteral("&page_size=") +
                         QString::number(pageSize);
    const Json answer = co_await m_client.get(path);
    co_return ArtistCatalogPage::fromJson(answer);
}

QCoro::Task<TrackBundle> RemoteDetailRepository::loadTrack(QString id, QString scope) {
    // A named local, not a temporary inside the co_await, for the reason noted in
    // fetchAlbumTracklistForTrack. The other loaders do the same.
    const QString type = QStringLiteral("track");
    const Json answer = co_await showMedia(id, type, scope);
    // The answer supplies the song and its artist; the parts between them stay empty. The album's
    // track list and the related lists have fetches of their own.
    co_return TrackBundle(songItemFromJson(answer), {}, {}, {}, artistStubFromJson(answer));
}

QCoro::Task<AlbumBundle> RemoteDetailRepository::loadAlbum(QString id, QString scope) {
    const QString type = QStringLiteral("album");
    const Json answer = co_await showMedia(id, type, scope);
    MediaItem album = albumItemFromJson(answer);
    // The songs are listed under "songs" here, while the separate tracks address used by
    // loadAlbumTracks lists them under "data".
    QList<MediaItem> tracks = songsOf(answer, "songs");
    co_return AlbumBundle(std::move(album), std::move(tracks), artistStubFromJson(answer));
}

QCoro::Task<QList<MediaItem>> RemoteDetailRepository::loadAlbumTracks(QString albumId) {
    const QString path = QStringLiteral("/albums/") + idSegment(albumId) + QStringLiteral("/tracks");
    const Json answer = co_await m_client.get(path);
    // A strict list: an answer whose "data" is not a list of objects throws JsonError, which
    // fetchAlbumTracklistForTrack turns into an empty list.
    co_return songsOf(answer, "data");
}

QCoro::Task<ArtistBundle> RemoteDetailRepository::loadArtist(QString id, QString scope) {
    const QString type = QStringLiteral("artist");
    const Json answer = co_await showMedia(id, type, scope);
    MediaItem artist = artistItemFromJson(answer);
    QList<MediaItem> topSongs = songsOf(answer, "songs");
    QList<MediaItem> albums;
    for (const Json &entry : strictObjectList(answer, "albums")) albums.push_back(albumSummaryFromJson(entry));
    // Comes after the songs and albums, whose ids it collects, and before the return moves them
    // away.
    ArtistProfile profile = artistProfileFromJson(answer, artist, topSongs, albums);
    ArtistFacts facts = artistFactsFromJson(answer);
    co_return ArtistBundle(std::move(artist), std::move(profile), std::move(topSongs), std::move(albums),
                           std::move(facts));
}

QCoro::Task<MediaItem> RemoteDetailRepository::loadMovie(QString id, QString scope) {
    const QString type = QStringLiteral("movie");
    const Json answer = co_await showMedia(id, type, scope);
    co_return movieItemFromJson(answer);
}

QCoro::Task<SeriesBundle> RemoteDetailRepository::loadSeries(QString id, QString scope) {
    const QString type = QStringLiteral("series");
    const Json answer = co_await showMedia(id, type, scope);
    MediaItem series = seriesItemFromJson(answer);
    QList<Season> seasons;
    // Strict at this level and in the episodes below it, so one malformed season fails the whole
    // series instead of leaving a gap.
    for (const Json &entry : strictObjectList(answer, "seasons")) seasons.push_back(seasonFromJson(entry));
    co_return SeriesBundle(std::move(series), std::move(seasons));
}

QCoro::Task<PodcastBundle> RemoteDetailRepository::loadPodcast(QString id) {
    const QString path = QStringLiteral("/podcasts/") + idSegment(id);
    // Every episode with its notes in one answer: a long-running show passes the usual limit.
    const Json answer = co_await m_client.get(path, true, std::nullopt, ApiClient::kLargeMaxAnswerBytes);
    MediaItem podcast = podcastItemFromJson(answer);
    // Needs the finished podcast item, whose title, genre and seed the episodes take over, so it
    // must run before that item is moved into the bundle.
    QList<MediaItem> episodes = podcastEpisodeItemsFromJson(answer, podcast);
    co_return PodcastBundle(std::move(podcast), {}, std::move(episodes));
}

QCoro::Task<QList<MediaItem>> RemoteDetailRepository::loadBucket(QString bucket, QString itemId) {
    QList<MediaItem> items = co_await m_recommendations->fetchBucket(bucket);
    // The bucket is the same for every item of a kind and can hold the one on the page, so that
    // one is removed. A failed bucket fetch is left to fetchVideoRelated.
    co_return withoutItem(std::move(items), itemId);
}

QCoro::Task<QList<MediaItem>> RemoteDetailRepository::loadStrategy(QString itemId, QString strategy) {
    QList<MediaItem> items = co_await m_related.relatedTo(itemId, RemoteRelatedRepository::kDefaultLimit, strategy);
    // The item is removed after the service has applied the limit, so the list can come out
    // shorter than kDefaultLimit.
    co_return withoutItem(std::move(items), itemId);
}

std::optional<QString> decodeMediaSlug(const QString &text) {
    // Lower-case letters, digits, "_" and "-" only. Blanks around the text are trimmed, but case
    // is not changed: " ab-1 " gives "ab-1" and "Ab" gives nothing.
    static const QRegularExpression kSlug(QStringLiteral("^[a-z0-9_-]+$"));
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || !kSlug.match(trimmed).hasMatch()) return std::nullopt;
    return trimmed;
}

std::optional<QString> resolveArtistId(const QString &id) {
    return decodeMediaSlug(id);
}

std::optional<std::pair<QString, QString>> primaryDetailRequestFor(const QUrl &uri) {
    // Decoded before it is split, so an encoded slash separates too: "/track/a%2Fb" has three
    // segments and is refused. Empty segments are skipped, so "/track/t9/" still counts as two.
    // The host plays no part.
    QStringList segments = uri.path(QUrl::FullyDecoded).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (segments.size() != 2) return std::nullopt;
    // The types whose loaders go through showMedia. A prefetch of another type, such as a podcast,
    // would never be claimed.
    static const QStringList kTypes = {QStringLiteral("track"), QStringLiteral("album"), QStringLiteral("movie"),
                                       QStringLiteral("series"), QStringLiteral("artist")};
    const QString type = segments[0];
    if (!kTypes.contains(type)) return std::nullopt;
    std::optional<QString> id = segments[1];
    // An artist id must also be a valid slug; ids of the other types are taken as they stand.
    if (type == QLatin1String("artist")) id = resolveArtistId(*id);
    if (!id || id->isEmpty()) return std::nullopt;
    // The id comes first and the type second, the reverse of the path: "/track/t9" gives "t9",
    // "track".
    return std::make_pair(*id, type);
}

std::optional<std::pair<QString, QString>> prefetchInitialDetail(const std::optional<QUrl> &uri,
                                                                  DetailRepository *repository) {
    // Only the remote source can prefetch. A null pointer or another source gives null here and
    // ends in no request.
    auto *remote = dynamic_cast<RemoteDetailRepository *>(repository);
    if (!uri || !remote) return std::nullopt;
    auto request = primaryDetailRequestFor(*uri);
    if (request) remote->prefetchMedia(request->first, request->second);
    // The parsed request is returned even when prefetchMedia sent nothing because the item was
    // fresh or already under way.
    return request;
}

QCoro::Task<std::optional<SeriesDetail>> EpisodeAdjacencyClient::seriesForEpisode(QString episodeId) {
    // A null member means the app-wide client or the installed source, looked up at each call
    // rather than when this object was made.
    ApiClient &client = m_client ? *m_client : appApiClient();
    DetailRepository &repository = m_repository ? *m_repository : detailRepository();
    std::optional<SeriesDetail> result;
    try {
        // An episode id that idSegment refuses throws StateError before anything is sent and ends
        // as no result.
        const QString path = QStringLiteral("/episode/") + idSegment(episodeId);
        const Json answer = co_await client.get(path);
        const Json &seriesId = jsonField(answer, "series_id");
        // An episode that names no series is a normal case and gives an empty result, not an
        // error.
        if (!seriesId.is_string() || seriesId.get_ref<const std::string &>().empty()) co_return result;
        const QString id = json::toQString(seriesId.get<std::string>());
        // Goes through the repository, so a series already cached there needs no further request.
        const SeriesBundle bundle = co_await repository.fetchSeriesBundle(id);
        if (bundle.seasons().isEmpty()) co_return result;
        // The result carries just the series id and its seasons, so the full item is put in the
        // registry separately.
        mediaItemRegistry().registerItem(bundle.series());
        result = SeriesDetail(bundle.series().id(), bundle.seasons());
    } catch (const ApiException &e) {
        // A 404 from either request means there is no series to move through. Other statuses are
        // rethrown, and network and JSON failures pass through uncaught.
        if (e.statusCode() != 404) throw;
    } catch (const StateError &) {
        // The sample source does not know the series.
    }
    co_return result;
}

namespace {
std::unique_ptr<DetailRepository> &detailSlot() {
    // A function-local static is built on first use, so the slot exists even if another static
    // object asks for it during startup.
    static std::unique_ptr<DetailRepository> slot;
    return slot;
}
std::unique_ptr<RemoteRelatedRepository> &relatedSlot() {
    static std::unique_ptr<RemoteRelatedRepository> slot;
    return slot;
}
} // namespace

DetailRepository *appDetailRepository() {
    return detailSlot().get();
}

void installAppDetailRepository(std::unique_ptr<DetailRepository> repository) {
    // Destroys the source that was installed before. References from detailRepository() end with
    // it, and its tasks must have finished, because their loaders still point to it.
    detailSlot() = std::move(repository);
}

DetailRepository &detailRepository() {
    // The reference to an installed source holds until the slot changes, so callers ask again
    // instead of storing it.
    return detailSlot() ? *detailSlot() : sampleDetailRepository();
}

QCoro::Task<> initAppDetailRepository() {
    // A source that is already installed stays, so calling this twice does no harm to it. Nothing
    // is awaited here.
    if (!detailSlot()) detailSlot() = std::make_unique<RemoteDetailRepository>(appApiClient());
    co_return;
}

RemoteRelatedRepository *appRelatedRepository() {
    return relatedSlot().get();
}

QCoro::Task<> initAppRelatedRepository() {
    // This slot is separate from the related source inside each RemoteDetailRepository; filling
    // one does not affect the other.
    if (!relatedSlot()) relatedSlot() = std::make_unique<RemoteRelatedRepository>(appApiClient());
    co_return;
}

} // namespace vel
