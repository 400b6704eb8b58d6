// Page units on the real root window (Main.qml with the shell). Once the app
// has started, every unit loads in the background, once: a route opened then
// shows its page at once, never the spinner. And a page unit that will not
// load, by keys sent to the window: the spinner while it loads, the retry
// after the first failure and "Reload" from the second, each taking the first
// focus with its ring, Return loading again, Escape leaving as from any page,
// and the page once a load works. English and Persian, wide and narrow.

#include "app/app_fonts.h"
#include "app/shell/deferred_route.h"
#include "core/l10n/app_language.h"
#include "core/navigation/router.h"
#include "app_window_rig.h"
#include "support/qml_warning_guard.h"
#include "support/test_env.h"
#include "support/wait.h"

#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest/QtTest>

#include <QCoro/QCoroSignal>

#include <algorithm>
#include <memory>
#include <tuple>
#include <stdexcept>

Q_IMPORT_QML_PLUGIN(VelnoriaPlugin)
Q_IMPORT_QML_PLUGIN(Velnoria_CorePlugin)

using namespace vel;
using namespace vel::test;

namespace {
const QString kUnit = QStringLiteral("forgot_password");
const QString kLocation = QStringLiteral("/forgot-password");
const QStringList kUnits{
    QStringLiteral("explore_rail"),    QStringLiteral("playlist_detail"),    QStringLiteral("library_section"),
    QStringLiteral("playback_profile"), QStringLiteral("account_edit"),      QStringLiteral("profile_management"),
    QStringLiteral("profile_editor"),  QStringLiteral("settings"),           QStringLiteral("downloads"),
    QStringLiteral("devices"),         QStringLiteral("releases"),           QStringLiteral("register"),
    QStringLiteral("forgot_password"), QStringLiteral("reset_password")};

// While held, each load of the unit waits until the test answers it: a
// failure, or the real load.
class LoadGate : public QObject {
    Q_OBJECT
public:
    bool held = false;
    int asked = 0;
    QHash<QString, int> loads; // every unit's loads, held or not
    void answer(bool works) { emit answered(works); }
signals:
    void answered(bool works);
};

QString accessibleName(QQuickItem *item) {
    QQmlExpression expression(qmlContext(item), item, QStringLiteral("Accessible.name"));
    return expression.evaluate().toString();
}
QString text(QQuickItem *item) { return item ? item->property("text").toString() : QString(); }
} // namespace

class TestDeferredWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<QmlWarningGuard> m_guard;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow *m_window = nullptr;
    WindowKeys m_keys;
    LoadGate m_gate;
    PageUnitLoader m_appLoader;

    QQuickItem *focused() const { return m_keys.focused(); }
    const char *where() const { return m_keys.whereText(); }
    void key(int key) { m_keys.key(key); }
    bool waitFor(const std::function<bool()> &condition) { return m_keys.waitFor(condition); }
    QQuickItem *shown(const char *name) const { return findShown(m_window->contentItem(), QString::fromLatin1(name)); }
    bool focusOn(const char *name) const { return focused() && focused()->objectName() == QLatin1String(name); }

    // A load is waiting for its answer.
    bool loadAsked(int count) { return waitFor([&] { return m_gate.asked == count; }); }

