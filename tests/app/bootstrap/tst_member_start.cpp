// How a member usually starts: a session a sign-in of an earlier run left in
// the store, restored by the app's own start-up over the service emulator.
// Whatever the restored session's events touch first, the playback that
// start-up leaves behind works through the service: a song played then has
// its manifest fetched and its view reported.
//
// A process of its own: the controller and the installed services are the
// process's, and the point is which of them exists first.
#include "app/bootstrap/service_wiring.h"
#include "core/data/demo_catalog.h"
#include "core/network/api_client.h"
#include "core/network/api_config.h"
#include "core/network/secure_store.h"
#include "core/network/token_store.h"
#include "core/playback/control/playback_controller.h"
#include "core/playback/data/playback_service.h"
#include "core/utils/async.h"
#include "core/utils/json.h"
#include "features/auth/auth_controller.h"
#include "support/emulator.h"
#include "support/pending.h"
#include "support/test_env.h"
#include "support/wait.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QtTest/QtTest>

using namespace vel;
using namespace vel::test;

class TestMemberStart : public QObject {
    Q_OBJECT

    Emulator m_emulator;

    // "GET media/sg1/playback" for every playback request the emulator saw.
    QStringList playbackRequests() {
        const Json log = json::parse(m_emulator.hook("GET", QStringLiteral("/_test/playback/requests")));
        QStringList out;
        for (const Json &entry : log["data"]) {
            const QString path = QString::fromStdString(entry["path"].get<std::string>());
            out << QString::fromStdString(entry["method"].get<std::string>()) + u' ' + path.section(u'/', 3);
        }
        return out;
    }

    // The stored form of a session the emulator signed in.
    QString storedSession() {
        ApiClient client([]() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }, m_emulator.apiBase(),
                         [] {}, [] { return std::optional<QString>(); }, [] { return QString(); });
        Json body = Json::object();
        body["email"] = "listener@example.com";
        body["password"] = "listen-pass-1";
        Json session = waitForOrThrow(client.post(QStringLiteral("/auth/login"), body, false));
        session["sign_in_method"] = "password";
        return QString::fromStdString(session.dump());
    }

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(m_emulator.start({.tls = true}, &error), qPrintable(error));
        // The app's own API client, pointed at this emulator before anything
        // builds it.
        QVERIFY2(ApiConfig::applyRemoteBaseUrl(m_emulator.tlsBaseUrl(), QStringLiteral("v1")),
                 qPrintable(m_emulator.tlsBaseUrl()));
    }

    void aRestoredMemberPlaysThroughTheService() {
        auto store = std::make_shared<MemorySecureStore>();
        store->put(QString::fromLatin1(TokenStore::kKey), storedSession());

        WiringOptions options;
        options.secureStore = store;
        auto started = launch(guardedBootstrap(appWiringSteps(options)));
        QVERIFY2(QTest::qWaitFor([&] { return started->done; }, kRealWaitMs), "the start-up never ended");
        QVERIFY2(demoAuthController().signedIn(), "the stored session was not restored");
        QVERIFY(installedPlaybackService());
        QCOMPARE(demoPlayback().playbackService(), installedPlaybackService());

        m_emulator.hook("DELETE", QStringLiteral("/_test/playback"));
        const MediaItem song = demoCatalogById().value(QStringLiteral("sg1"));
        QVERIFY(song.source());
        fireAndForget(demoPlayback().play(song), QStringLiteral("test play: "));
        QStringList seen;
        const bool reported = QTest::qWaitFor(
            [&] {
                seen = playbackRequests();
                return seen.contains(QStringLiteral("POST media/sg1/view"));
            },
            kRealWaitMs);
        QVERIFY2(seen.contains(QStringLiteral("GET media/sg1/playback")), qPrintable(seen.join(u", ")));
        QVERIFY2(reported, qPrintable(seen.join(u", ")));
        QCOMPARE(demoPlayback().currentItem().id(), QStringLiteral("sg1"));
        // The play replaced what start-up restored: nothing of it is left
        // behind or ahead of the song.
        QVERIFY2(demoPlayback().queue().history().isEmpty(), "the play stepped inside the restored queue");
        demoPlayback().closeSession();
    }
};

VEL_TEST_MAIN_GUI(TestMemberStart)
#include "tst_member_start.moc"
