// The start-up state machine over scripted walks, caches and installers, and
// the update policy.

#include "core/bootstrap/bootstrap_controller.h"
#include "core/build_config.h"
#include "core/platform/external_link_port.h"
#include "core/platform/fake_ports.h"
#include "core/utils/shared_future.h"
#include "support/fake_clock.h"
#include "support/pending.h"
#include "support/test_env.h"
#include "support/wait.h"

#include <QtTest/QtTest>

using namespace vel;
using namespace vel::test;
using namespace std::chrono_literals;

namespace {

// Upper limit in real milliseconds for waiting on the event loop. It has nothing to do with the
// fake clock.
constexpr int kWaitMs = 5000;

// Dereferences the parse result unchecked, so the text must be a valid version.
SemVer v(const char *text) {
    return *SemVer::tryParse(QString::fromLatin1(text));
}

// Builds a configuration with just the parts these tests depend on. The download address is
// derived from the latest version, so two configurations with different versions can be told apart
// by it.
RemoteConfig configWith(const char *minimum, bool enabled, const char *latest, bool mandatory, qint64 serial = 3) {
    RemoteConfig c;
    c.configSerial = serial;
    c.minimumSupportedVersion = v(minimum);
    c.api = {QStringLiteral("https://api.velnoria.example"), QStringLiteral("v1")};
    c.update.enabled = enabled;
    c.update.latestVersion = v(latest);
    c.update.mandatory = mandatory;
    c.update.downloadUrl = QUrl(QStringLiteral("https://dl.example/velnoria-%1.deb").arg(QLatin1String(latest)));
    return c;
}

// Turns a state into a short text so whole sequences can be compared as string lists. Flags and
// enum values appear as numbers: Updating(0.012,0) is an optional update at a progress of 0.012.
QString describe(const BootstrapState &state) {
    return std::visit(
        [](const auto &s) -> QString {
            using S = std::decay_t<decltype(s)>;
            // The alternatives have different fields, so the branch must be chosen at compile
            // time. A new alternative would fall into the last branch and fail to compile there
            // unless it has an outcome and a mandatory flag.
            if constexpr (std::is_same_v<S, BootstrapResolving>)
                return QStringLiteral("Resolving(%1,%2)").arg(s.canContinueOffline).arg(s.showConnecting);
            else if constexpr (std::is_same_v<S, BootstrapReady>)
                return QStringLiteral("Ready");
            else if constexpr (std::is_same_v<S, BootstrapFailed>)
                return QStringLiteral("Failed(%1)").arg(s.canContinueOffline);
            else if constexpr (std::is_same_v<S, BootstrapUpdateAvailable>)
                return QStringLiteral("UpdateAvailable(%1)").arg(int(s.decision.kind));
            else if constexpr (std::is_same_v<S, BootstrapUpdating>)
                return QStringLiteral("Updating(%1,%2)").arg(s.progress).arg(s.mandatory);
            else
                return QStringLiteral("UpdateError(%1,%2)").arg(int(s.outcome)).arg(s.mandatory);
        },
        state);
}

// Each install stays suspended until the test sets its outcome. The installer does not react to
// the token itself, which lets a test deliver an answer after a cancel.
class ScriptedInstaller final : public UpdateInstaller {
public:
    struct Call {
        UpdateConfig update;
        CancellationTokenPtr token;
        Progress progress;
        SharedFuture<UpdateInstallOutcome> outcome;
    };
    QList<Call> calls;
    QCoro::Task<UpdateInstallOutcome> install(UpdateConfig update, CancellationTokenPtr token, Progress progress) override {
        SharedFuture<UpdateInstallOutcome> outcome;
        // The stored future shares its state with the one awaited below, so the test can finish
        // this install through calls.
        calls.append({update, token, progress, outcome});
        co_return co_await outcome;
    }
};

// A controller whose walks, cache, version and address check the test drives.
struct Rig {
    // The clock, event list and sink are declared ahead of the controller, which is given pointers
    // to the clock and the sink. The callbacks capture this, so a Rig has to stay where it was
    // built.
    FakeClock clock;
    QStringList events;
    BufferedBootstrapEventSink sink{[this](const QString &line) { events.append(line); }};
    // One started walk: the callback it would use to report a failed mirror, the token it was
    // given, and the future that ends it.
    struct WalkCall {
        BootstrapController::OnDomainFailed onDomainFailed;
        CancellationTokenPtr token;
        SharedFuture<BootstrapResolution> result;
    };
    QList<WalkCall> walks;
    // Unset at first, so a cache read stays pending until the test answers it. This is how a test
    // decides when the offline choice can appear.
    SharedFuture<std::optional<RemoteConfig>> cache;
    // Read when the controller asks for it, so a test can change it after building the rig.
    std::optional<SemVer> installed = v("1.2.0");
    // The answer applyBaseUrl gives; false plays an address that is refused.
    bool applies = true;
    QStringList applied;
    std::shared_ptr<ScriptedInstaller> installer = std::make_shared<ScriptedInstaller>();
    QStringList states;
    int wentOffline = 0;
    std::unique_ptr<BootstrapController> controller;

