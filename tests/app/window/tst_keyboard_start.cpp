// Where the focus stands when the real root window (Main.qml with the shell)
// opens: with no input yet, shown as a key user needs it; after a click,
// before any key: on the active sidebar entry, marked provisional,
// when the page places none; on the page's own first focus when it has one,
// also when that focus comes with the page's content or with a page opened
// while the sidebar's focus was still provisional. The first key ends the
// mark and acts from the entry. Every case starts a shell anew (the window
// passes through a location outside the shell), English and Persian.

#include "app/app_fonts.h"
#include "app/bootstrap/port_wiring.h"
#include "core/focus/input_modality.h"
#include "core/l10n/app_language.h"
#include "core/navigation/router.h"
#include "core/widgets/chrome/chrome_ports.h"
#include "core/widgets/focus/initial_focus.h"
#include "features/auth/auth_controller.h"
#include "member_window_fixture.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest/QtTest>

Q_IMPORT_QML_PLUGIN(VelnoriaPlugin)
Q_IMPORT_QML_PLUGIN(Velnoria_CorePlugin)

using namespace vel;
using namespace vel::test;

class TestKeyboardStart : public QObject, public KeyedWindowFixture {
    Q_OBJECT

    // The shell started anew in `language` at `location`, the way it starts
    // when the app comes into it from a page outside it.
    bool startShellAt(const QString &language, const QString &location, bool pointerFirst = true) {
        appLanguage().setCode(language);
        // The pointer cases: a person who clicked before the shell came up,
        // whatever keys an earlier case pressed (a page places its own first
        // focus in keyboard use). Else as the app starts, with no input yet.
        if (pointerFirst) InputModality::instance().recordPointerDown();
        else InputModality::instance().forgetInput();
        appRouter().go(QStringLiteral("/no-such-place"));
        if (!settle() || item(QStringLiteral("shell-content"))) return false;
        ProvisionalFocus::instance().clearProvisional();
        appRouter().go(location);
        return settle();
    }
    bool provisional() const {
        const ProvisionalFocus &mark = ProvisionalFocus::instance();
        return mark.filled() && mark.item() && mark.item() == focused();
    }
    // Focus rests on `name`, marked provisional or not as said: what the
    // 350 ms fallback could still change is over once the mark is as
    // expected and a few frames more leave the focus where it is.
    bool focusRestsOn(const QString &name, bool marked) {
        const auto on = [&] { return focusedIn(name.toLatin1().constData()) && provisional() == marked; };
        return waitFor(on) && settle() && on();
    }

private slots:
    void initTestCase() {
        loadAppFonts();
        static AuthSessionPort session(demoAuthController());
        chrome::installSessionPort(&session);
        installServicePorts();
        QVERIFY2(openWindow(), "the app window did not open, show, take the keys and draw");
    }
    void cleanupTestCase() {
        closeWindow();
        chrome::installSessionPort(nullptr);
        appLanguage().setCode(QStringLiteral("en"));
    }
    void init() { m_guard->clear(); }
    void cleanup() {
        QVERIFY2(m_guard->warnings().isEmpty(), qPrintable(QStringLiteral("QML warnings:\n") + m_guard->report()));
    }

    // Where the first focus lands: the window opens at `location`, then the
    // app goes (not by a key) to each of `then`. A page that places no focus
    // leaves the active entry (following the section) holding it
    // provisionally; the film page's Play, which arrives with the film's
    // details, takes it from the entry, and the guest's hub keeps its Sign
    // In.
    void firstFocus_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QStringList>("then");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("marked");
        for (const char *language : {"en", "fa"}) {
            const auto row = [language](const char *name) -> QTestData & {
                return QTest::addRow("%s, %s", language, name) << QString::fromLatin1(language);
            };
            row("Home places nothing") << "/" << QStringList() << "nav-sidebar-entry-0" << true;
            row("the film page's Play") << "/movie/mv1" << QStringList() << "detail-play" << false;
            row("the guest hub's Sign In") << "/auth" << QStringList() << "hub-sign-in" << false;
            row("a film opened meanwhile") << "/" << QStringList{"/movie/mv1"} << "detail-play"
                                           << false;
            row("the section changed meanwhile") << "/" << QStringList{"/explore", "/library"}
                                                 << "nav-sidebar-entry-2" << true;
        }
    }
    void firstFocus() {
        QFETCH(QString, language);
        QFETCH(QString, location);
        QFETCH(QStringList, then);
        QFETCH(QString, expected);
        QFETCH(bool, marked);
        QVERIFY2(startShellAt(language, location), where());
        if (!then.isEmpty()) QVERIFY2(waitFor([this] { return provisional(); }), where());
        for (const QString &next : std::as_const(then)) {
            appRouter().go(next);
            QVERIFY(settle());
        }
        QVERIFY2(focusRestsOn(expected, marked), where());
    }

    // In the compact layout the tab bar holds the start-up focus as the
    // sidebar does: a film opened meanwhile still gets its Play.
    void compactFilmOpenedMeanwhile_data() {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << "en";
        QTest::newRow("Persian") << "fa";
    }
    void compactFilmOpenedMeanwhile() {
        QFETCH(QString, language);
        const QSize wide = m_window->size();
        const auto restore = qScopeGuard([&] { m_window->resize(wide); });
        m_window->resize(QSize(420, 800));
        QVERIFY2(startShellAt(language, QStringLiteral("/")), where());
        QVERIFY2(waitFor([this] { return provisional() && focusedIn("shell-tab-bar"); }), where());
        appRouter().go(QStringLiteral("/movie/mv1"));
        QVERIFY(settle());
        QVERIFY2(focusRestsOn(QStringLiteral("detail-play"), false), where());
    }

    // Before any input the app is in keyboard use: the window opens with a
    // focus a person sees, in the page or on the active entry.
    void keyUserSeesTheFocusAtLaunch_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        QTest::newRow("English, wide") << "en" << QSize(1280, 800);
        QTest::newRow("Persian, wide") << "fa" << QSize(1280, 800);
        QTest::newRow("English, narrow") << "en" << QSize(560, 800);
        QTest::newRow("Persian, narrow") << "fa" << QSize(560, 800);
    }
    void keyUserSeesTheFocusAtLaunch() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        const QSize before = m_window->size();
        const auto restore = qScopeGuard([&] { m_window->resize(before); });
        m_window->resize(size);
        QVERIFY2(startShellAt(language, QStringLiteral("/"), false), where());
        QVERIFY(InputModality::instance().isKeyDriven());
        QVERIFY2(waitFor([this] { return focused() && showsFocus(focused()); }), where());
        QVERIFY(settle());
        QVERIFY2(showsFocus(focused()), where());
    }

    // The first key ends the mark and acts from the entry: Down moves to the
    // next entry, which is no longer provisional.
    void firstKeyActsFromTheEntry_data() {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << "en";
        QTest::newRow("Persian") << "fa";
    }
    void firstKeyActsFromTheEntry() {
        QFETCH(QString, language);
        QVERIFY2(startShellAt(language, QStringLiteral("/")), where());
        QVERIFY2(focusRestsOn(QStringLiteral("nav-sidebar-entry-0"), true), where());
        key(Qt::Key_Down);
        QVERIFY(!ProvisionalFocus::instance().filled());
        QVERIFY2(focusRestsOn(QStringLiteral("nav-sidebar-entry-1"), false), where());
    }
};

VEL_KEYED_WINDOW_TEST_MAIN(TestKeyboardStart)
#include "tst_keyboard_start.moc"
