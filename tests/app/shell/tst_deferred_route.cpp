// Pages built from page units: a unit that fails twice offers "Reload" and a
// third load that works shows the page, two routes of one unit load it once
// (also when the second opens while the first still loads), the background
// warm-up loads units ahead of their routes without its failures becoming a
// page's, and every unit the route table names builds from its file.

#include "app/shell/app_routes.h"
#include "app/shell/deferred_route.h"
#include "core/navigation/router.h"
#include "core/utils/async.h"
#include "support/test_env.h"
#include "support/wait.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest/QtTest>

#include <QPointer>

#include <QCoro/QCoroSignal>

#include <memory>
#include <stdexcept>

Q_IMPORT_QML_PLUGIN(VelnoriaPlugin)
Q_IMPORT_QML_PLUGIN(Velnoria_CorePlugin)

using namespace vel;
using namespace vel::test;
using View = DeferredRouteEnums::View;

namespace {
// A loader that answers on a later turn, as a real load does: the first
// `failures` loads fail, the ones after load the unit for real.
struct ScriptedLoader {
    std::shared_ptr<int> calls = std::make_shared<int>(0);
    PageUnitLoader install(int failures) {
        PageUnitLoader before = pageUnitLoader();
        pageUnitLoader() = [calls = calls, failures](QQmlEngine *engine, QString unit) -> QCoro::Task<> {
            const int call = ++*calls;
            co_await NextTurn{};
            if (call <= failures) throw std::runtime_error("the unit's file is unreachable");
            co_await loadPageUnitComponent(engine, unit);
        };
        return before;
    }
};

// Loads every unit at once on a later turn, except `unit`: its loads fail
// while fewer than `failures` were asked, and while `held` its first load
// waits until the test answers it.
class UnitGate : public QObject {
    Q_OBJECT
public:
    QString unit;
    int failures = 0;
    bool held = false;
    bool waiting = false;
    QHash<QString, int> calls;

    void install() {
        pageUnitLoader() = [gate = QPointer<UnitGate>(this)](QQmlEngine *engine, QString unit) -> QCoro::Task<> {
            const int call = ++gate->calls[unit];
            const bool mine = unit == gate->unit;
            if (mine && gate->held && call == 1) {
                gate->waiting = true;
                co_await qCoro(gate.data(), &UnitGate::answered);
            } else {
                co_await NextTurn{};
            }
            if (!mine) co_return;
            if (call <= gate->failures) throw std::runtime_error("the unit's file is unreachable");
            co_await loadPageUnitComponent(engine, unit);
        };
    }
    void answer() {
        waiting = false;
        emit answered();
    }
signals:
    void answered();
};

} // namespace

class TestDeferredRoute : public QObject {
    Q_OBJECT

    QQmlEngine *m_engine = nullptr;
    PageUnitLoader m_appLoader;

    bool waitForView(DeferredRouteState &state, View view) {
        return waitUntil([&] { return state.view() == view; });
    }

private slots:
    void initTestCase() {
        m_engine = new QQmlEngine(this);
        m_engine->addImportPath(QStringLiteral(":/"));
        m_appLoader = pageUnitLoader();
    }
    void init() { loadedPageUnits().clear(); }
    void cleanup() { pageUnitLoader() = m_appLoader; }

    // Loading, a retry, loading, "Reload", loading, then the page; the count
    // of failures is never reset.
    void twoFailuresOfferReloadAndAThirdLoadShowsThePage() {
        ScriptedLoader loader;
        loader.install(2);
        DeferredRouteState state;
        state.setUnit(QStringLiteral("devices"));
        state.start(m_engine);
        QCOMPARE(state.view(), View::Loading);
        QVERIFY(!state.page());
        QVERIFY(waitForView(state, View::Retry));
        QCOMPARE(state.failureCount(), 1);
        QVERIFY(!state.error().isEmpty());

        state.retry();
        QCOMPARE(state.view(), View::Loading);
        QVERIFY(waitForView(state, View::Reload));
        QCOMPARE(state.failureCount(), 2);

        state.retry();
        QCOMPARE(state.view(), View::Loading);
        QVERIFY(waitForView(state, View::Page));
        QCOMPARE(state.failureCount(), 2);
        QVERIFY(state.error().isEmpty());
        QVERIFY(state.page());
        QVERIFY2(state.page()->isReady(), qPrintable(state.page()->errorString()));
        QCOMPARE(*loader.calls, 3);
        QVERIFY(loadedPageUnits().contains(QStringLiteral("devices")));
    }

