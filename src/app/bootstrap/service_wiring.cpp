/*
 * Builds the start-up sequence as a numbered list of coroutine steps and runs them strictly in
 * order, each one awaited before the next begins. Building the list runs nothing; the steps share
 * one state object, through which early steps hand the preferences, the consent flag and the
 * pending maturity refresh to later ones. Many steps also leave listeners behind that keep
 * reporting to analytics, crash reports and playback after the start. The order is therefore part
 * of the contract: a step may use what a lower-numbered one installed. A failure ends the sequence
 * but not the process, except in steps that carry a failure text of their own, which are logged
 * and passed over.
 */
#include "app/bootstrap/service_wiring.h"

#include "app/bootstrap/port_wiring.h"

#include "app_localizations.h"
#include "core/analytics/analytics_identity.h"
#include "core/analytics/analytics_reporters.h"
#include "core/analytics/analytics_service.h"
#include "core/analytics/screen_tracker.h"
#include "core/bootstrap/event_sink.h"
#include "core/bootstrap/app_preferences.h"
#include "core/cache/app_cache.h"
#include "core/cache/persistent_cache_store.h"
#include "core/crash/client_error_sink.h"
#include "core/crash/crash_reporter.h"
#include "core/history/watch_history.h"
#include "core/l10n/l10n_support.h"
#include "core/navigation/history_service.h"
#include "core/navigation/router.h"
#include "core/network/active_profile.h"
#include "core/network/api_client.h"
#include "core/network/identity_change.h"
#include "core/network/secure_store.h"
#include "core/notifications/chrome_toasts.h"
#include "core/notifications/push_client.h"
#include "core/perf/app_ready_tracker.h"
#include "core/playback/control/playback_controller.h"
#include "core/playback/control/playback_defaults.h"
#include "core/playback/data/native_decode_capability.h"
#include "core/playback/data/playback_service.h"
#include "core/playback/decode/decode_struggle_store.h"
#include "core/models/media_kind.h"
#include "core/playback/queue/queue_store.h"
#include "core/playback/session/audio_focus.h"
#include "core/playback/session/desktop_media_session.h"
#include "core/settings/settings_service.h"
#include "core/storage/preferences_store.h"
#include "core/sync/connectivity.h"
#include "core/utils/async.h"
#include "core/utils/logging.h"
#include "core/utils/shared_future.h"
#include "core/widgets/chrome/chrome_ports.h"
#include "features/auth/account.h"
#include "features/auth/auth_controller.h"
#include "features/details/controllers/detail_controllers.h"
#include "features/details/data/detail_repository.h"
#include "features/details/data/remote_detail_repository.h"
#include "features/explore/explore_repository.h"
#include "features/explore/search_facets_repository.h"
#include "features/explore/search_results_repository.h"
#include "features/explore/suggest_repository.h"
#include "features/home/recommendations_repository.h"
#include "features/home/remote_home_repository.h"
#include "features/devices/user_device.h"
#include "features/library/library_install.h"
#include "features/library/library_save.h"
#include "features/onboarding/onboarding_store.h"
#include "features/profiles/maturity.h"
#include "features/profiles/profile.h"
#include "features/profiles/session_follow.h"
#include "app/bootstrap/detail_download_hooks.h"
#include "core/downloads/download_boot.h"
#include "core/downloads/download_failure_reports.h"
#include "core/downloads/download_housekeeping.h"
#include "core/downloads/download_store.h"
#include "core/utils/clock.h"

#include <QDateTime>
#include <QGuiApplication>

#include <QCoreApplication>
#include <QUrl>

#include <memory>

