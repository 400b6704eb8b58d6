// Downloads started by keys on the real root window, as the app wires them,
// with the manifests and the sign-in of the service emulator: a film page's
// download flies the dot from its button, a page left while the file is
// looked up tells the next page nothing, and a download from the player never
// flies from a page's old button. English and Persian.

#include "app/bootstrap/detail_download_hooks.h"
#include "core/downloads/download_store.h"
#include "core/network/api_config.h"
#include "core/network/secure_store.h"
#include "core/notifications/chrome_toasts.h"
#include "core/playback/data/playback_service.h"
#include "core/storage/preferences_store.h"
#include "features/auth/auth_repository.h"
#include "member_window_fixture.h"
#include "support/emulator.h"
#include "support/fake_download_engine.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest/QtTest>

Q_IMPORT_QML_PLUGIN(VelnoriaPlugin)
Q_IMPORT_QML_PLUGIN(Velnoria_CorePlugin)

using namespace vel;
using namespace vel::test;

class TestKeyboardDownloads : public QObject, public MemberWindowFixture {
    Q_OBJECT

    Emulator m_emulator;
    std::unique_ptr<PreferencesStore> m_preferences;
    std::unique_ptr<FakeDownloadEngine> m_engine;
    std::unique_ptr<DownloadStore> m_store;
    QStringList m_toasts;
    // Dots that took off, counted as they are put on the window.
    int m_dots = 0;

    bool queued(const char *id) const {
        const DownloadItemPtr item = m_store->item(QString::fromLatin1(id));
        return item && item->status == DownloadItemStatus::queued;
    }
    bool told(const QString &text) const {
        return std::any_of(m_toasts.begin(), m_toasts.end(), [&](const QString &t) { return t.contains(text); });
    }
    bool startAt(const QString &language, const char *location) {
        return m_keys.start(language, QSize(1280, 800), QString::fromLatin1(location)) &&
               waitFor([this] { return item(QStringLiteral("detail-download")) != nullptr; }) &&
               tabToName("detail-download");
    }

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(m_emulator.start({.tls = true}, &error), qPrintable(error));
        // The app's own API client, sign-in and manifests, pointed at this
        // emulator before anything builds them.
        QVERIFY(ApiConfig::applyRemoteBaseUrl(m_emulator.tlsBaseUrl(), QStringLiteral("v1")));
        m_preferences = PreferencesStore::inMemory();
        waitForOrThrow(initAppAuthRepository(*m_preferences, std::make_shared<MemorySecureStore>()));
        initAppPlaybackRepository();
        QVERIFY(installedPlaybackService());
        installDetailDownloadHooks();
        QVERIFY2(openMemberWindow(false), "the app window did not open, show, take the keys and draw");
        connect(&chrome::ChromeToasts::instance(), &chrome::ChromeToasts::requested, this,
                [this](const QString &text) { m_toasts.append(text); });
        m_watchDots = connect(m_window->contentItem(), &QQuickItem::childrenChanged, this, [this] {
            const auto children = m_window->contentItem()->childItems();
            const int flying = int(std::count_if(children.begin(), children.end(), [](QQuickItem *child) {
                return QByteArray(child->metaObject()->className()).startsWith("DownloadBulbNotification");
            }));
            // A new dot is one more than were there a moment ago.
            m_dots += std::max(0, flying - m_flyingSeen);
            m_flyingSeen = flying;
        });
        QVERIFY(waitForOrThrow(demoAuthController().login(QStringLiteral("listener@example.com"),
                                                          QStringLiteral("listen-pass-1"))));
        (void)demoAuthController().consumeAccountSwitch();
    }
    void cleanupTestCase() {
        disconnect(m_watchDots);
        closeMemberWindow();
        installDownloadStore(nullptr);
    }

    // Every case on a store of its own, with nothing of an earlier case's
    // manifests kept: each download asks the service.
    void init() {
        m_guard->clear();
        installDownloadStore(nullptr);
        m_store.reset();
        m_engine = std::make_unique<FakeDownloadEngine>();
        m_store = std::make_unique<DownloadStore>(*m_engine, DownloadStore::Options{});
        installDownloadStore(m_store.get());
        installedPlaybackService()->invalidateManifests();
        m_toasts.clear();
        m_dots = 0;
    }
    void cleanup() {
        closePlayer();
        settle();
        QVERIFY2(warningsReport().isEmpty(), qPrintable(warningsReport()));
    }

    // The film's Download by keys: queued, told, and the dot flies.
    void pageDownloadFliesFromItsButton_data() { WindowKeys::addLanguageRows(false); }
    void pageDownloadFliesFromItsButton() {
        QFETCH(QString, language);
        QVERIFY2(startAt(language, "/movie/mv2"), where());
        key(Qt::Key_Return);
        QVERIFY2(waitFor([this] { return queued("mv2"); }), "the film was never queued");
        QVERIFY2(waitFor([this] { return m_dots == 1; }), "no dot flew from the button");
        QVERIFY2(told(QStringLiteral("The Last Lighthouse")), qPrintable(m_toasts.join(QLatin1String(" | "))));
    }

    // Download, then Escape before the service has answered: the download
    // goes on, but the page the user went to gets no toast and no dot. A
    // download from the player afterwards flies from nothing the page left.
    void leftPageAndLaterPlayerTellNothingOfIt_data() { WindowKeys::addLanguageRows(false); }
    void leftPageAndLaterPlayerTellNothingOfIt() {
        QFETCH(QString, language);
        QVERIFY2(startAt(language, "/movie/mv2"), where());
        // Both keys before the event loop turns: the manifest cannot have
        // come back in between.
        QTest::keyClick(m_window, Qt::Key_Return);
        QTest::keyClick(m_window, Qt::Key_Escape);
        QVERIFY2(appRouter().path() != QLatin1String("/movie/mv2"), where());
        QVERIFY2(waitFor([this] { return queued("mv2"); }), "the download stopped with the page");
        QVERIFY(settle());
        QVERIFY2(m_toasts.isEmpty(), qPrintable(m_toasts.join(QLatin1String(" | "))));
        QCOMPARE(m_dots, 0);

        // The player's Download of another film.
        QVERIFY(m_keys.start(language, QSize(1280, 800), QStringLiteral("/movie/mv3")));
        QVERIFY2(waitFor([this] { return item(QStringLiteral("detail-play")) != nullptr; }), where());
        QVERIFY2(tabToName("detail-play"), where());
        key(Qt::Key_Return);
        QVERIFY2(waitFor([this] { return item(QStringLiteral("player-bar-download")) != nullptr; }), where());
        QVERIFY2(tabToName("player-bar-download"), where());
        key(Qt::Key_Return);
        QVERIFY2(waitFor([this] { return queued("mv3"); }), "the player's download was never queued");
        QVERIFY2(waitFor([this] { return told(QStringLiteral("Saffron Road")); }),
                 qPrintable(m_toasts.join(QLatin1String(" | "))));
        QVERIFY(settle());
        QCOMPARE(m_dots, 0);
    }

private:
    int m_flyingSeen = 0;
    QMetaObject::Connection m_watchDots;
};

VEL_KEYED_WINDOW_TEST_MAIN(TestKeyboardDownloads)
#include "tst_keyboard_downloads.moc"