    // A retry only follows a failure.
    void retryWhileLoadingStartsNoSecondLoad() {
        ScriptedLoader loader;
        loader.install(0);
        DeferredRouteState state;
        state.setUnit(QStringLiteral("releases"));
        state.start(m_engine);
        state.retry();
        QVERIFY(waitForView(state, View::Page));
        QCOMPARE(*loader.calls, 1);
    }

    // "/profiles/new" and "/profiles/7/edit" share one unit: the second route
    // finds it loaded, shows its page at once and loads nothing.
    void oneUnitLoadsOnceForEveryRoute() {
        ScriptedLoader loader;
        loader.install(0);
        Router router(QStringLiteral("/"));
        installAppRoutes(router);
        router.go(QStringLiteral("/profiles/new"));
        QCOMPARE(router.unit(), QStringLiteral("profile_editor"));
        DeferredRouteState create;
        create.setUnit(router.unit());
        create.start(m_engine);
        QVERIFY(waitForView(create, View::Page));

        router.go(QStringLiteral("/profiles/7/edit"));
        QCOMPARE(router.unit(), QStringLiteral("profile_editor"));
        DeferredRouteState edit;
        edit.setUnit(router.unit());
        edit.start(m_engine);
        QCOMPARE(edit.view(), View::Page);
        QCOMPARE(edit.page(), create.page());
        QCOMPARE(*loader.calls, 1);
    }

    // A route of the unit opened while the first one's load is under way
    // waits for that load: the unit loads once.
    void aRouteOpenedWhileItsUnitLoadsJoinsThatLoad() {
        ScriptedLoader loader;
        loader.install(0);
        DeferredRouteState create;
        create.setUnit(QStringLiteral("profile_editor"));
        create.start(m_engine);
        DeferredRouteState edit;
        edit.setUnit(QStringLiteral("profile_editor"));
        edit.start(m_engine);
        QCOMPARE(edit.view(), View::Loading);
        QVERIFY(waitForView(create, View::Page));
        QVERIFY(waitForView(edit, View::Page));
        QCOMPARE(*loader.calls, 1);
    }

