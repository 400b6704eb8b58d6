#pragma once
// The series page: season pills, the selected season's episodes, the resume
// banner and action bar, and a whole season queued from the chosen episode.

#include "features/details/controllers/detail_screen_state.h"

#include <QAbstractListModel>

namespace vel {

class AppLocalizations;

// The selected season's episode rows, keyed by episode id: when the page
// notifies with the same episodes (a watch-history refresh, a download's
// progress) only the rows that changed are updated, so the tiles, and the
// keyboard focus on one of them, stay where they are.
class SeriesEpisodeRows : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the series page's episode rows")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { EpisodeId = Qt::UserRole + 1, Number, TitleLine, Name, DurationText, SemanticLabel, Caption,
                Progress, ThumbnailUrl, DownloadLabel, DownloadState };
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_rows.size()); }
    // Rows as the series state builds them (one map per episode).
    void setRows(const QVariantList &rows);

signals:
    void countChanged();

private:
    QList<QVariantMap> m_rows;
};

class SeriesDetailScreenState : public DetailScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList related READ related NOTIFY changed)
    Q_PROPERTY(QVariantList seasons READ seasonLabels NOTIFY changed)
    Q_PROPERTY(int selectedSeasonIndex READ selectedSeasonIndex NOTIFY changed)
    Q_PROPERTY(QVariantList episodes READ episodeRows NOTIFY changed)
    Q_PROPERTY(SeriesEpisodeRows *episodeModel READ episodeModel CONSTANT)
    Q_PROPERTY(QString bannerEpisodeId READ bannerEpisodeId NOTIFY changed)
    Q_PROPERTY(QString episodeCount READ episodeCount NOTIFY changed)
    Q_PROPERTY(bool showBanner READ showBanner NOTIFY changed)
    Q_PROPERTY(QString bannerTitle READ bannerTitle NOTIFY changed)
    Q_PROPERTY(double bannerFraction READ bannerFraction NOTIFY changed)
    Q_PROPERTY(double bannerArtSeed READ bannerArtSeed NOTIFY changed)
    Q_PROPERTY(double artSeed READ artSeed NOTIFY changed)
    Q_PROPERTY(bool hasTrailer READ hasTrailer NOTIFY changed)
    Q_PROPERTY(QString trailerDuration READ trailerDuration NOTIFY changed)
    // The advisory keys; the chips name them in the language.
    Q_PROPERTY(QStringList advisoryKeys READ advisoryKeys NOTIFY changed)
public:
    explicit SeriesDetailScreenState(QObject *parent = nullptr);

    SeriesDetailController *seriesController() const {
        return static_cast<SeriesDetailController *>(m_controller.get());
    }
    void setResumeProbe(ResumeProbe *probe);

    QVariantList related() const;
    QVariantList seasonLabels() const;
    int selectedSeasonIndex() const;
    QVariantList episodeRows() const;
    SeriesEpisodeRows *episodeModel() const { return m_episodeModel; }
    QString bannerEpisodeId() const;
    QString episodeCount() const;
    bool showBanner() const;
    QString bannerTitle() const;
    double bannerFraction() const;
    double bannerArtSeed() const;
    double artSeed() const;
    bool hasTrailer() const;
    QString trailerDuration() const;
    QStringList advisoryKeys() const;

    QString heroSubtitle() const override;
    QString metaLine() const override;
    QString playLabel() const override;
    bool playEnabled() const override;
    // Held, Play asks how to play, while there is something to play.
    bool hasPlayLongPress() const override { return playEnabled(); }
    QVariantList menuEntries() const override;

    void play(bool forceMethodChoice = false) override { playPrimary(forceMethodChoice); }
    void runMenuEntry(const QString &id) override;
    Q_INVOKABLE void playPrimary(bool forceMethodChoice = false);
    Q_INVOKABLE void selectSeason(int index);
    // An episode of the selected season by its index.
    Q_INVOKABLE void playEpisodeAt(int index, bool forceMethodChoice = false);
    Q_INVOKABLE void playResumable();
    Q_INVOKABLE void downloadEpisode(int index, bool forceMethodChoice = false);
    // By id, so a press lands on the episode pressed even if the season
    // changed under it.
    Q_INVOKABLE void playEpisodeById(const QString &id, bool forceMethodChoice = false);
    Q_INVOKABLE void downloadEpisodeById(const QString &id, bool forceMethodChoice = false);
    Q_INVOKABLE void playTrailer();
    void playEpisode(const Episode &episode, bool forceMethodChoice = false);
    void downloadEpisode(const Episode &episode, bool forceMethodChoice = false);

protected:
    std::unique_ptr<DetailControllerBase> makeController(const QString &id, DetailRepository *repository) override;
    QString pageKind() const override { return QStringLiteral("series"); }

private:
    void gate(const SeriesPlayRequest &request, bool forceMethodChoice, std::optional<Micros> startAt);
    ResumeProbe *probe() const;
    std::optional<std::pair<Episode, int>> resumable() const;
    // Any season's episode by id.
    std::optional<Episode> episodeById(const QString &id) const;
    ResumeProbe *m_probe = nullptr;
    SeriesEpisodeRows *m_episodeModel = nullptr;
};

// "year · genre · n seasons" of a series, the present ones.
QString seriesMetaLine(const MediaItem &series, int seasonCount, const AppLocalizations &texts);

} // namespace vel
