/*
 * Drives a router, a history and a scroll registry together and checks what the history records
 * for each way of moving. The history is attached to a router and follows its location changes;
 * the tests move either through the router itself or through helpers such as goOrReplace,
 * appReplace, appBack and appSystemBack. They then read the entries, the index and the last move,
 * which together tell a push, a replace and a step back or forward apart. Scroll offsets live in
 * buckets found by location, and a recorded push gives the page an empty one. Most tests build
 * their own objects, so little is shared between them.
 */
#include "app/shell/app_routes.h"
#include "core/navigation/history_service.h"
#include "core/navigation/navigation.h"
#include "core/navigation/router.h"
#include "core/navigation/scroll_state.h"
#include "core/widgets/chrome/chrome_ports.h"
#include "support/test_env.h"

#include <QPointer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QUrl>

using namespace vel;

namespace {

// One router, one history, one scroll registry: nothing process-wide.
struct Rig {
    // The history is built from the registry, so the registry is declared first: members are built
    // in this order and destroyed in reverse.
    ScrollStateRegistry scroll;
    Router router;
    HistoryService history{scroll};
    explicit Rig(const QString &start = QStringLiteral("/")) : router(start) {
        // Routes go in before the history is attached and before any test navigates. Attaching
        // then makes the start location entry 0.
        installAppRoutes(router);
        history.attach(&router);
    }
    QStringList entries() const { return history.entries(); }
};

// Objects given to deleteLater go away only when their deferred delete event is delivered. No
// event loop runs inside these tests, so the events are sent by hand.
void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

} // namespace

class TestHistoryService : public QObject {
    Q_OBJECT

private slots:
    void attachStartsAtTheRoutersLocation() {
        ScrollStateRegistry scroll;
        HistoryService history(scroll);
        // Without a router there is no entry, and the index says so with -1; 0 would already name
        // an entry.
        QCOMPARE(history.index(), -1);
        Router router(QStringLiteral("/album/1"));
        // Made before attaching, to show that taking over the router's location as the first entry
        // is not reported as a change.
        QSignalSpy changed(&history, &HistoryService::changed);
        history.attach(&router);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(history.index(), 0);
        QCOMPARE(history.entries(), QStringList{QStringLiteral("/album/1")});
        QCOMPARE(history.lastMove(), HistoryMove::None);
        QCOMPARE(history.currentLocation(), QStringLiteral("/album/1"));
    }

    void attachToARouterWithoutLocation() {
        ScrollStateRegistry scroll;
        HistoryService history(scroll);
        // A null location gives no entry on attaching. The first real navigation then becomes
        // entry 0 and does not land behind an empty one.
        Router router(QString{});
        history.attach(&router);
        QCOMPARE(history.currentLocation(), std::nullopt);
        router.go(QStringLiteral("/explore"));
        QCOMPARE(history.index(), 0);
        QCOMPARE(history.entries(), QStringList{QStringLiteral("/explore")});
    }

    void backTwiceThenANewPushDropsForwardEntries() {
        Rig rig;
        rig.router.go(QStringLiteral("/album/1"));
        rig.router.go(QStringLiteral("/artist/2"));
        // The entries are now /, /album/1 and /artist/2. Two steps back lead to index 0 and keep
        // the others for forward; the push of /explore then drops both and takes index 1.
        QCOMPARE(rig.history.index(), 2);
        QCOMPARE(rig.history.lastMove(), HistoryMove::Push);
        rig.history.back();
        QCOMPARE(rig.router.location(), QStringLiteral("/album/1"));
        QCOMPARE(rig.history.lastMove(), HistoryMove::Back);
        rig.history.back();
        QCOMPARE(rig.router.location(), QStringLiteral("/"));
        QCOMPARE(rig.history.index(), 0);
        QCOMPARE(rig.history.lastMove(), HistoryMove::Back);
        QVERIFY(rig.history.canGoForward());
        rig.router.go(QStringLiteral("/explore"));
        QCOMPARE(rig.entries(), (QStringList{QStringLiteral("/"), QStringLiteral("/explore")}));
        QVERIFY(!rig.history.canGoForward());
    }

