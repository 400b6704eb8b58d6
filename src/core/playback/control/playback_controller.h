#pragma once
// The one object through which everything in the client plays. Pages, the
// player, the shell and the media keys call it and observe it: it notifies
// (changed()) after every change of playback state, and the position on its
// own (positionChanged()). It owns the queue, the engine, the command queue
// and the coordinators, each of which reaches back only through the functions
// handed to it here.
//
// Every play request carries the request sequence number; a step that resumes
// after an await and finds a newer number stops without effect, so the latest
// request wins without locks.

#include "expiry_watchdog.h"
#include "manifest_resolution.h"
#include "playback_defaults.h"
#include "playback_error_coordinator.h"
#include "player_recovery_manager.h"
#include "playback_start_probe.h"
#include "playback_types.h"

#include "core/models/media_item.h"
#include "core/playback/coordinators/download_store_seam.h"
#include "core/playback/coordinators/episode_advance.h"
#include "core/playback/coordinators/playback_history_writer.h"
#include "core/playback/coordinators/prefetch_runner.h"
#include "core/playback/coordinators/related_queue.h"
#include "core/playback/coordinators/seek_debouncer.h"
#include "core/playback/coordinators/sleep_timer_controller.h"
#include "core/playback/coordinators/warm_window.h"
#include "core/playback/data/playback_manifest.h"
#include "core/playback/decode/decode_step_down_coordinator.h"
#include "core/playback/decode/decode_struggle_store.h"
#include "core/playback/data/playback_service.h"
#include "core/playback/listenable.h"
#include "core/playback/playback_engine.h"
#include "core/playback/queue/playback_command_queue.h"
#include "core/playback/queue/playback_queue.h"
#include "core/playback/queue/queue_store.h"
#include "core/settings/settings_enums.h"
#include "core/utils/clock.h"
#include "core/utils/shared_future.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QQmlEngine;
class QJSEngine;

namespace vel {

class AppLocalizations;
class MpvVideoController;
class PreferencesStore;
class SettingsService;
class WatchHistoryStore;

// The extra values of PlaybackController::playAll.
struct PlayAllOptions {
    PlaybackManifestPtr manifest;
    bool manifestResolved = false;
    bool playsOffline = false; // the start item plays from a downloaded file
    bool startOnEmbedded = false; // the start item plays on its own signed address
};

class PlaybackController : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Playback)
    QML_SINGLETON
    Q_PROPERTY(vel::PlaybackControlEnums::PlaybackPhaseKind phase READ phaseKind NOTIFY changed)
    Q_PROPERTY(QVariant pendingItem READ qmlPendingItem NOTIFY changed)
    Q_PROPERTY(QVariant currentItem READ qmlCurrentItem NOTIFY changed)
    Q_PROPERTY(QVariantList upcomingQueue READ qmlUpcomingQueue NOTIFY changed)
    Q_PROPERTY(QVariantList historyQueue READ qmlHistoryQueue NOTIFY changed)
    Q_PROPERTY(vel::PlaybackQueueEnums::RepeatMode repeatMode READ repeatMode NOTIFY changed)
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY changed)
    Q_PROPERTY(bool hasStarted READ hasStarted NOTIFY changed)
    Q_PROPERTY(vel::PlaybackQueueEnums::PlaybackIntent intent READ intent NOTIFY changed)
    Q_PROPERTY(qint64 positionMs READ positionMs NOTIFY positionChanged)
    Q_PROPERTY(qint64 durationMs READ durationMs NOTIFY changed)
    Q_PROPERTY(double progress READ progress NOTIFY positionChanged)
    Q_PROPERTY(double speed READ speed NOTIFY changed)
    Q_PROPERTY(double volume READ volume NOTIFY changed)
    Q_PROPERTY(bool isMuted READ isMuted NOTIFY changed)
    Q_PROPERTY(bool isBuffering READ isBuffering NOTIFY changed)
    Q_PROPERTY(bool isVideoContent READ isVideoContent NOTIFY changed)
    Q_PROPERTY(QString errorMessage READ qmlErrorMessage NOTIFY changed)
    Q_PROPERTY(int errorOccurrence READ errorOccurrence NOTIFY changed)
    Q_PROPERTY(QString currentQuality READ qmlCurrentQuality NOTIFY changed)
    Q_PROPERTY(vel::SettingsEnums::StreamQuality streamingQuality READ streamingQuality NOTIFY changed)
    Q_PROPERTY(bool sleepTimerActive READ sleepTimerActive NOTIFY changed)
    // The last started sleep timer duration in whole minutes; 0 while no timer runs.
    Q_PROPERTY(int sleepTimerMinutes READ sleepTimerMinutes NOTIFY changed)
    // What the seek bar draws: the target of a seek still on its way, else the progress.
    Q_PROPERTY(double displayProgress READ displayProgress NOTIFY positionChanged)
    Q_PROPERTY(bool hasNextEpisode READ hasNextEpisode NOTIFY changed)
    Q_PROPERTY(bool hasPreviousEpisode READ hasPreviousEpisode NOTIFY changed)
    Q_PROPERTY(bool hasDecodeStruggleNotice READ hasDecodeStruggleNotice NOTIFY changed)
    Q_PROPERTY(bool hasDecodeStepDownNotice READ hasDecodeStepDownNotice NOTIFY changed)

