// Where Escape leads on the real root window (Main.qml with the shell), every
// step a key sent to the window, with the app's own sign-in and search over
// the service emulator: a page left by a completed sign-in is never returned
// to; the downloads page, opened over a page, gives that page back as it
// was left; a sign-out or another account leaves nothing of the previous
// person to step back to; a saved form is never come back to, and the
// account pages give the account page back. English and Persian.

#include "app/app_fonts.h"
#include "core/l10n/app_language.h"
#include "core/navigation/history_service.h"
#include "core/navigation/navigation.h"
#include "core/navigation/router.h"
#include "core/network/api_client.h"
#include "core/network/api_config.h"
#include "core/network/secure_store.h"
#include "core/storage/preferences_store.h"
#include "core/widgets/chrome/chrome_ports.h"
#include "features/auth/account.h"
#include "features/auth/auth_controller.h"
#include "features/auth/auth_repository.h"
#include "features/explore/search_facets_repository.h"
#include "features/explore/search_results_repository.h"
#include "features/profiles/session_follow.h"
#include "core/network/active_profile.h"
#include "../../features/auth/auth_harness.h"
#include "app_window_rig.h"
#include "support/emulator.h"
#include "support/wait.h"

#include <QPointer>
#include <QScopeGuard>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest/QtTest>

#include <algorithm>
#include <memory>

Q_IMPORT_QML_PLUGIN(VelnoriaPlugin)
Q_IMPORT_QML_PLUGIN(Velnoria_CorePlugin)

using namespace vel;
using namespace vel::test;

namespace {
// Every message the process prints while it lives, for tests that a secret
// never reaches a log line.
class LogCapture {
public:
    LogCapture() {
        captured().clear();
        m_previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &text) {
            captured() << text;
            if (previousHandler()) previousHandler()(type, context, text);
        });
        previousHandler() = m_previous;
    }
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    QString text() const { return captured().join(QLatin1Char('\n')); }

private:
    static QStringList &captured() {
        static QStringList lines;
        return lines;
    }
    static QtMessageHandler &previousHandler() {
        static QtMessageHandler handler = nullptr;
        return handler;
    }
    QtMessageHandler m_previous = nullptr;
};
} // namespace

class TestKeyboardBack : public QObject, public KeyedWindowFixture {
    Q_OBJECT

    Emulator m_emulator;
    std::unique_ptr<PreferencesStore> m_preferences;
    std::unique_ptr<ApiClient> m_guest;

