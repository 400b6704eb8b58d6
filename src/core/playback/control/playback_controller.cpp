/*
 * Keeps one queue, one engine and the user's intent in step while play requests, queue steps,
 * restores, recoveries and failures change them. Starts, queue steps and recoveries load through
 * m_commands; a coroutine that waits rechecks the controller before going on. m_isPlaying is the
 * state the controller wants, m_intent records why, and m_phaseOverride covers both while a
 * request is pending. Changes end in notify(), which aligns the timers before it tells listeners.
 * Coordinators work through functions over this object, so the destructor drops them first. A
 * queue step moves the queue at once and loads afterwards.
 */
#include "playback_controller.h"

#include "app_localizations.h"
#include "core/data/demo_catalog.h"
#include "core/data/demo_media.h"
#include "core/network/identity_change.h"
#include "core/perf/perf_marks.h"
#include "core/cache/media_item_registry.h"
#include "core/playback/data/native_decode_capability.h"
#include "core/playback/decode/decode_stats.h"
#include "core/playback/mpv_engine.h"
#include "core/playback/coordinators/series_navigation.h"
#include "core/l10n/app_language.h"
#include "core/l10n/l10n_support.h"
#include "core/playback/playback_error.h"
#include "core/downloads/download_store.h"
#include "core/playback/data/playback_service.h"
#include "core/playback/queue/offline_playback.h"
#include "core/settings/settings_service.h"
#include "core/storage/preferences_store.h"
#include "core/sync/connectivity.h"
#include "core/utils/async.h"
#include "core/utils/logging.h"

#include <QCoreApplication>
#include <QPointer>
#include <QQmlEngine>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