    Rig() {
        BootstrapController::Parts parts;
        parts.events = &sink;
        parts.clock = &clock;
        parts.installer = installer;
        parts.cacheLoader = [this]() -> QCoro::Task<std::optional<RemoteConfig>> { co_return co_await cache; };
        parts.resolverFactory = [this]() -> QCoro::Task<BootstrapController::Walk> {
            // Making a walk and running it are separate steps. Only running it adds an entry to
            // walks, so the size of that list counts walks that really began.
            BootstrapController::Walk walk = [this](BootstrapController::OnDomainFailed f,
                                                    CancellationTokenPtr token) -> QCoro::Task<BootstrapResolution> {
                SharedFuture<BootstrapResolution> result;
                walks.append({f, token, result});
                co_return co_await result;
            };
            co_return walk;
        };
        parts.installedVersionReader = [this]() -> QCoro::Task<std::optional<SemVer>> { co_return installed; };
        parts.wentOffline = [this] { ++wentOffline; };
        parts.applyBaseUrl = [this](const QString &base, const QString &version) {
            applied.append(base + QLatin1Char(' ') + version);
            return applies;
        };
        controller = std::make_unique<BootstrapController>(std::move(parts));
        // Connected after construction, so states holds only published changes. The initial state
        // is not in the list, and the first entry is the one start publishes.
        QObject::connect(controller.get(), &BootstrapController::stateChanged,
                         [this] { states.append(describe(controller->state())); });
    }

    // What the rig still holds back is answered as it goes, so no walk,
    // cache read or install is left waiting on it for good.
    ~Rig() {
        // The controller goes first, so the answers given below can no longer make it publish
        // anything.
        controller.reset();
        for (WalkCall &walk : walks) walk.result.setValue(BootstrapResolution(BootstrapResolutionCancelled{}));
        cache.setValue(std::optional<RemoteConfig>());
        for (ScriptedInstaller::Call &call : installer->calls) call.outcome.setValue(UpdateInstallOutcome::cancelled);
        settle();
    }

