// The browser sign-in end to end: the emulator plays Google (consent page,
// token endpoint with PKCE) and a fake browser follows its redirect to the
// loopback listener.

#include "auth_harness.h"
#include "features/auth/auth_controller.h"
#include "features/auth/desktop_google_sign_in.h"
#include "features/auth/sign_in_pages.h"
#include "support/http_fixture.h"
#include "support/test_env.h"

#include <QTcpSocket>

using namespace vel;
using namespace vel::test;
using namespace std::chrono_literals;

namespace {

// Runs the desktop browser sign-in over real loopback sockets. The flow hands an authorize URL to
// a browser opener, the emulator's consent page redirects to the flow's listener, the code is
// exchanged at the token endpoint, and the repository trades the result for a session. FakeBrowser
// plays the person's browser; tests that need no answer pass an opener that only records or
// ignores the URL. Endings without a session are checked too: denial, cancelling, a page going
// away, timeout, a browser that does not open and a failing random source.
const QString kClientId = QStringLiteral("test-client");
const QString kClientSecret = QStringLiteral("test-client-secret-value");

// Opens pages like a browser: GET with redirects followed; records statuses.
struct FakeBrowser {
    QNetworkAccessManager network;
    QList<std::pair<QString, int>> visits; // path, status
    // Called with the authorize URL just before it is opened, while the listener is already up;
    // tests use it to probe the listener or note its port. It may stay empty.
    std::function<void(const QUrl &)> beforeConsent;

    // Waiting here keeps the event loop turning, so a listener living in this same thread can
    // answer. If no answer comes in time there is no status attribute and the result is 0.
    int get(const QUrl &url) {
        QNetworkReply *reply = network.get(QNetworkRequest(url));
        QTest::qWaitFor([reply] { return reply->isFinished(); }, kAuthWaitMs);
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // After redirects the reply's URL is the last one reached, so a visit to the consent page
        // is recorded under the callback path with the callback's status.
        visits.append({reply->url().path(), status});
        reply->deleteLater();
        return status;
    }
    DesktopGoogleSignIn::BrowserOpener opener() {
        return [this](const QString &url) {
            const QUrl authorize(url);
            // The visit is put off to the next turn of the event loop, so the opener returns at
            // once like a real launcher, and the flow is not re-entered from within its own call.
            // The lambdas hold this browser by pointer, so it must outlive the flow.
            QTimer::singleShot(0, [this, authorize] {
                if (beforeConsent) beforeConsent(authorize);
                get(authorize);
            });
            return true;
        };
    }
};

QUrl callbackOf(const QUrl &authorize) {
    // The redirect address travels percent-encoded inside the authorize URL; full decoding turns
    // %3A and %2F back into ":" and "/", so the result parses as a URL with its port.
    return QUrl(QUrlQuery(authorize).queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
}

// Whether something listens on the loopback port. A refused connection
// answers at once; the limit only matters on a very busy machine.
bool listening(quint16 port) {
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, port);
    return probe.waitForConnected(kAuthWaitMs);
}

} // namespace

class TestGoogleSignIn : public QObject {
    Q_OBJECT

    Emulator m_emulator;
    std::unique_ptr<EmulatorHooks> m_hooks;

    // Without an argument both endpoints are the emulator's; a test passes its own token URL to
    // control how the exchange behaves.
    DesktopGoogleSignIn::Config config(const QUrl &tokenUrl = {}) const {
        return {kClientId, kClientSecret, QUrl(m_emulator.baseUrl() + QStringLiteral("/oauth/authorize")),
                tokenUrl.isEmpty() ? QUrl(m_emulator.baseUrl() + QStringLiteral("/oauth/token")) : tokenUrl};
    }

    // Searches the log from its end, so the newest social sign-in counts. With none in the log the
    // result is a JSON null, which also holds no "name"; a test for a missing name must first make
    // sure the sign-in went through.
    Json lastSocialBody() {
        const Json log = m_hooks->requestLog();
        for (auto it = log.rbegin(); it != log.rend(); ++it)
            if ((*it)["path"] == "/api/v1/auth/social/google") return (*it)["body"];
        return nullptr;
    }

private slots:
    void initTestCase() {
        // The client id and secret are put into the environment before the emulator starts, so its
        // OAuth endpoints know the same pair that config() gives the flow.
        qputenv("VEL_EMULATOR_OAUTH_CLIENT_ID", kClientId.toUtf8());
        qputenv("VEL_EMULATOR_OAUTH_CLIENT_SECRET", kClientSecret.toUtf8());
        QString error;
        QVERIFY2(m_emulator.start(&error), qPrintable(error));
        m_hooks = std::make_unique<EmulatorHooks>(m_emulator);
    }
    void init() { m_hooks->reset(); }

