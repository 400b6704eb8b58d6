#pragma once
// A detail source whose answers the test writes: each peek answers what the
// test put into its table, each fetch answers at once (or throws) and counts.

#include "core/utils/shared_future.h"
#include "features/details/data/detail_repository.h"

#include <QHash>
#include <QSet>

#include <stdexcept>

namespace vel::test {

class FakeDetailRepository : public DetailRepository {
public:
    FakeDetailRepository() : DetailRepository(Millis(0)) {}

    std::optional<TrackBundle> track;
    std::optional<AlbumBundle> album;
    std::optional<SeriesBundle> series;
    std::optional<ArtistBundle> artist;
    QHash<QString, QList<MediaItem>> tracklists;
    QList<MediaItem> related;
    QList<MediaItem> fans;
    QList<MediaItem> artistCatalog;
    // What the peeks answer; absent keys are not cached.
    QSet<QString> cached;
    QSet<QString> failing;
    QHash<QString, int> calls;
    std::function<void(int page)> onCatalogPage;

    bool isCached(const char *what) const { return cached.contains(QString::fromLatin1(what)); }
    void count(const char *what) { ++calls[QString::fromLatin1(what)]; }
    void failIf(const char *what) const {
        if (failing.contains(QString::fromLatin1(what))) throw std::runtime_error(what);
    }

    QCoro::Task<TrackBundle> fetchTrackBundle(QString) override {
        count("track");
        failIf("track");
        auto copy = *track;  // a copy: co_return of a member moves from it
        co_return copy;
    }
    std::optional<TrackBundle> peekTrackBundle(const QString &) const override {
        return isCached("track") ? track : std::nullopt;
    }
    QCoro::Task<AlbumBundle> fetchAlbumBundle(QString) override {
        count("album");
        failIf("album");
        auto copy = *album;  // a copy: co_return of a member moves from it
        co_return copy;
    }
    std::optional<AlbumBundle> peekAlbumBundle(const QString &) const override {
        return isCached("album") ? album : std::nullopt;
    }
    QCoro::Task<QList<MediaItem>> fetchAlbumTracklistForTrack(QString albumId) override {
        count("tracklist");
        co_return tracklists.value(albumId);
    }
    std::optional<QList<MediaItem>> peekAlbumTracklistForTrack(const QString &albumId) const override {
        if (!isCached("tracklist")) return std::nullopt;
        return tracklists.value(albumId);
    }
    QCoro::Task<ArtistBundle> fetchArtistBundle(QString) override {
        count("artist");
        failIf("artist");
        auto copy = *artist;  // a copy: co_return of a member moves from it
        co_return copy;
    }
    std::optional<ArtistBundle> peekArtistBundle(const QString &) const override {
        return isCached("artist") ? artist : std::nullopt;
    }
    QCoro::Task<QList<MediaItem>> fetchRelatedArtists(MediaItem) override { co_return QList<MediaItem>(); }
    std::optional<QList<MediaItem>> peekRelatedArtists(const QString &) const override {
        return isCached("artist") ? std::optional(QList<MediaItem>()) : std::nullopt;
    }
    // When set, series answers wait for it.
    std::optional<SharedFuture<void>> seriesGate;
    QCoro::Task<SeriesBundle> fetchSeriesBundle(QString) override {
        count("series");
        if (seriesGate) {
            const auto gate = *seriesGate;
            co_await gate;
        }
        auto copy = *series;  // a copy: co_return of a member moves from it
        co_return copy;
    }
    std::optional<SeriesBundle> peekSeriesBundle(const QString &) const override {
        return isCached("series") ? series : std::nullopt;
    }
    QCoro::Task<QList<MediaItem>> fetchVideoRelated(MediaItem) override {
        auto copy = related;  // a copy: co_return of a member moves from it
        co_return copy;
    }
    std::optional<QList<MediaItem>> peekVideoRelated(const QString &) const override {
        return isCached("related") ? std::optional(related) : std::nullopt;
    }
    QCoro::Task<QList<MediaItem>> fetchAudioRelated(MediaItem) override {
        count("related");
        failIf("related");
        auto copy = related;  // a copy: co_return of a member moves from it
        co_return copy;
    }
    std::optional<QList<MediaItem>> peekAudioRelated(const QString &) const override {
        return isCached("related") ? std::optional(related) : std::nullopt;
    }
    QCoro::Task<QList<MediaItem>> fetchAudioFansAlsoLike(MediaItem) override {
        count("fans");
        failIf("fans");
        auto copy = fans;  // a copy: co_return of a member moves from it
        co_return copy;
    }
    std::optional<QList<MediaItem>> peekAudioFansAlsoLike(const QString &) const override {
        return isCached("fans") ? std::optional(fans) : std::nullopt;
    }
    QCoro::Task<ArtistCatalogPage> fetchArtistCatalog(QString, int page, int pageSize, ArtistCatalogSort sort,
                                                      ArtistCatalogType type) override {
        count("catalog");
        if (onCatalogPage) onCatalogPage(page);
        co_return pageArtistCatalog(artistCatalog, page, pageSize, sort, type);
    }
};

inline MediaItem song(const QString &id, MediaItem::Extras extras = {}) {
    return MediaItem(id, QStringLiteral("Song ") + id, QStringLiteral("Artist"), MediaKind::Song, 1, std::move(extras));
}

} // namespace vel::test