    // Several rounds are needed because a resumed coroutine may queue further work that only the
    // next round runs. It does not wait for anything that takes real time, so use QTRY macros for
    // that.
    void settle() {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
    // The count is the total number of walks begun so far, not the number of new ones.
    void startAndWaitForWalk(int count = 1) {
        (void)launch(controller->start());
        QVERIFY(QTest::qWaitFor([&] { return walks.size() == count; }, kWaitMs));
    }
    // Ends the given walk with a configuration. The index is the mirror it is said to come from
    // and shows up as domain_index in the events.
    void resolve(int walk, const RemoteConfig &config, int index) {
        walks[walk].result.setValue(BootstrapResolution(BootstrapResolved{config, index}));
        settle();
    }
    QString state() const { return describe(controller->state()); }
};

} // namespace

class TestBootstrapController : public QObject {
    Q_OBJECT
private slots:
    void evaluateUpdate_data() {
        QTest::addColumn<QString>("installed");
        QTest::addColumn<QString>("minimum");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("latest");
        QTest::addColumn<bool>("mandatory");
        QTest::addColumn<int>("kind");
        const int none = int(UpdateDecisionKind::none), optional = int(UpdateDecisionKind::optional),
                  mandatory = int(UpdateDecisionKind::mandatory);
        // The minimum is checked before the offer: 1.2.0 is below 1.3.0, so the update is
        // mandatory although the offer is switched off and not marked mandatory.
        QTest::newRow("below minimum, offer off") << "1.2.0" << "1.3.0" << false << "1.3.0" << false << mandatory;
        QTest::newRow("at latest") << "1.2.0" << "1.0.0" << true << "1.2.0" << false << none;
        QTest::newRow("below latest") << "1.2.0" << "1.0.0" << true << "1.3.0" << false << optional;
        QTest::newRow("below latest, mandatory") << "1.2.0" << "1.0.0" << true << "1.3.0" << true << mandatory;
        // With the offer off, its mandatory flag has no effect as long as the minimum is met.
        QTest::newRow("below latest, offer off") << "1.2.0" << "1.0.0" << false << "1.3.0" << true << none;
        // In semantic versioning a pre-release sorts before its release, so 1.3.0-beta.1 is older
        // than 1.3.0.
        QTest::newRow("pre-release below release") << "1.3.0-beta.1" << "1.0.0" << true << "1.3.0" << false << optional;
    }
    void evaluateUpdate() {
        QFETCH(QString, installed);
        QFETCH(QString, minimum);
        QFETCH(bool, enabled);
        QFETCH(QString, latest);
        QFETCH(bool, mandatory);
        QFETCH(int, kind);
        // The qPrintable buffers live until the end of this statement, and configWith has copied
        // what it needs by then.
        const RemoteConfig config =
            configWith(qPrintable(minimum), enabled, qPrintable(latest), mandatory);
        // The qualifier is needed, because the test slot has the same name and would hide the
        // function.
        const UpdateDecision decision = vel::evaluateUpdate(config, *SemVer::tryParse(installed));
        QCOMPARE(int(decision.kind), kind);
        // An update is attached for the optional and the mandatory kind, and absent for none.
        QCOMPARE(decision.update.has_value(), kind != int(UpdateDecisionKind::none));
        if (decision.update) QCOMPARE(decision.update->downloadUrl, config.update.downloadUrl);
    }

    void readInstalledVersion_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("version"); // empty: none
        // Build metadata after the plus sign is dropped, surrounding spaces are ignored and a
        // pre-release part is kept. A text with only two numbers is no version.
        QTest::newRow("build metadata") << "1.4.0+57" << "1.4.0";
        QTest::newRow("spaces") << " 1.2.0 " << "1.2.0";
        QTest::newRow("pre-release") << "2.0.0-rc.1+abc" << "2.0.0-rc.1";
        QTest::newRow("not a version") << "1.4" << "";
        QTest::newRow("empty") << "" << "";
    }
    void readInstalledVersion() {
        QFETCH(QString, text);
        QFETCH(QString, version);
        const auto read = waitForOrThrow(vel::readInstalledVersion([text] { return text; }));
        // A null QString compares equal to an empty one, so rows with an empty version expect that
        // nothing was read.
        QCOMPARE(read ? read->toString() : QString(), version);
        // A reader that throws counts as no version; the exception does not reach the caller.
        QCOMPARE(waitForOrThrow(vel::readInstalledVersion([]() -> QString { throw std::runtime_error("no package"); })),
                 std::nullopt);
    }