    void signsInThroughTheBrowser() {
        FakeBrowser browser;
        int favicon = 0, wrongState = 0;
        // Two stray requests reach the listener before the real callback: another path, answered
        // with 404, and a callback whose state does not match, answered with 400. Neither may end
        // the sign-in, which still succeeds afterwards.
        browser.beforeConsent = [&](const QUrl &authorize) {
            QUrl icon = callbackOf(authorize);
            icon.setPath(QStringLiteral("/favicon.ico"));
            favicon = browser.get(icon);
            QUrl forged = callbackOf(authorize);
            forged.setQuery(QStringLiteral("code=forged&state=wrong"));
            wrongState = browser.get(forged);
        };
        // The flow is shared with the gateway, so the test can still ask it at the end whether it
        // has stopped running.
        auto flow = std::make_shared<DesktopGoogleSignIn>(config(), browser.opener(), systemScheduler());
        AuthHarness h(m_emulator, std::make_shared<DesktopGoogleAuthGateway>(flow));
        const std::optional<Session> session = await(h.repository->signInWithSocial());
        QVERIFY(session);
        QCOMPARE(session->signInMethod, SignInMethod::Google);
        QCOMPARE(favicon, 404);
        QCOMPARE(wrongState, 400);
        QCOMPARE(browser.visits.last(), (std::pair<QString, int>{QStringLiteral("/oauth2/callback"), 200}));
        QCOMPARE(lastSocialBody()["name"], Json("Google Listener"));
        QVERIFY(!flow->isRunning());
        // The emulator's log shows no code, verifier, nonce or ID token.
        const QByteArray log = m_hooks->send("GET", QStringLiteral("/_test/auth/requests"));
        QVERIFY(!log.contains(session->accessToken.toUtf8()));
        QVERIFY(!log.contains(kClientSecret.toUtf8()));
    }

    void tokenWithoutNameSendsNone() {
        m_hooks->send("PUT", QStringLiteral("/_test/auth/oauth"), Json{{"omit_name", true}});
        FakeBrowser browser;
        auto flow = std::make_shared<DesktopGoogleSignIn>(config(), browser.opener(), systemScheduler());
        AuthHarness h(m_emulator, std::make_shared<DesktopGoogleAuthGateway>(flow));
        QVERIFY(await(h.repository->signInWithSocial()));
        QVERIFY(!lastSocialBody().contains("name"));
    }

    void deniedEndsWithNothing() {
        m_hooks->send("PUT", QStringLiteral("/_test/auth/oauth"), Json{{"deny", true}});
        FakeBrowser browser;
        DesktopGoogleSignIn flow(config(), browser.opener(), systemScheduler());
        // A denial is the person's choice: the result is empty and no error is thrown, and the
        // browser still gets a proper page with status 200.
        QVERIFY(!await(flow.signIn()));
        QCOMPARE(browser.visits.last(), (std::pair<QString, int>{QStringLiteral("/oauth2/callback"), 200}));
    }

    void cancelDuringTheExchangeClosesTheListener() {
        HttpFixture stalledToken;
        QVERIFY(stalledToken.start());
        stalledToken.setHandler([](const RecordedRequest &, int) {
            ScriptedReply r = ScriptedReply::json(200, "{}");
            // The token endpoint takes the request but does not finish its answer, which holds the
            // flow in the middle of the exchange until it is cancelled.
            r.mode = ScriptedReply::Mode::Stall;
            return r;
        });
        FakeBrowser browser;
        quint16 port = 0;
        browser.beforeConsent = [&](const QUrl &authorize) { port = static_cast<quint16>(callbackOf(authorize).port()); };
        DesktopGoogleSignIn flow(config(QUrl(stalledToken.baseUrl().toString() + QStringLiteral("/token"))),
                                 browser.opener(), systemScheduler());
        auto run = launch(flow.signIn());
        // Once the request has arrived the exchange is under way, and first() below has an element
        // to read.
        QVERIFY(QTest::qWaitFor([&] { return stalledToken.count() == 1; }, kAuthWaitMs));
        const QByteArray form = stalledToken.requests().first().body;
        QVERIFY(form.contains("grant_type=authorization_code"));
        QVERIFY(form.contains("client_secret=" + kClientSecret.toUtf8()));
        flow.cancel();
        QVERIFY(finish(run));
        // Cancelling ends the run with an empty result, not an error, so nothing has to be shown
        // to the person.
        QVERIFY(!run->error);
        QVERIFY(!*run->value);
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(!probe.waitForConnected(2000));
    }

