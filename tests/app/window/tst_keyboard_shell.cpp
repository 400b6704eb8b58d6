// The shell's own stops walked by keys alone on the real root window
// (Main.qml with the shell), every step a key sent to the window: a sidebar
// entry giving way to the tab bar as the window narrows, the More tab while
// it is the selected one, the sidebar's collapse toggle, the downloads page
// opened by keys with nothing in it, the sidebar's account buttons, and the
// rows beside them on the pages they open. English and Persian, guest and
// member.

#include "app/app_fonts.h"
#include "app/bootstrap/port_wiring.h"
#include "core/focus/input_modality.h"
#include "core/l10n/app_language.h"
#include "core/navigation/router.h"
#include "core/widgets/chrome/chrome_ports.h"
#include "core/widgets/focus/section_focus.h"
#include "core/widgets/modals/modal_controller.h"
#include "features/auth/auth_controller.h"
#include "app_window_rig.h"
#include "support/wait.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest/QtTest>

#include <utility>

Q_IMPORT_QML_PLUGIN(VelnoriaPlugin)
Q_IMPORT_QML_PLUGIN(Velnoria_CorePlugin)

using namespace vel;
using namespace vel::test;

namespace {
// Whether a person sees `item`: its middle inside the window and inside
// every clipping view around it.
bool shown(QQuickItem *item) {
    const QPointF middle = sceneRect(item).center();
    for (QQuickItem *p = item->parentItem(); p; p = p->parentItem())
        if (p->clip() && !sceneRect(p).contains(middle)) return false;
    return sceneRect(item->window()->contentItem()).contains(middle);
}
// The focused item shows its ring, in sight: the tab bar its cursor, any
// other stop its own highlight.
bool ringed(QQuickItem *f) {
    if (!f || !shown(f)) return false;
    if (f->objectName() == QLatin1String("shell-tab-bar")) return f->property("showCursor").toBool();
    return showsFocus(f);
}
} // namespace

class TestKeyboardShell : public QObject, public KeyedWindowFixture {
    Q_OBJECT

    static bool rtl() { return WindowKeys::rtl(); }
    bool start(const QString &language, QSize size, const QString &location) {
        return m_keys.start(language, size, location);
    }
    bool signIn() {
        if (demoAuthController().signedIn()) return true;
        return waitForOrThrow(demoAuthController().login(QStringLiteral("keys@example.com"),
                                                         QStringLiteral("keys-pass-1")));
    }
    void signOut() {
        if (demoAuthController().signedIn()) waitForOrThrow(demoAuthController().logout(false));
    }
    bool as(bool member) {
        if (member) return signIn();
        signOut();
        return !demoAuthController().signedIn();
    }
    bool ringOn(const char *name) {
        return waitFor([&] { return focusedIn(name) && ringed(focused()); });
    }
    // Ringed where it stands after a few frames more: nothing moved it on.
    bool ringStaysOn(const char *name) { return ringOn(name) && settle() && focusedIn(name) && ringed(focused()); }

private slots:
    void initTestCase() {
        loadAppFonts();
        static AuthSessionPort session(demoAuthController());
        chrome::installSessionPort(&session);
        installServicePorts();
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
        for (int i = 0; i < 5 && ModalController::instance().dismissTop(); ++i) {}
        m_window->resize(1280, 800);
        settle();
        QVERIFY2(m_guard->warnings().isEmpty(), qPrintable(QStringLiteral("QML warnings:\n") + m_guard->report()));
    }