    void firstFailedHostShowsConnectingThenTheCacheAllowsOffline() {
        Rig r;
        // This is the state before start, with neither the offline choice nor the connecting hint.
        QCOMPARE(r.state(), QStringLiteral("Resolving(0,0)"));
        r.startAndWaitForWalk();
        r.walks[0].onDomainFailed(0);
        QCOMPARE(r.state(), QStringLiteral("Resolving(0,1)"));
        r.walks[0].onDomainFailed(1); // the cache is looked up once
        r.cache.setValue(configWith("1.0.0", false, "1.2.0", false));
        r.settle();
        // The second failure published nothing. The hint came with the first failed mirror, and
        // the offline choice only once the cache had answered with a configuration.
        QCOMPARE(r.states, (QStringList{"Resolving(0,0)", "Resolving(0,1)", "Resolving(1,1)"}));
        QCOMPARE(r.wentOffline, 0);

        r.controller->continueOffline();
        QCOMPARE(r.wentOffline, 1); // the app goes offline with the choice
        // Going offline has to cancel the running walk, or its answer could later replace the
        // cached configuration.
        QVERIFY(r.walks[0].token->isCancelled());
        QTRY_COMPARE(r.state(), QStringLiteral("Ready"));
        // The choice first withdraws both flags and then completes, which gives five published
        // states in all.
        QCOMPARE(r.states.mid(3), (QStringList{"Resolving(0,0)", "Ready"}));
        QCOMPARE(r.applied, QStringList{"https://api.velnoria.example v1"});
        // Starting from the cache is not reported as a completed bootstrap.
        QVERIFY(r.events.filter(QStringLiteral("bootstrap_completed")).isEmpty());

        // The cancelled walk's late answer changes nothing.
        r.resolve(0, configWith("9.0.0", false, "9.0.0", false), 4);
        QCOMPARE(r.states.size(), 5);
        QCOMPARE(r.applied.size(), 1);
    }

    void offlineWithAMandatoryFallback() {
        Rig r;
        r.startAndWaitForWalk();
        r.walks[0].onDomainFailed(0);
        r.cache.setValue(configWith("1.3.0", false, "1.3.0", false));
        r.settle();
        r.controller->continueOffline();
        // The cached minimum of 1.3.0 is above the installed 1.2.0, so the cached configuration
        // blocks the start just as a fresh one would. The event carries no fields here, since no
        // mirror supplied the configuration.
        QTRY_COMPARE(r.state(), QStringLiteral("UpdateAvailable(2)"));
        QCOMPARE(r.events.last(), QStringLiteral("bootstrap_update_required {}"));
    }

    void resolvedConfiguration_data() {
        QTest::addColumn<QString>("installed"); // empty: unreadable
        QTest::addColumn<bool>("applies");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("event");
        QTest::newRow("no update") << "1.2.0" << true << "Ready" << "bootstrap_completed {duration_ms=2500, domain_index=4}";
        // When the installed version cannot be read, no update is offered and the app still
        // starts.
        QTest::newRow("no installed version") << "" << true << "Ready" << "bootstrap_completed {duration_ms=2500, domain_index=4}";
        QTest::newRow("optional") << "1.1.0" << true << "UpdateAvailable(1)" << "bootstrap_update_available {domain_index=4}";
        QTest::newRow("mandatory") << "0.9.0" << true << "UpdateAvailable(2)" << "bootstrap_update_required {domain_index=4}";
        // The configuration itself was accepted, but its address was not. This ends in a failure
        // without an offline choice, as the cache is empty in this test.
        QTest::newRow("address refused") << "1.2.0" << false << "Failed(0)"
                                         << "bootstrap_config_invalid {domain_index=4, error_type=invalidConfig}";
    }
    void resolvedConfiguration() {
        QFETCH(QString, installed);
        QFETCH(bool, applies);
        QFETCH(QString, state);
        QFETCH(QString, event);
        Rig r;
        // Set before start, and each row is judged against a minimum of 1.0.0 and a latest version
        // of 1.2.0. So 1.1.0 gets an optional update and 0.9.0 a mandatory one.
        r.installed = installed.isEmpty() ? std::nullopt : SemVer::tryParse(installed);
        r.applies = applies;
        r.cache.setValue(std::nullopt);
        r.startAndWaitForWalk();
        // Moved while the walk is still pending, so the completed event has to report a duration
        // of 2500 ms.
        r.clock.advanceBy(2500ms);
        r.resolve(0, configWith("1.0.0", true, "1.2.0", false), 4);
        QTRY_COMPARE(r.state(), state);
        QCOMPARE(r.events.last(), event);
    }

