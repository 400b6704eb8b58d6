// A podcast episode found by the app's own search over the service emulator
// and opened by keys on the real root window (Main.qml with the shell), with
// the ports start-up installs: Return on its card plays it through the
// profile's gate, where any other card opens a page, and the item registry
// keeps what the card knew of it. English and Persian.

#include "app/bootstrap/port_wiring.h"
#include "core/cache/media_item_registry.h"
#include "core/navigation/router.h"
#include "core/network/api_config.h"
#include "core/playback/control/playback_controller.h"
#include "core/playback/data/playback_service.h"
#include "features/explore/search_results_repository.h"
#include "member_window_fixture.h"
#include "support/emulator.h"
#include "support/wait.h"

#include <QQuickItem>
#include <QSslConfiguration>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest/QtTest>

Q_IMPORT_QML_PLUGIN(VelnoriaPlugin)
Q_IMPORT_QML_PLUGIN(Velnoria_CorePlugin)

using namespace vel;
using namespace vel::test;

class TestEpisodeWindow : public QObject, public MemberWindowFixture {
    Q_OBJECT

    Emulator m_emulator;

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(m_emulator.start({.tls = true}, &error), qPrintable(error));
        // The app's own API client, search and playback service, pointed at
        // this emulator before anything builds them.
        QVERIFY2(ApiConfig::applyRemoteBaseUrl(m_emulator.tlsBaseUrl(), QStringLiteral("v1")),
                 qPrintable(m_emulator.tlsBaseUrl()));
        // The covers come from there too, fetched outside the API client
        // with what the process trusts, as the app sets it.
        QSslConfiguration::setDefaultConfiguration(emulatorSslConfiguration());
        waitForOrThrow(initAppSearchResultsRepository());
        initAppPlaybackRepository();
        QVERIFY2(openMemberWindow(false), "the app window did not open, show, take the keys and draw");
    }
    void cleanupTestCase() { closeMemberWindow(); }

    void init() { m_guard->clear(); }
    void cleanup() {
        closePlayer();
        settle();
        QVERIFY2(warningsReport().isEmpty(), qPrintable(warningsReport()));
    }

    // The podcasts tab's results for "Episode 2" are the sample podcasts'
    // second episodes: the first card's plays, and no page opens.
    void anEpisodeCardPlaysWhereItIs_data() { WindowKeys::addLanguageRows(false); }
    void anEpisodeCardPlaysWhereItIs() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QVERIFY(m_keys.start(language, size, QStringLiteral("/explore?tab=podcasts&q=Episode%202")));
        QVERIFY2(waitFor([this] { return item(QStringLiteral("explore-results-grid")) != nullptr; }), where());
        QVERIFY2(m_keys.tabTo([](QQuickItem *f) { return named(f, "explore-results-grid") != nullptr; }), where());
        QVERIFY(settle());
        const auto asked = [] {
            const auto pending = demoPlayback().phase().pendingItem();
            return pending ? *pending : demoPlayback().currentItem();
        };
        key(Qt::Key_Return);
        QVERIFY2(waitFor([&] { return asked().isPodcastEpisode(); }),
                 qPrintable(QStringLiteral("Return on the episode's card played %1; %2")
                                .arg(asked().id(), QString::fromUtf8(where()))));
        const QString episodeId = asked().id();
        QVERIFY2(episodeId.endsWith(QLatin1String("-ep2")), qPrintable(episodeId));
        QCOMPARE(appRouter().path(), QStringLiteral("/explore"));
        QCOMPARE(appRouter().queryValue(QStringLiteral("q")), QStringLiteral("Episode 2"));
        const std::optional<MediaItem> known = mediaItemRegistry().lookup(episodeId);
        QVERIFY2(known, "the opened episode is not in the item registry");
        QCOMPARE(known->title(), QStringLiteral("Episode 2"));
        QVERIFY(known->isPodcastEpisode());
        QVERIFY2(waitFor([&] { return demoPlayback().currentItem().id() == episodeId && demoPlayback().isPlaying(); }),
                 "the episode never played");
        m_keys.keepScreenshot(QStringLiteral("episode-played"));
    }
};

VEL_KEYED_WINDOW_TEST_MAIN(TestEpisodeWindow)
#include "tst_episode_window.moc"
