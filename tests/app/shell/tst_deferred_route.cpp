#include "app/shell/app_routes.h"
#include "app/shell/deferred_route.h"
#include "core/navigation/router.h"
#include "support/test_env.h"

using namespace vel;
using View = DeferredRouteEnums::View;

class TestDeferredRoute : public QObject {
    Q_OBJECT

private slots:
    void init() { deferredLoadedUnits().clear(); }

    void twoFailuresOfferReloadAndALaterLoadShowsThePage() {
        DeferredRouteState state;
        state.setUnit(QStringLiteral("settings"));
        QCOMPARE(state.view(), View::Loading);
        QVERIFY(state.loadWanted());
        state.failed(QStringLiteral("offline"));
        QCOMPARE(state.view(), View::Retry);
        QVERIFY(!state.loadWanted());
        state.retry();
        QCOMPARE(state.view(), View::Loading);
        QVERIFY(state.loadWanted());
        state.failed(QStringLiteral("offline"));
        QCOMPARE(state.view(), View::Reload);
        state.retry();
        state.loaded();
        QCOMPARE(state.view(), View::Page);
        QCOMPARE(state.failureCount(), 2);
    }

    // "/profiles/new" and "/profiles/7/edit" share one unit: the second
    // route finds it loaded and starts no load.
    void oneUnitLoadsOnceForEveryRoute() {
        Router router(QStringLiteral("/"));
        installAppRoutes(router);
        router.go(QStringLiteral("/profiles/new"));
        DeferredRouteState create;
        create.setUnit(router.unit());
        QCOMPARE(create.unit(), QStringLiteral("profile_editor"));
        QVERIFY(create.loadWanted());
        create.loaded();
        router.go(QStringLiteral("/profiles/7/edit"));
        DeferredRouteState edit;
        edit.setUnit(router.unit());
        QCOMPARE(edit.unit(), QStringLiteral("profile_editor"));
        QVERIFY(!edit.loadWanted());
        QCOMPARE(edit.view(), View::Page);
        router.go(QStringLiteral("/library"));
        QCOMPARE(router.unit(), QString());
    }
};

VEL_TEST_MAIN_CORE(TestDeferredRoute)
#include "tst_deferred_route.moc"
