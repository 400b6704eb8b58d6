#pragma once
// The data source of every detail page: the bundles of a track, album,
// artist, series and podcast, a film, an album's track list, the related
// lists of an item and one page of an artist's catalog, each fetch with a
// synchronous peek at what is cached, so a page whose data is cached builds
// its first frame with content.
//
// The class is both the interface and the sample implementation, which
// answers from the built-in catalog after a fixed latency. Results live in the
// details bucket of the app cache under "<kind>:<id>".

#include "core/data/detail_bundles.h"
#include "core/models/media_item.h"
#include "core/utils/clock.h"
#include "features/details/data/artist_catalog.h"

#include <memory>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>

namespace vel {

class AppCache;
class ConnectivityStatus;
class RemoteRelatedRepository;

// The sample source's failure for an id it does not hold, or holds with
// another kind: `No movie with id "al1"`.
class StateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Each left empty is the process-wide one: appCache(), demoConnectivity(),
// systemScheduler().
struct DetailRepositoryDependencies {
    AppCache *cache = nullptr;
    ConnectivityStatus *connectivity = nullptr;
    Scheduler *scheduler = nullptr;
};

class DetailRepository {
public:
    static constexpr Millis kLatency{250};
    using Dependencies = DetailRepositoryDependencies;

    explicit DetailRepository(Millis latency = kLatency, Dependencies dependencies = {});
    virtual ~DetailRepository();
    DetailRepository(const DetailRepository &) = delete;
    DetailRepository &operator=(const DetailRepository &) = delete;

    Millis latency() const { return m_latency; }

    virtual QCoro::Task<TrackBundle> fetchTrackBundle(QString id);
    virtual std::optional<TrackBundle> peekTrackBundle(const QString &id) const;
    virtual QCoro::Task<AlbumBundle> fetchAlbumBundle(QString id);
    virtual std::optional<AlbumBundle> peekAlbumBundle(const QString &id) const;
    virtual QCoro::Task<QList<MediaItem>> fetchAlbumTracklistForTrack(QString albumId);
    virtual std::optional<QList<MediaItem>> peekAlbumTracklistForTrack(const QString &albumId) const;
    virtual QCoro::Task<ArtistBundle> fetchArtistBundle(QString id);
    virtual std::optional<ArtistBundle> peekArtistBundle(const QString &id) const;
    virtual QCoro::Task<QList<MediaItem>> fetchRelatedArtists(MediaItem artist);
    virtual std::optional<QList<MediaItem>> peekRelatedArtists(const QString &artistId) const;
    virtual QCoro::Task<MediaItem> fetchMovie(QString id);
    virtual std::optional<MediaItem> peekMovie(const QString &id) const;
    virtual QCoro::Task<SeriesBundle> fetchSeriesBundle(QString id);
    virtual std::optional<SeriesBundle> peekSeriesBundle(const QString &id) const;
    virtual QCoro::Task<PodcastBundle> fetchPodcastBundle(QString id);
    virtual std::optional<PodcastBundle> peekPodcastBundle(const QString &id) const;
    virtual QCoro::Task<QList<MediaItem>> fetchVideoRelated(MediaItem item);
    virtual std::optional<QList<MediaItem>> peekVideoRelated(const QString &itemId) const;
    virtual QCoro::Task<QList<MediaItem>> fetchAudioRelated(MediaItem item);
    virtual std::optional<QList<MediaItem>> peekAudioRelated(const QString &itemId) const;
    virtual QCoro::Task<QList<MediaItem>> fetchAudioFansAlsoLike(MediaItem item);
    virtual std::optional<QList<MediaItem>> peekAudioFansAlsoLike(const QString &itemId) const;
    // Not cached.
    virtual QCoro::Task<ArtistCatalogPage> fetchArtistCatalog(QString artistId, int page, int pageSize,
                                                              ArtistCatalogSort sort, ArtistCatalogType type);
    // The sample source's own related lists ask this first; it answers empty.
    virtual QCoro::Task<QList<MediaItem>> recommendationsFor(QString itemId);

    // The film item that plays `item`'s trailer; no request.
    MediaItem trailerItemFor(const MediaItem &item, const QString &title) const;

    // Plain cache keys: "track:" + id and so on.
    static QString key(const char *kind, const QString &id);

protected:
    AppCache &cache() const { return *m_cache; }
    Scheduler &scheduler() const { return *m_scheduler; }

private:
    template<typename T>
    QCoro::Task<T> cached(QString key, std::function<QCoro::Task<T>()> loader);
    template<typename T>
    std::optional<T> peek(const QString &key) const;

    QCoro::Task<TrackBundle> loadTrack(QString id);
    QCoro::Task<AlbumBundle> loadAlbum(QString id);
    QCoro::Task<QList<MediaItem>> loadAlbumTracklist(QString albumId);
    QCoro::Task<ArtistBundle> loadArtist(QString id);
    QCoro::Task<QList<MediaItem>> loadRelatedArtists(MediaItem artist);
    QCoro::Task<MediaItem> loadMovie(QString id);
    QCoro::Task<SeriesBundle> loadSeries(QString id);
    QCoro::Task<PodcastBundle> loadPodcast(QString id);
    QCoro::Task<QList<MediaItem>> loadRelated(MediaItem item, int count);
    QCoro::Task<QList<MediaItem>> loadAudioRelated(MediaItem item);
    QCoro::Task<QList<MediaItem>> loadFansAlsoLike(MediaItem item);

    Millis m_latency;
    AppCache *m_cache;
    ConnectivityStatus *m_connectivity;
    Scheduler *m_scheduler;
};

// The constant sample source with the standard latency, for every reader
// while no source is installed.
DetailRepository &sampleDetailRepository();
// The installed source; null until initAppDetailRepository() ran.
DetailRepository *appDetailRepository();
// The installed source, else the sample one.
DetailRepository &detailRepository();
// Installs a RemoteDetailRepository over the app-wide API client when the slot
// is empty.
QCoro::Task<> initAppDetailRepository();
// Puts `repository` in the slot (null empties it): a source over another
// client, for tests that face their own service.
void installAppDetailRepository(std::unique_ptr<DetailRepository> repository);

RemoteRelatedRepository *appRelatedRepository();
QCoro::Task<> initAppRelatedRepository();

} // namespace vel