    void exhaustedWalkFailsAndRetryStartsAnother() {
        Rig r;
        r.startAndWaitForWalk();
        // The walk found no mirror but hands over a cached configuration, and that alone allows
        // the offline choice: the cache future is never answered here.
        r.walks[0].result.setValue(BootstrapResolution(BootstrapExhausted{configWith("1.0.0", false, "1.2.0", false)}));
        QTRY_COMPARE(r.state(), QStringLiteral("Failed(1)"));
        (void)launch(r.controller->retry());
        QTRY_COMPARE(r.walks.size(), 2);
        // A retry starts clean and takes back the offline choice of the failed walk.
        QCOMPARE(r.state(), QStringLiteral("Resolving(0,0)"));
        r.walks[1].result.setValue(BootstrapResolution(BootstrapExhausted{std::nullopt}));
        QTRY_COMPARE(r.state(), QStringLiteral("Failed(0)"));
        r.controller->continueOffline(); // not offered: nothing goes offline
        QCOMPARE(r.wentOffline, 0);
        QCOMPARE(r.state(), QStringLiteral("Failed(0)"));
        // A walk that throws is a failure too, never an escape.
        r.walks.clear();
        (void)launch(r.controller->retry());
        // The list was cleared before this retry, so index 0 is the new walk.
        QTRY_COMPARE(r.walks.size(), 1);
        r.walks[0].result.setError(std::make_exception_ptr(std::runtime_error("boom")));
        QTRY_COMPARE(r.state(), QStringLiteral("Failed(0)"));
    }

    void optionalUpdateProgressAndOutcomes() {
        Rig r;
        r.installed = v("1.1.0");
        r.startAndWaitForWalk();
        r.resolve(0, configWith("1.0.0", true, "1.2.0", false), 2);
        QTRY_COMPARE(r.state(), QStringLiteral("UpdateAvailable(1)"));
        // Drops the states of the walk so that the comparison below sees only the update.
        r.states.clear();
        (void)launch(r.controller->startUpdate());
        QTRY_COMPARE(r.installer->calls.size(), 1);
        QCOMPARE(r.installer->calls[0].update.downloadUrl, QUrl(QStringLiteral("https://dl.example/velnoria-1.2.0.deb")));
        for (double p : {0.005, 0.012, 0.013, std::nan(""), 1.0}) r.installer->calls[0].progress(p);
        // The leading Updating(0,0) comes from the start of the update. Small steps are not
        // published: 0.005 is too close to 0, and 0.013 too close to 0.012. NaN is treated as 0,
        // which is far enough from 0.012 to be published.
        QCOMPARE(r.states, (QStringList{"Updating(0,0)", "Updating(0.012,0)", "Updating(0,0)", "Updating(1,0)"}));

        r.controller->cancelUpdate();
        // The offer is back at once, without waiting for the installer to notice the cancelled
        // token.
        QCOMPARE(r.state(), QStringLiteral("UpdateAvailable(1)"));
        QVERIFY(r.installer->calls[0].token->isCancelled());
        r.installer->calls[0].outcome.setValue(UpdateInstallOutcome::openedExternally); // too late: ignored
        r.settle();
        QCOMPARE(r.state(), QStringLiteral("UpdateAvailable(1)"));

        (void)launch(r.controller->startUpdate());
        // Starting again makes a second install call with its own future, so the late answer to
        // the first cannot touch it.
        QTRY_COMPARE(r.installer->calls.size(), 2);
        r.installer->calls[1].outcome.setValue(UpdateInstallOutcome::downloadFailed);
        QTRY_COMPARE(r.state(), QStringLiteral("UpdateError(1,0)"));
        r.controller->skipUpdate();
        // An optional update can also be skipped after it failed, and the start then counts as
        // completed.
        QCOMPARE(r.state(), QStringLiteral("Ready"));
        QVERIFY(r.events.last().startsWith(QLatin1String("bootstrap_completed {")));
    }

