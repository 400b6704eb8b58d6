#include "app/bootstrap/service_wiring.h"
#include "core/analytics/analytics_identity.h"
#include "core/bootstrap/app_preferences.h"
#include "core/storage/preferences_store.h"
#include "core/models/media_item.h"
#include "core/network/active_profile.h"
#include "core/network/api_client.h"
#include "core/notifications/chrome_toasts.h"
#include "core/playback/control/playback_controller.h"
#include "core/playback/control/playback_defaults.h"
#include "core/playback/data/native_decode_capability.h"
#include "core/playback/simulated_engine.h"
#include "core/settings/settings_service.h"
#include "core/storage/preferences_store.h"
#include "core/widgets/chrome/chrome_ports.h"
#include "features/auth/auth_repository.h"
#include "features/profiles/maturity.h"
#include "features/profiles/profile.h"
#include "features/profiles/session_follow.h"
#include "support/fake_clock.h"
#include "support/http_fixture.h"
#include "support/pending.h"
#include "support/test_env.h"
#include "support/wait.h"

#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <stdexcept>

using namespace vel;

namespace {

// The app's steps with every slot replaced by one that records its number
// and fails when asked to.
struct Recorder {
    WiringSteps steps = appWiringSteps(QStringLiteral("/"));
    QList<int> ran;
    QSet<int> failing;

    Recorder() {
        for (WiringStep &step : steps.steps) {
            const int number = step.number;
            step.run = [this, number]() -> QCoro::Task<> {
                ran.append(number);
                if (failing.contains(number)) throw std::runtime_error("step broke, token=abc.def.ghi");
                co_return;
            };
        }
    }
};

// The maturity cache over the service's profiles, served by a loopback server
// whose answers the test scripts, with the wiring's wait on fake time.
struct ProfileSource {
    test::FakeClock clock;
    test::FakeScheduler scheduler{clock};
    test::HttpFixture server;
    bool stall = false;
    std::unique_ptr<ApiClient> client;

    ProfileSource() {
        if (!server.start()) qFatal("no loopback server");
        // The account's profiles: p1 a kids profile, p2 a teen's.
        server.setHandler([this](const test::RecordedRequest &, int) {
            test::ScriptedReply reply = test::ScriptedReply::json(
                200, R"({"data":[{"id":"p1","name":"Kid","avatar_index":1,"maturity_level":"kids","is_kids":true},)"
                     R"({"id":"p2","name":"Teen","avatar_index":2,"maturity_level":"teen","is_kids":false}]})");
            if (stall) reply.mode = test::ScriptedReply::Mode::Stall;
            return reply;
        });
        client = std::make_unique<ApiClient>([] { return token(); }, server.baseUrl().toString() + QStringLiteral("/api/v1"),
                                             std::function<void()>{}, ApiClient::SessionScopeFn{},
                                             [] { return activeProfileId().value(); });
        client->setTimeSource(clock, scheduler);
        installRemoteProfileRepository(std::make_unique<RemoteProfileRepository>(*client));
        appActiveProfileCache().reset();
        appActiveProfileCache().setGuestTest([] { return false; });
        activeProfileId().setValue(QStringLiteral("p1"));
    }
    ~ProfileSource() {
        settle();
        installRemoteProfileRepository(nullptr);
        appActiveProfileCache().setGuestTest({});
        appActiveProfileCache().reset();
    }
    static QCoro::Task<std::optional<QString>> token() { co_return QStringLiteral("tok"); }
    // Lets a lookup still out end (a stalled one at the client's time-out),
    // so nothing resumes into the next test.
    void settle() {
        QDeadlineTimer deadline(test::kRealWaitMs);
        while (appActiveProfileCache().lookupInFlight() && !deadline.hasExpired()) {
            QTest::qWait(2);
            scheduler.advanceToNext();
        }
    }
};

// The app's steps with every slot but `real` recording its number, and the
// queue restore's slot writing down what it saw of the profile and when.
struct Probe {
    WiringSteps steps;
    QList<int> ran;
    std::optional<Millis> restoredAt;
    std::optional<Profile> restoredWith;

