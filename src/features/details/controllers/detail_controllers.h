#pragma once
// The controllers behind the detail pages. Each fills itself from the cache
// when everything it shows is there (no request, content in the first frame),
// else loads the main data and then the side lists, and reports the view of
// its main item once.

#include "core/data/detail_bundles.h"
#include "core/history/watch_history.h"
#include "core/models/media_item.h"
#include "core/models/series_models.h"
#include "core/utils/lifetime.h"
#include "features/details/data/artist_catalog.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace vel {

class DetailRepository;
class PlaybackController;

// Where a reported view goes; the analytics service installs itself here.
// Empty: nothing is reported.
using DetailViewLogger = std::function<void(const QString &id, const QString &kindName)>;
DetailViewLogger &detailViewLogger();

// The item of the registry under `id`, only when it is of `kind`.
std::optional<MediaItem> detailSeed(const QString &id, MediaKind kind);

class DetailControllerBase : public QObject {
    Q_OBJECT
public:
    explicit DetailControllerBase(QString id, DetailRepository *repository, QObject *parent = nullptr);
    ~DetailControllerBase() override;

    const QString &id() const { return m_id; }
    bool loading() const { return m_loading; }
    bool hasError() const { return static_cast<bool>(m_error); }
    std::exception_ptr error() const { return m_error; }
    bool disposed() const { return m_disposed; }
    bool viewReported() const { return m_viewReported; }

    // Primes or loads; retry is the same call (after a failure it always loads).
    QCoro::Task<> load();
    QCoro::Task<> retry() { return load(); }
    void dispose();

    virtual std::optional<MediaItem> mainItem() const = 0;
    virtual MediaKind kind() const = 0;
    std::optional<MediaItem> seed() const;

signals:
    void changed();

protected:
    virtual bool primeFromCache() = 0;
    virtual QCoro::Task<> loadInternal() = 0;
    void notify();
    DetailRepository &repository() const { return *m_repository; }
    // The guard every continuation checks after an await.
    LifeWatch alive() const { return m_life.watch(); }

private:
    void reportView();

    QString m_id;
    DetailRepository *m_repository;
    bool m_loading = true;
    std::exception_ptr m_error;
    bool m_disposed = false;
    bool m_viewReported = false;
    LifeToken m_life;
};

// Runs two list fetches together and waits for both; a failing one gives the
// empty list.
QCoro::Task<std::pair<QList<MediaItem>, QList<MediaItem>>> fetchBothLists(QCoro::Task<QList<MediaItem>> a,
                                                                        QCoro::Task<QList<MediaItem>> b);

class TrackDetailController : public DetailControllerBase {
    Q_OBJECT
public:
    using DetailControllerBase::DetailControllerBase;
    std::optional<MediaItem> mainItem() const override { return song; }
    MediaKind kind() const override { return MediaKind::Song; }

    std::optional<MediaItem> song;
    std::optional<MediaItem> artist;
    QList<MediaItem> albumTracklist;
    QList<MediaItem> related;
    QList<MediaItem> fansAlsoLike;

protected:
    bool primeFromCache() override;
    QCoro::Task<> loadInternal() override;
};

class AlbumDetailController : public DetailControllerBase {
    Q_OBJECT
public:
    using DetailControllerBase::DetailControllerBase;
    std::optional<MediaItem> mainItem() const override { return album; }
    MediaKind kind() const override { return MediaKind::Album; }

    std::optional<MediaItem> album;
    std::optional<MediaItem> artist;
    QList<MediaItem> tracklist;
    QList<MediaItem> related;
    QList<MediaItem> fansAlsoLike;

protected:
    bool primeFromCache() override;
    QCoro::Task<> loadInternal() override;
};

class ArtistDetailController : public DetailControllerBase {
    Q_OBJECT
public:
    using DetailControllerBase::DetailControllerBase;
    std::optional<MediaItem> mainItem() const override { return artist; }
    MediaKind kind() const override { return MediaKind::Artist; }

