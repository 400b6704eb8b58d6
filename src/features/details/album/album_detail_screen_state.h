#pragma once
// The album page: hero, tracklist with per-track play and download, "Download
// all", the artist and the two audio rails.

#include "core/l10n/l10n_support.h"
#include "features/details/controllers/detail_formatters.h"
#include "features/details/controllers/detail_screen_state.h"

namespace vel {

class DownloadGate;

enum class BatchDownloadOutcome { AllEnqueued, SomeFailed, AllFailed };
BatchDownloadOutcome batchDownloadOutcome(int enqueued, int total);

class AlbumDetailScreenState : public DetailScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList tracklist READ tracklist NOTIFY changed)
    Q_PROPERTY(QVariantList related READ related NOTIFY changed)
    Q_PROPERTY(QVariantList fansAlsoLike READ fansAlsoLike NOTIFY changed)
    Q_PROPERTY(QVariant artist READ artistValue NOTIFY changed)
    // The hero's meta line before blank parts are dropped.
    Q_PROPERTY(QStringList metaParts READ metaParts NOTIFY changed)
    // Each track's download state, by tracklist index ("", "active", "done").
    Q_PROPERTY(QStringList trackDownloadStates READ trackDownloadStates NOTIFY changed)
public:
    explicit AlbumDetailScreenState(QObject *parent = nullptr);

    AlbumDetailController *album() const { return static_cast<AlbumDetailController *>(m_controller.get()); }

    QVariantList tracklist() const;
    QVariantList related() const;
    QVariantList fansAlsoLike() const;
    QVariant artistValue() const;
    std::chrono::microseconds totalDuration() const;

    bool heroSubtitleLinked() const override { return album() && album()->artist; }
    QStringList metaParts() const;
    QString metaLine() const override { return joinMetaParts(metaParts(), currentLocalizations()); }
    QString playLabel() const override;
    bool playEnabled() const override { return album() && !album()->tracklist.isEmpty(); }
    bool hasShuffle() const override { return playEnabled(); }
    bool hasDownload() const override { return playEnabled(); }
    QStringList trackDownloadStates() const;
    // The album is downloaded when every track is, and downloading while any
    // track is on its way; the album itself has no download of its own.
    QString downloadState() const override;
    QVariantList menuEntries() const override;

    void play(bool = false) override { playAll(false, 0); }
    void shuffle() override { playAll(true, 0); }
    void download(bool) override { downloadAllTracks(); }
    void runMenuEntry(const QString &id) override;
    void openSubtitle() override;
    Q_INVOKABLE void playAll(bool shuffle, int startIndex);
    Q_INVOKABLE void downloadTrack(int index, bool forceMethodChoice = false);
    Q_INVOKABLE void downloadAllTracks();
    // Whether a row shows its subtitle (a guest performer).
    Q_INVOKABLE bool showsSubtitle(int index) const;

    // Tests: whether a user is signed in (default: the session port).
    void setSignedIn(std::function<bool()> signedIn) { m_signedIn = std::move(signedIn); }
    // Tests: the download gate a guest meets (default: the app's).
    void setDownloadGate(DownloadGate *gate) { m_gate = gate; }

signals:
    // "Download all" queued its batch: the page flies the download dot from
    // the last pressed download button.
    void batchDownloadStarted();

protected:
    std::unique_ptr<DetailControllerBase> makeController(const QString &id, DetailRepository *repository) override;
    QString pageKind() const override { return QStringLiteral("album"); }

private:
    QCoro::Task<> resolveAndEnqueueTrackBatch(QList<MediaItem> tracks);
    std::function<bool()> m_signedIn;
    DownloadGate *m_gate = nullptr;
};

} // namespace vel
