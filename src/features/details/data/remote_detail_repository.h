#pragma once
// The service side of the detail data: the REST detail source with its
// caches scoped to the signed-in user and the active viewing profile, the
// early request of a launch location's detail, the related-items client and
// the lookup of an episode's series.

#include "core/models/series_models.h"
#include "core/utils/json.h"
#include "core/utils/shared_future.h"
#include "features/details/data/detail_repository.h"

#include <QHash>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace vel {

class AnyCache;
class ApiClient;
class RecommendationsRepository;

// "guest" or the signed-in user's id, ":", the active profile id; computed
// anew on every call.
QString detailCacheScope();

// The related items of one media item. A service, transport or answer
// failure gives the empty list; a programming error propagates.
class RemoteRelatedRepository {
public:
    static constexpr int kDefaultLimit = 12;
    explicit RemoteRelatedRepository(ApiClient &client) : m_client(client) {}

    QCoro::Task<QList<MediaItem>> relatedTo(QString mediaId, int limit = kDefaultLimit,
                                            QString strategy = QStringLiteral("related"));

private:
    ApiClient &m_client;
};

class RemoteDetailRepository final : public DetailRepository {
public:
    using ScopeFn = std::function<QString()>;

    // The cache, scope and scheduler default to the app's.
    explicit RemoteDetailRepository(ApiClient &client, AnyCache *details = nullptr, ScopeFn scope = {});
    ~RemoteDetailRepository() override;

    QCoro::Task<TrackBundle> fetchTrackBundle(QString id) override;
    std::optional<TrackBundle> peekTrackBundle(const QString &id) const override;
    QCoro::Task<AlbumBundle> fetchAlbumBundle(QString id) override;
    std::optional<AlbumBundle> peekAlbumBundle(const QString &id) const override;
    QCoro::Task<QList<MediaItem>> fetchAlbumTracklistForTrack(QString albumId) override;
    std::optional<QList<MediaItem>> peekAlbumTracklistForTrack(const QString &albumId) const override;
    QCoro::Task<ArtistBundle> fetchArtistBundle(QString id) override;
    std::optional<ArtistBundle> peekArtistBundle(const QString &id) const override;
    // No remote source: the empty list, never none.
    QCoro::Task<QList<MediaItem>> fetchRelatedArtists(MediaItem artist) override;
    std::optional<QList<MediaItem>> peekRelatedArtists(const QString &artistId) const override;
    QCoro::Task<MediaItem> fetchMovie(QString id) override;
    std::optional<MediaItem> peekMovie(const QString &id) const override;
    QCoro::Task<SeriesBundle> fetchSeriesBundle(QString id) override;
    std::optional<SeriesBundle> peekSeriesBundle(const QString &id) const override;
    QCoro::Task<PodcastBundle> fetchPodcastBundle(QString id) override;
    std::optional<PodcastBundle> peekPodcastBundle(const QString &id) const override;
    QCoro::Task<QList<MediaItem>> fetchVideoRelated(MediaItem item) override;
    std::optional<QList<MediaItem>> peekVideoRelated(const QString &itemId) const override;
    QCoro::Task<QList<MediaItem>> fetchAudioRelated(MediaItem item) override;
    std::optional<QList<MediaItem>> peekAudioRelated(const QString &itemId) const override;
    QCoro::Task<QList<MediaItem>> fetchAudioFansAlsoLike(MediaItem item) override;
    std::optional<QList<MediaItem>> peekAudioFansAlsoLike(const QString &itemId) const override;
    QCoro::Task<ArtistCatalogPage> fetchArtistCatalog(QString artistId, int page, int pageSize,
                                                      ArtistCatalogSort sort, ArtistCatalogType type) override;

    // Starts GET /media/{id}?type=<type> unless it already runs or a fresh
    // entry is cached; the first fetch of that media under the same scope
    // takes it. A failure is never reported.
    void prefetchMedia(const QString &id, const QString &type);
    bool hasPrefetch(const QString &type, const QString &id) const;

    RemoteRelatedRepository &related() { return m_related; }

private:
    struct Prefetch {
        QString scope;
        SharedFuture<Json> answer;
    };

    QString scoped(const QString &key) const;
    // The loader is handed the scope the key was made with, so a fetch that
    // outlives a profile switch stays with the profile it started under.
    template<typename T>
    QCoro::Task<T> cachedFetch(QString plainKey, std::function<QCoro::Task<T>(QString scope)> loader);
    template<typename T>
    std::optional<T> freshPeek(const QString &key) const;

    QCoro::Task<Json> getMedia(QString id, QString type);
    QCoro::Task<Json> showMedia(QString id, QString type, QString scope);
    QCoro::Task<TrackBundle> loadTrack(QString id, QString scope);
    QCoro::Task<AlbumBundle> loadAlbum(QString id, QString scope);
    QCoro::Task<QList<MediaItem>> loadAlbumTracks(QString albumId);
    QCoro::Task<ArtistBundle> loadArtist(QString id, QString scope);
    QCoro::Task<MediaItem> loadMovie(QString id, QString scope);
    QCoro::Task<SeriesBundle> loadSeries(QString id, QString scope);
    QCoro::Task<PodcastBundle> loadPodcast(QString id);
    QCoro::Task<QList<MediaItem>> loadBucket(QString bucket, QString itemId);
    QCoro::Task<QList<MediaItem>> loadStrategy(QString itemId, QString strategy);
    QCoro::Task<QList<MediaItem>> audioStrategy(QString kind, MediaItem item, QString strategy);

    ApiClient &m_client;
    AnyCache &m_details;
    ScopeFn m_scope;
    std::unique_ptr<RecommendationsRepository> m_recommendations;
    RemoteRelatedRepository m_related;
    QHash<QString, Prefetch> m_inFlight;
};

// The pair (id, type) a launch location opens: exactly two non-empty path
// segments, the first "track", "album", "movie", "series" or "artist" (an
// artist id must pass resolveArtistId); none otherwise.
std::optional<std::pair<QString, QString>> primaryDetailRequestFor(const QUrl &uri);
// primaryDetailRequestFor, and its prefetch, only for the REST source.
std::optional<std::pair<QString, QString>> prefetchInitialDetail(const std::optional<QUrl> &uri,
                                                                  DetailRepository *repository);
// The trimmed text when it is only lower-case letters, digits, "_" and "-".
std::optional<QString> decodeMediaSlug(const QString &text);
std::optional<QString> resolveArtistId(const QString &id);

// Finds the series of an episode that series navigation cannot place yet.
class EpisodeAdjacencyClient {
public:
    // The app-wide client and detail source unless given.
    explicit EpisodeAdjacencyClient(ApiClient *client = nullptr, DetailRepository *repository = nullptr)
        : m_client(client), m_repository(repository) {}

    // None for a 404, an answer without a series id, an unknown series or one
    // without seasons; other failures reach the caller.
    QCoro::Task<std::optional<SeriesDetail>> seriesForEpisode(QString episodeId);

private:
    ApiClient *m_client;
    DetailRepository *m_repository;
};

} // namespace vel