private slots:
    void initTestCase() {
        loadAppFonts();
        m_appLoader = pageUnitLoader();
        // The other pages the walk passes load as they do in the app.
        pageUnitLoader() = [gate = &m_gate](QQmlEngine *engine, QString unit) -> QCoro::Task<> {
            ++gate->loads[unit];
            if (unit != kUnit || !gate->held) {
                co_await loadPageUnitComponent(engine, unit);
                co_return;
            }
            ++gate->asked;
            const bool works = co_await qCoro(gate, &LoadGate::answered);
            if (!works) throw std::runtime_error("the unit's file is unreachable");
            co_await loadPageUnitComponent(engine, unit);
        };
        m_window = test::openKeyedAppWindow(m_guard, m_engine, m_keys);
        QVERIFY2(m_window, "the app window did not open, show, take the keys and draw");
        // The app started: its units load in the background, each once.
        QVERIFY2(waitUntil([] {
                     return std::all_of(kUnits.begin(), kUnits.end(),
                                        [](const QString &u) { return loadedPageUnits().contains(u); });
                 }),
                 "the page units were not loaded ahead of their routes after the start");
        for (const QString &unit : kUnits) QVERIFY2(m_gate.loads.value(unit) == 1, qPrintable(unit));
    }

    void cleanupTestCase() {
        test::closeKeyedAppWindow(m_guard, m_engine);
        pageUnitLoader() = m_appLoader;
        appLanguage().setCode(QStringLiteral("en"));
    }

    void init() { m_guard->clear(); }
    void cleanup() {
        m_keys.settle();
        QVERIFY2(m_guard->warnings().isEmpty(), qPrintable(QStringLiteral("QML warnings:\n") + m_guard->report()));
    }

    // A route opened after the start shows its page as it opens: no spinner,
    // no load of its own.
    void unitsLoadedAheadShowTheirPagesAtOnce_data() {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QByteArray>("type");
        for (const auto &[location, unit, type] : std::initializer_list<std::tuple<const char *, const char *, const char *>>{
                 {"/settings", "settings", "SettingsScreen"},
                 {"/downloads", "downloads", "DownloadsRoutePage"},
                 {"/library/likes", "library_section", "LibrarySectionScreen"},
                 {"/library/playlist/7", "playlist_detail", "PlaylistDetailScreen"},
                 {"/explore/rail/new", "explore_rail", "ExploreRailScreen"},
                 {"/devices", "devices", "DevicesScreen"},
                 {"/releases", "releases", "ReleasesScreen"},
                 {"/profiles", "profile_management", "ProfileManagementScreen"},
                 {"/register", "register", "RegisterScreen"},
                 {"/reset-password", "reset_password", "ResetPasswordScreen"}})
            QTest::newRow(location) << QString::fromLatin1(location) << QString::fromLatin1(unit) << QByteArray(type);
    }
    void unitsLoadedAheadShowTheirPagesAtOnce() {
        QFETCH(QString, location);
        QFETCH(QString, unit);
        QFETCH(QByteArray, type);
        appRouter().go(QStringLiteral("/library"));
        QVERIFY(m_keys.settle());
        // No turn of the event loop in between: what the route shows first.
        appRouter().go(location);
        QCOMPARE(appRouter().path(), location);
        QVERIFY2(!shown("deferred-loading"), where());
        QQuickItem *body = shown("deferred-body");
        QVERIFY2(body, where());
        auto *page = body->property("item").value<QObject *>();
        QVERIFY2(page && QByteArray(page->metaObject()->className()).startsWith(type + "_QMLTYPE"), where());
        QVERIFY(m_keys.settle());
        QCOMPARE(m_gate.loads.value(unit), 1);
    }

    void failingUnitByKeys_data() { WindowKeys::addLanguageRows(true); }
    void failingUnitByKeys() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        const bool fa = language == QLatin1String("fa");
        // Opened before in this process or not, the unit loads anew here.
        loadedPageUnits().remove(kUnit);
        m_gate.held = true;
        m_gate.asked = 0;
        QVERIFY(m_keys.start(language, size, QStringLiteral("/library")));
        key(Qt::Key_Tab); // keys drive from here on
        appRouter().go(kLocation);

        // Loading: the spinner, labelled for a screen reader.
        QVERIFY(loadAsked(1));
        QVERIFY(m_keys.settle());
        QQuickItem *spinner = shown("deferred-loading");
        QVERIFY2(spinner, where());
        QCOMPARE(accessibleName(spinner), fa ? QStringLiteral("در حال بارگذاری") : QStringLiteral("Loading"));
        QCOMPARE(spinner->width(), 28.0);

        // The first failure: the message and the retry, which holds the
        // first focus with its ring.
        m_gate.answer(false);
        QVERIFY2(waitFor([&] { return shown("deferred-retry") != nullptr; }), where());
        QCOMPARE(text(shown("deferred-message")),
                 fa ? QStringLiteral("محتوا بارگذاری نشد. اتصال خود را بررسی کنید.")
                    : QStringLiteral("Couldn't load content. Check your connection."));
        QVERIFY2(m_keys.pressUntil([](QQuickItem *f) { return f->objectName() == QLatin1String("deferred-retry"); }),
                 where());
        QVERIFY2(showsFocus(focused()), where());
        QCOMPARE(shown("deferred-retry")->width(), 120.0);
        m_keys.keepScreenshot(QStringLiteral("deferred-retry"));

        // Escape leaves the page as from any other.
        key(Qt::Key_Escape);
        QVERIFY2(waitFor([] { return appRouter().path() == QLatin1String("/library"); }), where());

        // Back on the page: a new page counts its own failures. Return on
        // the retry shows the spinner and loads again; the second failure
        // offers "Reload", with the first focus and its ring.
        appRouter().go(kLocation);
        QVERIFY(loadAsked(2));
        m_gate.answer(false);
        QVERIFY2(waitFor([&] { return focusOn("deferred-retry") && showsFocus(focused()); }), where());
        key(Qt::Key_Return);
        QVERIFY(loadAsked(3));
        QVERIFY(m_keys.settle());
        QVERIFY2(shown("deferred-loading"), where());
        QVERIFY(!shown("deferred-retry"));
        m_gate.answer(false);
        QVERIFY2(waitFor([&] { return focusOn("deferred-reload") && showsFocus(focused()); }), where());
        QCOMPARE(text(shown("deferred-message")),
                 fa ? QStringLiteral("این صفحه بارگذاری نشد. ممکن است برنامه به‌روز شده باشد. برای دریافت نسخهٔ "
                                     "جدید، دوباره بارگذاری کنید.")
                    : QStringLiteral("This page could not load. The app may have been updated. Reload to get the "
                                     "latest version."));
        QCOMPARE(shown("deferred-reload")->property("label").toString(),
                 fa ? QStringLiteral("بارگذاری مجدد") : QStringLiteral("Reload"));
        QCOMPARE(shown("deferred-reload")->width(), 160.0);
        QVERIFY(!shown("deferred-retry"));
        m_keys.keepScreenshot(QStringLiteral("deferred-reload"));

        // Return on "Reload" loads again; this time it works and the page
        // shows, with the focus in it.
        key(Qt::Key_Return);
        QVERIFY(loadAsked(4));
        m_gate.answer(true);
        QVERIFY2(waitFor([&] { return shown("forgot-email") != nullptr; }), where());
        QVERIFY(!shown("deferred-message"));
        QVERIFY2(waitFor([&] { return focused() && named(focused(), "shell-content"); }), where());

        // And Escape leaves it.
        key(Qt::Key_Escape);
        QVERIFY2(waitFor([] { return appRouter().path() == QLatin1String("/library"); }), where());
    }
};

VEL_TEST_MAIN_GUI(TestDeferredWindow)
#include "tst_deferred_window.moc"
