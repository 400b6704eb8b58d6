// Forms and pages a keyboard user fills in and walks on the real root window
// (Main.qml with the shell), every step a key sent to the window, signed in
// over the service emulator: the problem report loads on its first opening
// and keeps the focus on what was chosen or typed into, and brings Send back
// into view when an error line pushes it down; a device signed out leaves the
// focus on the list; the album's artist row is a Tab stop; a podcast's Tab
// walk passes only stops that are drawn, and its last episode leads to the
// problem report; a chosen avatar keeps its ring; an artist's releases leave
// out mature titles for the Kids profile; Up from the compact tab bar enters
// Explore on a ringed stop. English and Persian, wide and narrow.

#include "app/app_fonts.h"
#include "app/bootstrap/port_wiring.h"
#include "core/focus/input_modality.h"
#include "core/l10n/app_language.h"
#include "core/l10n/l10n_support.h"
#include "app_localizations.h"
#include "core/navigation/history_service.h"
#include "core/navigation/router.h"
#include "core/network/api_client.h"
#include "core/network/active_profile.h"
#include "core/network/api_config.h"
#include "core/network/secure_store.h"
#include "core/storage/preferences_store.h"
#include "core/widgets/chrome/chrome_ports.h"
#include "core/widgets/modals/modal_controller.h"
#include "features/auth/auth_controller.h"
#include "features/auth/auth_repository.h"
#include "features/details/data/remote_detail_repository.h"
#include "features/devices/user_device.h"
#include "features/home/viewing_scope.h"
#include "features/profiles/maturity.h"
#include "features/profiles/profile.h"
#include "features/settings/side_emulator.h"
#include "app_window_rig.h"
#include "support/emulator.h"
#include "support/wait.h"

#include <QtQml/qqmlextensionplugin.h>
#include <QtTest/QtTest>

#include <memory>

Q_IMPORT_QML_PLUGIN(VelnoriaPlugin)
Q_IMPORT_QML_PLUGIN(Velnoria_CorePlugin)

using namespace vel;
using namespace vel::test;

namespace {
bool startsWith(QQuickItem *item, const char *prefix) {
    return item && item->objectName().startsWith(QLatin1String(prefix));
}
// Drawn for a person to see: the item and every item above it shown and not
// transparent, with a size.
bool drawn(QQuickItem *item) {
    if (!item || item->width() <= 0 || item->height() <= 0) return false;
    for (QQuickItem *p = item; p; p = p->parentItem())
        if (!p->isVisible() || p->opacity() <= 0.01) return false;
    return true;
}
// Drawn, and its ring can be seen: most of it lies inside the window and
// inside every view above it that clips.
bool seen(QQuickItem *item) {
    if (!drawn(item) || !item->window()) return false;
    QRectF visible = sceneRect(item).intersected(QRectF(QPointF(0, 0), QSizeF(item->window()->size())));
    for (QQuickItem *p = item->parentItem(); p; p = p->parentItem())
        if (p->clip()) visible = visible.intersected(sceneRect(p));
    return visible.width() >= item->width() / 2 && visible.height() >= item->height() / 2;
}
} // namespace

class TestKeyboardForms : public QObject, public KeyedWindowFixture {
    Q_OBJECT

    Emulator m_emulator;
    std::unique_ptr<SideHooks> m_hooks;
    std::unique_ptr<PreferencesStore> m_preferences;

