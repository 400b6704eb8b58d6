// The downloads page by keys on the real root window across changes of who
// uses the app, with the app's whole start-up over the service emulator. The
// downloads are the device's and stay listed; what each identity opened and
// keeps for offline comes and goes with it. Whatever the change (a sign-in
// from the sidebar that comes back to the page, a session the service ends, a
// profile switch while the page is shown), the ring stays on the row it was
// on, else goes to the nearest row, else to the page's first stop; never to a
// holder that shows no ring. English and Persian, wide and narrow.

#include "app/bootstrap/service_wiring.h"
#include "core/downloads/download_store.h"
#include "core/network/active_profile.h"
#include "core/network/api_config.h"
#include "core/network/secure_store.h"
#include "core/widgets/chrome/chrome_ports.h"
#include "core/widgets/focus/section_focus.h"
#include "core/widgets/modals/modal_controller.h"
#include "features/auth/auth_controller.h"
#include "features/profiles/profile.h"
#include "app_window_rig.h"
#include "sample_downloads.h"
#include "support/emulator.h"
#include "support/pending.h"
#include "support/test_env.h"
#include "support/wait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSslConfiguration>
#include <QStandardPaths>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest/QtTest>

Q_IMPORT_QML_PLUGIN(VelnoriaPlugin)
Q_IMPORT_QML_PLUGIN(Velnoria_CorePlugin)

using namespace vel;
using namespace vel::test;

namespace {

const QString kEmail = QStringLiteral("listener@example.com");
const QString kPassword = QStringLiteral("listen-pass-1");
const QString kLoose = QStringLiteral("downloads-standalone");

} // namespace

class TestDownloadsIdentityWindow : public QObject, public KeyedWindowFixture {
    Q_OBJECT

    Emulator m_emulator;

    static bool rtl() { return WindowKeys::rtl(); }
    // The section and key of the row holding the focus; "" off one.
    QString sectionId() const {
        SectionFocusArea *section = focused() ? SectionFocusArea::sectionOf(focused()) : nullptr;
        return section ? section->sectionId() : QString();
    }
    QString itemKey() const {
        SectionItemMarker *marker = focused() ? SectionItemMarker::markerOf(focused()) : nullptr;
        return marker ? marker->itemKey() : QString();
    }
    bool ringOn(const QString &section, const QString &key) const {
        return sectionId() == section && itemKey() == key && showsFocus(focused());
    }
    // The device's downloads in the page's order.
    static QStringList downloads() {
        QStringList ids;
        for (const DownloadItemPtr &item : downloadStore().items()) ids << item->id;
        return ids;
    }

    bool signedIn() const { return chrome::sessionPort().hasSession(); }
    bool signInQuietly() {
        if (!signedIn() && !waitForOrThrow(demoAuthController().login(kEmail, kPassword))) return false;
        // The account settles on its own listed profile.
        return waitFor([] { return activeProfileId().value() == QLatin1String("p1"); });
    }
    bool signOutQuietly() {
        if (signedIn()) waitForOrThrow(demoAuthController().logout(false));
        return !signedIn();
    }