    std::optional<MediaItem> artist;
    std::optional<ArtistProfile> profile;
    QList<MediaItem> topSongs;
    QList<MediaItem> relatedArtists;
    ArtistFacts facts;

protected:
    bool primeFromCache() override;
    QCoro::Task<> loadInternal() override;
};

class MovieDetailController : public DetailControllerBase {
    Q_OBJECT
public:
    using DetailControllerBase::DetailControllerBase;
    std::optional<MediaItem> mainItem() const override { return movie; }
    MediaKind kind() const override { return MediaKind::Movie; }

    std::optional<MediaItem> movie;
    QList<MediaItem> related;

protected:
    bool primeFromCache() override;
    QCoro::Task<> loadInternal() override;
};

class PodcastDetailController : public DetailControllerBase {
    Q_OBJECT
public:
    using DetailControllerBase::DetailControllerBase;
    std::optional<MediaItem> mainItem() const override { return podcast; }
    MediaKind kind() const override { return MediaKind::Podcast; }

    std::optional<MediaItem> podcast;
    QList<MediaItem> relatedPodcasts;
    QList<MediaItem> episodes;

protected:
    bool primeFromCache() override;
    QCoro::Task<> loadInternal() override;
};

struct SeriesPlayRequest {
    QList<MediaItem> items;
    int startIndex = 0;
};

// The playable items of a season's episodes, wearing the series' artwork
// where the series has some.
QList<MediaItem> seasonPlayQueue(const SeriesDetail &detail, const Season &season,
                                 const std::optional<MediaItem> &seriesItem);

class SeriesDetailController : public DetailControllerBase {
    Q_OBJECT
public:
    using DetailControllerBase::DetailControllerBase;
    std::optional<MediaItem> mainItem() const override { return series; }
    MediaKind kind() const override { return MediaKind::Series; }

    std::optional<MediaItem> series;
    QList<Season> seasons;
    QList<MediaItem> related;
    int selectedSeasonIndex = 0;
    QList<Episode> episodes;

    void selectSeason(int index);
    std::optional<SeriesPlayRequest> playFromStartRequest(const std::function<bool(const QString &)> &isCompleted);
    std::optional<SeriesPlayRequest> playRequestForEpisode(const Episode &episode);
    std::optional<std::pair<Episode, int>> firstResumable(const std::function<bool(const QString &)> &isResumable) const;

protected:
    bool primeFromCache() override;
    QCoro::Task<> loadInternal() override;

private:
    void project();
    void registerLive();
};

// The watch history of the active profile by media id, read again whenever
// the playing item changes. Only the newest refresh's answer is kept.
class ResumeProbe : public QObject {
    Q_OBJECT
public:
    using Loader = std::function<QList<WatchHistoryEntry>(const QString &profileId)>;
    // Null playback: no following; empty loader: the app's watch history.
    explicit ResumeProbe(PlaybackController *playback = nullptr, Loader loader = {}, QObject *parent = nullptr);

    bool isResumable(const QString &id) const;
    bool isCompleted(const QString &id) const;
    std::optional<WatchHistoryEntry> entryFor(const QString &id) const;
    void refresh();
    void dispose();

signals:
    void changed();

private:
    Loader m_loader;
    QHash<QString, WatchHistoryEntry> m_entries;
    QString m_lastItemId;
    bool m_disposed = false;
};

// A saved flag (liked, on My List, followed) that a refresh started before a
// toggle cannot overwrite: each refresh and toggle raises the generation, and
// an answer is taken only for the generation it was asked under.
class DetailSaveState {
public:
    bool saved() const { return m_saved; }
    int beginRefresh() { return ++m_generation; }
    // False (and nothing changes) for an answer that a later refresh or toggle
    // made stale.
    bool finishRefresh(int generation, bool saved);
    void toggleTo(bool saved) {
        ++m_generation;
        m_saved = saved;
    }

private:
    bool m_saved = false;
    int m_generation = 0;
};

} // namespace vel