    bool start(const QString &language, QSize size, const QString &location) {
        return m_keys.start(language, size, location) && settle();
    }
    bool modalsClosed() {
        return waitFor([this] { return !item(QStringLiteral("app-sheet")) && !item(QStringLiteral("app-dialog")); }) &&
               settle();
    }
    // The focus stands on `item`, and a person sees it there.
    bool ringOn(QQuickItem *target) {
        return waitFor([&] { return focused() == target && showsFocus(target); });
    }
    bool focusedNamed(const QString &name) const { return focused() && focused()->objectName() == name; }
    // The focused item's control named `name` (the focus may rest on an item
    // inside it, as on a text field's input).
    bool onControl(const QString &name) const {
        return focused() && named(focused(), name.toLatin1().constData()) != nullptr;
    }

private slots:
    void initTestCase() {
        loadAppFonts();
        // The covers come over TLS from the emulator, whose certificate the
        // images' own requests trust too.
        QSslConfiguration::setDefaultConfiguration(emulatorSslConfiguration());
        QString error;
        QVERIFY2(m_emulator.start({.tls = true}, &error), qPrintable(error));
        m_hooks = std::make_unique<SideHooks>(m_emulator);
        // The app's own API client and sign-in, pointed at this emulator
        // before anything builds them.
        QVERIFY2(ApiConfig::applyRemoteBaseUrl(m_emulator.tlsBaseUrl(), QStringLiteral("v1")),
                 qPrintable(m_emulator.tlsBaseUrl()));
        m_preferences = PreferencesStore::inMemory();
        waitForOrThrow(initAppAuthRepository(*m_preferences, std::make_shared<MemorySecureStore>()));
        QVERIFY(installedRemoteAuthRepository());
        installAppDeviceRepository(std::make_unique<RemoteDeviceRepository>(appApiClient()));
        static AuthSessionPort session(demoAuthController());
        chrome::installSessionPort(&session);
        installServicePorts();
        QVERIFY2(openWindow(), "the app window did not open, show, take the keys and draw");
        QVERIFY(waitForOrThrow(
            demoAuthController().login(QStringLiteral("listener@example.com"), QStringLiteral("listen-pass-1"))));
    }

    void cleanupTestCase() {
        for (int i = 0; i < 5 && ModalController::instance().dismissTop(); ++i) {}
        if (demoAuthController().signedIn()) waitForOrThrow(demoAuthController().logout(false));
        closeWindow();
        chrome::installSessionPort(nullptr);
        appLanguage().setCode(QStringLiteral("en"));
    }

    void init() {
        m_guard->clear();
        m_hooks->reset();
    }
    void cleanup() {
        for (int i = 0; i < 5 && ModalController::instance().dismissTop(); ++i) {}
        QVERIFY(modalsClosed());
        QVERIFY2(m_guard->warnings().isEmpty(), qPrintable(QStringLiteral("QML warnings:\n") + m_guard->report()));
    }

    // "Report a problem" on an album, filled in by keys: the form is there
    // on the first opening with its first choice focused and ringed; a chip, "Yes" and an option keep the focus once
    // chosen, and Tab goes on from them; typed text stays in its field;
    // a failed send shows its error with Send still focused and wholly in
    // the sheet.
    void reportFormByKeys_data() { WindowKeys::addLanguageRows(true); }
    void reportFormByKeys() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QVERIFY(start(language, size, QStringLiteral("/album/al1")));
        QVERIFY2(waitFor([this] { return item(QStringLiteral("detailReport")) != nullptr; }), where());
        QVERIFY2(tabToName("detailReport"), where());
        key(Qt::Key_Return);
        QVERIFY2(waitFor([this] {
                     return item(QStringLiteral("report-category-buffering")) || item(QStringLiteral("report-retry"));
                 }),
                 where());
        QVERIFY2(!item(QStringLiteral("report-retry")), "the form did not load on its first opening");

        // The form's first choice holds the focus with its ring: no Tab is
        // needed before choosing.
        QVERIFY2(waitFor([this] {
                     QQuickItem *f = focused();
                     return startsWith(f, "report-category-") && showsFocus(f) && drawn(f);
                 }),
                 where());
        m_keys.keepScreenshot(QStringLiteral("report-opened"));
        QVERIFY2(tabToName("report-category-buffering"), where());
        QQuickItem *chip = focused();
        key(Qt::Key_Return);
        QVERIFY(settle());
        QVERIFY2(chip->property("selected").toBool(), where());
        QVERIFY2(ringOn(chip), where());
        key(Qt::Key_Tab);
        QVERIFY(settle());
        QVERIFY2(focusedNamed(QStringLiteral("report-category-subtitle_problem")), where());

        QVERIFY2(tabToName("report-option-3-middle"), where());
        QQuickItem *option = focused();
        key(Qt::Key_Space);
        QVERIFY(settle());
        QVERIFY2(option->property("selected").toBool(), where());
        QVERIFY2(ringOn(option), where());

        QVERIFY2(tabToName("report-yes-7"), where());
        QQuickItem *yes = focused();
        key(Qt::Key_Return);
        QVERIFY(settle());
        QVERIFY2(ringOn(yes), where());
        key(Qt::Key_Tab);
        QVERIFY(settle());
        QVERIFY2(focusedNamed(QStringLiteral("report-no-7")), where());

        QVERIFY2(tabToName("report-answer-9"), where());
        type(QStringLiteral("Desktop"));
        QVERIFY(settle());
        QVERIFY2(onControl(QStringLiteral("report-answer-9")), where());
        QCOMPARE(item(QStringLiteral("report-answer-9"))->property("text").toString(), QStringLiteral("Desktop"));