    // A detail page seen is kept for offline browsing by whoever saw it.
    bool see(const QString &language, QSize size, const QString &location) {
        return m_keys.start(language, size, location) &&
               waitFor([this] { return item(QStringLiteral("detail-play")) != nullptr; });
    }
    // The downloads page by the shell's Downloads button, or narrow by the
    // More sheet, from Settings.
    bool openDownloadsByKeys(const QString &language, QSize size) {
        if (!m_keys.start(language, size, QStringLiteral("/settings"))) return false;
        if (size.width() < 600) {
            if (!tabToName("shell-tab-bar")) return false;
            if (!m_keys.pressUntil([](QQuickItem *f) { return f->property("cursor").toInt() == 4; },
                                   rtl() ? Qt::Key_Left : Qt::Key_Right))
                return false;
            key(Qt::Key_Return);
            if (!waitFor([this] { return focusedIn("app-sheet"); }) || !settle() || !tabToName("more-downloads"))
                return false;
        } else if (!tabToName("app-shell-downloads-fab-slot")) {
            return false;
        }
        key(Qt::Key_Return);
        return waitFor([] { return appRouter().path() == QLatin1String("/downloads"); }) &&
               waitFor([this] { return item(QStringLiteral("downloads-list")) || item(QStringLiteral("downloads-empty")); });
    }
    bool tabToRow(const QString &name) {
        const QByteArray wanted = name.toLatin1();
        return m_keys.tabTo([&](QQuickItem *f) { return named(f, wanted.constData()) != nullptr; });
    }
    // From the page to the sidebar's Log in by the arrow toward it, then the
    // sign-in page by keys; back on the page it was opened from.
    // The sign-in page, opened: the member's e-mail and password typed into
    // it by keys, and sent.
    bool signInOnTheForm() {
        if (!waitFor([] { return appRouter().path() == QLatin1String("/login"); })) return false;
        if (!waitFor([this] { return focusedIn("login-email"); }) && !tabToName("login-email")) return false;
        type(kEmail);
        if (!tabToName("login-password")) return false;
        type(kPassword);
        key(Qt::Key_Return);
        return true;
    }
    bool signInFromTheSidebar() {
        key(rtl() ? Qt::Key_Right : Qt::Key_Left);
        if (!waitFor([this] { return focusedIn("nav-sidebar"); })) return false;
        if (!m_keys.pressUntil([](QQuickItem *f) { return named(f, "account-card-login") != nullptr; }, Qt::Key_Down))
            return false;
        key(Qt::Key_Return);
        if (!signInOnTheForm()) return false;
        return waitFor([this] { return signedIn() && appRouter().path() == QLatin1String("/downloads"); });
    }
    // Narrow: from the page's last row down to the tab bar, its account
    // tab, the guest hub's Sign in, the sign-in page by keys; then back to
    // the downloads page by the More sheet.
    bool signInFromTheAccountTab(const QString &language, QSize size) {
        key(Qt::Key_Down);
        if (!waitFor([this] { return focusedIn("shell-tab-bar"); })) return false;
        // The arrow that moves the cursor toward the account tab, in the
        // reading direction.
        const bool onward = focused()->property("cursor").toInt() < 3;
        if (!m_keys.pressUntil([](QQuickItem *f) { return f->property("cursor").toInt() == 3; },
                               onward != rtl() ? Qt::Key_Right : Qt::Key_Left))
            return false;
        key(Qt::Key_Return);
        if (!waitFor([this] { return item(QStringLiteral("hub-sign-in")) != nullptr; }) || !tabToName("hub-sign-in"))
            return false;
        key(Qt::Key_Return);
        if (!signInOnTheForm()) return false;
        if (!waitFor([this] { return signedIn() && appRouter().path() != QLatin1String("/login"); })) return false;
        return openDownloadsByKeys(language, size);
    }
    // The service forgets every token; the next request learns of it and
    // the app leaves the session as a sign-out does.
    bool serviceEndsTheSession() {
        m_emulator.hook("DELETE", QStringLiteral("/_test/auth"));
        try {
            (void)waitForOrThrow(appProfileRepository().list());
        } catch (...) {
        }
        return waitFor([this] { return !signedIn(); });
    }
    // The ring holds where it came, as whatever the change started settles,
    // and an arrow moves it on from there.
    bool holdsAndMovesOn(const std::function<bool()> &ringed, const QString &shot = QString()) {
        for (int i = 0; i < 10; ++i)
            if (!settle() || !ringed()) return false;
        if (!shot.isEmpty()) m_keys.keepScreenshot(shot);
        QQuickItem *held = focused();
        key(Qt::Key_Up);
        return waitFor([&] { return focused() != held && showsFocus(focused()); });
    }

private slots:
    void initTestCase() {
        // The person's downloads folder, where the app files what it downloads.
        const QString folder = tempRoot() + QStringLiteral("/Downloads");
        QDir().mkpath(folder);
        const QString dirs = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                             QStringLiteral("/user-dirs.dirs");
        QDir().mkpath(QFileInfo(dirs).absolutePath());
        QFile file(dirs);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("XDG_DOWNLOAD_DIR=\"" + QFile::encodeName(folder) + "\"\n");
        file.close();

        QString error;
        QVERIFY2(m_emulator.start({.tls = true}, &error), qPrintable(error));
        // The emulator's certificate is trusted by the whole process, the
        // images' own requests too, as the app trusts the service's.
        QSslConfiguration::setDefaultConfiguration(emulatorSslConfiguration());
        QVERIFY(ApiConfig::applyRemoteBaseUrl(m_emulator.tlsBaseUrl(), QStringLiteral("v1")));
        // The app's own start-up, signed out, with the session kept in memory.
        WiringOptions options;
        options.initialLocation = QStringLiteral("/settings");
        options.secureStore = std::make_shared<MemorySecureStore>();
        auto started = launch(guardedBootstrap(appWiringSteps(options)));
        QVERIFY2(QTest::qWaitFor([&] { return started->done; }, kRealWaitMs), "the start-up never ended");
        QVERIFY(!signedIn());

        // Two downloads of the device, made by the store start-up booted.
        enqueueSampleDownloads(downloadStore(), m_emulator.baseUrl());
        const auto done = [](const QString &id) {
            const DownloadItemPtr item = downloadStore().item(id);
            return item && item->status == DownloadItemStatus::done;
        };
        QVERIFY2(QTest::qWaitFor([&] { return done(QStringLiteral("sg1")) && done(QStringLiteral("mv1")); }, kRealWaitMs),
                 "the downloads never finished");

        // A device a member has signed in on before: the guest is on an id
        // of its own from then on.
        QVERIFY(signInQuietly());
        QVERIFY(signOutQuietly());

        QVERIFY2(openWindow(), "the app window did not open, show, take the keys and draw");
    }
    void cleanupTestCase() {
        signOutQuietly();
        closeWindow();
        appLanguage().setCode(QStringLiteral("en"));
    }
    void init() { m_guard->clear(); }
    void cleanup() {
        for (int i = 0; i < 5 && ModalController::instance().dismissTop(); ++i) {}
        if (signedIn() && activeProfileId().value() != QLatin1String("p1")) activeProfileId().setValue(QStringLiteral("p1"));
        QVERIFY2(m_guard->warnings().isEmpty(), qPrintable(QStringLiteral("QML warnings:\n") + m_guard->report()));
    }

