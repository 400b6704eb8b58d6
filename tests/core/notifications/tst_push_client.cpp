// The push client against the service emulator over real HTTP: token
// registration and withdrawal, what a tap opens and the foreground banner.
#include "core/notifications/notification_prefs.h"
#include "core/notifications/push_client.h"
#include "core/notifications/navigator_key.h"
#include "core/widgets/chrome/chrome_ports.h"
#include "core/storage/preferences_store.h"
#include "features/support/home_emulator.h"
#include "support/test_env.h"

using namespace vel;
using namespace vel::test;

namespace {

// A messaging service that is there and hands out `token`.
class FakeGateway final : public FirebaseMessagingGateway {
public:
    // Tests overwrite this to steer registration. Left alone, "dev-1" is the token that shows up
    // in the log, as in "POST dev-1".
    std::optional<QString> token = QStringLiteral("dev-1");
    std::optional<PushMessage> initial;
    QCoro::Task<bool> ensureInitialized() override { co_return true; }
    QCoro::Task<bool> isSupported() override { co_return true; }
    QCoro::Task<bool> requestPermission() override { co_return true; }
    // Copies: `co_return member` would move the member out.
    QCoro::Task<std::optional<QString>> getToken() override {
        std::optional<QString> copy = token;
        co_return copy;
    }
    QCoro::Task<std::optional<PushMessage>> getInitialMessage() override {
        std::optional<PushMessage> copy = initial;
        co_return copy;
    }
};

// An omitted title or body stays nullopt, while QString() passes a value that is present but
// empty. The tests use both forms, and neither may add text to a banner.
PushMessage message(Json data, std::optional<QString> title = {}, std::optional<QString> body = {}) {
    return PushMessage{std::move(title), std::move(body), std::move(data)};
}

} // namespace

class TestPushClient : public QObject {
    Q_OBJECT

    Emulator m_emulator;
    // Created in initTestCase, once the emulator has started, and shared by all the tests.
    std::unique_ptr<HomeHooks> m_hooks;

    // Turns the emulator's record of token requests into "METHOD token" strings, so one comparison
    // checks which calls arrived, with which token and in which order.
    QStringList tokenLog() {
        QStringList out;
        const Json log = json::parse(m_hooks->send("GET", QStringLiteral("/_test/devices/fcm-token")));
        for (const Json &entry : log["data"])
            out << QString::fromStdString(entry["method"].get<std::string>() + " " + entry["token"].get<std::string>());
        return out;
    }