    void mandatoryUpdateCannotBeLeft() {
        Rig r;
        r.installed = v("1.0.0");
        r.startAndWaitForWalk();
        // The installed 1.0.0 is below the minimum of 1.1.0, so the update is mandatory with the
        // offer switched off.
        r.resolve(0, configWith("1.1.0", false, "1.1.0", false), 0);
        QTRY_COMPARE(r.state(), QStringLiteral("UpdateAvailable(2)"));
        r.controller->skipUpdate();
        QCOMPARE(r.state(), QStringLiteral("UpdateAvailable(2)"));
        (void)launch(r.controller->startUpdate());
        QTRY_COMPARE(r.installer->calls.size(), 1);
        // Cancelling is ignored while a mandatory update runs, so the state stays at Updating.
        r.controller->cancelUpdate();
        QCOMPARE(r.state(), QStringLiteral("Updating(0,1)"));
        r.installer->calls[0].outcome.setValue(UpdateInstallOutcome::installFailed);
        QTRY_COMPARE(r.state(), QStringLiteral("UpdateError(3,1)"));
        r.controller->skipUpdate();
        QCOMPARE(r.state(), QStringLiteral("UpdateError(3,1)"));
        (void)launch(r.controller->retry());
        // After an update error, retry runs the installer again; after a failed walk it starts
        // another walk.
        QTRY_COMPARE(r.installer->calls.size(), 2);
        r.installer->calls[1].outcome.setValue(UpdateInstallOutcome::openedExternally);
        // Opening the download elsewhere does not make the app ready. The mandatory offer comes
        // back.
        QTRY_COMPARE(r.state(), QStringLiteral("UpdateAvailable(2)"));
    }

    void disposeStopsEverything() {
        Rig r;
        r.startAndWaitForWalk();
        r.controller->dispose();
        QVERIFY(r.walks[0].token->isCancelled());
        // Taken after dispose, so neither the late answer of the walk nor the retry may publish
        // anything beyond this count.
        const int published = int(r.states.size());
        r.resolve(0, configWith("1.0.0", false, "1.2.0", false), 1);
        (void)launch(r.controller->retry());
        r.settle();
        QCOMPARE(int(r.states.size()), published);
    }

    void desktopInstallerOpensTheDownloadAddress() {
        FakeLauncher launcher;
        auto port = std::make_shared<LauncherExternalLinkPort>(launcher.function());
        IoUpdateInstaller installer(port);
        UpdateConfig update = configWith("1.0.0", true, "1.2.0", false).update;
        auto token = std::make_shared<CancellationToken>();
        // The progress callback is left empty, which the installer has to accept.
        QCOMPARE(waitForOrThrow(installer.install(update, token, {})), UpdateInstallOutcome::openedExternally);
        QCOMPARE(launcher.launched, QList<QUrl>{update.downloadUrl});
        launcher.answer = false;
        QCOMPARE(waitForOrThrow(installer.install(update, token, {})), UpdateInstallOutcome::installFailed);
        token->cancel();
        QCOMPARE(waitForOrThrow(installer.install(update, token, {})), UpdateInstallOutcome::cancelled);
        // The refused launch was still an attempt and is counted. The cancelled install returned
        // before asking the launcher, so the count stays at two.
        QCOMPARE(launcher.launched.size(), 2);
    }
};

VEL_TEST_MAIN_CORE(TestBootstrapController)
#include "tst_bootstrap_controller.moc"
