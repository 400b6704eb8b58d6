// The sign-in state holder: how each failure becomes a message key, the
// guest's data copied to the new account, and the return-target rules.

#include "auth_harness.h"
#include "core/analytics/recording_sink.h"
#include "core/history/watch_history.h"
#include "core/network/active_profile.h"
#include "core/playback/queue/queue_store.h"
#include "core/storage/preferences_store.h"
#include "features/auth/auth_controller.h"
#include "features/auth/auth_kit.h"
#include "features/home/viewing_scope.h"
#include "core/widgets/chrome/chrome_ports.h"
#include "core/l10n/l10n_support.h"
#include "app_localizations.h"
#include "support/fake_clock.h"
#include "support/test_env.h"

#include <QRegularExpression>
#include <QScopeGuard>

using namespace vel;
using namespace vel::test;
using namespace std::chrono_literals;

namespace {

// Puts the controller on a repository that talks to the emulator, with in-memory preferences for
// the guest data a sign-in copies. The controller's clock is auth.clock, so a test moves its time
// there. controller is declared last because it is initialised from the other members, and it is
// therefore destroyed before them.
struct ControllerHarness {
    AuthHarness auth;
    std::unique_ptr<PreferencesStore> preferences = PreferencesStore::inMemory();
    PendingIntent intent;
    AuthController controller;

    explicit ControllerHarness(const Emulator &emulator, std::shared_ptr<SecureStore> store = nullptr)
        : auth(emulator, nullptr, std::move(store)),
          controller(*auth.repository, intent, {preferences.get(), &auth.clock, false}) {}
};

// A desktop keyring whose prompt the person cancelled: every write is refused.
class RefusingSecureStore final : public SecureStore {
public:
    // Nothing is found in the store, so the harness starts signed out and the failure waits for
    // the first write.
    QCoro::Task<std::optional<QString>> read(QString) override { co_return std::nullopt; }
    // The co_return after the throw is not reached, but it makes this function a coroutine. The
    // exception is then kept in the task and comes out where the task is awaited, not from the
    // plain call.
    QCoro::Task<> write(QString, QString) override {
        throw SecureStoreError(SecureStoreError::Kind::AccessDenied, "secure store: the prompt was dismissed");
        co_return;
    }
    QCoro::Task<> remove(QString) override { co_return; }
};

class FakeGateway final : public NativeGoogleAuthGateway {
public:
    // An empty result, as opposed to an exception, is how the gateway reports that the person
    // backed out.
    QCoro::Task<std::optional<GoogleAuthResult>> signIn() override { co_return std::nullopt; }
    void cancelSignIn() override {}
};

} // namespace

// Tests that need the service share one emulator, whose hooks init() resets before every test and
// data row; the demo tests run on DemoAuthRepository without it. Controllers are local to the test
// that makes them, so sign-in state does not carry over.
class TestAuthController : public QObject {
    Q_OBJECT

