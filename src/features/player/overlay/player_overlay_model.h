#pragma once
// The full player's state that outlives one body: which body shows, the
// next-episode countdown, automatic intro and recap skips, the watched
// fraction of episodes seen, the demo lyrics and subtitles, the chosen
// quality, the dismissed error and what Back does. The page (PlayerOverlay.qml)
// lays out what this decides and forwards frames, ticks and presses.

#include "core/utils/lifetime.h"
#include "playback_notices.h"

#include "core/models/media_item.h"
#include "core/playback/coordinators/series_navigation.h"
#include "core/playback/data/playback_manifest.h"
#include "core/playback/lyrics.h"
#include "core/playback/session/player_overlay_controller.h"
#include "core/utils/clock.h"
#include "features/profiles/maturity.h"

#include <QHash>
#include <QPointer>
#include <QObject>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace vel {

class PlaybackController;
class SettingsService;

class PlayerOverlayModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Body body READ body NOTIFY changed)
    Q_PROPERTY(QVariant pendingItem READ qmlPendingItem NOTIFY changed)
    Q_PROPERTY(QVariant item READ qmlItem NOTIFY changed)
    Q_PROPERTY(bool isEpisode READ isEpisode NOTIFY changed)
    Q_PROPERTY(QVariant previousEpisode READ qmlPrevious NOTIFY changed)
    Q_PROPERTY(QVariant nextEpisode READ qmlNext NOTIFY changed)
    Q_PROPERTY(QString titleLine1 READ titleLine1 NOTIFY changed)
    Q_PROPERTY(QString titleLine2 READ titleLine2 NOTIFY changed)
    Q_PROPERTY(bool countdownShowing READ countdownShowing NOTIFY changed)
    Q_PROPERTY(int countdownSeconds READ countdownSeconds NOTIFY changed)
    Q_PROPERTY(QString countdownLabel READ countdownLabel NOTIFY changed)
    Q_PROPERTY(bool subtitlesOn READ subtitlesOn NOTIFY changed)
    Q_PROPERTY(bool canToggleSubtitles READ canToggleSubtitles NOTIFY changed)
    Q_PROPERTY(bool showError READ showError NOTIFY changed)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY changed)
    Q_PROPERTY(vel::PlaybackNoticeEnums::Notice notice READ notice NOTIFY changed)
    Q_PROPERTY(QString stepDownLabel READ stepDownLabel NOTIFY changed)
    Q_PROPERTY(bool struggleHasLighter READ struggleHasLighter NOTIFY changed)
    Q_PROPERTY(QVariantList lyrics READ qmlLyrics NOTIFY changed)
    Q_PROPERTY(QVariantList qualityOptions READ qualityOptions NOTIFY changed)
    Q_PROPERTY(int selectedQualityIndex READ selectedQualityIndex NOTIFY changed)
    Q_PROPERTY(QVariantList subtitleOptions READ subtitleOptions NOTIFY changed)
    Q_PROPERTY(int selectedSubtitleIndex READ selectedSubtitleIndex NOTIFY changed)
    // The engine's video controller; null when the engine draws no video.
    Q_PROPERTY(QObject *videoController READ videoController CONSTANT)
    Q_PROPERTY(bool shuffleEnabled READ shuffleEnabled NOTIFY changed)
    Q_PROPERTY(bool retrying READ retrying NOTIFY changed)
    Q_PROPERTY(bool opening READ opening NOTIFY changed)
    Q_PROPERTY(bool canOpenInAnotherPlayer READ canOpenInAnotherPlayer NOTIFY changed)
    // Follow the position: the skip button and the end-of-episode cards.
    Q_PROPERTY(SkipKind skipKind READ skipKind NOTIFY positionStateChanged)
    Q_PROPERTY(bool inEndWindow READ inEndWindow NOTIFY positionStateChanged)
    // The page's window draws frames (not minimised or hidden).
    Q_PROPERTY(bool producingFrames READ producingFrames WRITE setProducingFrames NOTIFY producingFramesChanged)