    void forwardStepsAgain() {
        Rig rig;
        rig.router.go(QStringLiteral("/album/1"));
        rig.history.back();
        rig.history.forward();
        QCOMPARE(rig.router.location(), QStringLiteral("/album/1"));
        QCOMPARE(rig.history.index(), 1);
        QCOMPARE(rig.history.lastMove(), HistoryMove::Forward);
        // Going back and forward moves the index only; a forward step recorded as a push would
        // leave another list or another last move.
        QCOMPARE(rig.entries().size(), 2);
    }

    void backAtTheFirstEntryDoesNothing() {
        Rig rig;
        QSignalSpy changed(&rig.history, &HistoryService::changed);
        rig.history.back();
        QCOMPARE(rig.router.location(), QStringLiteral("/"));
        QCOMPARE(changed.count(), 0);
    }

    void unconfirmedBackIsAPush() {
        Rig rig;
        rig.router.go(QStringLiteral("/album/1"));
        // Added after the push, so that the step back is the first navigation to meet it.
        rig.router.addRedirect([](const QString &location, const std::optional<RouteMatch> &) -> std::optional<QString> {
            if (location == QLatin1String("/")) return QStringLiteral("/explore");
            return std::nullopt;
        });
        rig.history.back();
        QCOMPARE(rig.router.location(), QStringLiteral("/explore"));
        // The history aimed at / in entry 0, but the router ended at /explore. Counting that as a
        // step back would leave entry 0 and the real location apart, so it becomes a new entry
        // behind /album/1.
        QCOMPARE(rig.history.lastMove(), HistoryMove::Push);
        QCOMPARE(rig.entries(), (QStringList{QStringLiteral("/"), QStringLiteral("/album/1"), QStringLiteral("/explore")}));
    }

    void goOrReplaceSettingsThenAppBackUsesTheFallback() {
        Rig rig;
        // Settings is a standalone page, so it takes over the only entry and the index stays 0. No
        // earlier entry is left to step to, which is why appBack needs its fallback.
        goOrReplace(rig.router, QStringLiteral("/settings"), rig.history);
        QCOMPARE(rig.history.index(), 0);
        QCOMPARE(rig.entries(), QStringList{QStringLiteral("/settings")});
        QCOMPARE(rig.history.lastMove(), HistoryMove::Replace);
        appBack(rig.router, QStringLiteral("/"), rig.history);
        QCOMPARE(rig.router.location(), QStringLiteral("/"));
        QCOMPARE(rig.entries(), QStringList{QStringLiteral("/")});
        // Home comes back as it was left, as by a step back.
        QCOMPARE(rig.history.lastMove(), HistoryMove::Back);
    }

    void appBackStepsBackWhenItCan() {
        Rig rig;
        rig.router.go(QStringLiteral("/album/1"));
        // There is an entry to step back to, so the fallback /library goes unused.
        appBack(rig.router, QStringLiteral("/library"), rig.history);
        QCOMPARE(rig.router.location(), QStringLiteral("/"));
        QCOMPARE(rig.history.lastMove(), HistoryMove::Back);
    }

    void replaceKeepsForwardEntries() {
        Rig rig;
        rig.router.go(QStringLiteral("/album/1"));
        rig.router.go(QStringLiteral("/artist/2"));
        rig.history.back();
        // The index is 1 of three entries here. Only that entry changes: a replace keeps what lies
        // ahead, while a push would have dropped /artist/2.
        appReplace(rig.router, QStringLiteral("/settings"), rig.history);
        QCOMPARE(rig.entries(),
                 (QStringList{QStringLiteral("/"), QStringLiteral("/settings"), QStringLiteral("/artist/2")}));
        QCOMPARE(rig.history.index(), 1);
    }

