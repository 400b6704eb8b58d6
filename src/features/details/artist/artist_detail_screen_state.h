#pragma once
// The artist page: the circular hero, followers line, popular tracks, all
// releases, about, other names and related artists. Play fetches the 48 most
// popular songs and then quietly extends the queue while that run is heard.

#include "core/utils/lifetime.h"
#include "features/details/controllers/detail_screen_state.h"
#include "features/details/data/artist_catalog.h"

namespace vel {

class PlaybackController;

// What the queue extension reads and changes of the playback queue.
struct PlayQueueAccess {
    std::function<QString()> currentId;
    std::function<QList<MediaItem>()> upcoming;
    std::function<void(const MediaItem &)> append;
};
// Over the app's playback controller.
PlayQueueAccess playQueueAccess(PlaybackController &playback);

// The section's chips and pages over the artist's catalogue; answers that
// arrive after a newer request or after the page has gone are dropped.
class ArtistCatalogController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the artist page")
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool hasError READ hasError NOTIFY changed)
    Q_PROPERTY(int page READ page NOTIFY changed)
    Q_PROPERTY(int pageCount READ pageCount NOTIFY changed)
    Q_PROPERTY(bool loadedOnce READ loadedOnce NOTIFY changed)
    Q_PROPERTY(bool removed READ removed NOTIFY changed)
    Q_PROPERTY(QVariantList typeChips READ typeChips NOTIFY changed)
    Q_PROPERTY(QVariantList sortChips READ sortChips NOTIFY changed)
    Q_PROPERTY(QVariantList items READ items NOTIFY changed)
    Q_PROPERTY(bool posterCards READ posterCards NOTIFY changed)
public:
    static constexpr int kPageSize = ArtistCatalogPage::kDefaultPageSize;

    ArtistCatalogController(QString artistId, DetailRepository *repository, QObject *parent = nullptr);
    ~ArtistCatalogController() override;

    bool loading() const { return m_loading; }
    bool hasError() const { return m_hasError; }
    int page() const { return m_page; }
    int pageCount() const { return m_result.pageCount(); }
    bool loadedOnce() const { return m_loadedOnce; }
    // After the first load: no error and nothing of any kind.
    bool removed() const { return m_loadedOnce && !m_hasError && m_result.allCount() == 0; }
    const ArtistCatalogPage &result() const { return m_result; }
    ArtistCatalogType type() const { return m_type; }
    QVariantList typeChips() const;
    QVariantList sortChips() const;
    QVariantList items() const { return DetailKit::itemList(m_result.items); }
    bool posterCards() const { return m_type == ArtistCatalogType::Movie || m_type == ArtistCatalogType::Series; }

    Q_INVOKABLE void load();
    Q_INVOKABLE void selectType(const QString &wire);
    Q_INVOKABLE void selectSort(const QString &wire);
    Q_INVOKABLE void goToPage(int page);
    QCoro::Task<> reload();

signals:
    void changed();

private:
    QString m_artistId;
    DetailRepository *m_repository;
    ArtistCatalogType m_type = ArtistCatalogType::All;
    ArtistCatalogSort m_sort = ArtistCatalogSort::Popular;
    int m_page = 1;
    int m_serial = 0;
    bool m_loading = false;
    bool m_hasError = false;
    bool m_loadedOnce = false;
    ArtistCatalogPage m_result;
    LifeToken m_life;
};

class ArtistDetailScreenState : public DetailScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList topSongs READ topSongs NOTIFY changed)
    Q_PROPERTY(QVariantList relatedArtists READ relatedArtists NOTIFY changed)
    Q_PROPERTY(QString followersLine READ followersLine NOTIFY changed)
    Q_PROPERTY(QString biography READ biography NOTIFY changed)
    Q_PROPERTY(bool biographyGenerated READ biographyGenerated NOTIFY changed)
    Q_PROPERTY(QVariantList facts READ facts NOTIFY changed)
    Q_PROPERTY(QStringList genres READ genres NOTIFY changed)
    Q_PROPERTY(QString genresLabel READ genresLabel NOTIFY changed)
    Q_PROPERTY(QString aliases READ aliases NOTIFY changed)
    Q_PROPERTY(QString popularMeta READ popularMeta NOTIFY changed)
    Q_PROPERTY(ArtistCatalogController *catalog READ catalog NOTIFY changed)
public:
    static constexpr int kPlayAllPageSize = 48;
    static constexpr int kPlayAllMaxPages = 5;

    explicit ArtistDetailScreenState(QObject *parent = nullptr);

    ArtistDetailController *artist() const { return static_cast<ArtistDetailController *>(m_controller.get()); }
    void setQueueAccess(PlayQueueAccess access) { m_queue = std::move(access); }

    QVariantList topSongs() const;
    QVariantList relatedArtists() const;
    QString followersLine() const;
    QString biography() const;
    bool biographyGenerated() const;
    QVariantList facts() const;
    QStringList genres() const;
    QString genresLabel() const;
    QString aliases() const;
    QString popularMeta() const;
    ArtistCatalogController *catalog() const { return m_catalog; }

    QString heroSubtitle() const override;
    QString playLabel() const override;
    bool playEnabled() const override;
    bool hasShuffle() const override;
    bool hasSave() const override { return artist() && artist()->artist; }

    void play(bool forceMethodChoice = false) override;
    void shuffle() override;
    Q_INVOKABLE void playTop(int index);
    QCoro::Task<> playAll(bool shuffle);

protected:
    std::unique_ptr<DetailControllerBase> makeController(const QString &id, DetailRepository *repository) override;
    QString pageKind() const override { return QStringLiteral("artist"); }
    // The route may name the artist by a slug; the link names its id.
    QString sharePath() const override;
    void onLoaded() override;

private:
    // Runs on after the page has gone: it holds only the source and the queue.
    static QCoro::Task<> appendRemainingPages(DetailRepository *repo, PlayQueueAccess queue, QString artistId,
                                              ArtistCatalogPage first, QList<MediaItem> played);
    DetailRepository &source() const;

    bool m_playAllBusy = false;
    ArtistCatalogController *m_catalog = nullptr;
    std::optional<PlayQueueAccess> m_queue;
};

} // namespace vel