namespace vel {

namespace {

// What later steps and the listeners keep of earlier ones, for the life of
// the process.
struct WiringState {
    // Filled in when the list is built, before any step can run, so the steps dereference it
    // without a check.
    Scheduler *scheduler = nullptr;
    // Null until step 16. Steps 17, 18, 19, 34, 40 and 54 dereference it unchecked, so none of
    // them may move ahead of that step.
    PreferencesStore *preferences = nullptr;
    // The consent as stored at start: read in step 19, used by steps 20, 22 and 23. Later changes
    // do not come back here; the listener of step 40 passes them on directly.
    bool optIn = true;
    // The consent seen at the previous settings change, kept so that the listener of step 40 can
    // tell consent given again from consent that simply stayed on.
    bool lastOptIn = true;
    // The playback controller and the identity follower receive this as a raw pointer in step 34,
    // so the store has to outlive their use of it.
    std::unique_ptr<WatchHistoryStore> watchHistory;
    std::unique_ptr<PersistentCacheStore> cacheStore;
    SharedFuture<void> maturityRefresh; // the first one, started before the telemetry
    // Takes a fresh identity snapshot at every call and hands it to the sink from the options or,
    // without one, to the app's analytics identity.
    std::function<void()> syncIdentity;
};

// The body of steps that have no work here. They stay in the list so that their numbers and names
// remain in the sequence.
QCoro::Task<> nothing() { co_return; }

// How long the start waits for an answer about the profiles.
constexpr Millis kStartListingLimit{3000};

// Both futures are taken by value because this coroutine can outlive the wait that started it:
// after a timeout it is still suspended on `awaited`, and its frame must own what it touches when
// it resumes.
QCoro::Task<> endWhenDone(SharedFuture<void> awaited, SharedFuture<void> end) {
    try {
        co_await awaited;
    } catch (...) {
        // Ended all the same; whoever started the work reports its failure.
    }
    // Reached after success and failure alike. If the time limit won, `end` was already set by the
    // timer and this is the second call on it.
    end.setValue();
}

// Waits for `future`, but no longer than `limit`: a slow answer holds the
// start-up back by exactly that much.
QCoro::Task<> waitAtMost(SharedFuture<void> future, Scheduler &scheduler, Millis limit) {
    // The copies of `over` stand for one result, and whichever comes first, the timer or the
    // awaited work, resumes the caller. With a limit of 3000 ms, an answer after 400 ms continues
    // the start at 400 ms; one after 5000 ms lets it continue at 3000 ms, while the work itself is
    // not cancelled and finishes in the background.
    SharedFuture<void> over;
    TimerHandle timer = scheduler.singleShot(limit, [over]() mutable { over.setValue(); });
    // Not awaited here: that would tie this coroutine to the slow work again and make the limit
    // meaningless.
    fireAndForget(endWhenDone(std::move(future), over), QStringLiteral("start-up wait: "));
    co_await over;
    // When the work came first the timer is still pending and has nothing left to end.
    timer.cancel();
}

// These words become the value of the "playback_phase" crash key. The switch has no default, so a
// compiler that checks enum switches can point out a phase added without a word; the empty string
// is left for values outside the enum.
QString phaseName(PlaybackPhaseKind kind) {
    switch (kind) {
    case PlaybackPhaseKind::idle: return QStringLiteral("idle");
    case PlaybackPhaseKind::requested: return QStringLiteral("requested");
    case PlaybackPhaseKind::preparing: return QStringLiteral("preparing");
    case PlaybackPhaseKind::playing: return QStringLiteral("playing");
    case PlaybackPhaseKind::paused: return QStringLiteral("paused");
    case PlaybackPhaseKind::failed: return QStringLiteral("failed");
    }
    return QString();
}

// Step 22 hands this function itself to the reporter, not its result, so the route, request and
// language are read whenever it is called. The request id stays unset when no failed request is
// known. Before step 40 loads the settings, the language is whatever the settings service holds
// without them.
CrashReportContext crashContext() {
    CrashReportContext context;
    context.routeTemplate = currentRouteTemplate().value();
    if (const QString id = ApiClient::lastFailedRequestId(); !id.isEmpty()) context.requestId = id;
    context.sessionId = telemetrySessionId();
    context.locale = demoSettings().languageCode();
    return context;
}

// Read when the parameterless guardedBootstrap() builds its steps, so setInitialLocation() has to
// be called before that; later calls do not reach a list already built.
QString initialLocationStore = QStringLiteral("/");

// Who is using the app, as analytics may know it. The tier of a signed-in
// user is not told apart yet: every account is "member".
AnalyticsIdentitySnapshot identitySnapshot() {
    // Everything is read anew at each call, from the session port, the settings and the active
    // profile. A guest has no user id, and a language other than "fa" is reported as "en".
    AnalyticsIdentitySnapshot snapshot;
    const bool signedIn = chrome::sessionPort().hasSession();
    snapshot.userId = signedIn ? chrome::sessionPort().userId() : std::nullopt;
    snapshot.tier = signedIn ? QStringLiteral("member") : QStringLiteral("guest");
    snapshot.appLocale = demoSettings().languageCode() == QLatin1String("fa") ? QStringLiteral("fa") : QStringLiteral("en");
    const std::optional<Profile> profile = appActiveProfileCache().profile();
    // The `profile &&` test keeps the kids flag from being read off an empty optional; without a
    // profile the flag is false and the maturity level is an empty string.
    snapshot.profileKind = analyticsProfileKind(signedIn, profile.has_value(), profile && profile->isKids,
                                                profile ? profile->maturityLevel : QString());
    return snapshot;
}

// Translates the library's list into the one analytics uses. The return after the switch serves
// values outside the enum, which count as likes.
LibraryChangeList analyticsListOf(LibraryList list) {
    switch (list) {
    case LibraryList::Favorites: return LibraryChangeList::Likes;
    case LibraryList::Watchlist: return LibraryChangeList::WatchList;
    case LibraryList::Follows: return LibraryChangeList::Follows;
    }
    return LibraryChangeList::Likes;
}

} // namespace

// Looks a step up by its number, not by its position: numbers start at 1. The reference points
// into the list, so a caller can replace a step's work in place before the run. An unknown number
// ends the process through qFatal, which is why nothing is returned after it.
WiringStep &WiringSteps::at(int number) {
    for (WiringStep &step : steps) {
        if (step.number == number) return step;
    }
    qFatal("no wiring step %d", number);
}

// One line per step.
WiringSteps appWiringSteps(QString initialLocation) {
    // Sets the location alone; the scheduler, the secure store and the identity sink stay at their
    // defaults, which resolve to the system scheduler, the keychain store and the app's analytics
    // identity.
    WiringOptions options;
    options.initialLocation = std::move(initialLocation);
    return appWiringSteps(std::move(options));
}

WiringSteps appWiringSteps(WiringOptions options) {
    const QString initialLocation = options.initialLocation;
    // Steps and listeners capture this pointer by value, so the state lives as long as the last of
    // them, even after the list of steps itself is gone.
    auto state = std::make_shared<WiringState>();
    state->scheduler = options.scheduler ? options.scheduler : &systemScheduler();
    state->syncIdentity = [sink = std::move(options.syncIdentity)] {
        if (sink) sink(identitySnapshot());
        else appAnalyticsIdentity().sync(identitySnapshot());
    };
    const std::optional<QString> initial = initialLocation;
    WiringSteps out;
    // Appends a step without running it. Without `ownFailure` the stored prefix is empty, and
    // runBootstrap() takes that to mean that a failure stops all later steps. The reference to
    // `out` is good only inside this function, so `add` must not be kept by a step.
    auto add = [&out](int number, const char *name, std::function<QCoro::Task<>()> run, const char *ownFailure = nullptr) {
        out.steps.append({number, QString::fromLatin1(name), std::move(run),
                          ownFailure ? QString::fromLatin1(ownFailure) : QString()});
    };

    add(1, "glass kit", nothing); // drawn by our own kit, nothing to load
    add(2, "date formatting", nothing); // QLocale and QCalendar carry their data
    add(3, "authentication", [secureStore = options.secureStore]() -> QCoro::Task<> {
        // The restored session is a change of identity like any other: where
        // it starts is known before it is restored. Signed stream addresses
        // are dropped at every change by the playback service itself.
        installStartingProfiles(appPreferences());
        // A named local: GCC 12 destroys a temporary of a conditional inside
        // a co_await twice.
        std::shared_ptr<SecureStore> store = secureStore;
        // The keychain store is created when the step runs, not when the list is built, so a
        // caller that passes its own store never touches the keychain here.
        if (!store) store = std::make_shared<KeychainSecureStore>();
        co_await initAppAuthRepository(appPreferences(), std::move(store));
        chrome::installSessionPort(new AuthSessionPort(demoAuthController(), QCoreApplication::instance()));
    });
    // Needs the session port and the restored session of step 3. The push set-up is started but
    // not awaited, so it cannot hold up the start.
    add(4, "push start", []() -> QCoro::Task<> {
        if (chrome::sessionPort().hasSession())
            fireAndForget(pushNotificationClient().initAfterLogin(), QStringLiteral("push start failed: "));
        co_return;
    });
    // Before anything reads what the profile in use holds (history, queue,
    // playlists, the restriction cache).
    // A restored account is on a profile of its own at once; its listing is
    // awaited as long as the first maturity refresh is, no longer.
    add(5, "profiles", [state]() -> QCoro::Task<> {
        // The repository comes first because the profile choice below works on it. That choice is
        // given at most three seconds; when it takes longer, the start goes on and the choice
        // completes later.
        co_await initAppProfileRepository();
        co_await waitAtMost(startOnOwnProfile(appAuthRepository(), appProfileRepository(), appPreferences(),
                                              activeProfileId()),
                            *state->scheduler, kStartListingLimit);
    });
    add(6, "accounts", []() -> QCoro::Task<> {
        initAppAccountRepository();
        co_return;
    });
    add(7, "home", [] { return initAppHomeRepository(); });
    // Fetched ahead when the app starts on the home page; a start at another location skips it.
    // The home repository of step 7 has to exist by now.
    add(8, "home prefetch", [initial]() -> QCoro::Task<> {
        if (isHomeLocation(initial)) prefetchHomeFeed();
        co_return;
    });
    add(9, "explore", [] { return initAppExploreRepository(); });
    add(10, "suggest", [] { return initAppSuggestRepository(); });
    add(11, "search results", [] { return initAppSearchResultsRepository(); });
    add(12, "search facets", [] { return initAppSearchFacetsRepository(); });
    add(13, "detail", [] { return initAppDetailRepository(); });
    add(14, "detail prefetch", [initialLocation]() -> QCoro::Task<> {
        prefetchInitialDetail(QUrl(initialLocation), appDetailRepository());
        co_return;
    });
    add(15, "catalog sources", []() -> QCoro::Task<> {
        co_await initAppRecommendationsRepository();
        co_await initAppRelatedRepository();
        co_await installLibrary(); // watch later, follows, favorites and playlists
        sendWhatMovedFromUnlisted(); // settled on a listed profile before the library was there
        // Puts the real services in place of the in-memory ports. The hooks it sets look up the
        // playback controller when they are called, not now, but the application object must
        // already exist because it becomes the library port's parent.
        installServicePorts(); // the detail pages' and the PIN row's real services
        initAppPlaybackRepository();
        co_await initAppDeviceRepository();
    });
    add(16, "preferences", [state]() -> QCoro::Task<> {
        // The address of the app's preferences is kept here for the rest of the sequence; this
        // step is what makes the pointer usable.
        state->preferences = &appPreferences();
        appReadyTracker().setPreferences(state->preferences);
        co_return;
    });
    // The first refresh runs beside the telemetry steps; the verdict is
    // awaited before anything restores what the profile may play.
    add(17, "maturity cache", [state]() -> QCoro::Task<> {
        // Started but not awaited: step 24 waits for this future, so the steps between them run
        // while the answer is under way.
        state->maturityRefresh = startProfileMaturity(*state->preferences);
        // A process without a window (the wiring's own tests) has a core
        // application only, which has no such signal.
        if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
            QObject::connect(gui, &QGuiApplication::applicationStateChanged, QCoreApplication::instance(),
                             [](Qt::ApplicationState appState) {
                                 if (appState == Qt::ApplicationActive) profileMaturityOnResume();
                             });
        }
        co_return;
    });
    add(18, "onboarding flag", [state]() -> QCoro::Task<> {
        loadOnboardingState(*state->preferences);
        co_return;
    });
    add(19, "diagnostics opt-in", [state]() -> QCoro::Task<> {
        // Read straight from the preferences because the settings service is loaded in step 40,
        // while analytics, the crash reporter and the tag manager need the consent already in
        // steps 20 to 23.
        state->optIn = SettingsService::readAnalyticsOptIn(*state->preferences);
        co_return;
    });
    add(20, "analytics", [state]() -> QCoro::Task<> {
        setAppAnalytics(AnalyticsService::init(state->optIn));
        detailViewLogger() = [](const QString &id, const QString &kind) {
            withAnalytics([id, kind](AnalyticsService &a) { return a.logViewItem(id, kind); });
        };
        libraryChangeLogger() = [](bool added, const QString &id, const QString &kind, LibraryList list) {
            // The values are captured by copy, so the closure holds no reference to the caller's
            // strings.
            withAnalytics([=](AnalyticsService &a) { return a.logLibraryChange(added, id, kind, analyticsListOf(list)); });
        };
        co_return;
    });
    add(21, "bootstrap events", []() -> QCoro::Task<> {
        appBootstrapEventSink().attach([](const QString &name, const BootstrapEventFields &fields) {
            AnalyticsParams params;
            // A field holds either a qint64 or a QString. Another alternative added to the variant
            // would need its own branch here, since std::get throws when the type does not match.
            for (const auto &[key, value] : fields) {
                params.append({key, std::holds_alternative<qint64>(value) ? QVariant(std::get<qint64>(value))
                                                                          : QVariant(std::get<QString>(value))});
            }
            withAnalytics([name, params](AnalyticsService &a) { return a.logBootstrapEvent(name, params); });
        });
        co_return;
    });
    add(22, "crash reporter", [state]() -> QCoro::Task<> {
        std::shared_ptr<CrashReporter> reporter = co_await CrashReporter::init(crashContext, state->optIn);
        setCrashReporter(std::move(reporter));
        // A queued playback transition that failed unexpectedly: not fatal.
        playbackDefaults().transitionFailureHook = [](std::exception_ptr error) {
            // The last argument marks the error as not fatal, unlike the errors that escape the
            // event dispatch or the guarded run.
            fireAndForget(crashReporter().recordError(error, captureStackTrace(), false),
                          QStringLiteral("crash report failed: "));
        };
    });
    add(23, "tag manager", [state]() -> QCoro::Task<> {
        GtmService::setOptIn(state->optIn);
        co_return;
    });
    add(24, "maturity refresh", [state]() -> QCoro::Task<> {
        // The limit counts from this step, not from the start of the refresh in step 17. If the
        // refresh takes 3500 ms and the steps between used 1000 ms, the wait here is about 2500
        // ms; a refresh already finished costs nothing. Past the limit the start goes on without
        // the verdict.
        co_await waitAtMost(state->maturityRefresh, *state->scheduler, kStartListingLimit);
    });
    add(25, "maturity check", nothing); // wired before the playback controller exists (main)
    add(26, "analytics identity", []() -> QCoro::Task<> {
        (void)appAnalyticsIdentity();
        co_return;
    });
    add(27, "playback start log", []() -> QCoro::Task<> {
        wirePlaybackStartedLogger([](const PlaybackStartSample &sample) {
            const QString id = sample.item.id();
            const QString kind = QString::fromLatin1(mediaKindName(sample.item.kind()));
            // Cuts to whole milliseconds without rounding: 1999.7 ms is logged as 1999.
            const qint64 ms = std::chrono::duration_cast<std::chrono::milliseconds>(sample.elapsed).count();
            const bool cold = sample.cold;
            withAnalytics([=](AnalyticsService &a) { return a.logPlaybackStarted(cold, id, kind, ms); });
        });
        co_return;
    });
    add(28, "app ready", []() -> QCoro::Task<> {
        appReadyTracker().attach([](const AppReadySample &sample) {
            const bool cold = sample.cold;
            const qint64 ms = sample.elapsedMs();
            withAnalytics([=](AnalyticsService &a) { return a.logAppReady(cold, ms); });
        });
        co_return;
    });
    add(29, "playback texts", []() -> QCoro::Task<> {
        // A function rather than a fixed table, so the language is looked up at each call and a
        // later change of language is followed.
        wirePlaybackLocalizations([] {
            return lookupAppLocalizations(demoSettings().languageCode() == QLatin1String("fa") ? QStringLiteral("fa")
                                                                                              : QStringLiteral("en"));
        });
        // What the playback gate refuses with ("Not available on this
        // profile", a stream limit, a content warning) is said where the
        // shell shows its messages; nothing else listens to the controller's.
        QObject::connect(&demoPlayback(), &PlaybackController::toastRequested, &chrome::ChromeToasts::instance(),
                         [](const QString &text, bool isError) {
                             chrome::ChromeToasts::instance().show(text, isError ? chrome::ChromeToasts::Error
                                                                                 : chrome::ChromeToasts::Information);
                         });
        co_return;
    });
    add(30, "play funnel", []() -> QCoro::Task<> {
        auto *reporter = new PlayFunnelReporter(&demoPlayback(), [] { return demoPlayback().phase(); }, {},
                                                QCoreApplication::instance());
        reporter->attach();
        co_return;
    });
    add(31, "route crash key", []() -> QCoro::Task<> {
        QObject::connect(&currentRouteTemplate(), &CurrentRouteTemplate::changed, QCoreApplication::instance(), [] {
            // When the change leaves no route, the key keeps the last known one.
            if (const auto &route = currentRouteTemplate().value())
                crashReporter().setCustomKey(QStringLiteral("route"), *route);
        });
        co_return;
    });
    add(32, "media kind crash key", []() -> QCoro::Task<> {
        wirePlaybackStartLogger([](const MediaItem &item) {
            crashReporter().setCustomKey(QStringLiteral("media_kind"), QString::fromLatin1(mediaKindName(item.kind())));
        });
        co_return;
    });
    add(33, "playback phase crash key", []() -> QCoro::Task<> {
        QObject::connect(&demoPlayback(), &PlaybackController::changed, QCoreApplication::instance(), [] {
            crashReporter().setCustomKey(QStringLiteral("playback_phase"), phaseName(demoPlayback().phase().kind()));
        });
        co_return;
    });
    add(34, "queue and history", [state]() -> QCoro::Task<> {
        // The history store is wired before the queue is restored, and following identity changes
        // starts last, when both belong to the current profile. The QueueStore is a local of the
        // coroutine, so it stays alive across the await and ends with the step.
        state->watchHistory = std::make_unique<WatchHistoryStore>(*state->preferences);
        demoPlayback().wireHistory(state->watchHistory.get(), activeProfileId().value());
        QueueStore queue(*state->preferences);
        co_await demoPlayback().restoreQueue(queue, activeProfileId().value());
        // From here on what plays, its saved queue and its history follow
        // every change of identity.
        followIdentityChanges(demoPlayback(), identityChange(), state->watchHistory.get());
    });
    add(35, "related queue", []() -> QCoro::Task<> {
        // Without a related repository no source is installed. The closure keeps the raw pointer,
        // so the repository must stay alive as long as playback may ask it.
        if (RemoteRelatedRepository *related = appRelatedRepository()) {
            demoPlayback().installRelatedSource([related](QString id, int limit, QString strategy) {
                return related->relatedTo(std::move(id), limit, std::move(strategy));
            });
        }
        co_return;
    });
    // The identity is synced once the switched profile's verdict is known,
    // so analytics never hears of a profile kind the cache has not seen.
    add(36, "profile switches", [state]() -> QCoro::Task<> {
        followProfileSwitches(appCache(), activeProfileId());
        identityChange().hold(IdentityChange::Step::Enter, QCoreApplication::instance(), [state](const IdentityMove &move) {
            // A move that keeps the profile, such as one where only the account differs, needs no
            // new verdict from here.
            if (move.toProfile == move.fromProfile) return;
            // The callback runs after the refresh, so the players are checked against the new
            // profile's verdict and not the previous one's.
            refreshProfileMaturity([state] {
                state->syncIdentity();
                fireAndForget(closePlayersBlockedForProfile(), QStringLiteral("[profiles] switch: "));
            });
        });
        co_return;
    });
    add(37, "identity refresh", [state]() -> QCoro::Task<> {
        refreshOnIdentityChange(appActiveProfileCache(), appAuthRepository(), state->syncIdentity);
        followSignedInAccount();
        rememberAccountProfiles(appAuthRepository(), appPreferences(), activeProfileId());
        co_return;
    });
    add(38, "auth state identity", [state]() -> QCoro::Task<> {
        // Listens to the port object in place at this step, the one from step 3; a port installed
        // later would not be heard.
        QObject::connect(&chrome::sessionPort(), &chrome::SessionPort::changed, QCoreApplication::instance(),
                         [state] { state->syncIdentity(); });
        co_return;
    });
    add(39, "playlists", []() -> QCoro::Task<> {
        hydrateLibraryPlaylists();
        co_return;
    });
    // Consent reaches analytics, crash reports and the tag manager on every
    // settings change; consent given again resends the identity the backend
    // forgot.
    add(40, "settings", [state]() -> QCoro::Task<> {
        // The settings are loaded before the listener is connected, so loading them does not count
        // as a change, and `lastOptIn` starts from the loaded consent.
        co_await demoSettings().hydrate(*state->preferences);
        state->lastOptIn = demoSettings().analyticsOptIn();
        QObject::connect(&demoSettings(), &SettingsService::changed, QCoreApplication::instance(), [state] {
            const bool optIn = demoSettings().analyticsOptIn();
            withAnalytics([optIn](AnalyticsService &a) { return a.setOptIn(optIn); });
            fireAndForget(crashReporter().setOptIn(optIn), QStringLiteral("crash opt-in: "));
            GtmService::setOptIn(optIn);
            // Acts when consent goes from off to on. Off after on sets `lastOptIn` to false; on
            // again then finds true against false and forgets the identity, so the sync below
            // sends it anew. A change of language with consent on compares true with true and only
            // syncs. The forgetting must come before the sync, and `lastOptIn` must be updated
            // after the comparison.
            if (optIn && !state->lastOptIn) appAnalyticsIdentity().forget();
            state->lastOptIn = optIn;
            state->syncIdentity();
        });
    });
    add(41, "identity sync", [state]() -> QCoro::Task<> {
        // Loading the settings in step 40 triggered no listener, so this explicit sync covers the
        // state at start, with session, profile and language in place.
        state->syncIdentity();
        co_return;
    });
    add(42, "localizations", nothing); // the download titles read the current language
    add(43, "download failure reporter", []() -> QCoro::Task<> {
        // The consent is passed as a function, so it can be asked for again later instead of being
        // fixed at its start value.
        startAppDownloadFailureReporter(downloadFailureConsentGate([] { return demoSettings().analyticsOptIn(); }));
        co_return;
    });
    add(44, "download store", []() -> QCoro::Task<> {
        // Depends on step 40: before it the stored language is not loaded. The two titles are
        // chosen once, here.
        const bool persian = demoSettings().languageCode() == QLatin1String("fa");
        co_await bootDownloadStore(persian ? QStringLiteral("دانلود کامل شد") : QStringLiteral("Download complete"),
                                   persian ? QStringLiteral("دانلود ناموفق بود") : QStringLiteral("Download failed"));
        installDetailDownloadHooks();
    });
    add(45, "storage cap default", []() -> QCoro::Task<> {
        // This step has a failure text of its own: a failed migration is printed, and the
        // remaining steps still run.
        co_await migrateStorageCapDefault(demoSettings(), downloadStore());
    }, "storage cap default migration failed: ");
    add(46, "download analytics", []() -> QCoro::Task<> {
        // Works on the download store of step 44 and so has to come after it. The application
        // object is its parent and owns it.
        auto *reporter = new DownloadAnalyticsReporter(downloadStore().items(), &downloadStore(), {},
                                                       QCoreApplication::instance());
        reporter->start();
        co_return;
    });
    add(47, "auto-delete sweep", []() -> QCoro::Task<> {
        // The sweep is given microseconds: 1,700,000,000,000 ms becomes 1,700,000,000,000,000,
        // which a 64-bit integer holds easily.
        co_await runAutoDeleteSweep(downloadStore(), demoSettings(), QDateTime::currentMSecsSinceEpoch() * 1000);
    }, "boot auto-delete sweep failed: ");
    add(48, "media session", []() -> QCoro::Task<> {
        DesktopMediaSession::init(demoPlayback(), QCoreApplication::instance());
        new AudioFocusCoordinator(demoPlayback(), new LinuxAudioSession(QCoreApplication::instance()),
                                  QCoreApplication::instance());
        co_return;
    });
    add(49, "history", []() -> QCoro::Task<> {
        appHistory().attach(&appRouter());
        co_return;
    });
    add(50, "screen tracker", []() -> QCoro::Task<> {
        appScreenTracker().attach(&appRouter());
        co_return;
    });
    add(51, "ready location", []() -> QCoro::Task<> {
        appReadyTracker().watchLocation(&appRouter(), &Router::locationChanged, [] { return appRouter().path(); });
        co_return;
    });
    add(52, "connectivity", []() -> QCoro::Task<> {
        demoConnectivity().attach();
        co_return;
    });
    add(53, "network type", []() -> QCoro::Task<> {
        networkTypeSignal().attach();
        co_return;
    });
    add(54, "cache mirror", [state]() -> QCoro::Task<> {
        state->cacheStore = std::make_unique<PersistentCacheStore>(*state->preferences);
        // Stored entries are loaded into the cache first; the mirror is attached to it after that.
        state->cacheStore->hydrate(appCache());
        state->cacheStore->attach(appCache());
        // Downloads listed again from their files alone take the titles the
        // cached details (or the service) give, now that the cache is in.
        describeFoundDownloadsOfApp();
        co_return;
    });
    return out;
}