    // The warm-up loads every unit ahead of its route, once. Its failure is
    // no page's: the route loads on its own, and only that load's failure
    // shows. A route opened while the warm-up loads its unit waits for that
    // load, and loads on its own only when it failed.
    void warmUpLoadsAheadOfTheRoute_data() {
        QTest::addColumn<int>("failures");
        QTest::addColumn<bool>("openedWhileLoading");
        QTest::addColumn<View>("view");
        QTest::addColumn<int>("pageFailures");
        QTest::addColumn<int>("calls");
        QTest::newRow("loaded ahead") << 0 << false << View::Page << 0 << 1;
        QTest::newRow("failed ahead, loads on open") << 1 << false << View::Page << 0 << 2;
        QTest::newRow("failed ahead, fails on open too") << 2 << false << View::Retry << 1 << 2;
        QTest::newRow("opened while loading, which works") << 0 << true << View::Page << 0 << 1;
        QTest::newRow("opened while loading, which fails") << 1 << true << View::Page << 0 << 2;
    }
    void warmUpLoadsAheadOfTheRoute() {
        QFETCH(int, failures);
        QFETCH(bool, openedWhileLoading);
        QFETCH(View, view);
        QFETCH(int, pageFailures);
        QFETCH(int, calls);
        UnitGate gate;
        gate.unit = QStringLiteral("devices");
        gate.failures = failures;
        gate.held = openedWhileLoading;
        gate.install();
        auto done = std::make_shared<bool>(false);
        auto warmUp = [](QPointer<QQmlEngine> engine, std::shared_ptr<bool> done) -> QCoro::Task<> {
            co_await warmUpPageUnits(engine);
            *done = true;
        };
        fireAndForget(warmUp(m_engine, done), QStringLiteral("warm-up: "));

        DeferredRouteState state;
        state.setUnit(gate.unit);
        if (openedWhileLoading) {
            QVERIFY(waitUntil([&] { return gate.waiting; }));
            state.start(m_engine);
            QCOMPARE(state.view(), View::Loading);
            gate.answer();
        } else {
            QVERIFY2(waitUntil([&] { return *done; }), "the warm-up did not end");
            state.start(m_engine);
            // Loaded ahead: the page as the route opens.
            if (failures == 0) QCOMPARE(state.view(), View::Page);
        }
        QVERIFY(waitUntil([&] { return state.view() != View::Loading; }));
        QCOMPARE(state.view(), view);
        QCOMPARE(state.failureCount(), pageFailures);
        QCOMPARE(gate.calls.value(gate.unit), calls);
        QVERIFY2(waitUntil([&] { return *done; }), "the warm-up did not end");
        for (const QString &unit : pageUnitNames())
            if (unit != gate.unit) QVERIFY2(gate.calls.value(unit) == 1 && loadedPageUnits().contains(unit), qPrintable(unit));
        QCOMPARE(pageUnitNames().size(), 14);
    }

    // The page that leaves while its unit loads leaves the unit loaded.
    void aUnitLoadedForAPageThatLeftStaysLoaded() {
        ScriptedLoader loader;
        loader.install(0);
        {
            DeferredRouteState state;
            state.setUnit(QStringLiteral("register"));
            state.start(m_engine);
        }
        QVERIFY(waitUntil([] { return loadedPageUnits().contains(QStringLiteral("register")); }));
        DeferredRouteState again;
        again.setUnit(QStringLiteral("register"));
        again.start(m_engine);
        QCOMPARE(again.view(), View::Page);
        QCOMPARE(*loader.calls, 1);
    }

    // Every route of the table that names a unit builds its page from it
    // through the app's own loader. (The guarded routes' units are checked
    // without their guards.)
    void everyUnitOfTheTableBuilds_data() {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("unit");
        for (const auto &[location, unit] : std::initializer_list<std::pair<const char *, const char *>>{
                 {"/explore/rail/new", "explore_rail"},
                 {"/library/playlist/7", "playlist_detail"},
                 {"/library/likes", "library_section"},
                 {"", "playback_profile"},
                 {"", "account_edit"},
                 {"/profiles", "profile_management"},
                 {"/profiles/new", "profile_editor"},
                 {"/settings", "settings"},
                 {"/downloads", "downloads"},
                 {"/devices", "devices"},
                 {"/releases", "releases"},
                 {"/register", "register"},
                 {"/forgot-password", "forgot_password"},
                 {"/reset-password", "reset_password"}})
            QTest::newRow(unit) << QString::fromLatin1(location) << QString::fromLatin1(unit);
    }
    void everyUnitOfTheTableBuilds() {
        QFETCH(QString, location);
        QFETCH(QString, unit);
        if (!location.isEmpty()) {
            Router router(QStringLiteral("/"));
            installAppRoutes(router);
            router.go(location);
            QVERIFY(waitUntil([&] { return !router.navigationPending(); }));
            QCOMPARE(router.unit(), unit);
        }
        DeferredRouteState state;
        state.setUnit(unit);
        state.start(m_engine);
        QVERIFY(waitUntil([&] { return state.view() != View::Loading; }));
        QVERIFY2(state.view() == View::Page, qPrintable(state.error()));
        QVERIFY(state.page() && state.page()->isReady());
    }
};

VEL_TEST_MAIN_GUI(TestDeferredRoute)
#include "tst_deferred_route.moc"