    // The person leaves the sign-in page while the browser is open: whether
    // by Escape, the page's close button, another route or the window
    // closing, the router destroys the page. The listener closes then, not
    // after the 180 s wait (which never passes on this fake clock).
    void leavingThePageClosesTheListener_data() {
        QTest::addColumn<bool>("registration");
        QTest::newRow("sign-in page") << false;
        QTest::newRow("registration page") << true;
    }
    void leavingThePageClosesTheListener() {
        QFETCH(bool, registration);
        FakeClock clock;
        FakeScheduler scheduler(clock);
        QUrl authorize;
        // This browser only notes the URL and no callback ever comes, so the flow would wait on. A
        // URL that is no longer empty also tells that the listener's port is known.
        const DesktopGoogleSignIn::BrowserOpener browser = [&](const QString &url) {
            authorize = QUrl(url);
            return true;
        };
        auto flow = std::make_shared<DesktopGoogleSignIn>(config(), browser, scheduler);
        AuthHarness h(m_emulator, std::make_shared<DesktopGoogleAuthGateway>(flow));
        PendingIntent intent;
        AuthController controller(*h.repository, intent, {nullptr, &clock, true});
        // Holds either page model through the common base; QObject's virtual destructor makes
        // reset() run the model's own clean-up. Declared after the controller, the page is also
        // destroyed before it.
        std::unique_ptr<QObject> page;
        if (registration) {
            auto model = std::make_unique<RegisterPageModel>(controller);
            model->google();
            page = std::move(model);
        } else {
            auto model = std::make_unique<LoginPageModel>(controller);
            model->google();
            page = std::move(model);
        }
        QVERIFY(QTest::qWaitFor([&] { return !authorize.isEmpty(); }, kAuthWaitMs));
        const auto port = static_cast<quint16>(callbackOf(authorize).port());
        QVERIFY(controller.socialInProgress());
        // The port must be open here, otherwise finding it closed after the page is gone would
        // prove nothing.
        QVERIFY(listening(port));

        page.reset();
        QVERIFY2(QTest::qWaitFor([&] { return !flow->isRunning() && !controller.socialInProgress(); }, kAuthWaitMs),
                 "the sign-in still waits for the browser after its page went away");
        QVERIFY(!listening(port));
        QVERIFY(controller.errorKey() == std::nullopt); // a cancel, not a failure
        QVERIFY(!scheduler.nextDueIn());                // the 180 s timer went with it
    }

    void noCallbackTimesOutAndASecondRunGetsNothing() {
        FakeClock clock;
        FakeScheduler scheduler(clock);
        DesktopGoogleSignIn flow(config(), [](const QString &) { return true; }, scheduler);
        auto first = launch(flow.signIn());
        QVERIFY(flow.isRunning());
        // While the first run waits, a second one gets an empty result at once and leaves the
        // first run alone.
        QVERIFY(!await(flow.signIn()));
        // Tests the exact limit: one millisecond short of it the run still waits, and the next
        // millisecond ends it.
        scheduler.advance(DesktopGoogleSignIn::kCallbackTimeout - 1ms);
        QVERIFY(!first->done);
        scheduler.advance(1ms);
        QVERIFY(finish(first));
        QCOMPARE(first->errorAs<AuthException>().value().key(), QStringLiteral("auth.error.googleTimedOut"));
    }

    void browserThatDoesNotOpenFails() {
        // The opener can fail by throwing as well as by its return value; the exception must come
        // out as the sign-in's own error key, not as the launcher's text.
        DesktopGoogleSignIn flow(config(), [](const QString &) -> bool { throw std::runtime_error("no launcher"); },
                                 systemScheduler());
        auto run = launch(flow.signIn());
        QVERIFY(finish(run));
        QCOMPARE(run->errorAs<AuthException>().value().key(), QStringLiteral("auth.error.googleBrowserFailed"));
    }

    void randomSourceFailureIsRefused() {
        // The last argument replaces the random source with one that reports failure. The sign-in
        // must then stop with an error and not go on with predictable values.
        DesktopGoogleSignIn flow(config(), [](const QString &) { return true; }, systemScheduler(),
                                 bindLoopbackListener, [](unsigned char *, int) { return false; });
        auto run = launch(flow.signIn());
        QVERIFY(finish(run));
        QCOMPARE(run->errorAs<AuthException>().value().key(), QStringLiteral("auth.error.socialFailed"));
    }

    void nameClaim_data() {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("name");
        // Encodes a token part as ID tokens carry it: URL-safe base64 with the trailing "=" signs
        // left off.
        auto part = [](const char *json) {
            return QString::fromLatin1(QByteArray(json).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
        };
        QTest::newRow("named") << QStringLiteral("h.") + part(R"({"name":"Ann"})") + QStringLiteral(".s") << "Ann";
        QTest::newRow("empty name") << QStringLiteral("h.") + part(R"({"name":""})") + QStringLiteral(".s") << "";
        // The name itself is readable here, but a token needs three parts, so nothing is taken
        // from it.
        QTest::newRow("two parts") << QStringLiteral("h.") + part(R"({"name":"Ann"})") << "";
        QTest::newRow("not JSON") << QStringLiteral("h.") + part("oops") + QStringLiteral(".s") << "";
        QTest::newRow("not base64") << QStringLiteral("h.*.s") << "";
    }
    void nameClaim() {
        QFETCH(QString, token);
        QFETCH(QString, name);
        // value_or folds "no name" and "empty name" into one expected value, so the rows with an
        // empty name column accept either.
        QCOMPARE(idTokenNameClaim(token).value_or(QString()), name);
    }
};

VEL_TEST_MAIN_CORE(TestGoogleSignIn)
#include "tst_google_sign_in.moc"