    // A guest on the downloads page signs in (from the sidebar, which comes
    // back to the page; narrow, from the account tab, then More and
    // Downloads) and finds the page built anew for the member. A download is
    // still listed: the ring is back on it. The film the guest kept for
    // offline is not the member's: the ring is on the row that stood
    // nearest, the last download.
    void signInComesBackToTheRow_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("offline");
        const QSize wide(1280, 800), narrow(560, 800);
        for (const char *language : {"en", "fa"}) {
            const QString code = QString::fromLatin1(language);
            QTest::addRow("%s, wide, a download", language) << code << wide << false;
            QTest::addRow("%s, wide, the guest's offline film", language) << code << wide << true;
            QTest::addRow("%s, narrow, the guest's offline film", language) << code << narrow << true;
        }
    }
    void signInComesBackToTheRow() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QFETCH(bool, offline);
        QVERIFY(signOutQuietly());
        const QStringList rows = downloads();
        QCOMPARE(rows.size(), 2);
        QVERIFY2(see(language, size, QStringLiteral("/movie/mv2")), where());
        QVERIFY2(openDownloadsByKeys(language, size), where());
        QVERIFY2(tabToRow(offline ? QStringLiteral("offline-item-mv2") : QStringLiteral("download-row-") + rows.first()),
                 where());
        const bool narrow = size.width() < 600;
        if (narrow) {
            QVERIFY2(signInFromTheAccountTab(language, size), where());
            // The More sheet gives the ring back to the tab bar, where it
            // stays; up from there enters the page.
            QVERIFY2(waitFor([this] { return focusedIn("shell-tab-bar"); }), where());
            QVERIFY(settle());
            QVERIFY2(focusedIn("shell-tab-bar"), where());
            key(Qt::Key_Up);
        } else {
            QVERIFY2(signInFromTheSidebar(), where());
        }
        const QString row = offline ? rows.last() : rows.first();
        const auto ringed = [&] { return ringOn(kLoose, row); };
        QVERIFY2(waitFor(ringed), where());
        QVERIFY2(!item(QStringLiteral("offline-item-mv2")), "the guest's offline film is listed for the member");
        QVERIFY2(holdsAndMovesOn(ringed, QStringLiteral("downloads-after-sign-in")), where());
    }

    // The page stays while the identity changes under it: the service ends
    // the member's session, or the member switches profile. A download is
    // the device's and keeps the ring. The film the member kept for offline
    // goes: the guest's film takes its place in the section after the
    // session ended; a profile that kept nothing leaves the last download,
    // which stood above it.
    void changeOnThePageKeepsTheRing_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("sessionEnds");
        QTest::addColumn<bool>("offline");
        const QSize wide(1280, 800), narrow(560, 800);
        QTest::newRow("English, wide, session ended, offline film") << "en" << wide << true << true;
        QTest::newRow("Persian, wide, session ended, download") << "fa" << wide << true << false;
        QTest::newRow("English, narrow, profile switch, download") << "en" << narrow << false << false;
        QTest::newRow("Persian, narrow, profile switch, offline film") << "fa" << narrow << false << true;
    }
    void changeOnThePageKeepsTheRing() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QFETCH(bool, sessionEnds);
        QFETCH(bool, offline);
        QVERIFY(signOutQuietly());
        QVERIFY2(see(language, size, QStringLiteral("/movie/mv2")), where());
        QVERIFY(signInQuietly());
        const QStringList rows = downloads();
        QVERIFY2(see(language, size, QStringLiteral("/movie/mv3")), where());
        QVERIFY2(openDownloadsByKeys(language, size), where());
        QVERIFY2(!item(QStringLiteral("offline-item-mv2")), "the guest's offline film is listed for the member");
        QVERIFY2(tabToRow(offline ? QStringLiteral("offline-item-mv3") : QStringLiteral("download-row-") + rows.first()),
                 where());
        if (sessionEnds) QVERIFY(serviceEndsTheSession());
        else activeProfileId().setValue(QStringLiteral("p2"));
        QCOMPARE(appRouter().path(), QStringLiteral("/downloads"));
        const QString section = offline && sessionEnds ? QStringLiteral("downloads-offline") : kLoose;
        const QString row = !offline ? rows.first() : sessionEnds ? QStringLiteral("mv2") : rows.last();
        const auto ringed = [&] { return ringOn(section, row); };
        QVERIFY2(waitFor([this] { return !item(QStringLiteral("offline-item-mv3")); }), where());
        QVERIFY2(waitFor(ringed), where());
        QVERIFY2(holdsAndMovesOn(ringed), where());
    }

    // Last, as it takes the device's downloads away. The page lists only
    // the film the member's profile kept for offline; the member switches to
    // a profile that kept nothing, and the page empties under the ring: the
    // back button takes it.
    void emptiedPageRingsItsFirstStop_data() { WindowKeys::addLanguageRows(true); }
    void emptiedPageRingsItsFirstStop() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        for (const QString &id : downloads()) waitForOrThrow(downloadStore().del(id));
        QVERIFY(downloads().isEmpty());
        QVERIFY(signInQuietly());
        QVERIFY2(see(language, size, QStringLiteral("/movie/mv3")), where());
        QVERIFY2(openDownloadsByKeys(language, size), where());
        QVERIFY2(tabToRow(QStringLiteral("offline-item-mv3")), where());
        activeProfileId().setValue(QStringLiteral("p2"));
        QVERIFY2(waitFor([this] { return item(QStringLiteral("downloads-empty")) != nullptr; }), where());
        QVERIFY2(waitFor([this] { return focusedIn("page-back-button") && showsFocus(focused()); }), where());
        for (int i = 0; i < 10; ++i) QVERIFY(settle());
        QVERIFY2(focusedIn("page-back-button"), where());
        m_keys.keepScreenshot(QStringLiteral("downloads-emptied"));
    }
};

VEL_KEYED_WINDOW_TEST_MAIN(TestDownloadsIdentityWindow)
#include "tst_downloads_identity_window.moc"