    int forward() const { return WindowKeys::rtl() ? Qt::Key_Left : Qt::Key_Right; }
    bool historyHolds(const QString &path) const {
        const QStringList entries = appHistory().entries();
        return std::any_of(entries.begin(), entries.end(),
                           [&](const QString &entry) { return Router::pathOf(entry) == path; });
    }
    QString historyText() const { return appHistory().entries().join(QStringLiteral(" | ")); }
    void signOut() {
        if (demoAuthController().signedIn()) waitForOrThrow(demoAuthController().logout(false));
    }
    void signIn(const QString &email, const QString &password) {
        QVERIFY(waitForOrThrow(demoAuthController().login(email, password)));
        // Not a switch of accounts that the test's own sign-in should answer.
        (void)demoAuthController().consumeAccountSwitch();
    }
    bool tabToShown(const char *name) {
        return waitFor([this, name] { return item(QString::fromLatin1(name)) != nullptr; }) && tabToName(name);
    }
    bool pressOn(const char *name) {
        if (!tabToShown(name)) return false;
        key(Qt::Key_Return);
        return true;
    }
    bool escapeTo(const QString &location) {
        key(Qt::Key_Escape);
        return waitFor([&] { return appRouter().location() == location; }) && settle();
    }
    // The language and size of a case on a page of its own, with a history
    // that starts there.
    bool startAt(const QString &language, QSize size, const QString &location) {
        if (!m_keys.start(language, size, location)) return false;
        appHistory().attach(&appRouter());
        return settle();
    }
    // The floating Downloads button, then Escape on the downloads page.
    bool downloadsAndBack() {
        if (!waitFor([this] { return item(QStringLiteral("app-shell-downloads-fab-slot")) != nullptr; })) return false;
        if (!tabToName("app-shell-downloads-fab-slot")) return false;
        key(Qt::Key_Return);
        if (!waitFor([] { return appRouter().path() == QLatin1String("/downloads"); })) return false;
        if (!settle()) return false;
        key(Qt::Key_Escape);
        return waitFor([] { return appRouter().path() != QLatin1String("/downloads"); }) && settle();
    }

private slots:
    void initTestCase() {
        loadAppFonts();
        QString error;
        QVERIFY2(m_emulator.start({.tls = true}, &error), qPrintable(error));
        // The app's own API client and sign-in, pointed at this emulator
        // before anything builds them.
        QVERIFY2(ApiConfig::applyRemoteBaseUrl(m_emulator.tlsBaseUrl(), QStringLiteral("v1")),
                 qPrintable(m_emulator.tlsBaseUrl()));
        m_preferences = PreferencesStore::inMemory();
        waitForOrThrow(initAppAuthRepository(*m_preferences, std::make_shared<MemorySecureStore>()));
        QVERIFY(installedRemoteAuthRepository());
        // Search as a guest does, over plain HTTP: its covers come from
        // there too.
        m_guest = std::make_unique<ApiClient>(
            []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }, m_emulator.apiBase(), [] {},
            [] { return std::optional<QString>(); }, [] { return QString(); });
        installAppSearchResultsRepository(std::make_unique<RemoteSearchResultsRepository>(*m_guest));
        installAppSearchFacetsRepository(std::make_unique<RemoteSearchFacetsRepository>(*m_guest));
        initAppAccountRepository();
        static AuthSessionPort session(demoAuthController());
        chrome::installSessionPort(&session);
        QVERIFY2(openWindow(), "the app window did not open, show, take the keys and draw");
    }

    void cleanupTestCase() {
        signOut();
        closeWindow();
        chrome::installSessionPort(nullptr);
        appLanguage().setCode(QStringLiteral("en"));
    }

    void init() { m_guard->clear(); }
    void cleanup() {
        signOut();
        QVERIFY2(m_guard->warnings().isEmpty(), qPrintable(QStringLiteral("QML warnings:\n") + m_guard->report()));
    }

    // The Profile tab, its Sign In, the sample member signed in by keys:
    // Home follows and the sign-in page is gone for good. The downloads page
    // opened there gives Home back to Escape, and a second Escape stays
    // Home.
    void signInPageIsNeverComeBackTo_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        QTest::newRow("English, narrow") << "en" << QSize(560, 800);
        QTest::newRow("Persian, narrow") << "fa" << QSize(560, 800);
    }
    void signInPageIsNeverComeBackTo() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        signOut();
        QVERIFY(startAt(language, size, QStringLiteral("/")));
        QVERIFY2(tabToName("shell-tab-bar"), where());
        // Home, Library, Explore, Profile: three steps along the reading order.
        QVERIFY2(m_keys.pressUntil([](QQuickItem *f) { return f->property("cursor").toInt() == 3; }, forward()),
                 where());
        key(Qt::Key_Return);
        QVERIFY2(waitFor([] { return appRouter().path() == QLatin1String("/auth"); }), where());
        QVERIFY2(waitFor([this] { return item(QStringLiteral("hub-sign-in")) != nullptr; }), where());
        QVERIFY2(tabToName("hub-sign-in"), where());
        key(Qt::Key_Return);
        QVERIFY2(waitFor([] { return appRouter().path() == QLatin1String("/login"); }), where());
        QVERIFY2(waitFor([this] { return focusedIn("login-email"); }) || tabToName("login-email"), where());
        type(QStringLiteral("listener@example.com"));
        QVERIFY2(tabToName("login-password"), where());
        type(QStringLiteral("listen-pass-1"));
        key(Qt::Key_Return);
        QVERIFY2(waitFor([] { return demoAuthController().signedIn(); }), where());
        QVERIFY2(waitFor([] { return appRouter().location() == QLatin1String("/"); }), where());
        QVERIFY(settle());
        QVERIFY2(!historyHolds(QStringLiteral("/login")), qPrintable(historyText()));

        QVERIFY2(downloadsAndBack(), where());
        QVERIFY2(appRouter().location() == QLatin1String("/"), where());
        QVERIFY2(!item(QStringLiteral("login-email")), where());
        m_keys.keepScreenshot(QStringLiteral("home-after-sign-in"));
        key(Qt::Key_Escape);
        QVERIFY(settle());
        QVERIFY2(appRouter().location() == QLatin1String("/"), where());
        QVERIFY2(!historyHolds(QStringLiteral("/login")), qPrintable(historyText()));
    }

    // A search, a second search narrowed to Series, a series opened from
    // the results and left again, then the downloads page over Explore:
    // Escape there gives Explore back on the second search and its tab.
    void downloadsGiveExploreBackAsLeft_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        QTest::newRow("English, wide") << "en" << QSize(1280, 800);
        QTest::newRow("Persian, wide") << "fa" << QSize(1280, 800);
        QTest::newRow("Persian, narrow") << "fa" << QSize(560, 800);
    }
    void downloadsGiveExploreBackAsLeft() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QVERIFY(startAt(language, size, QStringLiteral("/explore")));
        const auto onField = [](QQuickItem *f) { return named(f, "exploreSearchField") != nullptr; };
        for (const QString &query : {QStringLiteral("qwxyz"), QStringLiteral("Alley")}) {
            QVERIFY2(onField(focused()) || m_keys.tabTo(onField) ||
                         m_keys.pressUntil(onField, Qt::Key_Tab, Qt::ShiftModifier),
                     where());
            key(Qt::Key_A, Qt::ControlModifier);
            type(query);
            key(Qt::Key_Return);
            QVERIFY2(waitFor([&] { return appRouter().queryValue(QStringLiteral("q")) == query; }), where());
            QVERIFY(settle());
        }
        // Return left the keys on the tab row: on to "Series".
        QVERIFY2(named(focused(), "explore-tab-row"), where());
        QVERIFY2(m_keys.pressUntil([](QQuickItem *f) { return f->property("cursor").toInt() == 4; }, forward()),
                 where());
        key(Qt::Key_Return);
        QVERIFY2(waitFor([] { return appRouter().queryValue(QStringLiteral("tab")) == QLatin1String("series"); }),
                 where());
        const QString explore = appRouter().location();
        QVERIFY2(m_keys.tabTo([](QQuickItem *f) { return named(f, "explore-results-grid") != nullptr; }), where());
        key(Qt::Key_Return);
        QVERIFY2(waitFor([] { return appRouter().path().startsWith(QLatin1String("/series/")); }), where());
        QVERIFY(settle());
        key(Qt::Key_Escape);
        QVERIFY2(waitFor([&] { return appRouter().location() == explore; }), where());
        QVERIFY(settle());

        QVERIFY2(downloadsAndBack(), where());
        QVERIFY2(appRouter().location() == explore, where());
        QQuickItem *field = nullptr;
        QVERIFY2(waitFor([&] { return (field = item(QStringLiteral("exploreSearchField"))) != nullptr; }), where());
        QCOMPARE(field->property("text").toString(), QStringLiteral("Alley"));
        QQuickItem *tabs = item(QStringLiteral("explore-tab-row"));
        QVERIFY(tabs);
        QCOMPARE(tabs->property("selectedIndex").toInt(), 4);
        QVERIFY2(waitFor([this] { return item(QStringLiteral("explore-results-grid")) != nullptr; }), where());
        QVERIFY2(!item(QStringLiteral("explore-empty")), where());
        m_keys.keepScreenshot(QStringLiteral("explore-after-downloads"));
    }

    // Two searches, then the account page; signed out there by keys, the
    // member's pages are out of reach: Escape on Home stays on Home. The
    // guest's page before another account signs in by keys is too.
    void signingOutOrInAsAnotherStartsAfresh_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        QTest::newRow("English, narrow") << "en" << QSize(560, 800);
        QTest::newRow("Persian, wide") << "fa" << QSize(1280, 800);
    }
    void signingOutOrInAsAnotherStartsAfresh() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        signIn(QStringLiteral("listener@example.com"), QStringLiteral("listen-pass-1"));
        QVERIFY(startAt(language, size, QStringLiteral("/")));
        for (const char *location : {"/explore?q=qwxyz", "/explore?q=Alley&tab=series", "/auth"}) {
            appRouter().go(QString::fromLatin1(location));
            QVERIFY(settle());
        }
        QVERIFY2(pressOn("hub-sign-out"), where());
        QVERIFY2(pressOn("logout-confirm"), where());
        QVERIFY2(waitFor([] { return !demoAuthController().signedIn(); }), where());
        QVERIFY2(waitFor([] { return appRouter().location() == QLatin1String("/"); }), where());
        QVERIFY(settle());
        QCOMPARE(appHistory().entries(), QStringList{QStringLiteral("/")});
        key(Qt::Key_Escape);
        QVERIFY(settle());
        QVERIFY2(appRouter().location() == QLatin1String("/"), where());
        m_keys.keepScreenshot(QStringLiteral("home-after-sign-out"));

        // A guest's page, then another account signs in by keys.
        appRouter().go(QStringLiteral("/library"));
        QVERIFY(settle());
        goOrReplace(appRouter(), QStringLiteral("/login"), appHistory());
        QVERIFY2(waitFor([this] { return focusedIn("login-email"); }) || tabToName("login-email"), where());
        type(QStringLiteral("taken@example.com"));
        QVERIFY2(tabToName("login-password"), where());
        type(QStringLiteral("taken-pass-1"));
        key(Qt::Key_Return);
        QVERIFY2(waitFor([] { return demoAuthController().userId() == QLatin1String("u8"); }), where());
        QVERIFY2(waitFor([] { return appRouter().location() == QLatin1String("/"); }), where());
        QVERIFY(settle());
        QCOMPARE(appHistory().entries(), QStringList{QStringLiteral("/")});
        key(Qt::Key_Escape);
        QVERIFY(settle());
        QVERIFY2(appRouter().location() == QLatin1String("/"), where());
        QVERIFY2(!historyHolds(QStringLiteral("/explore")) && !historyHolds(QStringLiteral("/auth")),
                 qPrintable(historyText()));
    }

    // The member leaves Home's focus on a card along a rail and signs out by
    // keys; the next person's Home does not put them on the member's card.
    void theNextPersonFindsNoneOfTheMembersFocus_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        QTest::newRow("English, wide") << "en" << QSize(1280, 800);
        QTest::newRow("Persian, narrow") << "fa" << QSize(560, 800);
    }
    void theNextPersonFindsNoneOfTheMembersFocus() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        // The account followed as the app's wiring follows it, on
        // preferences of the case's own.
        const auto preferences = PreferencesStore::inMemory();
        SessionFollowDeps deps;
        deps.preferences = preferences.get();
        QObject *following = followSignedInAccount(deps);
        const auto unfollow = qScopeGuard([&] {
            delete following;
            activeProfileId().setValue(QString::fromLatin1(ActiveProfileId::kInitialId));
        });
        signIn(QStringLiteral("listener@example.com"), QStringLiteral("listen-pass-1"));
        QVERIFY(startAt(language, size, QStringLiteral("/")));
        QVERIFY2(m_keys.tabTo([](QQuickItem *f) { return railCell(f) != nullptr; }), where());
        QVERIFY2(m_keys.pressUntil([](QQuickItem *f) { return railCell(f) && railCell(f)->property("index").toInt() >= 1; },
                                   forward()),
                 where());
        const QString left = railCell(focused())->itemKey();
        appRouter().go(QStringLiteral("/auth"));
        QVERIFY(settle());
        QVERIFY2(pressOn("hub-sign-out"), where());
        QVERIFY2(pressOn("logout-confirm"), where());
        QVERIFY2(waitFor([] { return !demoAuthController().signedIn(); }), where());
        QVERIFY2(waitFor([] { return appRouter().location() == QLatin1String("/"); }), where());
        QVERIFY(settle());
        QVERIFY2(m_keys.tabTo([](QQuickItem *f) { return railCell(f) != nullptr; }), where());
        m_keys.keepScreenshot(QStringLiteral("home-focus-after-sign-out"));
        QVERIFY2(railCell(focused())->itemKey() != left, qPrintable(QStringLiteral("on the member's card ") + left));
    }

    // The account page, Edit profile, a new name saved (back on the account
    // page), then Devices: Escape gives the account page back, a second one
    // Home. Manage Profiles gives the account page back too.
    void accountPagesGiveTheAccountPageBack_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        QTest::newRow("English, narrow") << "en" << QSize(560, 800);
        QTest::newRow("Persian, narrow") << "fa" << QSize(560, 800);
        QTest::newRow("English, wide") << "en" << QSize(1280, 800);
    }
    void accountPagesGiveTheAccountPageBack() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        signIn(QStringLiteral("listener@example.com"), QStringLiteral("listen-pass-1"));
        QVERIFY(startAt(language, size, QStringLiteral("/")));
        appRouter().go(QStringLiteral("/auth"));
        QVERIFY(settle());
        QVERIFY2(pressOn("account-edit-action"), where());
        QVERIFY2(waitFor([] { return appRouter().path() == QLatin1String("/auth/edit"); }), where());
        QVERIFY2(tabToShown("account-name"), where());
        key(Qt::Key_A, Qt::ControlModifier);
        type(QStringLiteral("Listener ") + language);
        QVERIFY2(pressOn("account-save"), where());
        QVERIFY2(waitFor([] { return appRouter().location() == QLatin1String("/auth"); }), where());
        QVERIFY(settle());
        QVERIFY2(!historyHolds(QStringLiteral("/auth/edit")), qPrintable(historyText()));

        QVERIFY2(pressOn("hub-devices"), where());
        QVERIFY2(waitFor([] { return appRouter().path() == QLatin1String("/devices"); }), where());
        QVERIFY(settle());
        QVERIFY2(escapeTo(QStringLiteral("/auth")), qPrintable(historyText()));
        QVERIFY2(!item(QStringLiteral("account-name")), where());
        m_keys.keepScreenshot(QStringLiteral("account-after-devices"));

        QVERIFY2(pressOn("hub-manage-profiles"), where());
        QVERIFY2(waitFor([] { return appRouter().path() == QLatin1String("/profiles"); }), where());
        QVERIFY(settle());
        QVERIFY2(escapeTo(QStringLiteral("/auth")), qPrintable(historyText()));
        QVERIFY2(escapeTo(QStringLiteral("/")), qPrintable(historyText()));
    }

    // "Check your email", then the downloads page: Escape gives the page
    // back on the sent view with its address, not an empty form.
    void theResetPageComesBackAsLeft_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        QTest::newRow("Persian, wide") << "fa" << QSize(1280, 800);
        QTest::newRow("English, narrow") << "en" << QSize(560, 800);
    }
    void theResetPageComesBackAsLeft() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QVERIFY(startAt(language, size, QStringLiteral("/")));
        goOrReplace(appRouter(), QStringLiteral("/forgot-password"), appHistory());
        QVERIFY2(waitFor([this] { return focusedIn("forgot-email"); }) || tabToShown("forgot-email"), where());
        type(QStringLiteral("listener@example.com"));
        key(Qt::Key_Return);
        QVERIFY2(waitFor([this] { return item(QStringLiteral("forgot-sent-to")) != nullptr; }), where());
        QVERIFY(settle());
        const QString page = appRouter().location();
        QVERIFY2(downloadsAndBack(), where());
        QVERIFY2(appRouter().location() == page, where());
        QQuickItem *sentTo = nullptr;
        QVERIFY2(waitFor([&] { return (sentTo = item(QStringLiteral("forgot-sent-to"))) != nullptr; }), where());
        QVERIFY(sentTo->property("text").toString().contains(QStringLiteral("listener@example.com")));
        QVERIFY2(!item(QStringLiteral("forgot-email")), where());
        m_keys.keepScreenshot(QStringLiteral("reset-page-after-downloads"));
    }

    // A reset link opened, then the downloads page: Escape gives the form
    // back with the link's token, which the service then takes. The token
    // shows in no location and no log line on the way.
    void theResetFormKeepsItsToken_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        QTest::newRow("Persian, wide") << "fa" << QSize(1280, 800);
        QTest::newRow("English, narrow") << "en" << QSize(560, 800);
    }
    void theResetFormKeepsItsToken() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        signOut();
        QVERIFY(startAt(language, size, QStringLiteral("/")));
        QVERIFY(waitForOrThrow(demoAuthController().sendForgotPassword(kListenerEmail)));
        EmulatorHooks hooks(m_emulator);
        const Json issued = json::parse(hooks.send("GET", QStringLiteral("/_test/auth/reset-token")));
        const QString token = QString::fromStdString(issued["token"].get<std::string>());
        QVERIFY(!token.isEmpty());
        const LogCapture log;
        goOrReplace(appRouter(),
                    QStringLiteral("/reset-password?email=listener%40example.com&token=") +
                        QString::fromLatin1(QUrl::toPercentEncoding(token)),
                    appHistory());
        QVERIFY2(waitFor([this] { return item(QStringLiteral("reset-password")) != nullptr; }), where());
        QVERIFY(settle());
        const QString page = appRouter().location();
        QVERIFY2(downloadsAndBack(), where());
        QVERIFY2(appRouter().location() == page, where());
        QVERIFY2(waitFor([this] { return item(QStringLiteral("reset-password")) != nullptr; }),
                 "the reset page came back without its form");
        m_keys.keepScreenshot(QStringLiteral("reset-form-after-downloads"));

        QVERIFY2(tabToShown("reset-password"), where());
        type(kListenerPassword);
        key(Qt::Key_Return);
        QVERIFY2(waitFor([this] { return focusedIn("reset-confirmation"); }), where());
        type(kListenerPassword);
        key(Qt::Key_Return);
        QVERIFY2(waitFor([this] {
                     return !item(QStringLiteral("reset-password")) && !demoAuthController().busy();
                 }),
                 qPrintable(QStringLiteral("the service refused the token: ") + demoAuthController().errorKey().value_or(QString())));
        QVERIFY(!demoAuthController().errorKey());
        const QStringList entries = appHistory().entries();
        for (const QString &entry : entries) QVERIFY2(!entry.contains(token), "a history entry holds the token");
        QVERIFY2(!log.text().contains(token), "a log line holds the token");
    }
};

VEL_KEYED_WINDOW_TEST_MAIN(TestKeyboardBack)

#include "tst_keyboard_back.moc"