    // First, while nothing was opened that the page would keep for offline
    // browsing. The downloads page with nothing in it, opened by keys (the floating
    // button wide, the More sheet narrow): the ring shows on the page at
    // once, and an arrow moves it on (toward the sidebar wide, down to the
    // tab bar narrow).
    void emptyDownloadsShowTheRing_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("member");
        for (const char *language : {"en", "fa"})
            for (const QSize size : {QSize(1280, 800), QSize(560, 800)})
                for (const bool member : {false, true})
                    QTest::addRow("%s, %d, %s", language, size.width(), member ? "member" : "guest")
                        << QString::fromLatin1(language) << size << member;
    }
    void emptyDownloadsShowTheRing() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QFETCH(bool, member);
        QVERIFY(as(member));
        QVERIFY(start(language, size, QStringLiteral("/library")));
        const bool narrow = size.width() < 600;
        if (narrow) {
            QVERIFY2(tabToName("shell-tab-bar"), where());
            QVERIFY2(m_keys.pressUntil([](QQuickItem *f) { return f->property("cursor").toInt() == 4; },
                                       rtl() ? Qt::Key_Left : Qt::Key_Right),
                     where());
            key(Qt::Key_Return);
            QVERIFY2(waitFor([this] { return focusedIn("app-sheet"); }), where());
            QVERIFY(settle());
            QVERIFY2(tabToName("more-downloads"), where());
        } else {
            QVERIFY2(tabToName("app-shell-downloads-fab-slot"), where());
        }
        key(Qt::Key_Return);
        QVERIFY2(waitFor([] { return appRouter().path() == QLatin1String("/downloads"); }), where());
        QVERIFY2(waitFor([this] { return item(QStringLiteral("downloads-empty")) != nullptr; }), where());
        // Narrow, the sheet gives the focus back to the tab bar it came from.
        QVERIFY2(ringStaysOn(narrow ? "shell-tab-bar" : "shell-content"), where());
        if (narrow) {
            key(Qt::Key_Up);
            QVERIFY2(ringOn("shell-content"), where());
        }
        key(narrow ? Qt::Key_Down : (rtl() ? Qt::Key_Right : Qt::Key_Left));
        QVERIFY2(ringOn(narrow ? "shell-tab-bar" : "shell-sidebar"), where());
    }

    // A sidebar entry holding the ring as the window narrows past the
    // sidebar: the tab bar takes it on, ringed, and Up leaves it for the
    // page.
    void narrowingFromAnEntry_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("member");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("entry");
        for (const char *language : {"en", "fa"})
            for (const bool member : {false, true}) {
                const char *who = member ? "member" : "guest";
                QTest::addRow("%s, %s, Home", language, who) << QString::fromLatin1(language) << member << "/"
                                                             << "nav-sidebar-entry-0";
                QTest::addRow("%s, %s, Library", language, who) << QString::fromLatin1(language) << member
                                                                << "/library" << "nav-sidebar-entry-2";
            }
    }
    void narrowingFromAnEntry() {
        QFETCH(QString, language);
        QFETCH(bool, member);
        QFETCH(QString, location);
        QFETCH(QString, entry);
        QVERIFY(as(member));
        QVERIFY(start(language, QSize(1280, 800), location));
        QVERIFY2(tabToName(qPrintable(entry)), where());
        QVERIFY2(ringOn(qPrintable(entry)), where());
        m_window->resize(560, 800);
        QVERIFY2(ringStaysOn("shell-tab-bar"), where());
        key(Qt::Key_Up);
        QVERIFY2(waitFor([this] { return focusedIn("shell-content") && ringed(focused()); }), where());
    }

    // The More tab while it is the selected one (Settings, a film opened
    // from Downloads): Return on it still opens its sheet. The Home tab
    // while selected still does nothing.
    void moreTabOpensWhileSelected_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("walk");
        for (const char *language : {"en", "fa"}) {
            QTest::addRow("%s, Settings", language) << QString::fromLatin1(language) << QStringList{"/settings"};
            QTest::addRow("%s, a film from Downloads", language)
                << QString::fromLatin1(language) << QStringList{"/downloads", "/movie/mv1"};
        }
    }
    void moreTabOpensWhileSelected() {
        QFETCH(QString, language);
        QFETCH(QStringList, walk);
        QVERIFY(start(language, QSize(560, 800), QStringLiteral("/")));
        for (const QString &location : std::as_const(walk)) {
            appRouter().go(location);
            QVERIFY(settle());
        }
        QQuickItem *bar = item(QStringLiteral("shell-tab-bar"));
        QVERIFY(bar);
        QCOMPARE(bar->property("selectedIndex").toInt(), 4);
        QVERIFY2(tabToName("shell-tab-bar"), where());
        QVERIFY2(ringOn("shell-tab-bar"), where());
        QCOMPARE(bar->property("cursor").toInt(), 4);
        key(Qt::Key_Return);
        QVERIFY2(waitFor([this] { return focusedIn("app-sheet") && item(QStringLiteral("more-settings")); }), where());
        QVERIFY(ModalController::instance().dismissTop());
        QVERIFY2(waitFor([this] { return !item(QStringLiteral("app-sheet")); }), where());

        // Home, selected: Return there stays put.
        QVERIFY(start(language, QSize(560, 800), QStringLiteral("/")));
        QVERIFY2(tabToName("shell-tab-bar"), where());
        QCOMPARE(bar->property("cursor").toInt(), 0);
        key(Qt::Key_Return);
        QVERIFY(settle());
        QVERIFY2(appRouter().location() == QLatin1String("/") && !item(QStringLiteral("app-sheet")), where());
    }

    // The sidebar's toggle by Return: the sidebar collapses and expands
    // again, the toggle keeping its ring through both.
    void toggleKeepsItsRing_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("member");
        for (const char *language : {"en", "fa"})
            for (const bool member : {false, true})
                QTest::addRow("%s, %s", language, member ? "member" : "guest") << QString::fromLatin1(language) << member;
    }
    void toggleKeepsItsRing() {
        QFETCH(QString, language);
        QFETCH(bool, member);
        QVERIFY(as(member));
        QVERIFY(start(language, QSize(1280, 800), QStringLiteral("/library")));
        QQuickItem *sidebar = item(QStringLiteral("shell-sidebar"));
        QVERIFY(sidebar);
        QVERIFY2(tabToName("nav-sidebar-toggle"), where());
        QVERIFY2(ringOn("nav-sidebar-toggle"), where());
        for (const bool expanded : {false, true}) {
            key(Qt::Key_Return);
            QVERIFY2(waitFor([&] { return sidebar->property("labels").toBool() == expanded; }), where());
            QVERIFY2(ringStaysOn("nav-sidebar-toggle"), where());
        }
        // On to the entries, the one last focused there.
        key(Qt::Key_Down);
        QVERIFY2(ringOn("nav-sidebar"), where());
    }

    // Side by side in the member's sidebar card: the arrow toward Settings
    // reaches it from Profile, and the other arrow comes back, in the
    // reading direction of the language.
    void accountLinksStepAcross_data() {
        QTest::addColumn<QString>("language");
        QTest::newRow("en") << "en";
        QTest::newRow("fa") << "fa";
    }
    void accountLinksStepAcross() {
        QFETCH(QString, language);
        QVERIFY(as(true));
        QVERIFY(start(language, QSize(1280, 800), QStringLiteral("/library")));
        QVERIFY2(tabToName("account-card-profile"), where());
        key(rtl() ? Qt::Key_Left : Qt::Key_Right);
        QVERIFY2(ringStaysOn("account-card-settings"), where());
        key(rtl() ? Qt::Key_Right : Qt::Key_Left);
        QVERIFY2(ringStaysOn("account-card-profile"), where());
    }

    // The library's categories in three columns: the arrow across goes from
    // Continue Watching (the last row of the middle column) to Downloaded
    // (the one row of the last) and back to the same row of the middle column.
    void libraryColumnsReadAcross_data() { accountLinksStepAcross_data(); }
    void libraryColumnsReadAcross() {
        QFETCH(QString, language);
        QVERIFY(as(true));
        QVERIFY(start(language, QSize(1280, 800), QStringLiteral("/library")));
        QVERIFY2(tabToName("library-category-continue-watching"), where());
        key(rtl() ? Qt::Key_Left : Qt::Key_Right);
        QVERIFY2(ringStaysOn("library-category-downloaded"), where());
        key(rtl() ? Qt::Key_Right : Qt::Key_Left);
        QVERIFY2(ringStaysOn("library-category-artists"), where());
    }

    // Up from the tab bar is an arrow like the others: the nearest stop above
    // the bar (the guest hub's Settings row), whether the page was just
    // opened from the bar or left by Down, never once the page's top.
    void tabBarUpTakesTheNearest_data() { accountLinksStepAcross_data(); }
    void tabBarUpTakesTheNearest() {
        QFETCH(QString, language);
        QVERIFY(as(false));
        QVERIFY(start(language, QSize(560, 800), QStringLiteral("/")));
        QVERIFY2(tabToName("shell-tab-bar"), where());
        QVERIFY2(m_keys.pressUntil([](QQuickItem *f) { return f->property("cursor").toInt() == 3; },
                                   rtl() ? Qt::Key_Left : Qt::Key_Right),
                 where());
        key(Qt::Key_Return);
        QVERIFY2(waitFor([] { return appRouter().path() == QLatin1String("/auth"); }), where());
        QVERIFY2(waitFor([this] { return item(QStringLiteral("hub-settings")) != nullptr; }) && settle(), where());
        QVERIFY2(ringStaysOn("shell-tab-bar"), where());
        for (int round = 0; round < 2; ++round) {
            key(Qt::Key_Up);
            QVERIFY2(ringStaysOn("hub-settings"), where());
            key(Qt::Key_Down);
            QVERIFY2(ringStaysOn("shell-tab-bar"), where());
        }
    }

    // Back from the page a guest hub's stop opened, by Escape: the ring is
    // on that stop again, not on Sign In, and not on the stop an earlier
    // visit left (Sign In is focused as the hub is built: Return at once).
    void guestHubBackToTheOpener_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("stop");
        QTest::addColumn<QString>("opens");
        QTest::addColumn<QString>("earlier");
        QTest::addColumn<QString>("earlierOpens");
        for (const char *language : {"en", "fa"})
            for (const QSize size : {QSize(1280, 800), QSize(560, 800)}) {
                QTest::addRow("%s, %d, Create Account", language, size.width())
                    << QString::fromLatin1(language) << size << "hub-create-account" << "/register" << "hub-settings"
                    << "/settings";
                QTest::addRow("%s, %d, Settings", language, size.width())
                    << QString::fromLatin1(language) << size << "hub-settings" << "/settings" << "hub-create-account"
                    << "/register";
                QTest::addRow("%s, %d, Sign In", language, size.width())
                    << QString::fromLatin1(language) << size << "hub-sign-in" << "/login" << "hub-settings"
                    << "/settings";
            }
    }
    void guestHubBackToTheOpener() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QFETCH(QString, stop);
        QFETCH(QString, opens);
        QFETCH(QString, earlier);
        QFETCH(QString, earlierOpens);
        QVERIFY(as(false));
        for (const auto &[name, path] : {std::pair(earlier, earlierOpens), std::pair(stop, opens)}) {
            QVERIFY(start(language, size, QStringLiteral("/auth")));
            QVERIFY2(waitFor([&] { return item(name) != nullptr; }) && tabToName(qPrintable(name)), where());
            key(Qt::Key_Return);
            QVERIFY2(waitFor([&] { return appRouter().path() == path; }) && settle(), where());
            key(Qt::Key_Escape);
            QVERIFY2(waitFor([] { return appRouter().path() == QLatin1String("/auth"); }), where());
            QVERIFY2(ringStaysOn(qPrintable(name)), where());
        }
        m_keys.keepScreenshot(QStringLiteral("guest-hub-back-") + stop);
    }

    // The member's hub the same way: a new visit starts on the avatar, and
    // Back from the editor the avatar opened at once is to the avatar, not
    // to the Settings row an earlier visit left.
    void memberHubBackToTheAvatar_data() { guestHubKeysKeepTheirWay_data(); }
    void memberHubBackToTheAvatar() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QVERIFY(as(true));
        QVERIFY(start(language, size, QStringLiteral("/auth")));
        QVERIFY2(waitFor([this] { return item(QStringLiteral("hub-settings")) != nullptr; }) && tabToName("hub-settings"),
                 where());
        key(Qt::Key_Return);
        QVERIFY2(waitFor([] { return appRouter().path() == QLatin1String("/settings"); }) && settle(), where());
        key(Qt::Key_Escape);
        QVERIFY2(waitFor([] { return appRouter().path() == QLatin1String("/auth"); }), where());
        QVERIFY2(ringStaysOn("hub-settings"), where());

        QVERIFY(start(language, size, QStringLiteral("/auth")));
        QVERIFY2(focusedIn("account-header-avatar"), where());
        key(Qt::Key_Return);
        QVERIFY2(waitFor([] { return appRouter().path() == QLatin1String("/auth/edit"); }) && settle(), where());
        key(Qt::Key_Escape);
        QVERIFY2(waitFor([] { return appRouter().path() == QLatin1String("/auth"); }), where());
        QVERIFY2(ringStaysOn("account-header-avatar"), where());
    }

    // The language changed by keys on the settings page the hub opened:
    // Escape gives the hub back in that language with the ring on
    // Settings, and its Create Account is come back to as well.
    void guestHubBackAfterTheLanguageChanged_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("other");
        QTest::addColumn<QString>("create");
        QTest::newRow("en to fa, 1280") << "en" << QSize(1280, 800) << "fa" << QStringLiteral("ساخت حساب کاربری");
        QTest::newRow("fa to en, 560") << "fa" << QSize(560, 800) << "en" << QStringLiteral("Create Account");
    }
    void guestHubBackAfterTheLanguageChanged() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QFETCH(QString, other);
        QFETCH(QString, create);
        QVERIFY(as(false));
        QVERIFY(start(language, size, QStringLiteral("/auth")));
        QVERIFY2(waitFor([this] { return item(QStringLiteral("hub-settings")) != nullptr; }) && tabToName("hub-settings"),
                 where());
        key(Qt::Key_Return);
        QVERIFY2(waitFor([] { return appRouter().path() == QLatin1String("/settings"); }) && settle(), where());
        QVERIFY2(tabToName("appearance-language"), where());
        key(Qt::Key_Return);
        QVERIFY2(waitFor([this] { return focused() && focused()->objectName().startsWith("picker-option-"); }) && settle(),
                 where());
        const QString label = other == QLatin1String("fa") ? QStringLiteral("فارسی") : QStringLiteral("English");
        QVERIFY2(m_keys.tabTo([&](QQuickItem *f) {
                     return f->objectName().startsWith(QLatin1String("picker-option-")) &&
                            f->property("title").toString() == label;
                 }),
                 where());
        key(Qt::Key_Return);
        QVERIFY2(waitFor([&] { return appLanguage().code() == other && ModalController::instance().count() == 0; }),
                 where());
        QVERIFY(settle());
        key(Qt::Key_Escape);
        QVERIFY2(waitFor([] { return appRouter().path() == QLatin1String("/auth"); }), where());
        QVERIFY2(ringStaysOn("hub-settings"), where());

        QVERIFY2(tabToName("hub-create-account"), where());
        QCOMPARE(focused()->property("label").toString(), create);
        key(Qt::Key_Return);
        QVERIFY2(waitFor([] { return appRouter().path() == QLatin1String("/register"); }) && settle(), where());
        key(Qt::Key_Escape);
        QVERIFY2(waitFor([] { return appRouter().path() == QLatin1String("/auth"); }), where());
        QVERIFY2(ringStaysOn("hub-create-account"), where());
    }

    // The guest hub's keys: Tab from Sign In to Create Account to Settings,
    // the arrows across between the two buttons and down to Settings, and
    // up from Settings to the button left for it.
    void guestHubKeysKeepTheirWay_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        for (const char *language : {"en", "fa"})
            for (const QSize size : {QSize(1280, 800), QSize(560, 800)})
                QTest::addRow("%s, %d", language, size.width()) << QString::fromLatin1(language) << size;
    }
    void guestHubKeysKeepTheirWay() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QVERIFY(as(false));
        QVERIFY(start(language, size, QStringLiteral("/auth")));
        const int forward = rtl() ? Qt::Key_Left : Qt::Key_Right;
        const int backward = rtl() ? Qt::Key_Right : Qt::Key_Left;
        QVERIFY2(waitFor([this] { return item(QStringLiteral("hub-settings")) != nullptr; }) && tabToName("hub-sign-in"),
                 where());
        key(Qt::Key_Tab);
        QVERIFY2(ringStaysOn("hub-create-account"), where());
        key(Qt::Key_Tab);
        QVERIFY2(ringStaysOn("hub-settings"), where());
        for (const char *button : {"hub-sign-in", "hub-create-account"}) {
            QVERIFY2(tabToName(button), where());
            key(Qt::Key_Down);
            QVERIFY2(ringStaysOn("hub-settings"), where());
            key(Qt::Key_Up);
            QVERIFY2(ringStaysOn(button), where());
        }
        key(backward);
        QVERIFY2(ringStaysOn("hub-sign-in"), where());
        key(forward);
        QVERIFY2(ringStaysOn("hub-create-account"), where());

    }

    // A key pressed on a page just built, before its first frame: the hub
    // built anew with the focus where the page itself puts it (the guest's
    // Sign In, the member's avatar) and the route remembering that stop's
    // section; Tab on to Create Account, or to Edit profile in the account
    // card. The Tab's stop keeps the ring; the section does not take the
    // focus back to the stop it remembers.
    void keyBeforeTheFirstFrameKeepsItsMove_data() { emptyDownloadsShowTheRing_data(); }
    void keyBeforeTheFirstFrameKeepsItsMove() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QFETCH(bool, member);
        const char *first = member ? "account-header-avatar" : "hub-sign-in";
        const char *next = member ? "account-edit-action" : "hub-create-account";
        QVERIFY(as(member));
        QVERIFY(start(language, size, QStringLiteral("/auth")));
        QVERIFY2(waitFor([&] { return item(QString::fromLatin1(next)) != nullptr; }) && tabToName(next), where());
        if (!member) QVERIFY2(tabToName(first), where());
        // Away and back with the focus still in the pages.
        appRouter().go(QStringLiteral("/library"));
        appRouter().go(QStringLiteral("/auth"));
        QVERIFY2(focusedIn(first), where());
        key(Qt::Key_Tab);
        QVERIFY2(ringStaysOn(next), where());
    }
};

VEL_KEYED_WINDOW_TEST_MAIN(TestKeyboardShell)

#include "tst_keyboard_shell.moc"