        // The service is out of reach for the send.
        m_hooks->answer(QStringLiteral("/media/al1/reports"), 503);
        QVERIFY2(tabToName("report-send"), where());
        QQuickItem *send = focused();
        key(Qt::Key_Return);
        QVERIFY2(waitFor([this] {
                     QQuickItem *sheet = item(QStringLiteral("app-sheet"));
                     return sheet && sheet->findChild<QQuickItem *>(QStringLiteral("report-send"))
                            && !sheet->property("loading").toBool();
                 }),
                 where());
        QQuickItem *sheet = item(QStringLiteral("app-sheet"));
        const auto wholeInSheet = [&] {
            const QRectF shown = sceneRect(sheet).intersected(QRectF(QPointF(0, 0), m_window->size()));
            return focused() == send && showsFocus(send) && !send->property("loading").toBool()
                   && shown.adjusted(-0.5, -0.5, 0.5, 0.5).contains(sceneRect(send));
        };
        QVERIFY2(waitFor(wholeInSheet), qPrintable(QStringLiteral("Send at %1,%2 %3x%4 in the sheet at %5,%6 %7x%8; %9")
                                                      .arg(sceneRect(send).x()).arg(sceneRect(send).y())
                                                      .arg(sceneRect(send).width()).arg(sceneRect(send).height())
                                                      .arg(sceneRect(sheet).x()).arg(sceneRect(sheet).y())
                                                      .arg(sceneRect(sheet).width()).arg(sceneRect(sheet).height())
                                                      .arg(where())));
        m_keys.keepScreenshot(QStringLiteral("report-send-failed"));
        key(Qt::Key_Escape);
        QVERIFY(modalsClosed());
    }

    // A device signed out from the linked devices by keys: the focus stays
    // in the list, on a sign-out button a person sees.
    void deviceSignedOutKeepsTheFocus_data() { WindowKeys::addLanguageRows(true); }
    void deviceSignedOutKeepsTheFocus() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QVERIFY(start(language, size, QStringLiteral("/devices")));
        QVERIFY2(waitFor([this] { return item(QStringLiteral("devices-list")) != nullptr; }), where());
        QVERIFY2(m_keys.tabTo([](QQuickItem *f) { return startsWith(f, "device-sign-out-"); }), where());
        const QString removed = focused()->objectName();
        key(Qt::Key_Return);
        QVERIFY2(waitFor([this] { return item(QStringLiteral("app-dialog")) != nullptr; }), where());
        QVERIFY(settle());
        // The dialog's destructive action is its last.
        QVERIFY2(m_keys.tabTo([](QQuickItem *f) {
                     return f->property("label").toString() == currentLocalizations().devicesSignOut();
                 }),
                 where());
        key(Qt::Key_Return);
        QVERIFY(modalsClosed());
        QVERIFY2(waitFor([&] { return !item(removed); }), where());
        QVERIFY2(waitFor([this] { return startsWith(focused(), "device-sign-out-") && showsFocus(focused()); }),
                 where());
        QVERIFY2(drawn(focused()), where());
        m_keys.keepScreenshot(QStringLiteral("device-signed-out"));
    }

    // The album's Tab order passes the artist row between the tracks and the
    // problem report, Return on it opens the artist, and Escape there gives
    // the album back with the focus on the row; a song's artist row the same.
    void albumArtistRowByKeys_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("link");
        const QString row = QStringLiteral("artist-link");
        // The line under the title opens the same artist.
        const QString subtitle = QStringLiteral("hero-subtitle-link");
        for (const char *location : {"/album/al1", "/track/sg1"}) {
            QTest::addRow("English, wide, %s", location) << "en" << QSize(1280, 800) << location << row;
            QTest::addRow("Persian, narrow, %s", location) << "fa" << QSize(560, 800) << location << row;
        }
        QTest::newRow("Persian, wide, /album/al1") << "fa" << QSize(1280, 800) << "/album/al1" << row;
        QTest::newRow("English, narrow, /album/al1") << "en" << QSize(560, 800) << "/album/al1" << row;
        QTest::newRow("English, wide, /album/al1, subtitle") << "en" << QSize(1280, 800) << "/album/al1" << subtitle;
        QTest::newRow("Persian, narrow, /track/sg1, subtitle") << "fa" << QSize(560, 800) << "/track/sg1" << subtitle;
    }
    void albumArtistRowByKeys() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QFETCH(QString, location);
        QFETCH(QString, link);
        const QByteArray linkName = link.toLatin1();
        QVERIFY(start(language, size, location));
        QVERIFY2(waitFor([this] { return item(QStringLiteral("detailReport")) != nullptr; }), where());
        // The artist row comes before the report; the line under the title,
        // above the first focus, is reached once Tab has gone round.
        const bool rowBeforeReport = link == QLatin1String("artist-link");
        bool reportFirst = false;
        QVERIFY2(m_keys.tabTo([&](QQuickItem *f) {
                     if (named(f, "detailReport") && rowBeforeReport) reportFirst = true;
                     return reportFirst || named(f, linkName.constData()) != nullptr;
                 }),
                 where());
        QVERIFY2(!reportFirst, "Tab passed the artist row by");
        QVERIFY2(showsFocus(focused()) || focused()->property("activeFocus").toBool(), where());
        key(Qt::Key_Return);
        QVERIFY2(waitFor([] { return appRouter().path().startsWith(QLatin1String("/artist/")); }), where());
        QVERIFY(settle());
        // Back on the album (or song), the focus is on the link that opened
        // the artist.
        key(Qt::Key_Escape);
        QVERIFY2(waitFor([&] { return appRouter().path() == location; }), where());
        QVERIFY2(waitFor([&] { return focusedIn(linkName.constData()); }), where());
        QVERIFY(settle());
        QVERIFY2(focusedIn(linkName.constData()) && drawn(focused()), where());
    }
    // A podcast walked by Tab at 560: every stop on the way is drawn (none
    // hidden behind the scrolled head), and the problem report is reached
    // without leaving the page.
    void podcastWalkReachesTheReport_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        QTest::newRow("English, narrow") << "en" << QSize(560, 800);
        QTest::newRow("Persian, narrow") << "fa" << QSize(560, 800);
    }
    void podcastWalkReachesTheReport() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QVERIFY(start(language, size, QStringLiteral("/podcast/pc1")));
        QVERIFY2(waitFor([this] { return item(QStringLiteral("detailReport")) != nullptr; }), where());
        QVERIFY2(tabToName("detail-play"), where());
        QString hidden;
        QVERIFY2(m_keys.tabTo([&](QQuickItem *f) {
                     if (named(f, "shell-content") && !drawn(f) && hidden.isEmpty()) hidden = m_keys.where();
                     return named(f, "detailReport") != nullptr;
                 }),
                 where());
        QVERIFY2(hidden.isEmpty(), qPrintable(QStringLiteral("a stop not drawn: ") + hidden));
        QCOMPARE(appRouter().path(), QStringLiteral("/podcast/pc1"));
        QVERIFY2(showsFocus(focused()), where());
    }

    // The artist's releases as each of the member's profiles sees them,
    // over the service: the Kids profile is shown none of the mature film
    // and series the service lists for the artist, an adult profile all.
    void artistReleasesFollowTheProfile_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QStringList>("shown");
        const QStringList all{QStringLiteral("Saffron Road"), QStringLiteral("Harbour Lights"),
                              QStringLiteral("Ten Winters in Tabriz")};
        const QStringList forKids{QStringLiteral("Ten Winters in Tabriz")};
        QTest::newRow("English, adult") << "en" << "p1" << all;
        QTest::newRow("English, Kids") << "en" << "p3" << forKids;
        QTest::newRow("Persian, adult") << "fa" << "p1" << all;
        QTest::newRow("Persian, Kids") << "fa" << "p3" << forKids;
    }
    void artistReleasesFollowTheProfile() {
        QFETCH(QString, language);
        QFETCH(QString, profile);
        QFETCH(QStringList, shown);
        installAppDetailRepository(std::make_unique<RemoteDetailRepository>(appApiClient()));
        installRemoteProfileRepository(std::make_unique<RemoteProfileRepository>(appApiClient()));
        const QString before = activeProfileId().value();
        const auto restore = qScopeGuard([before] {
            installProfileListFilter(nullptr);
            installAppDetailRepository(nullptr);
            installRemoteProfileRepository(nullptr);
            activeProfileId().setValue(before);
        });
        // As the app starts: the pages' list filter over the profile cache,
        // which looks the active profile up from the service.
        (void)startProfileMaturity(*m_preferences);
        activeProfileId().setValue(profile);
        waitForOrThrow(appActiveProfileCache().refresh());
        QVERIFY2(appActiveProfileCache().profile() && appActiveProfileCache().profile()->id == profile,
                 "the profile was not looked up");

        QVERIFY(start(language, QSize(1280, 800), QStringLiteral("/artist/ar3")));
        const auto titles = [this] {
            QStringList out;
            QQuickItem *grid = item(QStringLiteral("artist-catalog-grid"));
            if (!grid) return out;
            for (QQuickItem *cell : grid->childItems()) {
                const QVariant data = cell->property("modelData");
                if (data.canConvert<MediaItem>()) out << data.value<MediaItem>().title();
            }
            return out;
        };
        QStringList seen;
        QVERIFY2(waitFor([&] {
                     seen = titles();
                     return !seen.isEmpty() && !item(QStringLiteral("artist-catalog-spinner"));
                 }),
                 where());
        QVERIFY(settle());
        seen = titles();
        for (const QString &title : {QStringLiteral("Saffron Road"), QStringLiteral("Harbour Lights"),
                                     QStringLiteral("Ten Winters in Tabriz")})
            QVERIFY2(seen.contains(title) == shown.contains(title),
                     qPrintable(QStringLiteral("%1 for %2 among: %3").arg(title, profile, seen.join(QStringLiteral(", ")))));
        // The catalog in view, to be looked at.
        if (QQuickItem *cards = item(QStringLiteral("artist-catalog-cards"))) {
            QQuickItem *flick = named(cards, "detailContent");
            if (flick) flick->setProperty("contentY", cards->mapToItem(flick->property("contentItem").value<QQuickItem *>(), QPointF()).y() - 120);
        }
        QVERIFY(settle());
        m_keys.keepScreenshot(QStringLiteral("artist-releases-") + profile);
    }

    // A podcast over the service, come to from Explore: Down or Tab from its
    // last episode lands on "Report a problem", drawn whole clear of the
    // tab bar with its ring, and Return there opens the report, not another
    // page.
    void podcastLastEpisodeLeadsToTheReport_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("step");
        for (const auto &[name, code] : {std::pair("English", "en"), std::pair("Persian", "fa")})
            for (const auto &[width, w] : {std::pair("narrow", 560), std::pair("wide", 1280)})
                for (const auto &[keyName, k] : {std::pair("Down", int(Qt::Key_Down)), std::pair("Tab", int(Qt::Key_Tab))})
                    QTest::addRow("%s, %s, %s", name, width, keyName) << code << QSize(w, 800) << k;
    }
    void podcastLastEpisodeLeadsToTheReport() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QFETCH(int, step);
        installAppDetailRepository(std::make_unique<RemoteDetailRepository>(appApiClient()));
        const auto restore = qScopeGuard([] { installAppDetailRepository(nullptr); });
        QVERIFY(start(language, size, QStringLiteral("/explore")));
        appRouter().go(QStringLiteral("/podcast/pc1"));
        QVERIFY2(waitFor([this] { return item(QStringLiteral("track-pc1-ep3")) != nullptr; }), where());
        QVERIFY(settle());
        QVERIFY2(m_keys.tabTo([](QQuickItem *f) { return f->objectName() == QLatin1String("track-pc1-ep3"); }), where());
        QVERIFY2(m_keys.pressUntil([](QQuickItem *f) { return !named(f, "track-pc1-ep3"); }, step), where());
        QVERIFY2(focusedNamed(QStringLiteral("detailReport")), where());
        QQuickItem *report = focused();
        QVERIFY2(ringOn(report) && drawn(report), where());
        const QRectF shown = sceneRect(report);
        QVERIFY2(QRectF(QPointF(0, 0), m_window->size()).contains(shown), where());
        if (QQuickItem *tabBar = item(QStringLiteral("shell-tab-bar")))
            QVERIFY2(!sceneRect(tabBar).intersects(shown), where());
        m_keys.keepScreenshot(QStringLiteral("podcast-report-after-last-episode"));
        key(Qt::Key_Return);
        QVERIFY2(waitFor([this] { return item(QStringLiteral("app-sheet")) != nullptr; }), where());
        QCOMPARE(appRouter().path(), QStringLiteral("/podcast/pc1"));
        key(Qt::Key_Escape);
        QVERIFY(modalsClosed());
    }

    // The new profile's avatars by keys: once one is chosen, the next
    // avatar (by the forward arrow or by Tab) takes the focus with its
    // ring, and Tab leaves the row with a ring.
    void avatarChosenKeepsTheRing_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("byTab");
        for (const auto &[name, code] : {std::pair("English", "en"), std::pair("Persian", "fa")})
            for (const auto &[width, w] : {std::pair("wide", 1280), std::pair("narrow", 560)})
                for (const bool byTab : {false, true})
                    QTest::addRow("%s, %s, %s", name, width, byTab ? "Tab" : "arrow") << code << QSize(w, 800) << byTab;
    }
    void avatarChosenKeepsTheRing() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QFETCH(bool, byTab);
        QVERIFY(start(language, size, QStringLiteral("/profiles/new")));
        QVERIFY2(waitFor([this] { return item(QStringLiteral("avatar-3")) != nullptr; }), where());
        QVERIFY2(tabToName("avatar-3"), where());
        key(Qt::Key_Return);
        QVERIFY(settle());
        QVERIFY2(focusedNamed(QStringLiteral("avatar-3")) && showsFocus(focused()), where());
        key(byTab ? Qt::Key_Tab : WindowKeys::rtl() ? Qt::Key_Left : Qt::Key_Right);
        QVERIFY(settle());
        QVERIFY2(focusedNamed(QStringLiteral("avatar-4")) && showsFocus(focused()) && drawn(focused()), where());
        m_keys.keepScreenshot(QStringLiteral("avatar-after-choice"));
        QVERIFY2(m_keys.tabTo([](QQuickItem *f) { return !f->objectName().startsWith(QLatin1String("avatar-")); }),
                 where());
        QVERIFY2(drawn(focused()) && (showsFocus(focused()) || focused()->inherits("QQuickTextInput")), where());
    }
    // Explore chosen on the compact tab bar, then Up: the focus goes into
    // the page onto a stop that shows its ring.
    void exploreFromTheTabBarThenUp_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("leftOnARail");
        QTest::newRow("English, narrow") << "en" << QSize(560, 800) << false;
        QTest::newRow("Persian, narrow") << "fa" << QSize(560, 800) << false;
        QTest::newRow("English, narrow, left on a rail") << "en" << QSize(560, 800) << true;
        QTest::newRow("Persian, narrow, left on a rail") << "fa" << QSize(560, 800) << true;
    }
    void exploreFromTheTabBarThenUp() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QFETCH(bool, leftOnARail);
        if (leftOnARail) {
            QVERIFY(start(language, size, QStringLiteral("/explore")));
            QVERIFY2(m_keys.pressUntil([](QQuickItem *f) { return named(f, "railList") != nullptr; }), where());
            for (int i = 0; i < 3; ++i) key(Qt::Key_Down);
            QVERIFY(settle());
            m_keys.keepScreenshot(QStringLiteral("explore-left-on-a-rail"));
            QVERIFY2(tabToName("shell-tab-bar"), where());
            QVERIFY2(m_keys.pressUntil([](QQuickItem *f) { return f->property("cursor").toInt() == 0; },
                                       WindowKeys::rtl() ? Qt::Key_Right : Qt::Key_Left), where());
            key(Qt::Key_Return);
            QVERIFY2(waitFor([] { return appRouter().path() == QLatin1String("/"); }), where());
            QVERIFY(settle());
        } else {
            QVERIFY(start(language, size, QStringLiteral("/")));
        }
        const int forward = WindowKeys::rtl() ? Qt::Key_Left : Qt::Key_Right;
        QVERIFY2(tabToName("shell-tab-bar"), where());
        QVERIFY2(m_keys.pressUntil([](QQuickItem *f) { return f->property("cursor").toInt() == 2; }, forward), where());
        key(Qt::Key_Return);
        QVERIFY2(waitFor([] { return appRouter().path() == QLatin1String("/explore"); }), where());
        QVERIFY(settle());
        QVERIFY(settle());
        key(Qt::Key_Up);
        QVERIFY2(waitFor([this] { return focusedIn("shell-content") && seen(focused()) && showsFocus(focused()); }),
                 qPrintable(where() + QStringLiteral(" at ") + (focused() ? QStringLiteral("%1,%2 %3x%4").arg(sceneRect(focused()).x()).arg(sceneRect(focused()).y()).arg(focused()->width()).arg(focused()->height()) : QString())));
        m_keys.keepScreenshot(QStringLiteral("explore-up-from-tab-bar"));
    }
};

VEL_KEYED_WINDOW_TEST_MAIN(TestKeyboardForms)
#include "tst_keyboard_forms.moc"