    // A replace that puts the location of the entry before in place of the
    // current one steps back onto that entry: no two neighbours are equal,
    // so every back step goes somewhere.
    void aReplaceOntoThePreviousLocationStepsBackOntoIt() {
        Rig rig;
        rig.router.go(QStringLiteral("/auth"));
        rig.router.go(QStringLiteral("/artist/2"));
        rig.history.back();
        // Takes the entry of /auth in the middle of the list, with / before it and /artist/2
        // ahead.
        goOrReplace(rig.router, QStringLiteral("/login"), rig.history);
        QCOMPARE(rig.entries(),
                 (QStringList{QStringLiteral("/"), QStringLiteral("/login"), QStringLiteral("/artist/2")}));
        // Entry 0 already holds /. Writing it into entry 1 as well would give /, / and /artist/2,
        // and the next step back would go nowhere; entry 1 is removed instead and the index falls
        // to 0.
        appReplace(rig.router, QStringLiteral("/"), rig.history);
        QCOMPARE(rig.router.location(), QStringLiteral("/"));
        QCOMPARE(rig.entries(), (QStringList{QStringLiteral("/"), QStringLiteral("/artist/2")}));
        QCOMPARE(rig.history.index(), 0);
        QCOMPARE(rig.history.lastMove(), HistoryMove::Back);
    }

    // A standalone page took the entry of the page it came from: back with
    // that page as the fallback gives the entry its page again; any other
    // fallback leaves the step back to the history.
    void backFromAStandalonePage_data() {
        QTest::addColumn<bool>("pushed");
        QTest::addColumn<bool>("system");
        QTest::addColumn<QString>("fallback");
        QTest::addColumn<QString>("landing");
        QTest::addColumn<int>("index");
        QTest::addColumn<QStringList>("entries");
        const QString home = QStringLiteral("/");
        const QString first = QStringLiteral("/explore?q=qwxyz");
        const QString origin = QStringLiteral("/explore?q=Alley&tab=series");
        // The origin has its own ?, & and =, so it is percent-encoded; otherwise its tab=series
        // would read as a parameter of the downloads page.
        const QString downloads = QStringLiteral("/downloads?from=") + QString::fromLatin1(QUrl::toPercentEncoding(origin));
        QTest::newRow("back to its origin") << false << false << origin << origin << 2 << QStringList{home, first, origin};
        // Pushed, the downloads page has an entry of its own at index 3. Going back to the origin
        // removes it, so it does not stay behind as a forward entry.
        QTest::newRow("pushed, back to its origin") << true << false << origin << origin << 2
                                                    << QStringList{home, first, origin};
        // The system back is given no fallback, so the way to the origin has to come from
        // elsewhere than the caller.
        QTest::newRow("Escape, back to its origin") << false << true << QString() << origin << 2
                                                    << QStringList{home, first, origin};
        // The fallback is not the origin, so this is a plain step from index 2 to 1. The downloads
        // page keeps the origin's entry and stays reachable by forward.
        QTest::newRow("another fallback") << false << false << QStringLiteral("/settings") << first << 1
                                          << QStringList{home, first, downloads};
    }
    void backFromAStandalonePage() {
        QFETCH(bool, pushed);
        QFETCH(bool, system);
        QFETCH(QString, fallback);
        QFETCH(QString, landing);
        QFETCH(int, index);
        QFETCH(QStringList, entries);
        Rig rig;
        // This location and the origin differ only in the query and still get two entries, so the
        // query is part of what identifies an entry.
        rig.router.go(QStringLiteral("/explore?q=qwxyz"));
        const QString origin = QStringLiteral("/explore?q=Alley&tab=series");
        rig.router.go(origin);
        const QString downloads = QStringLiteral("/downloads?from=") + QString::fromLatin1(QUrl::toPercentEncoding(origin));
        if (pushed) rig.router.go(downloads);
        else goOrReplace(rig.router, downloads, rig.history);
        if (system) QVERIFY(appSystemBack(rig.router, rig.history));
        else appBack(rig.router, fallback, rig.history);
        QCOMPARE(rig.router.location(), landing);
        QCOMPARE(rig.entries(), entries);
        QCOMPARE(rig.history.index(), index);
    }