    Emulator m_emulator;
    std::unique_ptr<EmulatorHooks> m_hooks;

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(m_emulator.start(&error), qPrintable(error));
        m_hooks = std::make_unique<EmulatorHooks>(m_emulator);
    }
    void init() { m_hooks->reset(); }

    // script is empty for the emulator's natural answer, the word dead for a service that is gone,
    // or a JSON reply for the next request. message is the service text the controller passes on,
    // empty where the key alone must do.
    void failuresBecomeMessageKeys_data() {
        QTest::addColumn<QString>("flow"); // "login" or "register"
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("message");
        QTest::newRow("wrong credentials hide the service's text")
            << "login" << "listener@example.com" << "nope-nope-1" << "" << "auth.error.wrongCredentials" << "";
        QTest::newRow("deactivated") << "login" << "locked@example.com" << "locked-pass-1" << ""
                                     << "auth.error.accountDeactivated" << "";
        // The credentials are right here, so the missing answer is what fails the login.
        QTest::newRow("no answer") << "login" << "listener@example.com" << "listen-pass-1" << "dead"
                                   << "auth.error.loginFailed" << "";
        QTest::newRow("field message first")
            << "register" << "listener@example.com" << "long-enough-1" << "" << "auth.error.registerFailed"
            << "The email has already been taken.";
        QTest::newRow("validation without fields gives the message")
            << "register" << "new@example.com" << "long-enough-1"
            << R"({"status":422,"code":"VALIDATION_ERROR","message":"Email in use"})" << "auth.error.registerFailed"
            << "Email in use";
        QTest::newRow("neither") << "register" << "new@example.com" << "long-enough-1"
                                 << R"({"status":422,"code":"VALIDATION_ERROR","message":""})"
                                 << "auth.error.registerFailed" << "";
    }
    void failuresBecomeMessageKeys() {
        QFETCH(QString, flow);
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, script);
        QFETCH(QString, key);
        QFETCH(QString, message);
        std::unique_ptr<ControllerHarness> h;
        std::unique_ptr<Emulator> dead;
        if (script == QLatin1String("dead")) {
            // An emulator that stopped: nothing answers on its port.
            dead = std::make_unique<Emulator>();
            QString error;
            QVERIFY(dead->start(&error));
            h = std::make_unique<ControllerHarness>(*dead);
            // Stopped only after the harness was built over it, so the login meets an address that
            // used to answer.
            dead->stop();
        } else {
            h = std::make_unique<ControllerHarness>(m_emulator);
            if (!script.isEmpty()) m_hooks->failNext(flow, json::parse(script.toStdString()));
        }
        // The login e-mail gets two spaces in front; the deactivated row still reaches its
        // account, which shows that the padding makes no difference.
        const bool ok = flow == QLatin1String("login")
                            ? await(h->controller.login(QStringLiteral("  ") + email, password))
                            : await(h->controller.registerAccount(QStringLiteral("New"), email, password));
        QVERIFY(!ok);
        QCOMPARE(h->controller.errorKeyText(), key);
        QCOMPARE(h->controller.serverMessageText(), message);
        QVERIFY(!h->controller.busy());
        QVERIFY(!h->controller.signedIn());
    }

    // The password was right; only keeping the session failed, and the
    // message says so.
    void aKeyringThatRefusesTheSessionIsNamed() {
        ControllerHarness h(m_emulator, std::make_shared<RefusingSecureStore>());
        QVERIFY(!await(h.controller.login(QStringLiteral("listener@example.com"), QStringLiteral("listen-pass-1"))));
        QCOMPARE(h.controller.errorKeyText(), QStringLiteral("auth.error.sessionNotStored"));
        QVERIFY(!h.controller.signedIn());
        // Checked on the repository as well, since a session held only in memory would be lost at
        // the next start.
        QVERIFY(!h.auth.repository->currentSession());
        QCOMPARE(authErrorText(QStringLiteral("auth.error.sessionNotStored")),
                 currentLocalizations().authErrSessionNotStored());
    }

    // Records history, a queue and a favourite under the guest profile p1, signs in, and finds the
    // same data under the account's id u7. It is a copy: the guest's own entries must still be
    // there afterwards.
    void guestDataFollowsTheSignIn() {
        ControllerHarness h(m_emulator);
        activeProfileId().setValue(QStringLiteral("p1"));
        // Both this store and the queue store below sit on the harness's preferences, the ones the
        // controller was given, so the copy made by login() is visible through them.
        WatchHistoryStore history(*h.preferences, h.auth.clock);
        const WatchHistoryStore::Progress older{.duration = 100s, .kind = MediaKind::Movie,
                                                .mediaId = QStringLiteral("m-old"), .position = 10s,
                                                .profileId = QStringLiteral("p1")};
        await(history.recordProgress(older));
        // The minute between the two records gives them different times, which is what settles
        // their order below.
        h.auth.clock.advanceBy(60s);
        const WatchHistoryStore::Progress newer{.duration = 200s, .kind = MediaKind::Song,
                                                .mediaId = QStringLiteral("s-new"), .position = 20s,
                                                .profileId = QStringLiteral("p1")};
        await(history.recordProgress(newer));
        QueueStore queues(*h.preferences, h.auth.clock);
        QueueSnapshot queue;
        queue.currentId = QStringLiteral("s-new");
        queue.upcomingIds = {QStringLiteral("s-2")};
        queue.savedAt = epochMicrosOf(h.auth.clock.now());
        queues.save(QStringLiteral("p1"), queue);
        favoritesPort().add(QStringLiteral("p1"), QStringLiteral("liked-1"));

        QVERIFY(await(h.controller.login(kListenerEmail, kListenerPassword)));

        QCOMPARE(h.controller.userId(), QStringLiteral("u7"));
        QCOMPARE(h.controller.loginEpoch(), 1);
        auto ids = [&](const QString &profile) {
            QStringList out;
            for (const auto &e : history.loadAll(profile)) out << e.mediaId;
            return out;
        };
        // Newest first: s-new was recorded 60 seconds after m-old.
        QCOMPARE(ids(QStringLiteral("u7")), (QStringList{QStringLiteral("s-new"), QStringLiteral("m-old")}));
        QCOMPARE(ids(QStringLiteral("p1")), ids(QStringLiteral("u7")));
        // The position travels with the entry: 20 seconds come back as 20000 milliseconds.
        QCOMPARE(history.loadAll(QStringLiteral("u7")).first().positionMs, 20000);
        QCOMPARE(queues.load(QStringLiteral("u7"))->upcomingIds, queue.upcomingIds);
        QVERIFY(queues.load(QStringLiteral("p1")));
        QCOMPARE(favoritesPort().ids(QStringLiteral("u7")), QStringList{QStringLiteral("liked-1")});
        QCOMPARE(favoritesPort().ids(QStringLiteral("p1")), QStringList{QStringLiteral("liked-1")});
    }

    // The session port start-up installs names the signed-in account, so what
    // is kept per viewing scope (the detail cache) is the account's, not the
    // guest's.
    void theAppsSessionPortNamesTheAccount_data() {
        // flow is a comma-separated list of steps run in order, and named says whether a session
        // is left at the end: login,logout signs in and out again, so no account is named.
        QTest::addColumn<QString>("flow");
        QTest::addColumn<bool>("named");
        QTest::newRow("nobody signed in") << "" << false;
        QTest::newRow("the member signed in") << "login" << true;
        QTest::newRow("a newly registered account") << "register" << true;
        QTest::newRow("the member signed out") << "login,logout" << false;
    }
    void theAppsSessionPortNamesTheAccount() {
        QFETCH(QString, flow);
        QFETCH(bool, named);
        ControllerHarness h(m_emulator);
        AuthSessionPort port(h.controller);
        chrome::installSessionPort(&port);
        // The installed port is app-wide and points at a local object. The guard is declared after
        // port, so it runs first and takes the pointer away before port is destroyed, also when a
        // QVERIFY returns early.
        const auto uninstall = qScopeGuard([] { chrome::installSessionPort(nullptr); });
        // SkipEmptyParts matters for the empty flow: without it the split gives one empty step,
        // which would fall through to the logout branch.
        for (const QString &step : flow.split(u',', Qt::SkipEmptyParts)) {
            if (step == QLatin1String("login"))
                QVERIFY(await(h.controller.login(QStringLiteral("listener@example.com"), QStringLiteral("listen-pass-1"))));
            else if (step == QLatin1String("register"))
                QVERIFY(await(h.controller.registerAccount(QStringLiteral("Scoped"), QStringLiteral("scoped@example.com"),
                                                                    QStringLiteral("scoped-pass-1"))));
            else await(h.controller.logout(false));
        }
        const std::optional<Session> session = h.auth.repository->currentSession();
        QCOMPARE(session.has_value(), named);
        const std::optional<QString> user = session ? std::optional(session->userId) : std::nullopt;
        QCOMPARE(port.userId(), user);
        // The scope key is the account id, or guest without one, followed by a colon and the
        // profile, so nobody signed in gives guest:p1.
        QCOMPARE(viewingScopeKey(), user.value_or(QStringLiteral("guest")) + QStringLiteral(":p1"));
    }

    // Both changes are made on the repository, not through the controller, which has to pick them
    // up by itself.
    void signOutAndRefreshReachTheController() {
        ControllerHarness h(m_emulator);
        QVERIFY(await(h.controller.login(kListenerEmail, kListenerPassword)));
        const QString before = h.auth.repository->currentSession()->accessToken;
        QCOMPARE(await(h.auth.repository->refreshSession()), RefreshOutcome::Refreshed);
        // The two events are the sign-in and the refresh. They are waited for because they may
        // arrive after the awaited call has returned.
        QVERIFY(QTest::qWaitFor([&] { return h.auth.events.size() == 2; }, kAuthWaitMs));
        QVERIFY(h.controller.session()->accessToken != before);
        h.auth.repository->handleAuthFailure();
        QVERIFY(QTest::qWaitFor([&] { return !h.controller.signedIn(); }, kAuthWaitMs));
    }

    // Starts a login without waiting for it, so that the social sign-in comes while the controller
    // is busy, and then tries again once it is free.
    void socialRefusesWhileBusyAndCancelledEndsQuietly() {
        AuthHarness auth(m_emulator, std::make_shared<FakeGateway>());
        PendingIntent intent;
        AuthController controller(*auth.repository, intent, {});
        auto login = launch(controller.login(kListenerEmail, kListenerPassword));
        QVERIFY(!await(controller.signInWithSocial())); // refused at once: a login runs
        QVERIFY(controller.busy());
        QVERIFY(finish(login));
        QVERIFY(*login->value);
        QVERIFY(!await(controller.signInWithSocial())); // the fake user cancels
        // Cancelling is not a failure: no error key is left to show.
        QVERIFY(controller.errorKey() == std::nullopt);
        QVERIFY(!controller.socialInProgress());
    }

    // The first argument is the typed confirmation and the second the password. The listener has a
    // password, so the word DELETE alone is not enough.
    void deleteAccountKeys() {
        ControllerHarness h(m_emulator);
        QVERIFY(await(h.controller.login(kListenerEmail, kListenerPassword)));
        QVERIFY(!await(h.controller.deleteAccount(QStringLiteral("DELETE"), std::nullopt)));
        QCOMPARE(h.controller.errorKeyText(), QStringLiteral("auth.error.deleteNeedsPassword"));
        QVERIFY(!await(h.controller.deleteAccount(std::nullopt, QStringLiteral("wrong"))));
        QCOMPARE(h.controller.errorKeyText(), QStringLiteral("auth.error.wrongPassword"));
        QVERIFY(await(h.controller.deleteAccount(std::nullopt, kListenerPassword)));
        QVERIFY(!h.controller.signedIn());
        QVERIFY(h.controller.consumeAccountDeletionCompleted());
        // The flag is cleared by reading it, so the completion is reported once.
        QVERIFY(!h.controller.consumeAccountDeletionCompleted());
    }

    void passwordResetRoundTrip() {
        ControllerHarness h(m_emulator);
        QVERIFY(await(h.controller.sendForgotPassword(QStringLiteral(" listener@example.com "))));
        // No mail is read in the test; the issued token comes from the emulator's own test route.
        const Json issued = json::parse(m_hooks->send("GET", QStringLiteral("/_test/auth/reset-token")));
        const QString token = QString::fromStdString(issued["token"].get<std::string>());
        QVERIFY(!await(h.controller.resetPassword(kListenerEmail, QStringLiteral("new-pass-123"), QStringLiteral("bad"))));
        QCOMPARE(h.controller.errorKeyText(), QStringLiteral("auth.error.resetPasswordFailed"));
        // The refused attempt above did not use up the issued token, and the space in front of it
        // makes no difference.
        QVERIFY(await(h.controller.resetPassword(kListenerEmail, QStringLiteral("new-pass-123"), QStringLiteral(" ") + token)));
        QVERIFY(h.controller.consumePasswordResetCompleted());
        QVERIFY(await(h.controller.login(kListenerEmail, QStringLiteral("new-pass-123"))));
    }

    // Runs the same controller on the demo repository, which needs no emulator but still refuses
    // an empty password, a blank name and a confirmation typed in small letters.
    void demoSourceThroughTheController() {
        DemoAuthRepository demo;
        PendingIntent intent;
        AuthController controller(demo, intent, {});
        QVERIFY(!await(controller.login(QStringLiteral("a@example.com"), QString())));
        QCOMPARE(controller.errorKeyText(), QStringLiteral("auth.error.invalidCredentials"));
        QVERIFY(!await(controller.registerAccount(QStringLiteral(" "), QStringLiteral("a@example.com"), QStringLiteral("p"))));
        QCOMPARE(controller.errorKeyText(), QStringLiteral("auth.error.invalidRegistration"));
        QVERIFY(await(controller.login(QStringLiteral("ann@example.com"), QStringLiteral("p"))));
        // The expected id is fixed, so the same address has to give the same user in each run. The
        // display name is the part before the @.
        QCOMPARE(controller.userId(), QStringLiteral("user-239517470"));
        QCOMPARE(controller.displayName(), QStringLiteral("ann"));
        QVERIFY(!await(controller.deleteAccount(QStringLiteral("delete"), std::nullopt)));
        QCOMPARE(controller.errorKeyText(), QStringLiteral("auth.error.wrongConfirmation"));
        QVERIFY(!await(controller.deleteAccount(std::nullopt, QString())));
        QCOMPARE(controller.errorKeyText(), QStringLiteral("auth.error.wrongPassword"));
        QVERIFY(await(controller.signInWithSocial()));
        QCOMPARE(controller.signInMethodName(), QStringLiteral("google"));
        await(controller.logout(false));
        QVERIFY(!controller.signedIn());
    }

    // A completed sign-in reports its method once; a refused one reports nothing.
    void signInsAreLoggedWithTheirMethod() {
        FakeClock clock;
        FakeScheduler scheduler{clock};
        auto gateway = std::make_shared<RecordingAnalyticsGateway>();
        setAppAnalytics(supportedAnalytics(true, gateway, scheduler));
        const auto restore = qScopeGuard([] { setAppAnalytics(nullptr); });
        // The sink may not be there at once, so the test waits for it before signing in; a login
        // made earlier could go unrecorded.
        QTRY_VERIFY(appAnalytics()->holdsSink());
        const auto logins = [&] { return gateway->sink->calls.filter(QRegularExpression(QStringLiteral("^login "))); };

        DemoAuthRepository demo;
        PendingIntent intent;
        AuthController controller(demo, intent, {});
        QVERIFY(!await(controller.login(QStringLiteral("ann@example.com"), QString())));
        QVERIFY(await(controller.login(QStringLiteral("ann@example.com"), QStringLiteral("p"))));
        await(controller.logout(false));
        QVERIFY(await(controller.signInWithSocial()));
        // Three attempts give two entries, since the one with the empty password was refused. The
        // comparison is retried until the calls have reached the sink.
        QTRY_COMPARE(logins(), (QStringList{QStringLiteral("login method=\"email\""),
                                            QStringLiteral("login method=\"Google\"")}));
    }

    // The device's push registration starts after every completed sign-in,
    // by e-mail or Google, and never after a refused one.
    void everySignInStartsThePushRegistration() {
        DemoAuthRepository demo;
        PendingIntent intent;
        int started = 0;
        // Counts the calls of the afterSignIn hook: the refused login leaves it at 0, the e-mail
        // login makes it 1, signing out adds nothing and the social sign-in makes it 2.
        AuthController controller(demo, intent, {.afterSignIn = [&] { ++started; }});
        QVERIFY(!await(controller.login(QStringLiteral("ann@example.com"), QString())));
        QCOMPARE(started, 0);
        QVERIFY(await(controller.login(QStringLiteral("ann@example.com"), QStringLiteral("p"))));
        QCOMPARE(started, 1);
        await(controller.logout(false));
        QCOMPARE(started, 1);
        QVERIFY(await(controller.signInWithSocial()));
        QCOMPARE(started, 2);
    }

    void pendingRouteIsConsumedOnce() {
        ControllerHarness h(m_emulator);
        h.intent.set(QStringLiteral("/album/a1"));
        // The first read takes the stored route out, so the second one gets the fallback it was
        // passed.
        QCOMPARE(h.controller.consumeRedirectRoute(QStringLiteral("/")), QStringLiteral("/album/a1"));
        QCOMPARE(h.controller.consumeRedirectRoute(QStringLiteral("/")), QStringLiteral("/"));
    }

    // The second column tells whether the path may be returned to after sign-in. The login,
    // register and reset pages are refused, since going back there would lead into the flow just
    // finished.
    void returnTarget_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<bool>("safe");
        QTest::newRow("in-app with query") << "/library?tab=2" << true;
        QTest::newRow("other site") << "https://evil.example/x" << false;
        // Starts with a slash like an in-app path, but a URL with two slashes names another host.
        QTest::newRow("two slashes") << "//evil.example/x" << false;
        QTest::newRow("relative") << "library" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("register below") << "/register/" << false;
        QTest::newRow("register with query") << "/register?x=1" << false;
        QTest::newRow("reset with token") << "/reset-password?token=x" << false;
        QTest::newRow("login itself") << "/login" << false;
        // The check respects the end of a path segment: /register/ is caught with its trailing
        // slash, while /loginx merely begins with the same letters.
        QTest::newRow("only the letters of login") << "/loginx" << true;
    }
    void returnTarget() {
        QFETCH(QString, from);
        QFETCH(bool, safe);
        QCOMPARE(authReturnTarget(from), safe ? std::optional<QString>(from) : std::nullopt);
    }

    void authLocationCarriesTheTarget() {
        const QString location = authLocation(QStringLiteral("/register?x=1"), QStringLiteral("/library?tab=2"));
        // The target has a ? and = of its own, which have to survive inside from; FullyDecoded
        // gives the value back without percent-encoding for the comparison.
        QCOMPARE(QUrlQuery(QUrl(location)).queryItemValue(QStringLiteral("from"), QUrl::FullyDecoded),
                 QStringLiteral("/library?tab=2"));
        QCOMPARE(QUrlQuery(QUrl(location)).queryItemValue(QStringLiteral("x")), QStringLiteral("1"));
        // A refused target is left out altogether, so the location comes back without a from.
        QCOMPARE(authLocation(QStringLiteral("/register"), QStringLiteral("//evil")), QStringLiteral("/register"));
    }

    // An empty key stands for an accepted address, because the test turns the validator's nullopt
    // into an empty string.
    void validators_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("key");
        QTest::newRow("blank") << "   " << "auth.validation.emailRequired";
        QTest::newRow("no dot") << "a@b" << "auth.validation.emailInvalid";
        QTest::newRow("space inside") << "a b@c.d" << "auth.validation.emailInvalid";
        QTest::newRow("fine, trimmed") << " a@b.c " << "";
    }
    void validators() {
        QFETCH(QString, email);
        QFETCH(QString, key);
        QCOMPARE(validateAuthEmail(email).value_or(QString()), key);
        QCOMPARE(validateDisplayName(QStringLiteral("  ")), std::optional<QString>(QStringLiteral("auth.validation.nameRequired")));
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its moc output has to be included here,
// after the class.
VEL_TEST_MAIN_CORE(TestAuthController)
#include "tst_auth_controller.moc"