public:
    using MaturityCheck = PlaybackDefaults::MaturityCheck;

    // What the controller is built from; defaultDependencies() gives the
    // process-wide pieces start-up configured.
    struct Dependencies {
        std::unique_ptr<PlaybackEngine> engine;
        PlaybackService *service = nullptr; // none: built-in catalog mode
        // Read at each use in place of `service` when set: the process-wide
        // controller takes whatever start-up has installed by then, so
        // whoever touches it first (a listener, a page, the media session)
        // cannot leave it without the service for the rest of the run.
        std::function<PlaybackService *()> serviceSlot;
        SettingsService *settings = nullptr;
        MaturityCheck maturityCheck;
        PlaybackDefaults::CatalogById catalogById;
        PlaybackDefaults::CatalogItems catalogItems;
        // Decides whether a downloaded file plays an item; none: the installed
        // download records.
        OfflineResolver offlinePlayback;
        // The queue before anything plays; empty: the sample home feed's
        // continue-watching items.
        QList<MediaItem> initialQueue;
        Clock *clock = nullptr;         // null: the system clock
        Scheduler *scheduler = nullptr; // null: the system scheduler
        // Keeps the decode struggles across runs and lets the device's stream
        // choice avoid them; null: remembered for this run only (or in the
        // process-wide store when start-up installed one).
        PreferencesStore *preferences = nullptr;
        // The downloads the completion housekeeping and the prefetch work on;
        // unset: the process store (a null answer skips that work). Unset
        // source resolution goes through the installed playback service.
        std::function<DownloadStore *()> downloadStore;
        std::function<QCoro::Task<ResolvedDownloadSource>(MediaItem item, StreamQuality quality)> resolveDownloadSource;
        // Whether the engine may open a local file (given as an absolute,
        // normalised path); unset: the file of a finished download in the
        // download store above, or a file of the built-in sample catalog.
        // Every other address must be http(s): a stream address from the
        // service never makes the player open a local file.
        std::function<bool(const QString &path)> isLocalPlayable;
        // The decode statistics the step-down samples; unset: libmpv's own
        // when the engine is the libmpv engine, else none and nothing is
        // sampled.
        std::function<DecodeStatsSample()> decodeStats;
    };

    using RelatedSource = std::function<QCoro::Task<QList<MediaItem>>(QString itemId, int limit, QString strategy)>;

    // A subtitle the user chose, and the item it belongs to.
    struct SubtitlePick {
        QString itemId;
        std::optional<ManifestSubtitle> remote;
        std::optional<QString> text;
    };

    // An item and a position in it.
    struct ItemPosition {
        QString itemId;
        Micros position{0};
    };

    // How long the position may stand still while playing before the stream counts as dead.
    static constexpr Millis kStallLimit{10'000};

    // No default constructor: QML 6.4 would build its own instance instead of
    // calling create().
    explicit PlaybackController(Dependencies deps, QObject *parent = nullptr);
    ~PlaybackController() override;

    static Dependencies defaultDependencies();
    static PlaybackController *create(QQmlEngine *, QJSEngine *);

    // ---- observable values
    PlaybackPhase phase() const;
    PlaybackPhaseKind phaseKind() const { return phase().kind(); }
    Micros position() const;
    Micros duration() const;
    double progress() const;
    double speed() const;
    double volume() const;
    bool isMuted() const;
    bool isBuffering() const;
    bool isVideoContent() const;
    std::optional<PlaybackVariant> currentVariant() const;
    const std::optional<QString> &errorMessage() const { return m_errors->message(); }
    std::optional<PlaybackErrorKind> errorKind() const;
    std::optional<PlaybackErrorCode> errorCode() const;
    int errorOccurrence() const { return m_errors->messageNumber(); }
    std::optional<ManifestSubtitle> selectedSubtitle() const;
    StreamQuality streamingQuality() const;
    QList<MediaItem> historyQueue() const { return m_queue.history(); }
    QList<MediaItem> upcomingQueue() const { return m_queue.upcoming(); }
    MpvVideoController *nativeVideoController() const;
    bool sleepTimerActive() const { return m_sleepTimer->isActive(); }
    const SleepTimerController &sleepTimer() const { return *m_sleepTimer; }
    int sleepTimerMinutes() const;
    double displayProgress() const { return m_seekDebouncer->displayFraction(progress()); }
    const SeekDebouncer &seekDebouncer() const { return *m_seekDebouncer; }
    std::optional<DecodeStruggleNotice> decodeStruggleNotice() const { return m_decode->struggleNotice(); }
    std::optional<DecodeStepDownNotice> decodeStepDownNotice() const { return m_decode->stepDownNotice(); }
    bool hasDecodeStruggleNotice() const { return decodeStruggleNotice().has_value(); }
    bool hasDecodeStepDownNotice() const { return decodeStepDownNotice().has_value(); }
    const DecodeStepDownCoordinator &decode() const { return *m_decode; }
    const PlaybackHistoryWriter &historyWriter() const { return *m_history; }
    // None without a playback service.
    WarmWindowCoordinator *warmWindow();
    const RelatedQueueCoordinator *relatedQueue() const { return m_related.get(); }

    // ---- state read by the player, the shell and the media session
    const PlaybackQueue &queue() const { return m_queue; }
    const MediaItem &currentItem() const { return m_queue.currentItem(); }
    PlaybackEngine &engine() const { return *m_engine; }
    PlaybackService *playbackService() const { return m_service(); }
    bool isPlaying() const { return m_isPlaying; }
    PlaybackIntent intent() const { return m_intent; }
    std::optional<PlaybackPauseReason> pauseReason() const { return m_pauseReason; }
    int requestSeq() const { return m_requestSeq; }
    bool hasStarted() const { return m_hasStarted.value(); }
    const Listenable<bool> &hasStartedListenable() const { return m_hasStarted; }
    const Listenable<Micros> &positionNotifier() const { return m_positionNotifier; }
    bool engaged() const { return m_engaged; }
    const std::optional<QString> &loadedItemId() const { return m_loadedItemId; }
    const std::optional<ItemPosition> &restoredResume() const { return m_restoredResume; }
    const std::optional<SubtitlePick> &subtitlePick() const { return m_subtitlePick; }
    const PlaybackManifestPtr &resolvedManifest() const { return m_resolvedManifest; }
    RepeatMode repeatMode() const { return m_queue.repeatMode(); }
    const ExpiryWatchdog &expiryWatchdog() const { return *m_expiryWatchdog; }
    const PlaybackStartProbe &startProbe() const { return m_startProbe; }
    const QueuePersistenceCoordinator &persistence() const { return *m_persistence; }
    const OfflineResolver &offlinePlayback() const { return m_offlinePlayback; }
    Clock &clock() const { return m_clock; }
    Scheduler &scheduler() const { return m_scheduler; }
    // The position the queue snapshot, the history and recovery keep.
    Micros positionToPersist() const;
    // Whether the maturity check of the active profile keeps `item` from playing.
    bool maturityBlocks(const MediaItem &item) const { return isBlocked(item); }
    // Whether an item's source has an address to play.
    static bool hasPlayableSource(const MediaItem &item);
    // The texts of the language in force for messages the controller shows.
    std::shared_ptr<const AppLocalizations> localizations();

    // ---- play requests
    PlayRequestPtr beginPlayRequest(const MediaItem &item);
    void markPlayRequestPreparing(const PlayRequestPtr &request);
    void settlePlayRequest(const PlayRequestPtr &request);
    bool isCurrentRequest(const PlayRequestPtr &request) const;

    // ---- starting and loading
    QCoro::Task<> play(MediaItem item, std::optional<Micros> startAt = std::nullopt, bool isTrailer = false,
                       bool playsOffline = false);
    QCoro::Task<> playAll(QList<MediaItem> items, bool isTrailer, PlayRequestPtr request, bool shuffle,
                          std::optional<Micros> startAt, int startIndex, PlayAllOptions options = {});
    void setManifest(PlaybackManifestPtr manifest);
    // Reloads the current item on another stream at the same position; a
    // failed load returns to the previous stream and is then rethrown.
    QCoro::Task<> setQuality(PlaybackVariant variant);
    // A subtitle text (none switches subtitles off), or a remote subtitle.
    QCoro::Task<> setSubtitle(std::optional<QString> text, std::optional<ManifestSubtitle> remote = std::nullopt);
    // Puts the saved queue of `scope` back, stopped, without loading anything.
    QCoro::Task<> restoreQueue(QueueStore store, QString scope);

    // ---- transport
    // Records one item's watch progress; the values are taken while the item
    // is still the loaded one.
    using HistoryRecorder = std::function<void(const MediaItem &item, Micros position, Micros duration)>;
    void setHistoryRecorder(HistoryRecorder recorder) { m_recordHistory = std::move(recorder); }
    // Writes progress to this profile's local watch history; again on every
    // profile switch.
    void wireHistory(const WatchHistoryStore *store, QString profileId);
    // Starts topping the queue up with related items for songs; the first
    // call installs it, later ones do nothing.
    void installRelatedSource(RelatedSource source);

    // `userInitiated` is false when the system plays or pauses.
    Q_INVOKABLE void toggle(bool userInitiated = true);
    // To that fraction of the duration.
    Q_INVOKABLE void seek(double fraction);
    // `rewind` goes back to the start while the saved position stays.
    Q_INVOKABLE void stop(bool rewind = false);
    Q_INVOKABLE void closeSession();
    // Stops and unloads the engine, the item and its addresses; the saved
    // queue is brought up to date and otherwise stays as it was.
    void closeSessionKeepingSaved();
    // A change of identity (see IdentityChange), in its steps: what plays
    // stops and is unloaded, the queue as it stood kept aside; that queue is
    // written for the identity that leaves; the one that comes gets the
    // watch history and the queue saves from then on.
    void leaveIdentity();
    void writeLeavingQueue();
    void enterIdentity(const WatchHistoryStore *history, QString profileId);
    // The next item of the queue; `autoplay` when the end of an item caused it.
    void next(bool autoplay);
    Q_INVOKABLE void previous();
    Q_INVOKABLE void setRepeatMode(vel::PlaybackQueueEnums::RepeatMode mode);
    Q_INVOKABLE void setShuffle(bool on);
    Q_INVOKABLE void setVolume(double volume);
    Q_INVOKABLE void toggleMute();
    Q_INVOKABLE void setSpeed(double rate);
    Q_INVOKABLE void addToQueue(const vel::MediaItem &item);
    // False for an index outside the upcoming list.
    Q_INVOKABLE bool removeFromQueue(int index);

    // Relative and absolute seeks from bars, skip buttons and keys: a burst
    // reaches the engine as one seek.
    void seekBy(Micros offset);
    Q_INVOKABLE void seekByMs(qint64 offsetMs) { seekBy(std::chrono::milliseconds(offsetMs)); }
    Q_INVOKABLE void seekTo(double fraction);
    // A seek that lands by itself (a lyric line) drops a debounced one still
    // waiting, which would otherwise land after it and win.
    void cancelPendingSeek();
    // Commits a debounced seek that is still waiting, now.
    void flushPendingSeek();
    // Pauses as the user would once `duration` has passed; replaces a running timer.
    void setSleepTimer(Micros duration);
    Q_INVOKABLE void setSleepTimerMinutes(int minutes) { setSleepTimer(std::chrono::minutes(minutes)); }
    Q_INVOKABLE void cancelSleepTimer();

    // The episodes around the current one; none for anything but a series episode.
    std::optional<MediaItem> nextEpisodeItem() const { return m_episodeAdvance->nextEpisodeItem(); }
    std::optional<MediaItem> previousEpisodeItem() const { return m_episodeAdvance->previousEpisodeItem(); }
    bool hasNextEpisode() const { return nextEpisodeItem().has_value(); }
    bool hasPreviousEpisode() const { return previousEpisodeItem().has_value(); }
    // The item started, or none when there is no such episode.
    QCoro::Task<std::optional<MediaItem>> playNextEpisode();
    QCoro::Task<std::optional<MediaItem>> playPreviousEpisode();
    // For views: false when there is no such episode.
    Q_INVOKABLE bool startNextEpisode();
    Q_INVOKABLE bool startPreviousEpisode();

    // The decode notices' buttons.
    Q_INVOKABLE void dismissDecodeStruggle();
    Q_INVOKABLE void tryLowerQualityForDecode();
    Q_INVOKABLE void dismissDecodeStepDown();
    Q_INVOKABLE void undoDecodeStepDown();

    // ---- lifecycle and errors
    // The last chance to save before the process may end.
    Q_INVOKABLE void flushForAppDetach();
    // The window or page showing a film was hidden.
    Q_INVOKABLE void onPageHidden();
    Q_INVOKABLE void handleOverlayCollapsed();
    Q_INVOKABLE void handleOverlayExpanded();
    // Brings the state back in line with the user's intent after an engine error.
    QCoro::Task<> reconcile();
    const PlaybackErrorCoordinator &errors() const { return *m_errors; }
    const PlayerRecoveryManager &recovery() const { return *m_recovery; }
    bool stallTimerActive() const { return m_stallTimer.isActive(); }

    // ---- views (indexes are checked: a stale view may pass one that is gone)
    Q_INVOKABLE void next() { next(false); }
    // Plays the upcoming entry at `index`; false for an index outside the list.
    Q_INVOKABLE bool playUpcomingAt(int index);
    // Plays a list of items through the playback gate; false when `startIndex`
    // is outside the list or an entry is no item.
    Q_INVOKABLE bool playList(const QVariantList &items, int startIndex);

signals:
    // After every change of playback state.
    void changed();
    // When the position moves, without the other values changing.
    void positionChanged();
    // A message for the top of the screen; `isError` picks the error style.
    void toastRequested(const QString &text, bool isError);
    // A debounced seek (bar, skip buttons, double tap, media keys) was sent to
    // the engine, with the fraction it went to.
    void seekCommitted(double fraction);

private:
    enum class QueueStep { forward, back };

    void notify();
    void _unload();
    void setErrorMessage(const QString &text, PlaybackErrorCode code);
    void _failLoad();
    void clearError();
    void pauseEngine();
    void playEngine();
    void scheduleSave();
    bool isBlocked(const MediaItem &item) const;
    // Stops on the current item, which the profile may not play.
    void refuseBlockedCurrent();

    void _wireEngine();
    void _onEnginePosition();
    void _checkDeadStreamProgress();
    void _onDeadStreamTimeout();
    void _recordHistoryNow();
    void _recordHistory(const MediaItem &item, Micros position, Micros length);
    void seekEngine(Micros position);
    void _onCompleted();
    void _syncExpiryWatchdog();
    void _syncStartProbe();
    void _syncPosition();
    void _onPlaybackRunning();
    void _maybeAutoQueue();
    void _refreshWarmWindow();
    void _afterQueueChange();
    PrefetchRunner &_prefetchRunner();

    void _supersedePlayRequest();
    QCoro::Task<> _playCore(MediaItem item, std::optional<Micros> startAt, bool isTrailer,
                            PlaybackManifestPtr manifest, bool manifestResolved, bool playsOffline,
                            bool startOnEmbedded);
    QCoro::Task<> _playAllCore(QList<MediaItem> items, bool isTrailer, PlayRequestPtr request, bool shuffle,
                               std::optional<Micros> startAt, int startIndex, PlayAllOptions options);
    QCoro::Task<> _loadCurrent(std::optional<Micros> startAt = std::nullopt);
    // Counts a new load of the engine, of `itemId`.
    void _beginLoad(const QString &itemId);
    // The engine's latest load: its item and generation.
    PlaybackErrorCoordinator::LoadRef _latestLoad() const;
    MediaItem _resolveMockRestoredSource(const MediaItem &item) const;
    QCoro::Task<> _loadMockAwareCurrent();
    QCoro::Task<> _loadRestoredItem();
    // The current item with the warm entry's ready source and manifest,
    // loaded from its start without asking the service again.
    QCoro::Task<> _loadFromWarmEntry(MediaItem item, WarmEntry entry);
    QCoro::Task<> _loadAfterAdvance(MediaItem previous);
    QCoro::Task<> _reloadVariant(PlaybackVariant variant);
    QCoro::Task<> _applySubtitle(std::optional<ManifestSubtitle> remote, std::optional<QString> text);
    QCoro::Task<> _reapplySubtitle(QString itemId);
    void _rebaseSubtitlePick(const PlaybackManifestPtr &manifest);
    QCoro::Task<> _swapToReSignedManifest(PlaybackManifestPtr manifest);
    QCoro::Task<PlaybackManifestPtr> _reResolveCurrentManifestForWatchdog();
    void _markPlaybackStarted();
    void _logPlayStart();
    void _armExpiryWatchdogIfNeeded();

    std::optional<MediaItem> _stepQueueEagerly(QueueStep step, bool autoplay);
    void _advanceOrStop(QueueStep step, bool autoplay);
    CompletionDecision _markEndedAndDecideAdvance();
    QCoro::Task<> _advanceQueueForRecovery();
    QCoro::Task<> _continueRestored(std::optional<double> seekFraction);
    QCoro::Task<> _refreshStaleAndArm();
    QCoro::Task<> _reloadForRetry();
    QCoro::Task<> _reloadAtForRecovery(MediaItem item, Micros at);
    QCoro::Task<> _resumeForRecovery();
    QCoro::Task<> _recover();
    // Waits for a queued transition that nobody else awaits.
    QCoro::Task<> _awaitTransition(SharedFuture<bool> outcome);
    void _onTransitionError(std::exception_ptr error);
    void _failSoftAfterTransitionTimeout();
    void _failAfterTransition(PlaybackErrorCode code);

    QVariant qmlPendingItem() const;
    QVariant qmlCurrentItem() const;
    QVariantList qmlUpcomingQueue() const;
    QVariantList qmlHistoryQueue() const;
    QString qmlErrorMessage() const { return m_errors->message().value_or(QString()); }
    QString qmlCurrentQuality() const;
    qint64 positionMs() const;
    qint64 durationMs() const;

    Clock &m_clock;
    Scheduler &m_scheduler;
    PlaybackQueue m_queue;
    std::unique_ptr<PlaybackEngine> m_engine;
    PlaybackCommandQueue m_commands;
    std::function<PlaybackService *()> m_service;
    SettingsService *m_settings;
    MaturityCheck m_maturityCheck;
    PlaybackDefaults::CatalogById m_catalogById;
    PlaybackDefaults::CatalogItems m_catalogItems;
    OfflineResolver m_offlinePlayback;

    bool m_isPlaying = false;
    PlaybackIntent m_intent = PlaybackIntent::stopped;
    std::optional<PlaybackPauseReason> m_pauseReason;
    int m_requestSeq = 0;
    std::optional<PlaybackPhase> m_phaseOverride;
    Listenable<bool> m_hasStarted{false};
    bool m_engaged = false;
    Listenable<Micros> m_positionNotifier{Micros(0)};
    Micros m_announcedDuration{0}; // the length the last positionChanged() went with
    std::optional<QString> m_loadedItemId;
    std::optional<ItemPosition> m_restoredResume;
    std::optional<ItemPosition> m_stopRewind;
    std::optional<SubtitlePick> m_subtitlePick;
    PlaybackManifestPtr m_resolvedManifest;
    double m_lastVolume = 1.0;
    int m_loadGeneration = 0;
    QString m_loadGenerationItem; // the item of the latest load
    TimerHandle m_stallTimer;
    std::optional<Micros> m_stallPosition;
    HistoryRecorder m_recordHistory;
    // What the history writer reads while it records an item the queue has
    // already left: that item's own position and length.
    std::optional<std::pair<Micros, Micros>> m_recordingOverride;
    std::function<DownloadStore *()> m_downloadStore;
    std::function<QCoro::Task<ResolvedDownloadSource>(MediaItem item, StreamQuality quality)> m_resolveDownloadSource;
    std::function<bool(const QString &path)> m_isLocalPlayable;
    LocalHeuristicPolicy m_prefetchPolicy;
    std::unique_ptr<DecodeStruggleStore> m_ownStruggleStore;
    DecodeStruggleStore *m_struggleStore = nullptr;
    bool m_struggleStoreInstalled = false;
    // Listeners the coordinators installed, run on every notification.
    QList<std::function<void()>> m_listeners;

    std::unique_ptr<PlaybackErrorCoordinator> m_errors;
    std::unique_ptr<PlayerRecoveryManager> m_recovery;
    std::unique_ptr<PlaybackHistoryWriter> m_history;
    std::unique_ptr<SleepTimerController> m_sleepTimer;
    std::unique_ptr<SeekDebouncer> m_seekDebouncer;
    std::unique_ptr<PlaybackCompletionSweeper> m_completionSweeper;
    std::unique_ptr<EpisodeAdvanceCoordinator> m_episodeAdvance;
    std::unique_ptr<DecodeStepDownCoordinator> m_decode;
    std::unique_ptr<WarmWindowCoordinator> m_warmWindow;
    std::unique_ptr<PrefetchRunner> m_prefetchRunner;
    std::unique_ptr<RelatedQueueCoordinator> m_related;

    std::unique_ptr<ManifestResolutionCoordinator> m_manifest;
    std::unique_ptr<ExpiryWatchdog> m_expiryWatchdog;
    std::unique_ptr<QueuePersistenceCoordinator> m_persistence;
    PlaybackStartProbe m_startProbe;
    PlaybackDefaults::Localizations m_localizations;
};

class IdentityChange;
// Registers `playback`'s steps with every change of identity, the watch
// history kept in `history`.
void followIdentityChanges(PlaybackController &playback, IdentityChange &change, const WatchHistoryStore *history);

// The process-wide controller, built on first use from playbackDefaults()
// and never destroyed.
PlaybackController &demoPlayback();

} // namespace vel
