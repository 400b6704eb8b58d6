/*
 * Checks what the back action does: it returns through history, climbs to a parent location when
 * there is no history, asks for a second press at home before quitting, and does nothing while the
 * player is open. Each test builds a `Rig` that joins the interceptor to a real router and
 * history. Its clock moves only when told to, and quitting is counted instead of carried out.
 */
#include "app/shell/app_routes.h"
#include "app/shell/root_back_interceptor.h"
#include "core/navigation/history_service.h"
#include "core/navigation/router.h"
#include "core/navigation/scroll_state.h"
#include "support/fake_clock.h"
#include "support/test_env.h"

#include <QSignalSpy>

using namespace vel;
using vel::test::FakeClock;

namespace {
// The interceptor holds pointers to the router, history and clock, so `back` is declared last and
// destroyed first. The callbacks capture `this`, so they see later changes to `playerOpen`.
struct Rig {
    FakeClock clock;
    ScrollStateRegistry scroll;
    Router router;
    HistoryService history{scroll};
    bool playerOpen = false;
    int quits = 0;
    std::unique_ptr<RootBackInterceptor> back;

    explicit Rig(const QString &start) : router(start) {
        installAppRoutes(router);
        history.attach(&router);
        RootBackInterceptor::Dependencies deps;
        deps.router = &router;
        deps.history = &history;
        deps.clock = &clock;
        deps.playerOpen = [this] { return playerOpen; };
        deps.quit = [this] { ++quits; };
        back = std::make_unique<RootBackInterceptor>(deps);
    }
    void after(int ms) { clock.advanceBy(Millis(ms)); }
};
} // namespace

class TestRootBack : public QObject {
    Q_OBJECT

private slots:
    void secondBackWithinTheWindowQuits() {
        Rig rig(QStringLiteral("/"));
        QSignalSpy message(rig.back.get(), &RootBackInterceptor::exitMessageRequested);
        rig.back->handleBack();
        QCOMPARE(message.count(), 1);
        // The signal carries the time allowed for the second press, 2000 ms: the press after 1500
        // ms falls inside it, the one after 2500 ms outside.
        QCOMPARE(message.first().first().toInt(), 2000);
        rig.after(1500);
        rig.back->handleBack();
        QCOMPARE(rig.quits, 1);

        Rig late(QStringLiteral("/"));
        QSignalSpy again(late.back.get(), &RootBackInterceptor::exitMessageRequested);
        late.back->handleBack();
        late.after(2500);
        late.back->handleBack();
        QCOMPARE(late.quits, 0);
        // A late press counts as a new first press and asks again.
        QCOMPARE(again.count(), 2);
    }

    void navigationBetweenBacksDisarms() {
        Rig rig(QStringLiteral("/"));
        QSignalSpy dismissed(rig.back.get(), &RootBackInterceptor::exitMessageDismissed);
        rig.back->handleBack();
        rig.after(500);
        rig.router.go(QStringLiteral("/library"));
        // Leaving the page withdraws the message and forgets the first press.
        QCOMPARE(dismissed.count(), 1);
        QVERIFY(!rig.back->armed());
        rig.back->handleBack(); // back to "/"
        QCOMPARE(rig.router.location(), QStringLiteral("/"));
        // The previous press was spent on going back, so this one only arms and the next one
        // quits.
        rig.back->handleBack();
        QCOMPARE(rig.quits, 0);
        rig.back->handleBack();
        QCOMPARE(rig.quits, 1);
    }

    void firstLocationStepsUpToItsParents() {
        Rig rig(QStringLiteral("/library/likes"));
        rig.back->handleBack();
        QCOMPARE(rig.router.location(), QStringLiteral("/library"));
        rig.back->handleBack();
        QCOMPARE(rig.router.location(), QStringLiteral("/"));
        // Arriving at "/" by a back press does not arm; that takes a further press there.
        QVERIFY(!rig.back->armed());
        rig.back->handleBack();
        QVERIFY(rig.back->armed());
    }

    void nothingWhileThePlayerIsOpen() {
        Rig rig(QStringLiteral("/"));
        rig.playerOpen = true;
        QSignalSpy message(rig.back.get(), &RootBackInterceptor::exitMessageRequested);
        rig.back->handleBack();
        rig.back->handleBack();
        QCOMPARE(message.count(), 0);
        QCOMPARE(rig.quits, 0);
        rig.router.go(QStringLiteral("/library"));
        rig.back->handleBack();
        // There is an entry to go back to, yet the location stays while the player is open.
        QCOMPARE(rig.router.location(), QStringLiteral("/library"));
    }
};

VEL_TEST_MAIN_CORE(TestRootBack)
#include "tst_root_back.moc"
