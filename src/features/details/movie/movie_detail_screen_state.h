#pragma once
// The film page: play or resume, trailer, My List, download, the continue
// banner, synopsis and films like this one.

#include "features/details/controllers/detail_screen_state.h"

namespace vel {

class AppLocalizations;

// The banner's subtitle: "<remaining> left · <title>", or the bare title when
// neither the history entry nor the film knows a duration.
QString movieElapsedLabel(const MediaItem &movie, const WatchHistoryEntry &entry, const AppLocalizations &texts);

class MovieDetailScreenState : public DetailScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList related READ related NOTIFY changed)
    Q_PROPERTY(bool showBanner READ showBanner NOTIFY changed)
    Q_PROPERTY(QString bannerSubtitle READ bannerSubtitle NOTIFY changed)
    Q_PROPERTY(double bannerFraction READ bannerFraction NOTIFY changed)
    Q_PROPERTY(QString trailerDuration READ trailerDuration NOTIFY changed)
    Q_PROPERTY(bool hasTrailer READ hasTrailer NOTIFY changed)
    // The advisory keys; the chips name them in the language.
    Q_PROPERTY(QStringList advisoryKeys READ advisoryKeys NOTIFY changed)
public:
    explicit MovieDetailScreenState(QObject *parent = nullptr);

    MovieDetailController *movie() const { return static_cast<MovieDetailController *>(m_controller.get()); }
    // Tests: the watch history.
    void setResumeProbe(ResumeProbe *probe);

    QVariantList related() const;
    bool playable() const;
    bool hasResume() const;
    bool showBanner() const;
    QString bannerSubtitle() const;
    double bannerFraction() const;
    QString trailerDuration() const;
    bool hasTrailer() const;
    QStringList advisoryKeys() const;

    QString heroSubtitle() const override;
    QString metaLine() const override;
    QString playLabel() const override;
    bool hasDownload() const override { return movie() && movie()->movie; }
    bool hasPlayLongPress() const override { return playable(); }
    bool hasDownloadLongPress() const override { return hasDownload(); }
    QVariantList menuEntries() const override;

    void play(bool forceMethodChoice = false) override;
    void runMenuEntry(const QString &id) override;
    Q_INVOKABLE void playTrailer();

protected:
    std::unique_ptr<DetailControllerBase> makeController(const QString &id, DetailRepository *repository) override;
    QString pageKind() const override { return QStringLiteral("movie"); }

private:
    ResumeProbe *probe() const;
    ResumeProbe *m_probe = nullptr;
};

// The year, genre and duration of a film or series, the present ones.
QStringList videoHeroParts(const MediaItem &item, bool withDuration, const AppLocalizations &texts);
// Those parts as one meta line ("year · genre · duration").
QString videoHeroLine(const MediaItem &item, bool withDuration, const AppLocalizations &texts);

} // namespace vel