    Probe(WiringOptions options, const QSet<int> &real, test::FakeClock &clock) : steps(appWiringSteps(options)) {
        for (WiringStep &step : steps.steps) {
            if (real.contains(step.number)) continue;
            const int number = step.number;
            step.run = [this, number, &clock]() -> QCoro::Task<> {
                ran.append(number);
                if (number == 34) {
                    restoredAt = std::chrono::duration_cast<Millis>(clock.monotonic());
                    restoredWith = appActiveProfileCache().profile();
                }
                co_return;
            };
        }
    }
};

QList<int> oneTo(int last) {
    QList<int> out;
    for (int i = 1; i <= last; ++i) out.append(i);
    return out;
}

// A film whose heavy stream the device cannot decode smoothly, with a lighter
// one beside it in its manifest.
PlaybackVariant filmVariant(const char *url, const char *quality, int height, const char *codec, int depth) {
    PlaybackVariant v;
    v.url = QUrl(QString::fromLatin1(url));
    v.quality = QString::fromLatin1(quality);
    v.mimeType = QStringLiteral("video/mp4");
    v.height = height;
    v.videoCodec = QString::fromLatin1(codec);
    v.videoBitDepth = depth;
    return v;
}
const PlaybackVariant kHeavyFilm = filmVariant("https://cdn.example/m-uhd.mp4", "fhd", 2160, "hevc", 10);
const PlaybackVariant kLightFilm = filmVariant("https://cdn.example/m-hd.mp4", "hd", 720, "h264", 8);
constexpr const char *kStrugglePhase = "VEL_TEST_STRUGGLE_PHASE";
constexpr const char *kStruggleData = "VEL_TEST_STRUGGLE_DATA";

} // namespace

class TestServiceWiring : public QObject {
    Q_OBJECT

private slots:
    void stepsRunOnceInTheirOrder() {
        Recorder recorder;
        auto done = test::launch(guardedBootstrap(recorder.steps));
        QTRY_VERIFY(done->done);
        QCOMPARE(recorder.ran, oneTo(54));
    }