    // Each step: "go:" a push, "open:" goOrReplace (a standalone page takes
    // the entry), "saved:" a finished form giving its entry to a page,
    // "escape" the system back, "back:" appBack with that fallback. A
    // standalone page gives its entry back to the page it was opened over,
    // however many standalone pages followed in that entry.
    void standalonePagesGiveTheEntryBackToThePageLeft_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("landing");
        QTest::addColumn<QStringList>("entries");
        const QString home = QStringLiteral("/");
        const QString hub = QStringLiteral("/auth");
        QTest::newRow("devices over the account page")
            << QStringList{"go:/auth", "open:/devices", "escape"} << hub << QStringList{home, hub};
        QTest::newRow("the devices page's own back")
            << QStringList{"go:/auth", "open:/devices", "back:/auth"} << hub << QStringList{home, hub};
        // Three standalone pages follow one another in entry 1. Back leads to /auth at once and
        // not through the pages between.
        QTest::newRow("manage profiles, a new profile saved, then back")
            << QStringList{"go:/auth", "open:/profiles", "open:/profiles/new", "open:/profiles", "back:/auth"} << hub
            << QStringList{home, hub};
        // Entry 1 goes from /auth to the form, back to /auth when saved, to devices, and to /auth
        // again with the first escape. The second escape is then a normal step to /, with /auth
        // left ahead.
        QTest::newRow("a saved account form, then devices, then back twice")
            << QStringList{"go:/auth", "open:/auth/edit", "saved:/auth", "open:/devices", "escape", "escape"} << home
            << QStringList{home, hub};
        QTest::newRow("settings over home, at the first entry")
            << QStringList{"open:/settings", "escape"} << home << QStringList{home};
        // Both pages are opened in entry 1. Landing on /auth after two escapes shows that the
        // first one stopped at the sign-in page; had it reached /auth, the second would have gone
        // on to /.
        QTest::newRow("downloads over a sign-in page over the account page, then back twice")
            << QStringList{"go:/auth", "open:/login", "open:/downloads?from=%2Flogin", "escape", "escape"} << hub
            << QStringList{home, hub};
        // At the root appSystemBack returns false, which would fail the check in the loop. Two
        // successful escapes therefore mean that the first one did not reach home yet.
        QTest::newRow("the same at the first entry")
            << QStringList{"open:/forgot-password", "open:/downloads?from=%2Fforgot-password", "escape", "escape"}
            << home << QStringList{home};
    }
    void standalonePagesGiveTheEntryBackToThePageLeft() {
        QFETCH(QStringList, steps);
        QFETCH(QString, landing);
        QFETCH(QStringList, entries);
        // The account form is for a signed-in member only.
        chrome::InMemorySessionPort member;
        member.setSignedIn(true);
        chrome::installSessionPort(&member);
        // Runs on an early return from a failed check too. It is declared after the port, so the
        // pointer is taken back before the port it refers to is destroyed.
        const auto guest = qScopeGuard([] { chrome::installSessionPort(nullptr); });
        Rig rig;
        for (const QString &step : steps) {
            // Takes what follows the first colon, so go:/auth gives /auth. The step escape has no
            // colon and gives an empty target, which its branch does not use.
            const QString target = step.section(QLatin1Char(':'), 1);
            if (step.startsWith(QLatin1String("go:"))) rig.router.go(target);
            else if (step.startsWith(QLatin1String("open:"))) goOrReplace(rig.router, target, rig.history);
            else if (step.startsWith(QLatin1String("saved:"))) rig.history.returnTo(rig.router, target);
            else if (step.startsWith(QLatin1String("back:"))) appBack(rig.router, target, rig.history);
            else QVERIFY(appSystemBack(rig.router, rig.history));
        }
        QCOMPARE(rig.router.location(), landing);
        QCOMPARE(rig.entries(), entries);
        // Giving an entry back counts as a step back even where the index does not move, as with
        // settings opened over the only entry.
        QCOMPARE(rig.history.lastMove(), HistoryMove::Back);
    }

    // The page given its entry back is not a new visit: its saved scroll
    // offsets (and whatever else it keeps there) are still there.
    void thePageGivenItsEntryBackFindsItsSavedState() {
        Rig rig;
        const QString origin = QStringLiteral("/explore?q=Alley&tab=series");
        rig.router.go(origin);
        // The bucket is found by the full location including the query, so the lines below have to
        // ask with the same text.
        rig.scroll.bucketFor(origin)->setOffset(QStringLiteral("grid"), 120);
        // The address carries no from parameter, so the page to return to is known from the
        // history and not from the address.
        goOrReplace(rig.router, QStringLiteral("/downloads"), rig.history);
        QVERIFY(appSystemBack(rig.router, rig.history));
        QCOMPARE(rig.router.location(), origin);
        // Had the return been recorded as a push, the bucket would be empty and the offset 0.
        QCOMPARE(rig.scroll.bucketFor(origin)->offset(QStringLiteral("grid")), 120.0);
    }

    // After a sign-out: the location with a history that starts there.
    void startingAfreshLeavesNothingToStepBackTo() {
        Rig rig;
        rig.router.go(QStringLiteral("/explore?q=qwxyz"));
        rig.router.go(QStringLiteral("/explore?q=Alley"));
        rig.router.go(QStringLiteral("/auth"));
        QSignalSpy changed(&rig.history, &HistoryService::changed);
        // Before this there are four entries with the index at 3; afterwards one entry is left, in
        // neither direction anything to step to.
        startAfresh(rig.router, rig.history, QStringLiteral("/"));
        QCOMPARE(rig.router.location(), QStringLiteral("/"));
        QCOMPARE(rig.entries(), QStringList{QStringLiteral("/")});
        QCOMPARE(rig.history.index(), 0);
        QVERIFY(!rig.history.canGoBack());
        QVERIFY(!rig.history.canGoForward());
        // How many signals the reset sends is left open; it has to be at least one, so that views
        // learn of the change.
        QVERIFY(changed.count() >= 1);
        // With a single entry at the root there is nothing to do, and the result false tells the
        // caller so.
        QVERIFY(!appSystemBack(rig.router, rig.history));
        rig.router.go(QStringLiteral("/library"));
        QCOMPARE(rig.entries(), (QStringList{QStringLiteral("/"), QStringLiteral("/library")}));
    }

    void routerReplaceIsRecordedAsReplace() {
        Rig rig;
        rig.router.go(QStringLiteral("/album/1"));
        // Called on the router directly and not through a helper; the history still has to tell it
        // from a push. Only the query differs, which is enough for a new location.
        rig.router.replace(QStringLiteral("/album/1?player=9"));
        QCOMPARE(rig.entries(), (QStringList{QStringLiteral("/"), QStringLiteral("/album/1?player=9")}));
        QCOMPARE(rig.history.lastMove(), HistoryMove::Replace);
    }

    void appReplaceToTheCurrentLocationLeavesNoPendingReplace() {
        Rig rig;
        rig.router.go(QStringLiteral("/album/1"));
        QSignalSpy changed(&rig.history, &HistoryService::changed);
        appReplace(rig.router, QStringLiteral("/album/1"), rig.history);
        // The router is already there, so no location change comes to use up the announced
        // replace. If it stayed pending, the next real navigation would be taken for a replace.
        QVERIFY(!rig.history.replacePending());
        QCOMPARE(changed.count(), 0);
        // Proves it by effect: /artist/2 has to become entry 2, and a leftover replace would have
        // put it over /album/1 at index 1.
        rig.router.go(QStringLiteral("/artist/2"));
        QCOMPARE(rig.history.lastMove(), HistoryMove::Push);
        QCOMPARE(rig.history.index(), 2);
    }

    void appReplaceRedirectedToTheCurrentLocationLeavesNoPendingReplace() {
        Rig rig;
        rig.router.addRedirect([](const QString &location, const std::optional<RouteMatch> &) -> std::optional<QString> {
            if (location == QLatin1String("/login")) return QStringLiteral("/");
            return std::nullopt;
        });
        // /login is redirected to /, where the router already is. The target differs from the
        // current location, yet nothing changes, so comparing the two beforehand would not be
        // enough.
        appReplace(rig.router, QStringLiteral("/login"), rig.history);
        QVERIFY(!rig.history.replacePending());
        rig.router.go(QStringLiteral("/explore"));
        QCOMPARE(rig.history.index(), 1);
    }

    void backFromTheFirstEntryFallsBackToTheParent_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("parent");
        QTest::newRow("detail page") << "/album/3" << "/";
        QTest::newRow("one segment") << "/explore" << "/";
        // Pages below /explore and /library go to the root of their section. Other deep paths go
        // to /, so /series/4/season/2 does not lead to /series/4.
        QTest::newRow("below explore") << "/explore/genre/rock" << "/explore";
        QTest::newRow("below library") << "/library/playlist/1?from=%2F" << "/library";
        QTest::newRow("other deep path") << "/series/4/season/2" << "/";
        // The from parameter plays no part here: the parent is /, although the address names
        // /library.
        QTest::newRow("standalone") << "/downloads?from=%2Flibrary" << "/";
    }
    void backFromTheFirstEntryFallsBackToTheParent() {
        QFETCH(QString, start);
        QFETCH(QString, parent);
        QCOMPARE(parentLocationOf(start), parent);
        Rig rig(start);
        QVERIFY(appSystemBack(rig.router, rig.history));
        QCOMPARE(rig.router.location(), parent);
        QCOMPARE(rig.history.index(), 0);
        QCOMPARE(rig.entries(), QStringList{parent});
        // The parent was not visited before, so this is a replace and not a step back as it is
        // when a page gets its entry back. The single entry now holds the parent.
        QCOMPARE(rig.history.lastMove(), HistoryMove::Replace);
    }

    void systemBackAtTheRootLeavesItToTheCaller() {
        Rig rig;
        // False means that nothing was done, which leaves the caller free to act, and the location
        // has to stay as it was.
        QVERIFY(!appSystemBack(rig.router, rig.history));
        QCOMPARE(rig.router.location(), QStringLiteral("/"));
        QVERIFY(!rig.history.replacePending());
    }

    void systemBackStepsBackWhenItCan() {
        Rig rig(QStringLiteral("/explore"));
        rig.router.go(QStringLiteral("/explore/genre/rock"));
        QVERIFY(appSystemBack(rig.router, rig.history));
        QCOMPARE(rig.router.location(), QStringLiteral("/explore"));
        // /explore is also the parent of the genre page, so the location alone cannot tell a step
        // back from the fallback. The last move does: the fallback would be a Replace.
        QCOMPARE(rig.history.lastMove(), HistoryMove::Back);
    }

    void standaloneRoutes_data() {
        QTest::addColumn<QString>("location");
        QTest::addColumn<bool>("standalone");
        QTest::newRow("settings") << "/settings" << true;
        QTest::newRow("settings sub-path") << "/settings/playback" << true;
        QTest::newRow("downloads with query") << "/downloads?from=%2Flibrary" << true;
        // Routes match by whole path segments: /settings and /settings/playback count, a longer
        // word that merely starts with the same letters does not.
        QTest::newRow("letters of settings only") << "/settingsx" << false;
        QTest::newRow("auth edit") << "/auth/edit" << true;
        // /auth itself is an ordinary page, while /auth/edit below it is standalone, so the prefix
        // alone must not be enough.
        QTest::newRow("auth alone") << "/auth" << false;
        QTest::newRow("profile") << "/profile" << true;
        QTest::newRow("profiles") << "/profiles/new" << true;
        QTest::newRow("reset password") << "/reset-password?token=x" << true;
        QTest::newRow("album") << "/album/1" << false;
        QTest::newRow("home") << "/" << false;
    }
    void standaloneRoutes() {
        QFETCH(QString, location);
        QFETCH(bool, standalone);
        QCOMPARE(isStandaloneRoute(location), standalone);
    }

    void scrollBucketsSurviveBackButNotANewVisit() {
        Rig rig;
        rig.router.go(QStringLiteral("/album/1"));
        ScrollBucket *first = rig.scroll.bucketFor(QStringLiteral("/album/1"));
        first->setOffset(QStringLiteral("list"), 120);
        rig.router.go(QStringLiteral("/artist/2"));
        rig.scroll.bucketFor(QStringLiteral("/artist/2"));
        rig.history.back();
        ScrollBucket *again = rig.scroll.bucketFor(QStringLiteral("/album/1"));
        // The very same object comes back and not a copy, so a page may find whatever it kept
        // there.
        QCOMPARE(again, first);
        QCOMPARE(again->offset(QStringLiteral("list")), 120.0);

        // The same location reached by a new navigation starts at the top.
        rig.router.go(QStringLiteral("/"));
        // The older entry for /album/1 is still in the list, but buckets go by location: the new
        // visit replaces the bucket for both.
        rig.router.go(QStringLiteral("/album/1"));
        // Watches the old bucket, which is released with a delay. The pointer is still valid here
        // and becomes null once the pending deletes are delivered.
        QPointer<ScrollBucket> old = first;
        ScrollBucket *fresh = rig.scroll.bucketFor(QStringLiteral("/album/1"));
        QVERIFY(!fresh->hasOffset(QStringLiteral("list")));
        flushDeletes();
        QVERIFY(old.isNull());
    }

    // A page is built inside the router's change, before any slot connected
    // to it runs (QML bindings hear a signal first; here a slot connected
    // before the history's): a page reached by a new navigation still finds
    // its bucket empty, one reached by back or forward finds its offsets.
    void pagesBuiltByTheChangeFindTheMoveRecorded() {
        ScrollStateRegistry scroll;
        Router router(QStringLiteral("/"));
        installAppRoutes(router);
        QList<std::pair<QString, qreal>> found;
        // Connected before the history is even built. Qt runs slots in the order of their
        // connection, so this one stands for a page that asks for its bucket as early as possible.
        QObject::connect(&router, &Router::locationChanged, &router, [&] {
            found.append({router.location(), scroll.bucketFor(router.location())->offset(QStringLiteral("list"))});
        });
        HistoryService history(scroll);
        history.attach(&router);
        // Writes to the bucket of the page on screen, so it has to be called before the navigation
        // that leaves that page.
        const auto leave = [&](qreal offset) { scroll.bucketFor(router.location())->setOffset(QStringLiteral("list"), offset); };

        leave(120);
        router.go(QStringLiteral("/album/1"));
        leave(50);
        history.back();
        history.forward();
        router.go(QStringLiteral("/"));
        // In order: the new album starts at 0, back finds the 120 left at home, forward finds the
        // album's 50, and the last push to / starts at 0 although 120 was stored for it.
        const QList<std::pair<QString, qreal>> expected{{QStringLiteral("/album/1"), 0},
                                                        {QStringLiteral("/"), 120},
                                                        {QStringLiteral("/album/1"), 50},
                                                        {QStringLiteral("/"), 0}};
        QCOMPARE(found, expected);
    }

    void scrollBucketsKeepTheLast32Locations() {
        ScrollStateRegistry scroll;
        ScrollBucket *kept = scroll.bucketFor(QStringLiteral("/kept"));
        kept->setOffset(QStringLiteral("k"), 5);
        QPointer<ScrollBucket> dropped = scroll.bucketFor(QStringLiteral("/dropped"));
        // With /kept and /dropped the 31 pages make 33 locations, one more than is held. When
        // /p/30 arrives, /dropped is the one unused for longest, because /kept was asked for again
        // at i = 15.
        for (int i = 0; i < 31; ++i) {
            scroll.bucketFor(QStringLiteral("/p/%1").arg(i));
            if (i == 15) scroll.bucketFor(QStringLiteral("/kept")); // used again: most recent
        }
        QCOMPARE(scroll.bucketCount(), ScrollStateRegistry::kMaxBuckets);
        flushDeletes();
        // The bucket is released with a delay, so the pending deletes have to be flushed before
        // the pointer is checked.
        QVERIFY(dropped.isNull());
        QCOMPARE(scroll.bucketFor(QStringLiteral("/kept")), kept);
        QCOMPARE(kept->offset(QStringLiteral("k")), 5.0);
    }

    void detailLocationsAndOpeningItems_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("location");
        QTest::newRow("song") << int(MediaKind::Song) << "s1" << "/track/s1";
        // A slash inside an id is escaped, so that the id stays one path segment; a/1 would
        // otherwise read as album a with a sub-page.
        QTest::newRow("album") << int(MediaKind::Album) << "a/1" << "/album/a%2F1";
        QTest::newRow("movie") << int(MediaKind::Movie) << "m" << "/movie/m";
        // As a path segment, two plain dots mean one level up and could turn /series/.. into /.
        // Ordinary percent-encoding leaves dots alone, so they need care of their own.
        QTest::newRow("series") << int(MediaKind::Series) << ".." << "/series/%2E%2E";
        QTest::newRow("podcast") << int(MediaKind::Podcast) << "p 1" << "/podcast/p%201";
        QTest::newRow("artist") << int(MediaKind::Artist) << "ar" << "/artist/ar";
    }
    void detailLocationsAndOpeningItems() {
        QFETCH(int, kind);
        QFETCH(QString, id);
        QFETCH(QString, location);
        const MediaItem item(id, QStringLiteral("t"), QString(), static_cast<MediaKind>(kind), 1);
        QCOMPARE(mediaDetailLocation(item), location);
        Rig rig;
        QList<QString> registered;
        NavigationHooks hooks;
        // Notes the ids that are handed over. They have to be the raw ids, a/1 and not a%2F1, as
        // escaping belongs to the address only.
        hooks.registerItem = [&](const MediaItem &i) { registered.append(i.id()); };
        openMediaItem(rig.router, item, rig.history, hooks);
        QCOMPARE(rig.router.location(), location);
        QCOMPARE(registered, QList<QString>{id});
        QCOMPARE(rig.history.lastMove(), HistoryMove::Push);
    }

    void openingAPodcastEpisodePlaysIt() {
        Rig rig;
        MediaItem::Extras extras;
        // The kind is Podcast in the table above too, and there the detail page opens. This flag
        // is what makes the difference.
        extras.isPodcastEpisode = true;
        const MediaItem episode(QStringLiteral("ep1"), QStringLiteral("t"), QString(), MediaKind::Podcast, 1, extras);
        QList<QString> played;
        NavigationHooks hooks;
        hooks.playPodcastEpisode = [&](const MediaItem &i) { played.append(i.id()); };
        openMediaItem(rig.router, episode, rig.history, hooks);
        QCOMPARE(played, QList<QString>{QStringLiteral("ep1")});
        // Playing an episode takes the place of navigating, so the router has not moved.
        QCOMPARE(rig.router.location(), QStringLiteral("/"));
    }

    void overlayMarkerWrapsNothing() {
        // The wrapper hands its argument back unchanged, so 7 comes through, and the helper
        // returns what the callback returned.
        const int shown = showWithOverlayMarker([](auto wrap) { return wrap(7); });
        QCOMPARE(shown, 7);
        QVERIFY(!OverlayHistoryMarker::push());
    }

    void processWideInstancesAreShared() {
        // This is the factory form QML uses for singletons. It has to return the shared object, or
        // QML and C++ would each follow a history of their own.
        QCOMPARE(HistoryService::create(nullptr, nullptr), &appHistory());
        QCOMPARE(Router::create(nullptr, nullptr), &appRouter());
        // Relies on the shared router still being at its start; the other tests navigate routers
        // of their own.
        QCOMPARE(appRouter().routeName(), QStringLiteral("home"));
    }
};

VEL_TEST_MAIN_CORE(TestHistoryService)
#include "tst_history_service.moc"