public:
    enum class Body { None, Pending, Audio, Video };
    Q_ENUM(Body)
    enum class SkipKind { None, Intro, Recap };
    Q_ENUM(SkipKind)

    using AfterFrame = std::function<void(std::function<void()>)>;
    struct Dependencies {
        PlaybackController *playback = nullptr;
        PlayerOverlayController *overlay = nullptr;
        SettingsService *settings = nullptr;
        Scheduler *scheduler = nullptr;
        // The profile gate; empty: the controller's maturity check.
        std::function<bool(const MediaItem &)> isBlockedForActiveProfile;
        // The active profile's verdict on an item picked from the queue;
        // empty: allowed unless the profile gate above blocks it.
        std::function<QCoro::Task<ProfileGateVerdict>(MediaItem)> profileVerdict;
        // Empty: the details repository's, once installed; else unlocated.
        LiveEpisodeAdjacency::SeriesForEpisode seriesForEpisode;
        // Empty: playNextEpisode of the controller.
        std::function<void()> playNextEpisode;
        // Empty: the interface language.
        std::function<QString()> localeName;
        // Empty: the asset resource of that path.
        std::function<QString(const QString &path)> readAsset;
        // Empty: the controller's play of the current item.
        std::function<QCoro::Task<>()> retryPlay;
        // Empty: the external player hand-off's banner action for the item.
        std::function<std::optional<std::function<QCoro::Task<>()>>(const QString &itemId)> handoffFor;
    };

    static constexpr int kCountdown = 10;
    static constexpr int kCountdownAfterAdvance = 5;

    // The process-wide controllers.
    explicit PlayerOverlayModel(QObject *parent = nullptr);
    explicit PlayerOverlayModel(Dependencies deps, QObject *parent = nullptr);
    ~PlayerOverlayModel() override;

    // The fixed asset tables; none for any other id.
    static std::optional<QString> lyricsAssetFor(const QString &itemId);
    static std::optional<QString> subtitleAssetFor(const QString &itemId);

    Body body() const { return m_body; }
    bool isEpisode() const { return m_location.has_value(); }
    const std::optional<EpisodeLocation> &location() const { return m_location; }
    QString titleLine1() const { return m_title1; }
    QString titleLine2() const { return m_title2; }
    bool countdownShowing() const { return m_autoAdvanceTarget.has_value(); }
    int countdownSeconds() const { return m_countdownSeconds.value_or(0); }
    QString countdownLabel() const;
    const std::optional<EpisodeLocation> &autoAdvanceTarget() const { return m_autoAdvanceTarget; }
    bool autoAdvanced() const { return m_autoAdvanced; }
    bool subtitlesOn() const { return m_subtitlesOn; }
    bool canToggleSubtitles() const;
    bool showError() const;
    QString errorMessage() const;
    PlaybackNotice notice() const;
    QString stepDownLabel() const;
    bool struggleHasLighter() const;
    const QList<LyricLine> &lyrics() const { return m_lyrics; }
    QVariantList qmlLyrics() const;
    QVariantList qualityOptions() const;
    int selectedQualityIndex() const;
    QVariantList subtitleOptions() const;
    int selectedSubtitleIndex() const;
    SkipKind skipKind() const;
    bool inEndWindow() const;
    bool producingFrames() const { return m_producingFrames; }
    void setProducingFrames(bool on);
    bool inAutoAdvanceWindow() const;
    std::optional<int> dismissedErrorOccurrence() const { return m_dismissedError; }
    QObject *videoController() const;
    bool shuffleEnabled() const;
    bool retrying() const { return m_retrying; }
    bool opening() const { return m_opening; }
    bool canOpenInAnotherPlayer() const;

    Q_INVOKABLE double progressOf(const QString &itemId) const { return m_episodeProgress.value(itemId, 0.0); }

    // ---- what the page forwards
    Q_INVOKABLE void frameSwapped();
    Q_INVOKABLE void scrubStart();
    // Ends the scrub once the seek it asked for has been committed.
    Q_INVOKABLE void scrubEnd();
    Q_INVOKABLE bool scrubbing() const { return m_scrubbing; }
    void onPositionTick();
    void onEpisodeProgress(const QString &itemId, const EpisodeLocation &location);

    // ---- actions
    // True when Back was taken: a countdown cancelled or the player closed.
    Q_INVOKABLE bool handleBack();
    void startAutoAdvance(const QString &itemId, const EpisodeLocation &next);
    Q_INVOKABLE void cancelAutoAdvance();
    Q_INVOKABLE void playNowFromAutoAdvance();
    void playEpisode(const EpisodeLocation &location);
    Q_INVOKABLE void playPreviousEpisode();
    Q_INVOKABLE void playNextEpisodeCard();
    Q_INVOKABLE void playEpisodeAt(int seasonIndex, int episodeIndex);
    void playEpisodeGated(const MediaItem &item);
    QCoro::Task<> runPlayFromQueue(MediaItem item, QPointer<QObject> sheet, bool guarded);
    void ensureLyrics(const MediaItem &item);
    QCoro::Task<> resolveAdjacency(QString itemId);
    Q_INVOKABLE void selectQuality(int index);
    Q_INVOKABLE void selectSubtitle(int index);
    Q_INVOKABLE void toggleSubtitles();
    Q_INVOKABLE void dismissError();
    // The error banner's Retry: plays the item again; a failure keeps the
    // banner with Retry enabled and goes to the crash reporter.
    Q_INVOKABLE void retry();
    // The struggle banner's hand-off to an outside player.
    Q_INVOKABLE void openInAnotherPlayer();
    Q_INVOKABLE void skipIntro();
    Q_INVOKABLE void skipRecap();
    Q_INVOKABLE void close();
    // Every episode of the current series: {season, episode, id, label, rowLabel,
    // seasonLabel, current, progress, watched (at 90 %)}.
    Q_INVOKABLE QVariantList episodeRows() const;
    // Up Next: plays the upcoming entry through the profile gate; false (and a
    // toast) when the profile may not play it.
    // Plays upcoming item `index` once the active profile allows it; a
    // refusal is told by a toast. Nothing happens when `sheet` (the asking
    // view, when given) has gone meanwhile; queuePlayStarted(sheet) follows
    // a start.
    Q_INVOKABLE void playFromQueue(int index, QObject *sheet = nullptr);
    // Removes the row only while the entry at `index` is still that item.
    Q_INVOKABLE bool removeFromQueue(int index, const QString &itemId);
    // Repeat off → all → one → off.
    Q_INVOKABLE void cycleRepeat();
    // A lyric line was chosen: seek to its time (fraction 0 while the duration is 0).
    Q_INVOKABLE void lyricSeek(qint64 timeMs);
    // The page is going away: timers stop, nothing deferred runs any more.
    Q_INVOKABLE void unmount();