    // Two steps catch their own failures; any other failure ends the
    // sequence there, and the guard completes normally all the same.
    void failuresStopTheSequenceExceptWhereCaught() {
        Recorder recorder;
        recorder.failing = {45, 47};
        // Printed with their prefixes, the secret scrubbed.
        QTest::ignoreMessage(QtDebugMsg, "storage cap default migration failed: step broke, token=[redacted]");
        QTest::ignoreMessage(QtDebugMsg, "boot auto-delete sweep failed: step broke, token=[redacted]");
        auto done = test::launch(guardedBootstrap(recorder.steps));
        QTRY_VERIFY(done->done);
        QVERIFY(!done->error);
        QCOMPARE(recorder.ran, oneTo(54));

        Recorder early;
        early.failing = {3};
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral(
                                             "^bootstrap failed, continuing logged-out: step broke, token=\\[redacted\\]\n")));
        auto stopped = test::launch(guardedBootstrap(early.steps));
        QTRY_VERIFY(stopped->done);
        QVERIFY(!stopped->error);
        QCOMPARE(early.ran, oneTo(3));

        Recorder bare;
        bare.failing = {3};
        auto raw = test::launch(runBootstrap(bare.steps));
        QTRY_VERIFY(raw->done);
        QVERIFY(raw->errorAs<std::runtime_error>().has_value());
    }

    // The queue is restored on the refreshed verdict of the active profile:
    // the sequence waits for the first refresh, here answered at 1 s.
    void theQueueRestoreWaitsForTheRefreshedVerdict() {
        ProfileSource source;
        WiringOptions options;
        options.scheduler = &source.scheduler;
        Probe probe(options, {16, 17, 24}, source.clock);
        auto done = test::launch(guardedBootstrap(probe.steps));
        QVERIFY(!probe.restoredAt);
        source.scheduler.advance(Millis(1000));
        QTRY_VERIFY_WITH_TIMEOUT(done->done, test::kRealWaitMs);
        QCOMPARE(probe.restoredAt, Millis(1000));
        QVERIFY(probe.restoredWith.has_value());
        QVERIFY(probe.restoredWith->isKids);
        QCOMPARE(probe.ran, oneTo(54).mid(0, 15) + oneTo(54).mid(17, 6) + oneTo(54).mid(24));
    }

    // A refresh with no answer holds the sequence back by 3 s, no more.
    void anUnansweredRefreshHoldsTheSequenceThreeSeconds() {
        ProfileSource source;
        source.stall = true;
        WiringOptions options;
        options.scheduler = &source.scheduler;
        Probe probe(options, {16, 17, 24}, source.clock);
        auto done = test::launch(guardedBootstrap(probe.steps));
        source.scheduler.advance(Millis(2999));
        QTest::qWait(20);
        QVERIFY(!probe.restoredAt);
        source.scheduler.advance(Millis(1));
        QTRY_VERIFY_WITH_TIMEOUT(done->done, test::kRealWaitMs);
        QCOMPARE(probe.restoredAt, Millis(3000));
        QVERIFY(!probe.restoredWith.has_value());
    }

    // A restored session is on a profile of its own before any later step
    // runs: while the service does not answer, an id of the account's own
    // (never the initial one), for 3 s and no longer; once it answers, the
    // account's first profile.
    void aRestoredAccountStartsOnAProfileOfItsOwn_data() {
        QTest::addColumn<bool>("stall");
        QTest::newRow("the listing answers") << false;
        QTest::newRow("no answer") << true;
    }
    void aRestoredAccountStartsOnAProfileOfItsOwn() {
        QFETCH(bool, stall);
        ProfileSource source;
        source.stall = stall;
        const Session session = test::waitForOrThrow(demoAuthRepository().login(QStringLiteral("restored@example.com"),
                                                                                  QStringLiteral("x")));
        const auto signOut = qScopeGuard([] { test::waitForOrThrow(demoAuthRepository().logout(false)); });
        appPreferences().remove(QStringLiteral("last_profile_id.") + session.userId);
        WiringOptions options;
        options.scheduler = &source.scheduler;
        Probe probe(options, {5}, source.clock);
        auto done = test::launch(guardedBootstrap(probe.steps));
        if (stall) {
            source.scheduler.advance(Millis(2999));
            QTest::qWait(20);
            QVERIFY2(!probe.ran.contains(6), "a later step ran before the profile was settled");
            QCOMPARE(activeProfileId().value(), ActiveProfileId::unlistedIdFor(session.userId));
            QCOMPARE(activeProfileId().sentValue(), QString());
            source.scheduler.advance(Millis(1));
        }
        QTRY_VERIFY_WITH_TIMEOUT(done->done, test::kRealWaitMs);
        QCOMPARE(activeProfileId().value(), stall ? ActiveProfileId::unlistedIdFor(session.userId) : QStringLiteral("p1"));
        if (!stall) QCOMPARE(appPreferences().getString(QStringLiteral("last_profile_id.") + session.userId), QStringLiteral("p1"));
        // The unanswered listing ends at the client's time-out, before the next test.
        for (int i = 0; stall && i < 50; ++i) {
            source.scheduler.advanceToNext();
            QTest::qWait(2);
        }
    }

    // Before the wiring hands playback the profile's maturity, adult-only
    // items are blocked and everything else plays.
    void adultOnlyIsBlockedUntilMaturityIsWired() {
        const PlaybackDefaults defaults;
        MediaItem::Extras adult;
        adult.contentRating = ContentRating({.isAdultOnly = true, .ageRating = 18});
        QVERIFY(defaults.maturityCheck(MediaItem(QStringLiteral("a"), QStringLiteral("A"), QString(), MediaKind::Movie, 1, adult)));
        MediaItem::Extras teen;
        teen.contentRating = ContentRating({.isAdultOnly = false, .ageRating = 13});
        QVERIFY(!defaults.maturityCheck(MediaItem(QStringLiteral("t"), QStringLiteral("T"), QString(), MediaKind::Movie, 1, teen)));
        QVERIFY(!defaults.maturityCheck(MediaItem(QStringLiteral("p"), QStringLiteral("P"), QString(), MediaKind::Song, 1)));
    }

    void theCaughtStepsCarryTheirPrefixes() {
        WiringSteps steps = appWiringSteps(QStringLiteral("/"));
        QCOMPARE(steps.at(45).ownFailurePrefix, QStringLiteral("storage cap default migration failed: "));
        QCOMPARE(steps.at(47).ownFailurePrefix, QStringLiteral("boot auto-delete sweep failed: "));
        int caught = 0;
        for (const WiringStep &step : steps.steps) caught += step.ownFailurePrefix.isEmpty() ? 0 : 1;
        QCOMPARE(caught, 2);
    }
    // A refusal of the playback gate ("Not available on this profile" for a
    // guest's film among them) is shown by the shell's toast; before, nothing
    // listened and the press did nothing visible.
    void theGatesRefusalsReachTheShellsToast() {
        WiringSteps steps = appWiringSteps(QStringLiteral("/"));
        auto wired = test::launch(steps.at(29).run());
        QTRY_VERIFY(wired->done);
        QSignalSpy shown(&chrome::ChromeToasts::instance(), &chrome::ChromeToasts::requested);
        emit demoPlayback().toastRequested(QStringLiteral("Not available on this profile"), false);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(chrome::ChromeToasts::instance().lastText(), QStringLiteral("Not available on this profile"));
    }

    // Last: the listeners of the real steps stay for the rest of the process.
    // A switch of profile, and a new signed-in user, re-sync the analytics
    // identity once the refreshed verdict is in, never with the one before.
    void aProfileSwitchSyncsTheIdentityAfterItsRefresh() {
        ProfileSource source;
        chrome::InMemorySessionPort session;
        session.setUserId(QStringLiteral("u7"));
        session.setSignedIn(true);
        chrome::installSessionPort(&session);
        const auto uninstall = qScopeGuard([] { chrome::installSessionPort(nullptr); });
        // Shared: the listeners outlive this test.
        auto synced = std::make_shared<QStringList>();
        WiringOptions options;
        options.scheduler = &source.scheduler;
        options.syncIdentity = [synced](const AnalyticsIdentitySnapshot &s) { *synced << s.profileKind; };
        Probe probe(options, {36, 37, 38}, source.clock);
        auto done = test::launch(guardedBootstrap(probe.steps));
        QTRY_VERIFY_WITH_TIMEOUT(done->done, test::kRealWaitMs);
        QVERIFY(synced->isEmpty());

        activeProfileId().setValue(QStringLiteral("p2"));
        QVERIFY2(synced->isEmpty(), "synced before the switched profile's verdict");
        QTRY_COMPARE_WITH_TIMEOUT(*synced, QStringList{QStringLiteral("teen")}, test::kRealWaitMs);

        // A new identity refreshes the verdict too, and syncs when it is in:
        // the account works on an id of its own (of no known kind) until its
        // listing puts it on the profile in use, which is its own.
        test::waitForOrThrow(demoAuthRepository().login(QStringLiteral("a@example.com"), QStringLiteral("pw")));
        QCOMPARE(synced->size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(activeProfileId().value() == QLatin1String("p2") &&
                                     !appActiveProfileCache().lookupInFlight() && synced->size() > 1 &&
                                     synced->last() == QLatin1String("teen"),
                                 test::kRealWaitMs);
        QVERIFY2(!synced->mid(1).contains(QStringLiteral("kids")), qPrintable(synced->join(", ")));
        const qsizetype signedIn = synced->size();
        // Signed out: the identity once for the guest, once more for the
        // guest's profile it is put on, which is none of the account's.
        test::waitForOrThrow(demoAuthRepository().logout(false));
        QTRY_COMPARE_WITH_TIMEOUT(synced->size(), signedIn + 2, test::kRealWaitMs);
        QCOMPARE(activeProfileId().value(), guestProfileId(appPreferences()));
        QVERIFY2(activeProfileId().value() != QLatin1String("p1"), "the guest is on a profile of the account");
    }

    // A stream that stuttered is avoided on the next run: start-up's store
    // behind the controller start-up builds, over the app's own preferences
    // file, in two runs of this program.
    void aStruggleIsRememberedAcrossARestart() {
        const QString data = test::tempRoot() + QStringLiteral("/struggle-data");
        QVERIFY(QDir().mkpath(data));
        for (const char *phase : {"remember", "recall"}) {
            QProcess run;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QString::fromLatin1(kStrugglePhase), QString::fromLatin1(phase));
            environment.insert(QString::fromLatin1(kStruggleData), data);
            run.setProcessEnvironment(environment);
            run.setProcessChannelMode(QProcess::ForwardedChannels);
            run.start(QCoreApplication::applicationFilePath(), {QStringLiteral("oneRunOfAStrugglingFilm")});
            QVERIFY(run.waitForStarted(test::kRealWaitMs));
            QVERIFY2(run.waitForFinished(test::kRealWaitMs * 4), phase);
            QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0, phase);
        }
    }
    // One run of the above; on its own it has nothing to do.
    void oneRunOfAStrugglingFilm() {
        const QString phase = qEnvironmentVariable(kStrugglePhase);
        if (phase.isEmpty()) QSKIP("a run of aStruggleIsRememberedAcrossARestart");
        qputenv("XDG_DATA_HOME", qEnvironmentVariable(kStruggleData).toUtf8());
        wireDecodeStruggleStore();

        test::FakeClock clock;
        test::FakeScheduler scheduler{clock};
        SettingsService settings{[] { return QLocale::English; }};
        QList<DecodeStatsSample> samples;
        const DecodeStatsSample good{.estimatedFps = 25, .containerFps = 25, .droppedFrames = 0};
        const DecodeStatsSample bad{.estimatedFps = 20, .containerFps = 25, .droppedFrames = 0};
        // Start-up's controller; only what plays and what it is timed by are
        // the test's.
        PlaybackController::Dependencies deps = PlaybackController::defaultDependencies();
        deps.engine = std::make_unique<SimulatedEngine>(scheduler);
        deps.settings = &settings;
        deps.offlinePlayback = [](MediaItem) -> QCoro::Task<std::optional<OfflinePlayableSource>> { co_return std::nullopt; };
        deps.initialQueue = {MediaItem(QStringLiteral("m"), QStringLiteral("m"), QString(), MediaKind::Movie, 1,
                                       {.source = MediaSource(std::nullopt, kHeavyFilm.url, std::chrono::seconds(5400))})};
        deps.clock = &clock;
        deps.scheduler = &scheduler;
        deps.decodeStats = [&samples, good] { return samples.isEmpty() ? good : samples.takeFirst(); };
        PlaybackController playback(std::move(deps));
        const auto settle = [&] {
            for (int i = 0; i < 10; ++i) {
                QCoreApplication::processEvents();
                scheduler.runDue();
            }
        };
        const auto advance = [&](std::chrono::milliseconds by) {
            scheduler.advance(Millis(by));
            settle();
        };
        settle();

        if (phase == QLatin1String("recall")) {
            QCOMPARE(deviceDecodeCapability().decodeOf(kHeavyFilm), Playability::avoided);
            QVERIFY(deviceDecodeCapability().decodeOf(kLightFilm) != Playability::avoided);
            return;
        }
        QVERIFY(deviceDecodeCapability().decodeOf(kHeavyFilm) != Playability::avoided);
        auto manifest = std::make_shared<PlaybackManifest>();
        manifest->variants = {kHeavyFilm, kLightFilm};
        playback.setManifest(manifest);
        settle();
        playback.toggle();
        samples = {good, bad, bad, bad};
        advance(std::chrono::seconds(8));
        QCOMPARE(*playback.currentItem().source()->videoUrl(), kLightFilm.url);
        advance(std::chrono::seconds(40)); // the lighter stream plays well: the heavy class is remembered
        QTRY_VERIFY_WITH_TIMEOUT(appPreferences()
                                     .getString(QString::fromLatin1(DecodeStruggleStore::kPreferenceKey))
                                     .value_or(QString())
                                     .contains(*decodeClassKeyOf(kHeavyFilm)),
                                 test::kRealWaitMs);
        QVERIFY(appPreferences().flush());
    }
};

VEL_TEST_MAIN_CORE(TestServiceWiring)
#include "tst_service_wiring.moc"