// The list is taken by value on purpose. The captures of a coroutine lambda live in the closure,
// not in the coroutine's frame, so the closures in `steps` must stay alive while their work is
// suspended.
QCoro::Task<> runBootstrap(WiringSteps steps) {
    for (const WiringStep &step : steps.steps) {
        if (step.ownFailurePrefix.isEmpty()) {
            // An exception here leaves the loop and the coroutine, so no later step runs;
            // guardedBootstrap() catches it.
            co_await step.run();
            continue;
        }
        try {
            co_await step.run();
        } catch (const std::exception &e) {
            printWithPrefix(step.ownFailurePrefix, scrubClientErrorText(QString::fromUtf8(e.what())));
        } catch (...) {
            printWithPrefix(step.ownFailurePrefix, QStringLiteral("unknown error"));
        }
    }
}

QCoro::Task<> guardedBootstrap(WiringSteps steps) {
    // Keeps the error's text beyond the handlers so that both kinds of failure share one print.
    // The coroutine then ends normally, so the caller sees no exception; whatever the completed
    // steps installed stays installed.
    QString failure;
    try {
        co_await runBootstrap(std::move(steps));
        co_return;
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    } catch (...) {
        failure = QStringLiteral("unknown error");
    }
    printWithPrefix(QStringLiteral("bootstrap failed, continuing logged-out: "),
                    scrubClientErrorText(failure) + QLatin1Char('\n') + captureStackTrace());
}

void setInitialLocation(const QString &location) { initialLocationStore = location; }

QCoro::Task<> guardedBootstrap() { return guardedBootstrap(appWiringSteps(initialLocationStore)); }

void wireDecodeStruggleStore() {
    // A store already set is kept, which also makes a second call harmless.
    if (decodeStruggleStore()) return;
    const QString key = QString::fromLatin1(DecodeStruggleStore::kPreferenceKey);
    // The preferences are opened by the store's first read, when the
    // controller is created, not here.
    static DecodeStruggleStore store([key] { return appPreferences().getString(key); },
                                     [key](const QString &text) { appPreferences().setString(key, text); });
    // The global pointer and the decode capability go on using the store after this function
    // returns, which is why it is static.
    setDecodeStruggleStore(&store);
    store.installInto(deviceDecodeCapability());
}

} // namespace vel