namespace vel {

namespace {

QList<MediaItem> sampleContinueWatching() {
    QList<MediaItem> items;
    for (const HistoryEntry &entry : demoHomeFeed().history()) items.push_back(entry.item());
    return items;
}

// Offline playback made anew at each use, so every answer reflects the
// downloads of that moment.
QCoro::Task<std::optional<OfflinePlayableSource>> resolveFromDownloads(MediaItem item) {
    // Kept in a local because get_if points into it. Any other decision becomes an empty result,
    // which sends the gate on to streaming.
    const OfflinePlaybackDecision decision = createOfflinePlayback().resolveNow(item);
    if (const auto *playable = std::get_if<OfflinePlayable>(&decision))
        co_return OfflinePlayableSource{playable->item, playable->manifest};
    co_return std::nullopt;
}

// Error texts may quote the address being played; its query is a credential.
QString safeDescription(const std::exception_ptr &error) { return redactUrlQueries(describeException(error)); }

} // namespace

// ---------------------------------------------------------------------------
// construction

PlaybackController::Dependencies PlaybackController::defaultDependencies() {
    const PlaybackDefaults &d = playbackDefaults();
    Dependencies deps;
    deps.engine = d.defaultEngine();
    // A function and not a pointer, so a service installed after the controller was built is still
    // found at the next use.
    deps.serviceSlot = [] { return installedPlaybackService(); };
    deps.settings = &demoSettings();
    deps.maturityCheck = d.maturityCheck;
    deps.catalogById = d.catalogById;
    deps.catalogItems = d.catalogItems;
    return deps;
}

// Fills the gaps in the dependencies before the body runs. serviceSlot wins over a fixed service,
// which is wrapped in a function so later code has one way to ask. An empty initialQueue counts as
// not given and is replaced by the sample history.
PlaybackController::PlaybackController(Dependencies deps, QObject *parent)
    : QObject(parent), m_clock(deps.clock ? *deps.clock : systemClock()),
      m_scheduler(deps.scheduler ? *deps.scheduler : systemScheduler()),
      m_queue(deps.initialQueue.isEmpty() ? sampleContinueWatching() : deps.initialQueue),
      m_engine(deps.engine ? std::move(deps.engine) : playbackDefaults().defaultEngine()), m_commands(m_scheduler),
      m_service(deps.serviceSlot ? std::move(deps.serviceSlot)
                                     : std::function<PlaybackService *()>([service = deps.service] { return service; })),
      m_settings(deps.settings ? deps.settings : &demoSettings()),
      m_maturityCheck(deps.maturityCheck ? std::move(deps.maturityCheck)
                                         : MaturityCheck([](const MediaItem &) { return false; })),
      m_catalogById(deps.catalogById ? std::move(deps.catalogById)
                                     : PlaybackDefaults::CatalogById([] { return demoCatalogById(); })),
      m_catalogItems(deps.catalogItems ? std::move(deps.catalogItems)
                                       : PlaybackDefaults::CatalogItems([] { return allCatalogItems(); })),
      m_offlinePlayback(deps.offlinePlayback ? std::move(deps.offlinePlayback) : OfflineResolver(resolveFromDownloads)),
      // Without hooks of their own, completion housekeeping and prefetch work on
      // the process store and the installed playback service.
      m_downloadStore(deps.downloadStore ? std::move(deps.downloadStore)
                                         : std::function<DownloadStore *()>([] { return &downloadStore(); })),
      m_resolveDownloadSource(deps.resolveDownloadSource
                                  ? std::move(deps.resolveDownloadSource)
                                  : [](MediaItem item, StreamQuality quality) {
                                        return resolveDownloadSource(std::move(item), quality,
                                                                     installedPlaybackService());
                                    }),
      m_isLocalPlayable(deps.isLocalPlayable ? std::move(deps.isLocalPlayable)
                                             : std::function<bool(const QString &)>([this](const QString &path) {
                                                   // A sample media file passes without asking the
                                                   // store. Another path has to be known to the
                                                   // download store, and without a store it is refused.
                                                   if (isSampleMediaFile(path)) return true;
                                                   DownloadStore *store = m_downloadStore ? m_downloadStore() : nullptr;
                                                   return store && isDownloadedFile(*store, path);
                                               })),
      m_startProbe(
          [](const PlaybackStartSample &sample) {
              // The logger is looked up for each sample, so one set later still receives them;
              // with none set the sample is dropped.
              if (const auto &logger = playbackDefaults().playbackStartedLogger) logger(sample);
          },
          m_clock) {
    // m_engine owns the engine. A QObject parent left on it would delete it a second time.
    m_engine->setParent(nullptr);
    // The one gate between addresses and the engine, whichever path loads:
    // a catalog entry, a manifest or a restored queue naming a local path or
    // another scheme is refused; local files come from the download store.
    m_engine->setAddressPolicy([this](const QUrl &address) { return isPlayableAddress(address, m_isLocalPlayable); });
    // From here the engine can signal while most coordinators are still null. notify() tests
    // m_decode, m_expiryWatchdog and m_seekDebouncer before using them, and the error handler
    // tests m_errors.
    _wireEngine();

    PlaybackErrorCoordinator::Hooks errorHooks;
    errorHooks.engine = m_engine.get();
    errorHooks.currentItemId = [this] { return m_queue.currentItem().id(); };
    // Needs both halves: a service that can be asked again and a manifest held for the current
    // item. Either one missing makes the answer false.
    errorHooks.isManifestBacked = [this] { return playbackService() && m_resolvedManifest; };
    // m_manifest is built further down. The hook reads the member when it is called, so the order
    // of construction does not matter here.
    errorHooks.reResolve = [this] { return m_manifest->retryManifestBackedPlayback(); };
    errorHooks.reload = [this] { return _reloadForRetry(); };
    errorHooks.latestLoad = [this] { return _latestLoad(); };
    errorHooks.isPlaying = [this] { return m_isPlaying; };
    // Clearing the flag also pauses the engine. Setting it does not start the engine;
    // _reloadForRetry does that once its load is done.
    errorHooks.setPlaying = [this](bool playing) {
        m_isPlaying = playing;
        if (!playing) pauseEngine();
    };
    errorHooks.notify = [this] { notify(); };
    errorHooks.texts = [this] { return localizations(); };
    errorHooks.scheduler = &m_scheduler;
    // Has to exist before the initial load below, because _loadCurrent clears the shown error
    // through it.
    m_errors = std::make_unique<PlaybackErrorCoordinator>(std::move(errorHooks));
    // Quitting must not lose the last queue change still waiting for its
    // debounced save.
    if (auto *app = QCoreApplication::instance()) {
        connect(app, &QCoreApplication::aboutToQuit, this, [this] {
            if (m_persistence) m_persistence->flushForQuit();
        });
    }

    // The initial queue's sample items carry no source: this loads nothing,
    // but a queue given with sources is ready at once.
    fireAndForget(_loadCurrent(), QStringLiteral("initial load failed: "));

    ManifestResolutionCoordinator::Hooks hooks;
    hooks.engine = m_engine.get();
    hooks.quality = [this] { return streamingQuality(); };
    hooks.service = [this] { return playbackService(); };
    hooks.offlinePlayback = m_offlinePlayback;
    hooks.currentItem = [this] { return m_queue.currentItem(); };
    hooks.position = [this] { return position(); };
    hooks.replaceCurrentItem = [this](const MediaItem &item) { m_queue.setCurrentItem(item); };
    // Stores and nothing more. setManifest on the next line also rebases the subtitle pick, arms
    // the expiry watch while playing and notifies.
    hooks.storeManifest = [this](PlaybackManifestPtr manifest) { m_resolvedManifest = std::move(manifest); };
    hooks.setManifest = [this](PlaybackManifestPtr manifest) { setManifest(std::move(manifest)); };
    hooks.loadCurrent = [this](std::optional<Micros> startAt) { return _loadCurrent(startAt); };
    // Gives loads made by the coordinator the same numbering as the controller's own, so
    // _latestLoad() can name them when an error arrives.
    hooks.beginLoad = [this](const QString &itemId) { _beginLoad(itemId); };
    hooks.isPlaying = [this] { return m_isPlaying; };
    // Changes the flag alone, unlike the hook of the same name given to the error coordinator,
    // which also pauses the engine.
    hooks.setPlaying = [this](bool playing) { m_isPlaying = playing; };
    hooks.showError = [this](const QString &text, PlaybackErrorCode code) { setErrorMessage(text, code); };
    hooks.notify = [this] { notify(); };
    hooks.texts = [this] { return localizations(); };
    hooks.scheduler = &m_scheduler;
    m_manifest = std::make_unique<ManifestResolutionCoordinator>(std::move(hooks));

    // The first function fetches a newly signed manifest and the second moves playback onto it. A
    // null result from the first makes the second return without touching playback.
    m_expiryWatchdog = std::make_unique<ExpiryWatchdog>(
        [this] { return _reResolveCurrentManifestForWatchdog(); },
        [this](PlaybackManifestPtr manifest) { return _swapToReSignedManifest(std::move(manifest)); }, m_clock,
        m_scheduler);

    // Reads positionToPersist and not position(). A restored item that is not loaded yet would
    // otherwise be saved at the position of whatever the engine holds.
    m_persistence = std::make_unique<QueuePersistenceCoordinator>(
        m_queue, [this] { return positionToPersist(); }, [this] { return m_intent; }, m_scheduler);

    PlayerRecoveryManager::Hooks recoveryHooks;
    recoveryHooks.intent = [this] { return m_intent; };
    recoveryHooks.isPlaying = [this] { return m_isPlaying; };
    recoveryHooks.position = [this] { return positionToPersist(); };
    recoveryHooks.duration = [this] { return duration(); };
    recoveryHooks.hasRestoredResume = [this] { return m_restoredResume.has_value(); };
    recoveryHooks.currentItem = [this] { return m_queue.currentItem(); };
    // Two states hold recovery back: a pause made for a hidden page or a collapsed player, and an
    // error on show. Without this a reconciliation could start what was stopped on purpose.
    recoveryHooks.resumeSuppressed = [this] {
        return m_pauseReason.has_value() || m_errors->message().has_value();
    };
    recoveryHooks.resume = [this] { return _resumeForRecovery(); };
    recoveryHooks.reload = [this](MediaItem item, Micros at) { return _reloadAtForRecovery(std::move(item), at); };
    recoveryHooks.advance = [this] { return _advanceQueueForRecovery(); };
    // Corrects the recorded intent, then publishes and saves it. The engine and m_isPlaying are
    // left as they are.
    recoveryHooks.repair = [this] {
        m_intent = PlaybackIntent::playing;
        notify();
        scheduleSave();
    };
    m_recovery = std::make_unique<PlayerRecoveryManager>(std::move(recoveryHooks));

    // _recordHistory sets the override for the length of one recordNow call. A heartbeat at
    // another time reads the live position and length.
    m_history = std::make_unique<PlaybackHistoryWriter>(
        m_service,
        PlaybackHistoryWriter::Hooks{
            .currentItem = [this] { return std::optional<MediaItem>(m_queue.currentItem()); },
            .position = [this] { return m_recordingOverride ? m_recordingOverride->first : positionToPersist(); },
            .duration = [this] { return m_recordingOverride ? m_recordingOverride->second : duration(); },
            .isPlaying = [this] { return m_isPlaying; },
        },
        m_scheduler);

    // Through the user toggle on purpose: the intent then reads "user paused"
    // and recovery leaves what the user fell asleep over alone.
    m_sleepTimer = std::make_unique<SleepTimerController>(
        SleepTimerController::Hooks{
            .isPlaying = [this] { return m_isPlaying; },
            .toggle = [this] { toggle(true); },
            .notify = [this] { notify(); },
        },
        m_clock, m_scheduler);

    // A debounced target ends in seek(), so it gets the same clamping and restored-item handling
    // as a direct seek. The item id lets a target be tied to the item it was chosen for.
    m_seekDebouncer = std::make_unique<SeekDebouncer>(
        SeekDebouncer::Hooks{
            .seek = [this](double fraction) { seek(fraction); },
            .position = [this] { return position(); },
            .duration = [this] { return duration(); },
            .currentItemId = [this] { return m_queue.currentItem().id(); },
            .onCommit = [this](double fraction) { emit seekCommitted(fraction); },
        },
        m_scheduler);
    // The bar draws the pending target: it must redraw when the target moves.
    connect(m_seekDebouncer->pendingFraction(), &ListenableBase::changed, this, [this] { emit positionChanged(); });

    m_completionSweeper = std::make_unique<PlaybackCompletionSweeper>(
        PlaybackCompletionSweeper::Hooks{
            .prefetchAfter =
                [this](const QString &itemId) {
                    fireAndForget(_prefetchRunner().maybePrefetchAfter(itemId),
                                  QStringLiteral("prefetch after playback-complete failed: "));
                },
            .downloadStore = [this]() -> DownloadStore * { return m_downloadStore ? m_downloadStore() : nullptr; },
        },
        m_clock);

    // Episodes start through play(), so they supersede a pending request and take their turn in
    // the command queue.
    m_episodeAdvance = std::make_unique<EpisodeAdvanceCoordinator>(EpisodeAdvanceCoordinator::Hooks{
        .currentItem = [this] { return std::optional<MediaItem>(m_queue.currentItem()); },
        .play = [this](MediaItem item) { return play(std::move(item)); },
        .autoplayNext = [this] { return m_settings->autoplayNextEpisode(); },
    });

    // Three sources, in order: a store over the given preferences, the shared one, or one private
    // to this controller. Only the first is installed into the device capability, and the flag set
    // here tells the destructor to take it out again.
    if (deps.preferences) {
        m_ownStruggleStore =
            std::make_unique<DecodeStruggleStore>(DecodeStruggleStore::forPreferences(*deps.preferences, m_clock));
        m_ownStruggleStore->installInto(deviceDecodeCapability());
        m_struggleStoreInstalled = true;
        m_struggleStore = m_ownStruggleStore.get();
    } else if (DecodeStruggleStore *shared = decodeStruggleStore()) {
        m_struggleStore = shared;
    } else {
        // The load function yields nothing and the save function drops its input, so what this
        // store learns ends with the controller.
        m_ownStruggleStore = std::make_unique<DecodeStruggleStore>([]() -> std::optional<QString> { return {}; },
                                                                   [](const QString &) {}, m_clock);
        m_struggleStore = m_ownStruggleStore.get();
    }
    // Only libmpv reports decode statistics: other engines are never sampled
    // unless a source was given.
    std::function<DecodeStatsSample()> statsSource = std::move(deps.decodeStats);
    auto *mpv = dynamic_cast<MpvEngine *>(m_engine.get());
    // A source handed in wins over the engine's own. With neither, statsSource stays empty.
    if (!statsSource && mpv) {
        statsSource = [source = MpvDecodeStatsSource(mpvPropertyReaderFor(*mpv))] { return source.read(); };
    }
    m_decode = std::make_unique<DecodeStepDownCoordinator>(
        DecodeStepDownCoordinator::Hooks{
            .currentItem = [this] { return std::optional<MediaItem>(m_queue.currentItem()); },
            .isVideo = [this] { return isVideoContent(); },
            .currentManifest = [this] { return m_resolvedManifest; },
            .currentVariant = [this] { return currentVariant(); },
            .isPlaying = [this] { return m_isPlaying; },
            .isBuffering = [this] { return isBuffering(); },
            .reloadVariant = [this](PlaybackVariant variant) { return _reloadVariant(std::move(variant)); },
            .notify = [this] { notify(); },
            .statsSource = std::move(statsSource),
        },
        deviceDecodeCapability(), *m_struggleStore, m_scheduler);
    fireAndForget(m_struggleStore->ensureLoaded(), QStringLiteral("decode struggle list load failed: "));

    connect(m_settings, &SettingsService::changed, this, [this] { emit changed(); });
    // The held items are shown in the language of now (below).
    connect(&appLanguage(), &AppLanguage::codeChanged, this, [this] { emit changed(); });
}

PlaybackController::~PlaybackController() {
    // Coordinators hold functions over this object: they go first.
    m_stallTimer.cancel();
    m_related.reset();
    m_decode.reset();
    m_seekDebouncer.reset();
    m_sleepTimer.reset();
    m_history.reset();
    m_completionSweeper.reset();
    m_episodeAdvance.reset();
    m_warmWindow.reset();
    m_prefetchRunner.reset();
    // The device capability outlives this controller and its lookup would lead to a store about to
    // be destroyed. A controller that installed none must not clear another's lookup.
    if (m_struggleStoreInstalled) deviceDecodeCapability().setAvoidedLookup({});
    m_recovery.reset();
    m_errors.reset();
    m_expiryWatchdog.reset();
    m_persistence.reset();
    m_manifest.reset();
    // The engine is destroyed after this body. A signal sent until then would reach handlers that
    // use the coordinators reset above.
    disconnect(m_engine.get(), nullptr, this, nullptr);
}

// The QML factory hands out the process-wide controller. Without C++ ownership the QML engine
// would take it for its own and delete it with itself.
PlaybackController *PlaybackController::create(QQmlEngine *, QJSEngine *) {
    PlaybackController *instance = &demoPlayback();
    QQmlEngine::setObjectOwnership(instance, QQmlEngine::CppOwnership);
    return instance;
}

// Built at first use and not deleted at exit, so the destructor does not run for it. The last
// pending save therefore depends on the aboutToQuit connection made in the constructor.
PlaybackController &demoPlayback() {
    static PlaybackController *instance = new PlaybackController(PlaybackController::defaultDependencies());
    return *instance;
}

void PlaybackController::_wireEngine() {
    PlaybackEngine *engine = m_engine.get();
    // Position has a handler of its own because it changes all the time during playback. Sending
    // it through notify() would emit changed() on each tick.
    connect(&engine->positionListenable(), &ListenableBase::changed, this, [this] { _onEnginePosition(); });
    for (const ListenableBase *value :
         {static_cast<const ListenableBase *>(&engine->durationListenable()),
          static_cast<const ListenableBase *>(&engine->bufferingListenable()),
          static_cast<const ListenableBase *>(&engine->speedListenable()),
          static_cast<const ListenableBase *>(&engine->volumeListenable())})
        connect(value, &ListenableBase::changed, this, [this] { notify(); });
    // The failing load is taken first: the reconciliation may advance to the
    // next item or reload before the error coordinator reacts, and a retry
    // must only ever reload the item that failed. The reconciliation runs
    // before the coordinator, so it reads the state from before a shown
    // failure stops playback.
    connect(engine, &PlaybackEngine::errorStream, this, [this](const PlaybackError &error) {
        const PlaybackErrorCoordinator::LoadRef failed = _latestLoad();
        fireAndForget(reconcile(), QStringLiteral("reconciliation after an engine error failed: "));
        // An error can arrive while the constructor is still running, before the coordinator has
        // been made.
        if (!m_errors) return;
        // Qt does not support an exception leaving a slot, so it is caught and printed here,
        // without the address query that its text may quote.
        try {
            m_errors->handleEngineError(error, failed);
        } catch (...) {
            printWithPrefix(QStringLiteral("engine error handling failed: "),
                            safeDescription(std::current_exception()));
        }
    });
    connect(engine, &PlaybackEngine::completedStream, this, [this] {
        // Same rule as above: completion handling may throw, and nothing may pass back into the
        // signal.
        try {
            _onCompleted();
        } catch (...) {
            printWithPrefix(QStringLiteral("completion handling failed: "),
                            safeDescription(std::current_exception()));
        }
    });
}

// ---------------------------------------------------------------------------
// observable values

PlaybackPhase PlaybackController::phase() const {
    // The order is the rule. A pending request hides everything else, even an item still playing
    // behind it. After that playing wins over an error, so a failure shows only once m_isPlaying
    // is false; paused needs a start earlier in this session, otherwise the phase is idle.
    if (m_phaseOverride) return *m_phaseOverride;
    if (m_isPlaying) return PlaybackPhase::playing();
    if (m_errors->message())
        return PlaybackPhase::failed(m_queue.currentItem(), m_errors->code(), m_errors->failureNumber());
    if (m_hasStarted.value()) return PlaybackPhase::paused();
    return PlaybackPhase::idle();
}

// An item without a source reads as zero, because the engine may still be at the position of the
// item before it. duration() follows the same rule.
Micros PlaybackController::position() const {
    if (!m_queue.currentItem().source()) return Micros(0);
    return m_engine->positionListenable().value();
}

Micros PlaybackController::duration() const {
    if (!m_queue.currentItem().source()) return Micros(0);
    return m_engine->durationListenable().value();
}

// An unknown length gives 0 and avoids the division. 30 s of 120 s gives 0.25, and a position past
// the reported end is held at 1.
double PlaybackController::progress() const {
    const Micros total = duration();
    if (total <= Micros(0)) return 0.0;
    return std::clamp(static_cast<double>(position().count()) / static_cast<double>(total.count()), 0.0, 1.0);
}

double PlaybackController::speed() const { return m_engine->speedListenable().value(); }
double PlaybackController::volume() const { return m_engine->volumeListenable().value(); }
// The same threshold serves setVolume and toggleMute, so a level that reads as muted is not
// remembered as the one to return to.
bool PlaybackController::isMuted() const { return volume() <= 0.0001; }
bool PlaybackController::isBuffering() const { return m_engine->bufferingListenable().value(); }

// Judged by the kind of item, not by its address. It decides whether a hidden page or a collapsed
// player pauses playback.
bool PlaybackController::isVideoContent() const {
    const MediaKind kind = m_queue.currentItem().kind();
    return kind == MediaKind::Movie || kind == MediaKind::Series;
}

// Finds the manifest entry whose address equals the one in the queue item. A quality change writes
// the new address into that item, so the answer follows. It is empty when the item plays from an
// address the manifest does not list.
std::optional<PlaybackVariant> PlaybackController::currentVariant() const {
    const auto &source = m_queue.currentItem().source();
    if (!m_resolvedManifest || !source) return std::nullopt;
    // Only the address the engine plays counts: the video address when the
    // source has one. An audio stream beside it is not what plays.
    const std::optional<QUrl> loaded = source->videoUrl() ? source->videoUrl() : source->audioUrl();
    if (!loaded) return std::nullopt;
    for (const PlaybackVariant &variant : m_resolvedManifest->variants)
        if (variant.url == *loaded) return variant;
    return std::nullopt;
}

std::optional<PlaybackErrorKind> PlaybackController::errorKind() const { return m_errors->kind(); }

std::optional<PlaybackErrorCode> PlaybackController::errorCode() const { return m_errors->code(); }

// A pick made for another item reads as none and is not cleared here. A pick given as plain text
// also yields none, since it has no manifest entry.
std::optional<ManifestSubtitle> PlaybackController::selectedSubtitle() const {
    if (!m_subtitlePick || m_subtitlePick->itemId != m_queue.currentItem().id()) return std::nullopt;
    return m_subtitlePick->remote;
}

StreamQuality PlaybackController::streamingQuality() const { return m_settings->streamingQuality(); }

MpvVideoController *PlaybackController::nativeVideoController() const {
    if (auto *mpv = dynamic_cast<MpvEngine *>(m_engine.get())) return mpv->videoController();
    return nullptr;
}

Micros PlaybackController::positionToPersist() const {
    // Three sources, in this order. A restored item counts at its saved position until it is
    // loaded. After stop(true) at 40 minutes the engine stands at zero, yet 40 minutes is returned
    // while playback stays stopped. Otherwise the live position is used.
    const QString &id = m_queue.currentItem().id();
    if (m_restoredResume && m_restoredResume->itemId == id) return m_restoredResume->position;
    if (m_stopRewind && m_stopRewind->itemId == id && !m_isPlaying && m_intent == PlaybackIntent::stopped)
        return m_stopRewind->position;
    return position();
}

// A source object alone is not enough: one without an audio or video address counts as nothing to
// play.
bool PlaybackController::hasPlayableSource(const MediaItem &item) {
    const auto &source = item.source();
    return source && (source->audioUrl() || source->videoUrl());
}

std::shared_ptr<const AppLocalizations> PlaybackController::localizations() {
    // Taken from the defaults at first need and then kept. If the function is unset or returns
    // null, the English texts are used, so callers get texts either way.
    if (!m_localizations) m_localizations = playbackDefaults().localizations;
    if (m_localizations) {
        if (auto texts = m_localizations()) return texts;
    }
    return lookupAppLocalizations(QStringLiteral("en"));
}

// ---------------------------------------------------------------------------
// notification and small helpers

void PlaybackController::notify() {
    // Aligns the timers and probes with the new state before changed() is emitted, so a slot finds
    // them already settled. The position goes last, after the listeners, because one of them may
    // have moved the queue.
    if (m_decode) m_decode->sync();
    _checkDeadStreamProgress();
    _syncExpiryWatchdog();
    _syncStartProbe();
    emit changed();
    if (m_seekDebouncer) m_seekDebouncer->handleControllerChanged();
    // A copy: a listener may install another one.
    const QList<std::function<void()>> listeners = m_listeners;
    for (const auto &listener : listeners) listener();
    _syncPosition();
}

void PlaybackController::_syncExpiryWatchdog() {
    // This only stops the watch. _armExpiryWatchdogIfNeeded starts it, at the points where
    // playback begins or a manifest arrives.
    if (!m_isPlaying && m_expiryWatchdog) m_expiryWatchdog->stop();
}

void PlaybackController::_syncStartProbe() {
    if (!m_isPlaying) m_startProbe.onNotPlaying();
}

// The fraction is the position over the length: a load at the same position
// with another length (a failed reload shows the catalogue's) moves it too.
void PlaybackController::_syncPosition() {
    // Both comparisons are made before the test, so both remembered values are updated. A length
    // going from 0 to 90 minutes with the position still at zero emits one signal.
    const bool moved = m_positionNotifier.set(position());
    const bool resized = m_announcedDuration != duration();
    m_announcedDuration = duration();
    if (moved || resized) emit positionChanged();
}

void PlaybackController::_onEnginePosition() {
    // The light path for a position tick: changed() is not emitted. A moved position restarts the
    // stall timer, and the start probe looks only after playAll has armed it.
    if (m_positionNotifier.set(position())) emit positionChanged();
    _checkDeadStreamProgress();
    if (m_seekDebouncer) m_seekDebouncer->handlePositionTick();
    if (m_startProbe.isArmed()) m_startProbe.onPosition(position(), m_isPlaying, m_queue.currentItem());
}

// A load that threw: stop, show the load-failed message once, notify.
void PlaybackController::_failLoad() {
    // The flag falls before the notification, because phase() reports a failure only while nothing
    // is playing.
    m_isPlaying = false;
    pauseEngine();
    setErrorMessage(localizations()->playbackErrorLoadFailed(), PlaybackErrorCode::unknown);
    notify();
}

void PlaybackController::setErrorMessage(const QString &text, PlaybackErrorCode code) {
    m_errors->setMessage(text, code);
}

void PlaybackController::clearError() { m_errors->clear(); }

// Does not wait for the engine. Callers update their own state and notify before the seek has
// taken effect; the pause and play helpers below work the same way.
void PlaybackController::seekEngine(Micros position) {
    fireAndForget(m_engine->seek(position), QStringLiteral("engine seek failed: "));
}

void PlaybackController::pauseEngine() { fireAndForget(m_engine->pause(), QStringLiteral("engine pause failed: ")); }

void PlaybackController::playEngine() { fireAndForget(m_engine->play(), QStringLiteral("engine play failed: ")); }

void PlaybackController::scheduleSave() { m_persistence->scheduleSave(); }

bool PlaybackController::isBlocked(const MediaItem &item) const { return m_maturityCheck(item); }

// Stops playback but leaves the item in the queue. Starting a blocked item from play() or playAll
// ends earlier, before the queue is touched.
void PlaybackController::refuseBlockedCurrent() {
    m_isPlaying = false;
    pauseEngine();
    setErrorMessage(localizations()->profileContentBlockedToast(), PlaybackErrorCode::http4xx);
    notify();
}

// ---------------------------------------------------------------------------
// play requests

PlayRequestPtr PlaybackController::beginPlayRequest(const MediaItem &item) {
    // Raising the number makes the previous request outdated at once: when 5 is issued,
    // isCurrentRequest is false for 4 from that moment. The current item and the engine are not
    // touched until the new one is started.
    ++m_requestSeq;
    auto request = std::make_shared<const PlayRequest>(PlayRequest{m_requestSeq, item});
    m_phaseOverride = PlaybackPhase::requested(request);
    m_startProbe.begin(request->id);
    // What a collapse or a hidden page paused stays paused for that reason
    // while the request waits (a "Play with" sheet, the profile check): no
    // recovery resumes it meanwhile, and a request given up leaves it so.
    // Starting the requested item clears the reason.
    notify();
    return request;
}

void PlaybackController::markPlayRequestPreparing(const PlayRequestPtr &request) {
    // Moves only from requested to preparing, and only for the request on show. A late call from a
    // superseded request, or a second call, changes nothing.
    if (!m_phaseOverride || m_phaseOverride->kind() != PlaybackPhaseKind::requested || !m_phaseOverride->holds(request))
        return;
    m_phaseOverride = PlaybackPhase::preparing(request);
    perfMark(QStringLiteral("phase_preparing"));
    notify();
}

void PlaybackController::settlePlayRequest(const PlayRequestPtr &request) {
    // Clears the phase only if it still shows this request. The number stays, so the request
    // remains current and the gate can go on to install its manifest. An armed probe is kept,
    // because it still waits for the position to move.
    if (!m_phaseOverride || !m_phaseOverride->holds(request)) return;
    m_phaseOverride.reset();
    if (!m_startProbe.isArmed()) m_startProbe.clear();
    notify();
}

bool PlaybackController::isCurrentRequest(const PlayRequestPtr &request) const {
    // Compares numbers, not pointers. A null request is not current.
    return request && request->id == m_requestSeq;
}

void PlaybackController::_supersedePlayRequest() {
    // Uses up a number without making a request, which outdates whatever was pending. Direct
    // actions of the user call it; a step at the natural end of an item does not, so a tap waiting
    // at that moment survives.
    ++m_requestSeq;
    m_startProbe.clear();
    if (m_phaseOverride) {
        m_phaseOverride.reset();
        notify();
    }
}

// ---------------------------------------------------------------------------
// starting and loading

QCoro::Task<> PlaybackController::play(MediaItem item, std::optional<Micros> startAt, bool isTrailer,
                                       bool playsOffline) {
    const QPointer<PlaybackController> self(this);
    m_stopRewind.reset();
    _supersedePlayRequest();
    // The command may run later, after this call's caller has gone, so it captures copies. Its
    // result is ignored, unlike in playAll, because nothing is left to do after the load.
    auto outcome = m_commands.submit([this, item, startAt, isTrailer, playsOffline] {
        return _playCore(item, startAt, isTrailer, {}, false, playsOffline, false);
    });
    bool timedOut = false;
    try {
        (void)co_await outcome;
        if (!self) co_return;
    } catch (const PlaybackCommandTimeout &) {
        timedOut = true;
    }
    if (timedOut) _failSoftAfterTransitionTimeout();
}

QCoro::Task<> PlaybackController::_playCore(MediaItem item, std::optional<Micros> startAt, bool isTrailer,
                                            PlaybackManifestPtr manifest, bool manifestResolved, bool playsOffline,
                                            bool startOnEmbedded) {
    const QPointer<PlaybackController> self(this);
    // Returns before the queue, the manifest or the pause reason are touched, so a blocked item
    // leaves playback as it was. Trailers and downloaded plays are let through.
    if (!isTrailer && !playsOffline && isBlocked(item)) co_return;

    {
        // Must come before the queue moves, since afterwards position() and duration() speak of
        // the new item. After a quick step from A to B with A still loaded, B is skipped here: the
        // engine's position would be A's.
        const MediaItem leaving = m_queue.currentItem();
        const bool loaded = !m_loadedItemId || *m_loadedItemId == leaving.id();
        if (m_engaged && loaded && leaving.id() != item.id())
            _recordHistory(leaving, positionToPersist(), duration());
    }
    m_pauseReason.reset();
    m_resolvedManifest.reset();
    m_expiryWatchdog->stop();
    m_errors->forgetReResolved();
    // A new start replaces whatever a waiting retry would reload.
    m_errors->cancelPendingRetries();

    // m_engaged is false until something starts or is sought, and again after a session closes.
    // The first play with a service then uses resetTo in place of jumping from the list already
    // there.
    if (m_engaged || !playbackService()) m_queue.jumpTo(item);
    else m_queue.resetTo(item);
    // Set before the load so that a pause or stop during it can be noticed: the test after the
    // load then finds the flag cleared and leaves the engine paused.
    m_isPlaying = true;
    // The queue is what plays from now on, not once it has loaded: a change of
    // identity meanwhile writes it for the one who asked for it.
    scheduleSave();

    bool failed = false;
    try {
        // Without a service, or with an embedded start, the item's own address is loaded.
        // Otherwise the coordinator resolves it, using the manifest the gate has already fetched
        // if there is one.
        if (!playbackService() || startOnEmbedded) co_await _loadCurrent(startAt);
        else co_await m_manifest->resolveAndLoad(item, startAt, manifestResolved, manifest);
        if (!self) co_return;
    } catch (...) {
        qCWarning(lcPlayback).noquote() << "load failed:" << safeDescription(std::current_exception());
        failed = true;
    }
    if (failed) {
        _failLoad();
        co_return;
    }

    // Read again, because resolving may have replaced the queue item with one that carries an
    // address.
    const MediaItem current = m_queue.currentItem();
    const bool playable = hasPlayableSource(current);
    // A pause during the load ends here without an error. A missing address shows the load-failed
    // text, unless an error is on show already, which then keeps its own code.
    if (!m_isPlaying || !playable) {
        pauseEngine();
        m_isPlaying = false;
        if (!playable && !m_errors->message())
            setErrorMessage(localizations()->playbackErrorLoadFailed(), PlaybackErrorCode::noUrl);
    } else {
        // The intent changes only once there is something to play, so a failed start leaves the
        // earlier one in place.
        m_intent = PlaybackIntent::playing;
        playEngine();
        _markPlaybackStarted();
        _logPlayStart();
        _armExpiryWatchdogIfNeeded();
        _onPlaybackRunning();
        // The embedded start skipped the manifest, so it is fetched now. It is not awaited: the
        // command ends and later ones need not wait for it.
        if (startOnEmbedded && playbackService())
            fireAndForget(m_manifest->upgradeFromManifest(current), QStringLiteral("manifest upgrade failed: "));
    }
    notify();
    scheduleSave();
    _refreshWarmWindow();
}

QCoro::Task<> PlaybackController::playAll(QList<MediaItem> items, bool isTrailer, PlayRequestPtr request,
                                          bool shuffle, std::optional<Micros> startAt, int startIndex,
                                          PlayAllOptions options) {
    const QPointer<PlaybackController> self(this);
    // A request that is outdated on arrival has no phase left to settle, so it returns before
    // anything changes.
    if (!isCurrentRequest(request)) co_return;
    std::exception_ptr failure;
    try {
        co_await _playAllCore(std::move(items), isTrailer, request, shuffle, startAt, startIndex, std::move(options));
        if (!self) co_return;
        // Armed only if this request is still the newest and playback really runs. The position
        // passed in is the mark from which movement counts.
        if (isCurrentRequest(request) && m_isPlaying) m_startProbe.arm(request->id, position());
    } catch (...) {
        failure = std::current_exception();
    }
    // Runs after success and after failure alike, before the rethrow, so the phase does not
    // outlast the request.
    settlePlayRequest(request);
    if (failure) std::rethrow_exception(failure);
}

QCoro::Task<> PlaybackController::_playAllCore(QList<MediaItem> items, bool isTrailer, PlayRequestPtr request,
                                               bool shuffle, std::optional<Micros> startAt, int startIndex,
                                               PlayAllOptions options) {
    const QPointer<PlaybackController> self(this);
    // Neither an empty list nor a blocked start touches the existing queue. playAll still settles
    // the request afterwards.
    if (items.isEmpty()) co_return;
    const qsizetype index = std::clamp<qsizetype>(startIndex, 0, items.size() - 1);
    const MediaItem start = items.at(index);
    if (!isTrailer && !options.playsOffline && isBlocked(start)) co_return;

    // Only what follows the start is queued: index 2 of five items leaves entries 3 and 4. Blocked
    // ones are dropped here, and a shuffle mixes the rest only, so the chosen item still plays
    // first.
    QList<MediaItem> rest;
    for (qsizetype i = index + 1; i < items.size(); ++i)
        if (!isBlocked(items.at(i))) rest.push_back(items.at(i));
    if (shuffle) std::shuffle(rest.begin(), rest.end(), *QRandomGenerator::global());

    // Emptied before the load, so entries of the old list cannot follow the new start. The new
    // rest is added only after the start has loaded and the request is still current.
    m_queue.clearUpcoming();
    auto outcome = m_commands.submit([this, start, startAt, isTrailer, options] {
        return _playCore(start, startAt, isTrailer, options.manifest, options.manifestResolved, options.playsOffline,
                         options.startOnEmbedded);
    });
    bool ran = false;
    bool timedOut = false;
    try {
        ran = co_await outcome;
        if (!self) co_return;
    } catch (const PlaybackCommandTimeout &) {
        timedOut = true;
    }
    if (timedOut) {
        _failSoftAfterTransitionTimeout();
        co_return;
    }
    // A newer request that came in while this one loaded owns the queue now.
    if (!ran || !isCurrentRequest(request)) co_return;

    m_queue.append(rest);
    QList<MediaItem> order{start};
    order.append(rest);
    // The order recorded as original is the one just queued, so with shuffle asked for it is
    // already the mixed one.
    m_queue.seedOriginalOrder(order);
    notify();
    scheduleSave();
    _refreshWarmWindow();
}

QCoro::Task<> PlaybackController::_loadCurrent(std::optional<Micros> startAt) {
    const QPointer<PlaybackController> self(this);
    // A copy, because the queue can move on during the load. The lines after the wait must speak
    // of the item that was loaded.
    const MediaItem item = m_queue.currentItem();
    if (!hasPlayableSource(item)) co_return;
    clearError();
    // Counted before the engine is asked, so an error raised during the load is tied to this item.
    _beginLoad(item.id());
    co_await m_engine->load(*item.source(), startAt.value_or(Micros(0)));
    if (!self) co_return;
    // Set only after a load that did not throw. Until then the id names the previous item, which
    // is how other methods see that the engine lags behind the queue.
    m_loadedItemId = item.id();
    if (m_subtitlePick) co_await _reapplySubtitle(item.id());
    if (!self) co_return;
    // Dropped last: a load that fails keeps the saved position, and the next attempt starts from
    // it.
    m_restoredResume.reset();
}

void PlaybackController::_beginLoad(const QString &itemId) {
    // The number tells two loads of the same item apart. An error is paired with the latest pair
    // of item and number, so a retry can be matched to the load that failed.
    ++m_loadGeneration;
    m_loadGenerationItem = itemId;
}

PlaybackErrorCoordinator::LoadRef PlaybackController::_latestLoad() const {
    // Before the first load the error can only concern the current item.
    if (m_loadGeneration == 0) return {m_queue.currentItem().id(), 0};
    return {m_loadGenerationItem, m_loadGeneration};
}

MediaItem PlaybackController::_resolveMockRestoredSource(const MediaItem &item) const {
    // An item with an address is returned as it is. Otherwise the catalogue entry with the same id
    // stands in, but only if that one can be played; if not, the caller gets the item back
    // unchanged.
    if (hasPlayableSource(item)) return item;
    const QHash<QString, MediaItem> catalog = m_catalogById();
    const auto it = catalog.constFind(item.id());
    if (it != catalog.constEnd() && hasPlayableSource(*it)) return *it;
    return item;
}

QCoro::Task<> PlaybackController::_loadMockAwareCurrent() {
    // The queue is written only when the lookup found something different. _loadCurrent reads the
    // queue and not a parameter, so the completed item has to be placed there first.
    const MediaItem completed = _resolveMockRestoredSource(m_queue.currentItem());
    if (!(completed == m_queue.currentItem())) m_queue.setCurrentItem(completed);
    co_await _loadCurrent(Micros(0));
}

QCoro::Task<> PlaybackController::_loadRestoredItem() {
    // The profile may have changed since the queue was saved.
    if (isBlocked(m_queue.currentItem())) {
        refuseBlockedCurrent();
        co_return;
    }
    // Read before the load, because _loadCurrent forgets the restored position once it succeeds.
    const Micros start = m_restoredResume ? m_restoredResume->position : Micros(0);
    if (playbackService()) {
        co_await m_manifest->resolveAndLoad(m_queue.currentItem(), start);
        co_return;
    }
    const MediaItem completed = _resolveMockRestoredSource(m_queue.currentItem());
    if (!(completed == m_queue.currentItem())) m_queue.setCurrentItem(completed);
    co_await _loadCurrent(start);
}

QCoro::Task<> PlaybackController::_loadFromWarmEntry(MediaItem item, WarmEntry entry) {
    // The ready source goes into the queue item first, since _loadCurrent loads whatever that item
    // carries.
    m_queue.setCurrentItem(item.copyWith({.source = entry.source}));
    // A downloaded file's manifest is installed as any other; a stream's is
    // only kept, the load that follows notifies.
    if (entry.tier == WarmTier::bytes) setManifest(entry.manifest);
    else m_resolvedManifest = entry.manifest;
    co_await _loadCurrent(Micros(0));
}

QCoro::Task<> PlaybackController::_loadAfterAdvance(MediaItem previous) {
    const QPointer<PlaybackController> self(this);
    const MediaItem current = m_queue.currentItem();
    // False when the step ended on the same item, for example under repeat. Such an item is loaded
    // again from the start with the address it has, and no manifest is asked for.
    const bool moved = current.id() != previous.id();
    // A queued item was not necessarily checked against the profile of now, so it is checked again
    // before anything loads.
    if (isBlocked(current)) {
        refuseBlockedCurrent();
        co_return;
    }

    bool failed = false;
    try {
        if (!moved || !playbackService()) {
            // A restored item may lack an address even with a service, so it takes the path that
            // can complete it from the catalogue.
            const bool restored = m_restoredResume && m_restoredResume->itemId == current.id();
            if (!playbackService() || restored) co_await _loadMockAwareCurrent();
            else co_await _loadCurrent(Micros(0));
            if (!self) co_return;
        } else {
            // An entry the window made ready (and that has not expired)
            // starts the item without another manifest request.
            WarmWindowCoordinator *window = warmWindow();
            const std::optional<WarmEntry> entry = window ? window->entryFor(current.id()) : std::nullopt;
            if (entry) co_await _loadFromWarmEntry(current, *entry);
            else co_await m_manifest->resolveAndLoad(current);
            if (!self) co_return;
        }
    } catch (...) {
        qCWarning(lcPlayback).noquote() << "load after a queue step failed:"
                                        << safeDescription(std::current_exception());
        failed = true;
    }
    if (failed) {
        _failLoad();
        co_return;
    }
    if (moved) _refreshWarmWindow();
    // Stepping while paused stops here: the new item is loaded but not started. The same test
    // catches a pause made during the load.
    if (!m_isPlaying) co_return;
    if (!hasPlayableSource(m_queue.currentItem())) {
        pauseEngine();
        m_isPlaying = false;
        notify();
        co_return;
    }
    playEngine();
    _logPlayStart();
    _armExpiryWatchdogIfNeeded();
    _onPlaybackRunning();
}

void PlaybackController::setManifest(PlaybackManifestPtr manifest) {
    // Stored first, then the subtitle pick is matched to it. The watch is armed only while
    // playing; for a paused item toggle() arms it later.
    m_resolvedManifest = std::move(manifest);
    _rebaseSubtitlePick(m_resolvedManifest);
    if (m_isPlaying) _armExpiryWatchdogIfNeeded();
    notify();
}

QCoro::Task<> PlaybackController::setQuality(PlaybackVariant variant) {
    // The user's choice outranks the step-down: its notices go, and a later
    // struggle of this item only offers a lower quality.
    m_decode->onManualQualityChange();
    co_await _reloadVariant(std::move(variant));
}

QCoro::Task<> PlaybackController::_reloadVariant(PlaybackVariant variant) {
    const QPointer<PlaybackController> self(this);
    const MediaItem previous = m_queue.currentItem();
    // Past this point both the new and the old item have a source, which the rollback relies on.
    if (!previous.source()) co_return;
    const bool wasPlaying = m_isPlaying;
    // Position, speed and play state are read before the load, because the engine starts over with
    // the new address.
    const Micros at = position();
    const double rate = m_engine->speedListenable().value();

    const MediaItem next = withStreamUrl(previous, variant.url);
    m_queue.setCurrentItem(next);
    _beginLoad(next.id());
    std::exception_ptr failure;
    try {
        co_await m_engine->load(*next.source(), at);
        if (!self) co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    // A handler cannot contain co_await, so the exception is carried out of it and the rollback
    // runs here.
    if (failure) {
        // The old address is restored only if the item is still the current one. If the user has
        // moved on, loading it would push out the newer item.
        if (m_queue.currentItem().id() == previous.id()) {
            m_queue.setCurrentItem(previous);
            _beginLoad(previous.id());
            std::exception_ptr rollbackFailure;
            try {
                co_await m_engine->load(*previous.source(), at);
                if (!self) co_return;
                if (m_subtitlePick) co_await _reapplySubtitle(previous.id());
                if (!self) co_return;
                if (wasPlaying) co_await m_engine->play();
                if (!self) co_return;
            } catch (...) {
                rollbackFailure = std::current_exception();
            }
            // A failing rollback is only printed. The caller gets the first failure, which is the
            // reason the quality did not change.
            if (rollbackFailure)
                printWithPrefix(QStringLiteral("quality rollback reload failed: "), safeDescription(rollbackFailure));
        }
        notify();
        std::rethrow_exception(failure);
    }
    if (rate != 1.0) m_engine->setSpeed(rate);
    if (m_subtitlePick) co_await _reapplySubtitle(next.id());
    if (!self) co_return;
    if (wasPlaying) co_await m_engine->play();
    if (!self) co_return;
    notify();
}

QCoro::Task<> PlaybackController::setSubtitle(std::optional<QString> text, std::optional<ManifestSubtitle> remote) {
    // The pick is stored with the item's id so a reload can apply it again and another item does
    // not inherit it. If both a manifest entry and a text are given, the entry wins and the text
    // is not kept. With neither, the pick is forgotten.
    if (text || remote)
        m_subtitlePick = SubtitlePick{m_queue.currentItem().id(), remote, remote ? std::nullopt : text};
    else
        m_subtitlePick.reset();
    co_await _applySubtitle(std::move(remote), std::move(text));
}

QCoro::Task<> PlaybackController::_applySubtitle(std::optional<ManifestSubtitle> remote, std::optional<QString> text) {
    // The manifest entry takes precedence. With neither given, the engine receives an empty text,
    // so this is also the way to turn subtitles off.
    if (remote) {
        co_await m_engine->setSubtitleUri(remote->url, remote->language);
        co_return;
    }
    co_await m_engine->setSubtitle(std::move(text));
}

QCoro::Task<> PlaybackController::_reapplySubtitle(QString itemId) {
    const QPointer<PlaybackController> self(this);
    if (!m_subtitlePick) co_return;
    // The pick belongs to another item, so it is forgotten and the engine is left alone.
    if (m_subtitlePick->itemId != itemId) {
        m_subtitlePick.reset();
        co_return;
    }
    // Copied, because the user may pick another subtitle while the engine works.
    const SubtitlePick pick = *m_subtitlePick;
    std::exception_ptr failure;
    try {
        co_await _applySubtitle(pick.remote, pick.text);
        if (!self) co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    // Printed and not rethrown: a subtitle that cannot be applied must not make the reload itself
    // count as failed.
    if (failure)
        printWithPrefix(QStringLiteral("subtitle re-apply after reload failed: "), safeDescription(failure));
}

void PlaybackController::_rebaseSubtitlePick(const PlaybackManifestPtr &manifest) {
    // Only a pick from a manifest is affected. A text pick has no address that a new manifest
    // could replace.
    if (!m_subtitlePick || !m_subtitlePick->remote || !manifest) return;
    if (m_subtitlePick->itemId != m_queue.currentItem().id()) return;
    const ManifestSubtitle picked = *m_subtitlePick->remote;
    // A new manifest may list the same subtitle under another address. An equal entry keeps the
    // pick; one with the same language and format replaces it, so a Persian pick moves to the new
    // Persian entry of that format. The first match ends the search.
    for (const ManifestSubtitle &subtitle : manifest->subtitles) {
        if (subtitle == picked) return;
        if (subtitle.language == picked.language && subtitle.format == picked.format) {
            m_subtitlePick->remote = subtitle;
            m_subtitlePick->text.reset();
            return;
        }
    }
    // The new manifest offers nothing equivalent, so the pick is dropped and later reloads apply
    // none.
    m_subtitlePick.reset();
}

QCoro::Task<> PlaybackController::_swapToReSignedManifest(PlaybackManifestPtr manifest) {
    const QPointer<PlaybackController> self(this);
    const MediaItem current = m_queue.currentItem();
    // A null manifest means the new request failed. Playback then stays on the address it has.
    if (!current.source() || !manifest) co_return;
    // Chosen from the quality setting and the network of now, so the swap may land on another
    // quality than the one playing.
    const auto variant = manifest->bestFor(streamingQuality(), preferCellularAudio());
    if (!variant) co_return;
    const bool wasPlaying = m_isPlaying;
    const Micros at = position();
    const MediaItem next = withStreamUrl(current, variant->url);
    // The item goes first, then the manifest, then the load. setManifest moves the subtitle pick
    // to its new address, and _reapplySubtitle needs that after the load.
    m_queue.setCurrentItem(next);
    setManifest(manifest);
    _beginLoad(next.id());
    std::exception_ptr failure;
    try {
        co_await m_engine->load(*next.source(), at);
        if (!self) co_return;
        if (m_subtitlePick) co_await _reapplySubtitle(next.id());
        if (!self) co_return;
        if (wasPlaying) co_await m_engine->play();
        if (!self) co_return;
        notify();
    } catch (...) {
        failure = std::current_exception();
    }
    // Only printed. Unlike a quality change there is no way back to the old address here, and no
    // message is shown by this method.
    if (failure) printWithPrefix(QStringLiteral("expiry watchdog re-sign swap failed: "), safeDescription(failure));
}

QCoro::Task<PlaybackManifestPtr> PlaybackController::_reResolveCurrentManifestForWatchdog() {
    const QPointer<PlaybackController> self(this);
    if (!playbackService()) co_return PlaybackManifestPtr();
    PlaybackManifestPtr fresh;
    std::exception_ptr failure;
    try {
        fresh = co_await playbackService()->manifest(m_queue.currentItem().id(), true);
        if (!self) co_return PlaybackManifestPtr{};
    } catch (...) {
        failure = std::current_exception();
    }
    // The failure is answered with null, which the swap above treats as nothing to do.
    if (failure) {
        printWithPrefix(QStringLiteral("expiry watchdog re-resolve failed: "), safeDescription(failure));
        co_return PlaybackManifestPtr();
    }
    co_return fresh;
}

void PlaybackController::_markPlaybackStarted() {
    // From here a later play steps on from this queue and the history records its items. Reopening
    // lifts a seal left by an identity change, so this session's queue is saved again.
    m_engaged = true;
    m_persistence->reopen();
    m_hasStarted.set(true);
}

void PlaybackController::_logPlayStart() {
    if (const auto &logger = playbackDefaults().playStartLogger) logger(m_queue.currentItem());
}

void PlaybackController::_armExpiryWatchdogIfNeeded() {
    // A manifest without an expiry time needs no watching.
    if (m_resolvedManifest && m_resolvedManifest->expiresAt) m_expiryWatchdog->watch(m_resolvedManifest);
}

QCoro::Task<> PlaybackController::restoreQueue(QueueStore store, QString scope) {
    // Only the queue and the saved position are restored; nothing is loaded yet. The first
    // toggle() or seek() finds m_restoredResume and loads the item then. A missing or unusable
    // snapshot leaves the queue as it is.
    const std::optional<QueueSnapshot> snapshot = m_persistence->wire(std::move(store), std::move(scope));
    if (!snapshot) co_return;
    if (!restoreQueueFromSnapshot(m_queue, *snapshot, m_catalogById())) co_return;
    // Tied to the item's id, so the position lapses once the queue stands on another item. A saved
    // 90000 ms becomes 90 s here.
    m_restoredResume = ItemPosition{m_queue.currentItem().id(), std::chrono::milliseconds(snapshot->positionMs)};
    notify();
}

// ---------------------------------------------------------------------------
// transport

void PlaybackController::_recordHistory(const MediaItem &item, Micros position, Micros length) {
    // The hook and the writer are guarded separately, so a failure in one does not keep the other
    // from recording, and neither stops the queue step that called this.
    try {
        if (m_recordHistory) m_recordHistory(item, position, length);
    } catch (...) {
        printWithPrefix(QStringLiteral("watch history record failed: "), safeDescription(std::current_exception()));
    }
    if (!m_history) return;
    // The writer reads the controller, which may already describe the next item.
    m_recordingOverride = std::pair{position, length};
    try {
        m_history->recordNow(item);
    } catch (...) {
        printWithPrefix(QStringLiteral("watch history record failed: "), safeDescription(std::current_exception()));
    }
    // Reached after success and after failure. Left in place, it would make the next heartbeat
    // write this old position.
    m_recordingOverride.reset();
}

void PlaybackController::_onPlaybackRunning() {
    // Called wherever the engine starts on an item: after a start, a queue step, a resume or a
    // retry.
    m_history->scheduleHeartbeat();
    m_history->maybeSyncView(m_queue.currentItem());
}

void PlaybackController::wireHistory(const WatchHistoryStore *store, QString profileId) {
    m_history->wire(store, std::move(profileId));
    // A film already playing when start-up wires the first profile starts its
    // heartbeat now; a running one keeps its rhythm across a profile switch.
    if (m_isPlaying && !m_history->isHeartbeatRunning()) m_history->scheduleHeartbeat();
}

void PlaybackController::_recordHistoryNow() { _recordHistory(m_queue.currentItem(), positionToPersist(), duration()); }

void PlaybackController::toggle(bool userInitiated) {
    const MediaItem current = m_queue.currentItem();
    const bool restored = m_restoredResume && m_restoredResume->itemId == current.id();
    // A restored item may still lack an address, because its load asks for one. Without that
    // exception pressing play after a restart would do nothing.
    if (!hasPlayableSource(current) && !restored) return;

    // A loaded item plays again only on a profile that may play it.
    if (!m_isPlaying && isBlocked(current)) {
        refuseBlockedCurrent();
        return;
    }
    m_isPlaying = !m_isPlaying;
    if (m_isPlaying) {
        m_stopRewind.reset();
        // A pause or resume by the page, the overlay or the recovery leaves the intent alone, so
        // what the user last wanted remains readable.
        if (userInitiated) {
            m_intent = PlaybackIntent::playing;
            m_recovery->resetFailureCount();
        }
        // A collapsed player's pause belongs to the player: only expanding it resumes.
        if (m_pauseReason == PlaybackPauseReason::pageHidden) m_pauseReason.reset();
        _markPlaybackStarted();
        // Three ways to go on: a restored item is loaded first, an expired manifest is refreshed
        // before its addresses are used, and anything else simply plays.
        if (restored) {
            fireAndForget(_continueRestored(std::nullopt), QStringLiteral("restored item load failed: "));
        } else if (playbackService() && m_resolvedManifest && m_resolvedManifest->isStale(m_clock.now())) {
            fireAndForget(_refreshStaleAndArm(), QStringLiteral("stale manifest refresh failed: "));
        } else {
            playEngine();
            _armExpiryWatchdogIfNeeded();
        }
        _onPlaybackRunning();
    } else {
        // Only the user's own pause is recorded as such. A quiet pause keeps the intent at
        // playing, and m_pauseReason says why playback stands.
        if (userInitiated) m_intent = PlaybackIntent::userPaused;
        pauseEngine();
        // A pause writes the position at once, without waiting for a heartbeat.
        _recordHistoryNow();
    }
    scheduleSave();
    notify();
}

QCoro::Task<> PlaybackController::_refreshStaleAndArm() {
    const QPointer<PlaybackController> self(this);
    // The refresh resumes playback itself. The watch is armed afterwards, when the new manifest is
    // in place, and only if playback still runs.
    co_await m_manifest->refreshStaleManifestAndResume();
    if (!self) co_return;
    if (m_isPlaying) _armExpiryWatchdogIfNeeded();
}

QCoro::Task<> PlaybackController::_continueRestored(std::optional<double> seekFraction) {
    const QPointer<PlaybackController> self(this);
    bool failed = false;
    try {
        co_await _loadRestoredItem();
        if (!self) co_return;
    } catch (...) {
        qCWarning(lcPlayback).noquote() << "restored item load failed:" << safeDescription(std::current_exception());
        failed = true;
    }
    if (failed) {
        _failLoad();
        co_return;
    }
    // The length is known only after the load, so a fraction chosen before it is applied here:
    // 0.25 of 7200 s seeks to 1800 s. With the length still unknown the saved position stands.
    const Micros total = duration();
    if (seekFraction && total > Micros(0))
        seekEngine(Micros(std::llround(static_cast<double>(total.count()) * std::clamp(*seekFraction, 0.0, 1.0))));
    // Seeking a restored item while paused ends here, loaded and moved but not started.
    if (!m_isPlaying) co_return;
    if (!hasPlayableSource(m_queue.currentItem())) {
        pauseEngine();
        m_isPlaying = false;
        notify();
        co_return;
    }
    playEngine();
    _armExpiryWatchdogIfNeeded();
    _onPlaybackRunning();
    notify();
}

void PlaybackController::seek(double fraction) {
    // NaN would pass through the clamp below and reach the rounding, which has no meaningful
    // result for it.
    if (!std::isfinite(fraction)) return;
    const bool restored = m_restoredResume && m_restoredResume->itemId == m_queue.currentItem().id();
    // Nothing is loaded yet, so the length is zero and a fraction means nothing. The item is
    // loaded first and the fraction applied after that.
    if (restored) {
        m_engaged = true;
        fireAndForget(_continueRestored(fraction), QStringLiteral("restored item load failed: "));
        return;
    }
    const Micros total = duration();
    if (total <= Micros(0)) return;
    m_engaged = true;
    // The user has chosen a new place, so the position kept from before a rewind no longer counts.
    m_stopRewind.reset();
    seekEngine(Micros(std::llround(static_cast<double>(total.count()) * std::clamp(fraction, 0.0, 1.0))));
    // Frame counters jump across a seek: the decode window starts afresh.
    m_decode->onSeek();
    // A seek while paused would otherwise reach the history only at the next
    // play, pause or step: one more heartbeat tick writes the new position.
    m_history->scheduleHeartbeat();
}

// Relative and absolute seeks both go through the debouncer, which calls seek() when it commits.
// Callers that need the position at once flush it.
void PlaybackController::seekBy(Micros offset) { m_seekDebouncer->seekBy(offset); }

void PlaybackController::seekTo(double fraction) {
    if (!std::isfinite(fraction)) return;
    m_seekDebouncer->seekTo(fraction);
}

void PlaybackController::cancelPendingSeek() { m_seekDebouncer->cancel(); }

void PlaybackController::flushPendingSeek() { m_seekDebouncer->flush(); }

void PlaybackController::setSleepTimer(Micros duration) {
    // A length of zero or less means turning the timer off, not letting it fire immediately.
    if (duration <= Micros(0)) {
        cancelSleepTimer();
        return;
    }
    m_sleepTimer->start(duration);
}

void PlaybackController::cancelSleepTimer() { m_sleepTimer->cancel(); }

int PlaybackController::sleepTimerMinutes() const {
    if (!m_sleepTimer->isActive() || !m_sleepTimer->duration()) return 0;
    // Whole minutes, cut and not rounded: 90 s gives 1. Zero stands for no timer, but a timer
    // shorter than a minute gives it as well.
    return static_cast<int>(std::chrono::duration_cast<std::chrono::minutes>(*m_sleepTimer->duration()).count());
}

void PlaybackController::stop(bool rewind) {
    // Read before the reset, because positionToPersist uses m_stopRewind. A second stop(true)
    // after one at 40 minutes thus keeps 40 minutes, although the engine is at zero.
    const Micros at = positionToPersist();
    m_stopRewind.reset();
    // Stopping something already paused writes no history again, since the pause has recorded it.
    if (m_isPlaying) {
        m_isPlaying = false;
        pauseEngine();
        _recordHistoryNow();
    }
    m_intent = PlaybackIntent::stopped;
    if (rewind && hasPlayableSource(m_queue.currentItem()) && at > Micros(0)) {
        // The saved queue and the history keep the position from before the rewind.
        m_stopRewind = ItemPosition{m_queue.currentItem().id(), at};
        seekEngine(Micros(0));
        m_decode->onSeek();
    }
    notify();
    scheduleSave();
}

void PlaybackController::closeSession() {
    // stop() schedules a save, so the saved queue is cleared after it. Clearing m_engaged makes
    // the next play begin a new list when there is a service.
    _supersedePlayRequest();
    stop(false);
    m_persistence->clearPersisted();
    m_engaged = false;
    m_hasStarted.set(false);
    notify();
}

void PlaybackController::closeSessionKeepingSaved() {
    // Sealing and writing come before the unload, while the queue still holds its items. Reopening
    // comes last, so the emptied queue is not what gets saved.
    _supersedePlayRequest();
    stop(false);
    // What is saved stays as it was: nothing of an emptied queue goes over it.
    m_persistence->seal();
    m_persistence->writeSealed();
    _unload();
    m_persistence->reopen();
}

void PlaybackController::_unload() {
    // Retries and timers go first, so none of them can bring the dropped item back.
    m_errors->cancelPendingRetries();
    m_expiryWatchdog->stop();
    m_stallTimer.cancel();
    // Auto-queue, repeat and shuffle keep their settings; the current item and the lists become
    // empty.
    m_queue.restoreFrom(m_queue.autoQueueEnabled(), MediaItem(), {}, m_queue.repeatMode(), m_queue.shuffleEnabled(), {});
    m_loadedItemId.reset();
    m_restoredResume.reset();
    m_stopRewind.reset();
    m_subtitlePick.reset();
    m_resolvedManifest.reset();
    m_isPlaying = false;
    m_intent = PlaybackIntent::stopped;
    // A late error of the old item is now tied to an empty id and a new number, so it cannot be
    // taken for a failure of what is loaded next.
    _beginLoad(QString());
    // A source without an address stops the engine and drops what it held.
    const MediaSource nothing;
    fireAndForget(m_engine->load(nothing, Micros(0)), QStringLiteral("engine unload failed: "));
    m_engaged = false;
    m_hasStarted.set(false);
    notify();
}

void PlaybackController::leaveIdentity() {
    // Stop, seal and unload keep this order: stop() still records under the leaving profile, the
    // seal holds the queue, and the unload then empties the player. The write itself follows in
    // writeLeavingQueue().
    _supersedePlayRequest();
    stop(false); // the watch history hears of the position, under the profile that leaves
    m_persistence->seal();
    _unload();
    // Ready streams of the next items were signed for the one who leaves.
    if (m_warmWindow) m_warmWindow->clear();
}

void PlaybackController::writeLeavingQueue() { m_persistence->writeSealed(); }

void PlaybackController::enterIdentity(const WatchHistoryStore *history, QString profileId) {
    // The history takes a copy of the id and the persistence takes the original, so the move has
    // to come second.
    wireHistory(history, profileId);
    m_persistence->rescope(std::move(profileId));
}

void followIdentityChanges(PlaybackController &playback, IdentityChange &change,
                           const WatchHistoryStore *history) {
    // Stop seals the queue and empties the player, Leave writes what was sealed, Enter wires the
    // new profile. history is kept as a bare pointer and has to outlive these holds.
    const QPointer<PlaybackController> alive(&playback);
    change.hold(IdentityChange::Step::Stop, &playback, [alive](const IdentityMove &) { alive->leaveIdentity(); });
    change.hold(IdentityChange::Step::Leave, &playback, [alive](const IdentityMove &) { alive->writeLeavingQueue(); });
    change.hold(IdentityChange::Step::Enter, &playback,
                [alive, history](const IdentityMove &move) { alive->enterIdentity(history, move.toProfile); });
}

void PlaybackController::next(bool autoplay) {
    // A step at an item's natural end does not outdate a tap that is still being checked; one made
    // by the user does.
    if (!autoplay) _supersedePlayRequest();
    _advanceOrStop(QueueStep::forward, autoplay);
}

void PlaybackController::previous() {
    _supersedePlayRequest();
    // With no earlier item, the current one starts over. Play state is not changed by that, so a
    // paused item stays paused.
    if (!m_queue.history().isEmpty()) {
        _advanceOrStop(QueueStep::back, false);
        return;
    }
    seekEngine(Micros(0));
    m_decode->onSeek();
    notify();
}

// Moves the queue and notifies at once, so the new item shows while its load still waits its turn.
// Returns the item that was left, which _loadAfterAdvance compares with the new one, or nothing
// when the queue has ended.
std::optional<MediaItem> PlaybackController::_stepQueueEagerly(QueueStep step, bool autoplay) {
    // Topped up before the move, so a queue on its last item can still find a next one.
    if (step == QueueStep::forward) _maybeAutoQueue();
    const MediaItem previous = m_queue.currentItem();
    // Taken before the move: afterwards position() and duration() describe
    // the next item, and recording them would wipe the previous item's progress.
    const Micros leftAt = positionToPersist();
    const Micros length = duration();
    // During quick steps A, B, C the engine may still hold A when B is left. B then gets no entry,
    // which would otherwise carry A's position.
    const bool recordPrevious = !m_loadedItemId || *m_loadedItemId == previous.id();
    // Every step, by the user, at an item's end or by the recovery, leaves
    // the failed load behind: its retry must not reload what comes next.
    m_errors->cancelPendingRetries();

    const std::optional<MediaItem> next = step == QueueStep::forward ? m_queue.advance(autoplay) : m_queue.back();
    // End of the queue: playback stops and the intent says so, which keeps recovery from starting
    // it again. The item just finished is still recorded.
    if (!next) {
        m_intent = PlaybackIntent::stopped;
        m_isPlaying = false;
        pauseEngine();
        if (recordPrevious) _recordHistory(previous, leftAt, length);
        scheduleSave();
        notify();
        return std::nullopt;
    }
    // Repeating the same item keeps its manifest, so the reload needs no new request.
    if (next->id() != previous.id()) {
        m_resolvedManifest.reset();
        m_expiryWatchdog->stop();
        m_errors->forgetReResolved();
    }
    if (recordPrevious) _recordHistory(previous, leftAt, length);
    // An automatic step plays on. A step by the user keeps the play state, so going forward while
    // paused stays paused.
    if (autoplay) {
        m_isPlaying = true;
        m_intent = PlaybackIntent::playing;
    }
    notify();
    scheduleSave();
    _refreshWarmWindow();
    return previous;
}

void PlaybackController::_maybeAutoQueue() {
    const QList<MediaItem> &history = m_queue.history();
    QList<MediaItem> recent;
    // The ten latest entries, newest first: with 14 in the history, indexes 13 down to 4. The
    // picks take them into account along with what is already queued.
    for (qsizetype i = history.size() - 1; i >= 0 && recent.size() < 10; --i) recent.push_back(history.at(i));
    const QList<MediaItem> picks = catalogTopUpPicks(m_queue.autoQueueEnabled(), m_queue.currentItem(),
                                                     m_queue.upcoming(), recent, m_catalogItems(), m_maturityCheck);
    if (!picks.isEmpty()) m_queue.append(picks);
}

WarmWindowCoordinator *PlaybackController::warmWindow() {
    // Preparing the next items needs a service. The window is made at first use and receives the
    // service of that moment, while quality is asked for anew through its hooks.
    if (!playbackService()) return nullptr;
    if (!m_warmWindow) {
        m_warmWindow = std::make_unique<WarmWindowCoordinator>(
            *playbackService(),
            WarmWindowCoordinator::Hooks{
                .offlineDecision = [](const MediaItem &item) { return createOfflinePlayback().resolveNow(item); },
                .streamingQuality = [this] { return streamingQuality(); },
                .preferCellularAudio = [] { return preferCellularAudio(); },
            },
            m_clock, m_scheduler);
    }
    return m_warmWindow.get();
}

void PlaybackController::_refreshWarmWindow() {
    WarmWindowCoordinator *window = warmWindow();
    if (!window) return;
    // The next two items and the last one left, so a step in either direction can find a ready
    // entry.
    const QList<MediaItem> upcoming = m_queue.upcoming().mid(0, 2);
    std::optional<MediaItem> previous;
    if (!m_queue.history().isEmpty()) previous = m_queue.history().last();
    window->refresh(upcoming, previous, m_queue.currentItem());
}

void PlaybackController::_afterQueueChange() {
    notify();
    scheduleSave();
    _refreshWarmWindow();
}

PrefetchRunner &PlaybackController::_prefetchRunner() {
    if (!m_prefetchRunner) {
        // Made at first use. The limits and the quality are read through functions, so a changed
        // setting counts for the next prefetch without a new runner.
        m_prefetchRunner = std::make_unique<PrefetchRunner>(PrefetchRunner::Hooks{
            .prefetchCount = [this] { return std::int64_t(m_settings->downloadPrefetchCount()); },
            .storageCapBytes = [this] { return std::int64_t(m_settings->storageCapBytes()); },
            .downloadQuality = [this] { return m_settings->downloadQuality(); },
            .onWifi = [] { return networkTypeSignal().onWifi().value_or(demoConnectivity().isOnline()); },
            .downloadStore = [this]() -> DownloadStore * { return m_downloadStore ? m_downloadStore() : nullptr; },
            .policy = [this]() -> PrefetchPolicy * { return &m_prefetchPolicy; },
            .resolveSource = m_resolveDownloadSource,
        });
    }
    return *m_prefetchRunner;
}

void PlaybackController::installRelatedSource(RelatedSource source) {
    // The first source stays; a later or an empty one is ignored, so the listener is attached
    // once.
    if (m_related || !source) return;
    m_related = std::make_unique<RelatedQueueCoordinator>(RelatedQueueCoordinator::Hooks{
        // Not while a play request is being handled: a list's first item is
        // current before the rest is queued, and a top-up seeded by it then
        // would land inside the list instead of after it.
        .autoQueueEnabled = [this] { return m_queue.autoQueueEnabled() && !m_phaseOverride; },
        .currentItem = [this] { return std::optional<MediaItem>(m_queue.currentItem()); },
        .upcoming = [this] { return m_queue.upcoming(); },
        .recentHistory =
            [this] {
                const QList<MediaItem> &history = m_queue.history();
                QList<MediaItem> recent;
                for (qsizetype i = history.size() - 1; i >= 0 && recent.size() < 10; --i)
                    recent.push_back(history.at(i));
                return recent;
            },
        .relatedSource = std::move(source),
        .registerItems = [](const QList<MediaItem> &items) { mediaItemRegistry().registerAll(items); },
        .blocked = m_maturityCheck,
        .append = [this](const MediaItem &item) { m_queue.append(item); },
        .afterAppend = [this] { _afterQueueChange(); },
        .addListener = [this](std::function<void()> listener) { m_listeners.push_back(std::move(listener)); },
    });
    m_related->attach();
}

void PlaybackController::_advanceOrStop(QueueStep step, bool autoplay) {
    const std::optional<MediaItem> previous = _stepQueueEagerly(step, autoplay);
    if (!previous) return;
    // The step has already happened; only its load waits in the command queue. The item left is
    // captured by value, since the queue may have moved again by the time this runs.
    auto outcome = m_commands.submit([this, previous = *previous] { return _loadAfterAdvance(previous); });
    fireAndForget(_awaitTransition(outcome), QStringLiteral("queue step failed: "));
}

CompletionDecision PlaybackController::_markEndedAndDecideAdvance() {
    // Housekeeping and prefetch hear of the end first, then the next move is chosen. Both the
    // engine's end signal and the recovery come through here, so they decide alike.
    m_completionSweeper->onCompleted(m_queue.currentItem().id());
    const CompletionDecision decision = m_episodeAdvance->decideCompletionAdvance();
    // A series episode that ended with autoplay off: the player stays on it.
    if (decision.advance == CompletionAdvance::halt) notify();
    return decision;
}

void PlaybackController::_onCompleted() {
    const QString currentId = m_queue.currentItem().id();
    // A late end of an item the queue has already left changes nothing more.
    if (m_loadedItemId && *m_loadedItemId != currentId) {
        m_completionSweeper->onCompleted(*m_loadedItemId);
        return;
    }
    // Cleared before the decision. Whatever starts next sets it again, and an episode held at its
    // end shows as stopped.
    m_isPlaying = false;
    const CompletionDecision decision = _markEndedAndDecideAdvance();
    if (decision.advance == CompletionAdvance::queue) {
        next(true);
    } else if (decision.advance == CompletionAdvance::episode && decision.item) {
        // Keeps the player on the series: the next episode is played, not queued.
        fireAndForget(play(*decision.item), QStringLiteral("next episode start failed: "));
    } else if (decision.advance != CompletionAdvance::halt) {
        notify(); // nothing to play after all: the stop shows
    }
}

// Runs inside the recovery command, so it loads directly: submitting would
// wait behind itself.
QCoro::Task<> PlaybackController::_advanceQueueForRecovery() {
    const CompletionDecision decision = _markEndedAndDecideAdvance();
    if (decision.advance == CompletionAdvance::halt) co_return;
    if (decision.advance == CompletionAdvance::episode && decision.item) {
        const MediaItem episode = *decision.item;
        const PlaybackManifestPtr noManifest;
        // Starts the episode with no manifest at hand, so _playCore resolves one itself when there
        // is a service.
        co_await _playCore(episode, std::nullopt, false, noManifest, false, false, false);
        co_return;
    }
    // The same step as next(true), but its load is awaited here as part of the running command.
    const std::optional<MediaItem> previous = _stepQueueEagerly(QueueStep::forward, true);
    if (!previous) co_return;
    const MediaItem leaving = *previous;
    co_await _loadAfterAdvance(leaving);
}

void PlaybackController::setRepeatMode(RepeatMode mode) {
    m_queue.setRepeatMode(mode);
    notify();
    scheduleSave();
}

void PlaybackController::setShuffle(bool on) {
    m_queue.setShuffle(on);
    _afterQueueChange();
}

void PlaybackController::setVolume(double volume) {
    // A NaN would pass through the clamp unchanged. Infinite values are clamped to 0 or 1 and need
    // no test.
    if (std::isnan(volume)) return;
    const double clamped = std::clamp(volume, 0.0, 1.0);
    // Only an audible level is remembered. Dragging the volume to zero therefore leaves the last
    // audible one for toggleMute.
    if (clamped > 0.0001) m_lastVolume = clamped;
    m_engine->setVolume(clamped);
}

void PlaybackController::toggleMute() {
    const double current = m_engine->volumeListenable().value();
    // Reads the engine's level, so a change made elsewhere is remembered too. Muting at 0.6 and
    // unmuting returns to 0.6; with nothing audible remembered it goes to full volume.
    if (current > 0.0001) {
        m_lastVolume = current;
        m_engine->setVolume(0.0);
        return;
    }
    m_engine->setVolume(m_lastVolume > 0.0001 ? m_lastVolume : 1.0);
}

void PlaybackController::setSpeed(double rate) {
    if (!std::isfinite(rate)) return;
    m_engine->setSpeed(rate);
}

void PlaybackController::addToQueue(const MediaItem &item) {
    m_queue.append(item);
    _afterQueueChange();
}

bool PlaybackController::removeFromQueue(int index) {
    // The index counts upcoming entries, not the current item. A refused removal changes nothing
    // and does not notify.
    if (!m_queue.removeAt(index)) {
        qCWarning(lcPlayback) << "no upcoming entry to remove at" << index;
        return false;
    }
    _afterQueueChange();
    return true;
}

// ---------------------------------------------------------------------------
// lifecycle, stalls and engine errors

void PlaybackController::flushForAppDetach() {
    // Silent: the one notification below covers it.
    m_sleepTimer->stopSilently();
    // A save still waiting for its delay would be lost, so it is written now. With none waiting,
    // the saved queue is already up to date.
    const bool savePending = m_persistence->cancelDebounce();
    if (savePending) m_persistence->saveNow();
    m_history->cancelHeartbeat();
    // The heartbeat has been cancelled just before, so this is the last position the history gets.
    // A queue that was never engaged has nothing to record.
    if (m_engaged) _recordHistoryNow();
    if (m_isPlaying) {
        // The flag falls but m_intent stays, so this pause does not read as one made by the user.
        m_isPlaying = false;
        pauseEngine();
    }
    notify();
}

void PlaybackController::onPageHidden() {
    if (!isVideoContent() || !m_isPlaying) return;
    toggle(false);
    // Set only if the pause happened. It holds recovery back, and a later toggle() to play clears
    // it.
    if (!m_isPlaying) m_pauseReason = PlaybackPauseReason::pageHidden;
}

void PlaybackController::handleOverlayCollapsed() {
    if (!isVideoContent() || !m_isPlaying) return;
    // Set before the pause, so the notification sent from toggle() already finds the reason.
    m_pauseReason = PlaybackPauseReason::overlayCollapsed;
    toggle(false);
}

void PlaybackController::handleOverlayExpanded() {
    if (m_pauseReason != PlaybackPauseReason::overlayCollapsed) return;
    // The player opened for a play still being asked for: the paused item
    // is about to be replaced, not resumed.
    if (m_phaseOverride) return;
    // Cleared before resuming, so the notification does not show a player still held by the
    // collapse. If playback already runs, only the reason goes.
    m_pauseReason.reset();
    if (!m_isPlaying && hasPlayableSource(m_queue.currentItem())) toggle(false);
}

void PlaybackController::_checkDeadStreamProgress() {
    if (!m_isPlaying) {
        m_stallTimer.cancel();
        m_stallTimer = TimerHandle();
        m_stallPosition.reset();
        return;
    }
    const Micros at = position();
    // Leaves the running timer alone while the position stands still. Restarting it on each
    // notification would push the limit away for good and a dead stream would not be reported.
    if (m_stallTimer.isActive() && m_stallPosition == at) return;
    // The position moved or no timer was running, so the wait starts over. The timer thus fires
    // only after the position has stood still for the whole of kStallLimit.
    m_stallPosition = at;
    m_stallTimer.cancel();
    m_stallTimer = m_scheduler.singleShot(kStallLimit, [this] { _onDeadStreamTimeout(); });
}

void PlaybackController::_onDeadStreamTimeout() {
    m_stallTimer = TimerHandle();
    if (!m_isPlaying) return;
    if (isBuffering() || m_errors->hasPendingRetry()) {
        // Waiting for data is not a dead stream, nor is an item that failed
        // and waits for its automatic retry: reporting it would spend a retry
        // and show the stall text in place of the engine's reason.
        m_stallTimer = m_scheduler.singleShot(kStallLimit, [this] { _onDeadStreamTimeout(); });
        return;
    }
    m_errors->reportDeadStream(localizations()->playbackErrorStalled());
}

QCoro::Task<> PlaybackController::reconcile() {
    // A waiting command already loads the user's latest choice; replacing it
    // with a reconciliation would drop that choice.
    if (m_commands.hasPending()) co_return;
    // Recovery runs as a command of its own, behind a load that is still under way, and its
    // failures end in the common handler.
    auto outcome = m_commands.submit([this] { return _recover(); });
    co_await _awaitTransition(outcome);
}

// The result is not needed: what recovery changed has already been published through its hooks.
QCoro::Task<> PlaybackController::_recover() { (void)co_await m_recovery->reconcile(); }

QCoro::Task<> PlaybackController::_resumeForRecovery() {
    // Quiet, so the intent is not rewritten and the failure count is not reset as it would be for
    // the user's own tap.
    toggle(false);
    co_return;
}

// The item goes on from where it stopped: a stream that broke off an hour
// into a film must not start it over. Reloading leaves the engine paused; a
// controller that still means to play starts it again.
QCoro::Task<> PlaybackController::_reloadForRetry() {
    const QPointer<PlaybackController> self(this);
    // Without a service or a new manifest this uses the address the item already has; a restored
    // or rewound item goes back to its kept position, not to the engine's.
    co_await _loadCurrent(positionToPersist());
    if (!self) co_return;
    if (m_isPlaying) {
        playEngine();
        _onPlaybackRunning();
    }
}

QCoro::Task<> PlaybackController::_reloadAtForRecovery(MediaItem item, Micros at) {
    const QPointer<PlaybackController> self(this);
    if (playbackService()) {
        co_await m_manifest->resolveAndLoad(item, at);
        if (!self) co_return;
    } else {
        const MediaItem completed = _resolveMockRestoredSource(item);
        // The completed item is written only if it is still the current one, since the queue may
        // have moved to another. An unchanged item is not written at all.
        if (completed.id() == m_queue.currentItem().id() && !(completed == m_queue.currentItem()))
            m_queue.setCurrentItem(completed);
        co_await _loadCurrent(at);
        if (!self) co_return;
    }
    // The load leaves the engine paused, and a pause made meanwhile must hold, so the flag is
    // asked again.
    if (m_isPlaying) {
        playEngine();
        _onPlaybackRunning();
    }
}

QCoro::Task<> PlaybackController::_awaitTransition(SharedFuture<bool> outcome) {
    const QPointer<PlaybackController> self(this);
    std::exception_ptr failure;
    try {
        (void)co_await outcome;
        if (!self) co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    // Handled here, so callers that do not wait for the step still get the failure shown in the
    // player.
    if (failure) _onTransitionError(failure);
}

void PlaybackController::_onTransitionError(std::exception_ptr error) {
    // Rethrown to learn its type: a time-out is an expected outcome and skips the report and the
    // hook.
    try {
        std::rethrow_exception(error);
    } catch (const PlaybackCommandTimeout &) {
        _failSoftAfterTransitionTimeout();
        return;
    } catch (...) {
    }
    // Unexpected: reported, then handled like a time-out; the process goes on.
    qCCritical(lcPlayback).noquote() << "playback transition failed:" << safeDescription(error);
    if (const auto &hook = playbackDefaults().transitionFailureHook) {
        // A hook that throws must not prevent the stop and the message below.
        try {
            hook(error);
        } catch (...) {
            qCCritical(lcPlayback) << "the transition failure hook threw";
        }
    }
    _failAfterTransition(PlaybackErrorCode::unknown);
}

void PlaybackController::_failSoftAfterTransitionTimeout() { _failAfterTransition(PlaybackErrorCode::timeout); }

void PlaybackController::_failAfterTransition(PlaybackErrorCode code) {
    // Stops first and then shows the text, like _failLoad, but with the code of the cause. The
    // phase reads as failed from the notification on.
    m_isPlaying = false;
    pauseEngine();
    setErrorMessage(localizations()->playbackErrorLoadFailed(), code);
    notify();
}

// ---------------------------------------------------------------------------
// episodes and decode notices

QCoro::Task<std::optional<MediaItem>> PlaybackController::playNextEpisode() {
    return m_episodeAdvance->playNextEpisode();
}

QCoro::Task<std::optional<MediaItem>> PlaybackController::playPreviousEpisode() {
    return m_episodeAdvance->playPreviousEpisode();
}

bool PlaybackController::startNextEpisode() {
    // The answer says whether an episode was there to start. Its load runs on by itself, and a
    // failure in it does not come back to the caller.
    if (!hasNextEpisode()) return false;
    fireAndForget(playNextEpisode(), QStringLiteral("next episode start failed: "));
    return true;
}

bool PlaybackController::startPreviousEpisode() {
    if (!hasPreviousEpisode()) return false;
    fireAndForget(playPreviousEpisode(), QStringLiteral("previous episode start failed: "));
    return true;
}

void PlaybackController::dismissDecodeStruggle() { m_decode->dismissStruggle(); }

void PlaybackController::tryLowerQualityForDecode() {
    // Returns at once; the reload it may lead to reports through the player's state.
    fireAndForget(m_decode->tryLowerQuality(), QStringLiteral("lower quality for decode failed: "));
}

void PlaybackController::dismissDecodeStepDown() { m_decode->dismissStepDown(); }

void PlaybackController::undoDecodeStepDown() {
    fireAndForget(m_decode->undoStepDown(), QStringLiteral("decode step-down undo failed: "));
}

// ---------------------------------------------------------------------------
// QML

// What the views show of a held item: an episode's title in the language of
// now, not of the moment it was queued.
static QVariant playbackItemAsShownNow(const MediaItem &item) {
    return QVariant::fromValue(episodeItemInLanguage(item, currentLocalizations()));
}

QVariant PlaybackController::qmlPendingItem() const {
    // Comes from the phase, so it is empty as soon as the request has been settled or superseded.
    const auto item = phase().pendingItem();
    return item ? playbackItemAsShownNow(*item) : QVariant();
}

QVariant PlaybackController::qmlCurrentItem() const { return playbackItemAsShownNow(m_queue.currentItem()); }

QVariantList PlaybackController::qmlUpcomingQueue() const {
    QVariantList list;
    for (const MediaItem &item : m_queue.upcoming()) list.push_back(playbackItemAsShownNow(item));
    return list;
}

QVariantList PlaybackController::qmlHistoryQueue() const {
    QVariantList list;
    for (const MediaItem &item : m_queue.history()) list.push_back(playbackItemAsShownNow(item));
    return list;
}

QString PlaybackController::qmlCurrentQuality() const {
    // Empty when the playing address is not found in the manifest, for instance during an embedded
    // start before its manifest arrives.
    const auto variant = currentVariant();
    return variant ? variant->quality : QString();
}

qint64 PlaybackController::positionMs() const {
    // Cut to whole milliseconds: 1,999,999 microseconds give 1999.
    return std::chrono::duration_cast<std::chrono::milliseconds>(position()).count();
}

qint64 PlaybackController::durationMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(duration()).count();
}

bool PlaybackController::playUpcomingAt(int index) {
    const QList<MediaItem> upcoming = m_queue.upcoming();
    if (index < 0 || index >= upcoming.size()) {
        qCWarning(lcPlayback) << "no upcoming entry at" << index;
        return false;
    }
    // Goes through play(), so a pending request is outdated and the choice takes its turn in the
    // command queue. True means the index was valid and the start was made, not that it succeeded.
    fireAndForget(play(upcoming.at(index)), QStringLiteral("play failed: "));
    return true;
}

} // namespace vel