signals:
    void changed();
    void positionStateChanged();
    void producingFramesChanged();
    // The page asks its window for a frame (QQuickWindow::update).
    void frameRequested();
    void toastRequested(const QString &text);
    void queuePlayStarted(QObject *sheet);
    // A polite announcement for the player's announcer.
    void announcementRequested(const QString &text);

private:
    void rebuild();
    void afterNextFrame(std::function<void()> callback);
    QString localeName() const;
    SeekPort seekPort() const;
    void onCountdownTick(const QString &itemId);
    void stopCountdownTimer();
    std::optional<EpisodeLocation> locate(const MediaItem &item) const;
    QVariant episodeCard(const std::optional<EpisodeLocation> &location, bool isNext) const;
    QVariant qmlPendingItem() const;
    QVariant qmlItem() const;
    QCoro::Task<> runRetry();
    std::optional<Micros> retryPosition(const MediaItem &item) const;
    QCoro::Task<> runOpen(std::function<QCoro::Task<>()> action);
    void reportFailure(const QString &prefix, std::exception_ptr error);
    bool seekPending() const;
    void finishScrub();
    QVariant qmlPrevious() const { return episodeCard(m_previous, false); }
    QVariant qmlNext() const { return episodeCard(m_next, true); }

    Dependencies m_deps;
    PlaybackController &m_playback;
    Scheduler &m_scheduler;
    bool m_mounted = true;
    bool m_producingFrames = true;

    Body m_body = Body::None;
    std::optional<MediaItem> m_pendingItem;
    std::optional<MediaItem> m_item;
    std::optional<EpisodeLocation> m_location;
    std::optional<EpisodeLocation> m_previous;
    std::optional<EpisodeLocation> m_next;
    QString m_title1;
    QString m_title2;

    std::optional<QString> m_lyricsItemId;
    QList<LyricLine> m_lyrics;
    bool m_subtitlesOn = false;
    QualitySelectionState m_quality;
    std::unique_ptr<LiveEpisodeAdjacency> m_adjacency;
    std::optional<QString> m_adjacencyItemId;
    QHash<QString, double> m_episodeProgress;
    bool m_autoAdvanced = false;
    TimerHandle m_countdownTimer;
    std::optional<QString> m_countdownItemId;
    std::optional<EpisodeLocation> m_autoAdvanceTarget;
    std::optional<int> m_countdownSeconds;
    std::optional<QString> m_autoAdvanceOfferedId;
    std::optional<QString> m_introSkippedId;
    std::optional<QString> m_recapSkippedId;
    std::optional<QString> m_lastItemId;
    std::optional<int> m_dismissedError;
    std::optional<std::pair<MediaItem, EpisodeLocation>> m_episodeTick;
    bool m_scrubbing = false;
    bool m_awaitingCommit = false;
    bool m_retrying = false;
    bool m_opening = false;
    SkipKind m_lastSkip = SkipKind::None;
    bool m_lastEndWindow = false;

    QList<std::function<void()>> m_afterFrame;
    LifeToken m_life;
};

} // namespace vel