    // One signed-in app in miniature. The client gets plain pointers to gateway, api and prefs, so
    // it is declared last and destroyed first. The lambdas capture this, so a Rig must stay where
    // it was built.
    struct Rig {
        HomeApi api;
        std::unique_ptr<PreferencesStore> preferences = PreferencesStore::inMemory();
        NotificationPrefs prefs{[this]() -> PreferencesStore & { return *preferences; }};
        FakeGateway gateway;
        QStringList opened;
        QStringList banners;
        std::unique_ptr<PushNotificationClient> client;
        Rig(const Emulator &emulator, std::optional<bool> hasPush, bool realGateway = true) : api(emulator) {
            PushNotificationClient::Dependencies deps;
            // A null gateway stands for a build with no messaging service at all.
            deps.gateway = realGateway ? &gateway : nullptr;
            deps.api = &api.client;
            deps.prefs = &prefs;
            deps.hasPush = hasPush;
            deps.routeHint = [this](const QString &location) { opened << location; };
            deps.banner = [this](const QString &text) { banners << text; };
            client = std::make_unique<PushNotificationClient>(deps);
        }
        // Drives a client task to its end and returns its answer. QVERIFY cannot be used here
        // because it returns nothing from the enclosing function, so a task that hangs or throws
        // ends the run through qFatal.
        bool run(QCoro::Task<bool> task) {
            auto pending = launch(std::move(task));
            if (!api.finish(pending) || pending->error) qFatal("push task did not finish");
            return *pending->value;
        }
    };

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(m_emulator.start(&error), qPrintable(error));
        m_hooks = std::make_unique<HomeHooks>(m_emulator);
    }
    // The emulator outlives each test, so its log is emptied first. Otherwise tokenLog() would
    // also show the requests of earlier tests.
    void init() { m_hooks->send("DELETE", QStringLiteral("/_test/devices/fcm-token")); }

    void thisBuildRegistersNothingAndWithdrawsCleanly() {
        Rig rig(m_emulator, std::nullopt, false);
        QVERIFY(!rig.run(rig.client->initAfterLogin()));
        // The preferences were not even loaded, which shows that initialization stopped before
        // asking whether the user wants push.
        QVERIFY(!rig.prefs.hydrated());
        // With nothing to withdraw, the answer is still true: false is kept for a withdrawal that
        // was tried and failed.
        QVERIFY(rig.run(rig.client->revokeTokenRegistration()));
        QVERIFY(tokenLog().isEmpty());
        // The user's choice is stored even where push cannot work.
        rig.prefs.setEnabled(false);
        QCOMPARE(rig.preferences->getBool(QStringLiteral("notifications.push_enabled")), std::optional(false));
        rig.prefs.setEnabled(true);
        QCOMPARE(rig.preferences->getBool(QStringLiteral("notifications.push_enabled")), std::optional(true));
    }

    void turnedOffPostsNothing() {
        Rig rig(m_emulator, true);
        // Written straight to the store before the client runs, as a choice left by an earlier
        // session would be.
        rig.preferences->setBool(QStringLiteral("notifications.push_enabled"), false);
        QVERIFY(!rig.run(rig.client->initAfterLogin()));
        QVERIFY(tokenLog().isEmpty());
    }

    void registersTheTokenAndOpensTheLaunchingTap() {
        Rig rig(m_emulator, true);
        rig.gateway.initial = message(Json{{"route", "/library"}});
        QVERIFY(rig.run(rig.client->initAfterLogin()));
        QCOMPARE(tokenLog(), QStringList{"POST dev-1"});
        QCOMPARE(rig.opened, QStringList{"/library"});
        // Listeners are wired once: a second sign-in posts again but opens nothing more.
        QVERIFY(rig.run(rig.client->initAfterLogin()));
        // The gateway still holds the launching message, since getInitialMessage hands out a copy,
        // so a client that asked again would open "/library" twice.
        QCOMPARE(rig.opened.size(), 1);
        emit rig.gateway.foregroundMessage(message(Json::object(), QString(), QStringLiteral("Only a body")));
        emit rig.gateway.foregroundMessage(message(Json::object()));
        // Two messages give one banner: the one without title and body shows nothing. A listener
        // connected twice by the second sign-in would have listed the text twice.
        QCOMPARE(rig.banners, QStringList{"Only a body"});
    }

    // The app's banner shows only while a root view holds the navigator key.
    void appBannerNeedsARootView() {
        Rig rig(m_emulator, true);
        // A second client without a banner callback, so its foreground messages go to the app's
        // own toasts. The client inside the rig is never initialized here.
        PushNotificationClient::Dependencies deps;
        deps.gateway = &rig.gateway;
        deps.api = &rig.api.client;
        deps.prefs = &rig.prefs;
        deps.hasPush = true;
        deps.routeHint = [](const QString &) {};
        PushNotificationClient client(deps);
        QVERIFY(rig.run(client.initAfterLogin()));
        // The toasts are one shared instance, so text left by something else would spoil the check
        // for an empty lastText().
        chrome::ChromeToasts::instance().clear();
        emit rig.gateway.foregroundMessage(message(Json::object(), QStringLiteral("Early")));
        QCOMPARE(chrome::ChromeToasts::instance().lastText(), QString());
        QObject root;
        pushNotificationNavigatorKey().setContext(&root);
        emit rig.gateway.foregroundMessage(message(Json::object(), QStringLiteral("New"), QStringLiteral("Album")));
        QCOMPARE(chrome::ChromeToasts::instance().lastText(), QStringLiteral("New — Album"));
        // The key is shared by the whole process and root is a local, so it is released before
        // root goes out of scope.
        pushNotificationNavigatorKey().release(&root);
        QVERIFY(!pushNotificationNavigatorKey().hasContext());
    }

    void failedRegistrationStillWiresTheListeners() {
        Rig rig(m_emulator, true);
        // Makes the emulator answer token requests with status 500. Initialization must still
        // return true, and the tap below must still be heard.
        m_hooks->send("PUT", QStringLiteral("/_test/devices/fcm-token/answers"), Json{{"status", 500}, {"count", 3}});
        QVERIFY(rig.run(rig.client->initAfterLogin()));
        emit rig.gateway.messageOpenedFromBackground(message(Json{{"type", "download_complete"}}));
        QCOMPARE(rig.opened, QStringList{"/downloads"});
    }

    void withdrawalFailureAnswersFalse() {
        Rig rig(m_emulator, true);
        // No sign-in came before this, so the token to withdraw comes from the gateway and not
        // from a remembered registration.
        QVERIFY(rig.run(rig.client->revokeTokenRegistration()));
        QCOMPARE(tokenLog(), QStringList{"DELETE dev-1"});
        m_hooks->send("PUT", QStringLiteral("/_test/devices/fcm-token/answers"), Json{{"status", 500}, {"count", 3}});
        QVERIFY(!rig.run(rig.client->revokeTokenRegistration()));
        // An empty token leaves nothing to withdraw, which counts as success again.
        rig.gateway.token = QString();
        QVERIFY(rig.run(rig.client->revokeTokenRegistration()));
    }

    void theEndpointWantsABearer() {
        const Json answer = json::parse(m_hooks->send("POST", QStringLiteral("/devices/fcm-token"), Json{{"token", "x"}}));
        QCOMPARE(QString::fromStdString(answer.value("error", std::string())), QStringLiteral("UNAUTHORIZED"));
        // The refused request does not appear in the log, so the log holds no calls made without a
        // bearer.
        QVERIFY(tokenLog().isEmpty());
    }

    // An empty "opens" means the tap leads nowhere. A route that is present and not empty decides
    // alone: "//x/y" is refused and its download type is not consulted. An empty route counts as
    // absent, so "download_expiring" still leads to "/downloads".
    void whatATapOpens_data() {
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("opens");
        QTest::newRow("library") << R"({"route":"/library"})" << "/library";
        QTest::newRow("outside link") << R"({"route":"https://x/y"})" << "";
        QTest::newRow("protocol relative") << R"({"route":"//x/y","type":"download_complete"})" << "";
        QTest::newRow("download done") << R"({"type":"download_complete"})" << "/downloads";
        QTest::newRow("empty route, expiring") << R"({"route":"","type":"download_expiring"})" << "/downloads";
        QTest::newRow("other type") << R"({"type":"promo"})" << "";
        QTest::newRow("route not text") << R"({"route":5})" << "";
    }
    void whatATapOpens() {
        QFETCH(QString, data);
        QFETCH(QString, opens);
        const auto target = PushNotificationClient::tapTarget(message(json::parse(data.toStdString())));
        // value_or folds a missing target and an empty one together, so the rows do not tell them
        // apart.
        QCOMPARE(target.value_or(QString()), opens);
    }

    void bannerJoinsTitleAndBody() {
        // The dash appears only between two parts that both have text. A title with an empty body
        // stays "T", with no dangling separator.
        QCOMPARE(PushNotificationClient::bannerText(message({}, QStringLiteral("T"), QStringLiteral("B"))), QStringLiteral("T — B"));
        QCOMPARE(PushNotificationClient::bannerText(message({}, QStringLiteral("T"), QString())), QStringLiteral("T"));
        QCOMPARE(PushNotificationClient::bannerText(message({})), QString());
    }
};

VEL_TEST_MAIN_CORE(TestPushClient)
#include "tst_push_client.moc"
