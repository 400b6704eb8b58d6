#pragma once
// The song page: hero, lyrics, album row, the two audio rails and the artist.

#include "core/l10n/l10n_support.h"
#include "features/details/controllers/detail_formatters.h"
#include "features/details/controllers/detail_screen_state.h"

namespace vel {

// A rail's items; hidden when empty.
struct AudioRailData {
    QList<MediaItem> items;
    bool isHidden() const { return items.isEmpty(); }
};

// The related and fans-also-like rails of the song and album pages.
struct AudioRecommendationRails {
    QString sectionPrefix;
    AudioRailData related;
    AudioRailData fansAlsoLike;
    // The fans list without what the related list already shows.
    AudioRailData dedupedFansAlsoLike() const;
};

// The text of the built-in lyrics of a song id, empty for any other id. Only
// the two ids of the table lead to a file: no path is made from an id.
QString lyricsTextFor(const QString &songId);

class TrackDetailScreenState : public DetailScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList related READ related NOTIFY changed)
    Q_PROPERTY(QVariantList fansAlsoLike READ fansAlsoLike NOTIFY changed)
    Q_PROPERTY(QVariant artist READ artistValue NOTIFY changed)
    // The hero's meta line before blank parts are dropped.
    Q_PROPERTY(QStringList metaParts READ metaParts NOTIFY changed)
    Q_PROPERTY(QString lyrics READ lyrics NOTIFY changed)
    Q_PROPERTY(QString albumName READ albumName NOTIFY changed)
    Q_PROPERTY(QString albumSubtitle READ albumSubtitle NOTIFY changed)
    Q_PROPERTY(bool playable READ playable NOTIFY changed)
public:
    explicit TrackDetailScreenState(QObject *parent = nullptr);

    TrackDetailController *track() const { return static_cast<TrackDetailController *>(m_controller.get()); }

    QVariantList related() const;
    QVariantList fansAlsoLike() const;
    QVariant artistValue() const;
    QString lyrics() const;
    QString albumName() const;
    QString albumSubtitle() const;
    bool playable() const;

    QString heroSubtitle() const override;
    bool heroSubtitleLinked() const override;
    QStringList metaParts() const;
    QString metaLine() const override { return joinMetaParts(metaParts(), currentLocalizations()); }
    QString playLabel() const override;
    bool hasShuffle() const override { return static_cast<bool>(track() && track()->song); }
    bool hasDownload() const override { return static_cast<bool>(track() && track()->song); }
    bool hasDownloadLongPress() const override { return hasDownload(); }
    QVariantList menuEntries() const override;
    QString pageTitle() const override;

    void play(bool forceMethodChoice = false) override;
    void shuffle() override;
    void runMenuEntry(const QString &id) override;
    void openSubtitle() override;
    Q_INVOKABLE void openAlbum();

protected:
    std::unique_ptr<DetailControllerBase> makeController(const QString &id, DetailRepository *repository) override;
    QString pageKind() const override { return QStringLiteral("track"); }
};

} // namespace vel
