/*
 * Checks how a router filled with the application's route table turns a requested location into a
 * final location, route name, parameters and shell flag. Most cases build a fresh router, install
 * the routes, navigate with go and compare what the router then reports. Redirects run between the
 * request and the moment the location is taken, so several cases register their own guards,
 * immediate or delayed, and watch which answer wins. The session port, active profile and
 * onboarding flag live outside the router and outlast a single case, so cases that change them
 * also put them into a state later ones can start from.
 */
#include "app/shell/app_routes.h"
#include "core/navigation/router.h"
#include "core/network/active_profile.h"
#include "core/storage/preferences_store.h"
#include "core/widgets/chrome/chrome_ports.h"
#include "features/onboarding/onboarding_store.h"
#include "support/test_env.h"
#include "core/utils/shared_future.h"

#include <QUrl>

#include <QSignalSpy>

using namespace vel;

// Qt Test runs the private slots in declaration order and feeds a slot from the one of the same
// name ending in _data, once per row. The onboarding flag carries over between slots, so moving a
// slot can change which state it starts in.
class TestRouter : public QObject {
    Q_OBJECT

private slots:
    // Installing the routes matches the location the router already holds, so the name is "home"
    // before any go call.
    void matchesPatternsWithParamsAndQuery() {
        Router router(QStringLiteral("/"));
        installAppRoutes(router);
        QCOMPARE(router.routeName(), QStringLiteral("home"));
        // The path is split while still encoded: a%2Fb stays one segment and the path keeps the
        // escape, while the id parameter comes out decoded as a/b. Query values are decoded in the
        // same way.
        router.go(QStringLiteral("/album/a%2Fb?from=%2Fexplore&x=1"));
        QCOMPARE(router.routeName(), QStringLiteral("albumDetail"));
        QCOMPARE(router.path(), QStringLiteral("/album/a%2Fb"));
        QCOMPARE(router.currentMatch()->params.value(QStringLiteral("id")), QStringLiteral("a/b"));
        QCOMPARE(router.queryValue(QStringLiteral("from")), QStringLiteral("/explore"));
        QCOMPARE(router.property("params").toMap().value(QStringLiteral("id")).toString(), QStringLiteral("a/b"));
        QCOMPARE(router.property("query").toMap().value(QStringLiteral("x")).toString(), QStringLiteral("1"));
        // A location without a route is still taken; only the route name is empty.
        router.go(QStringLiteral("/nowhere/at/all"));
        QCOMPARE(router.routeName(), QString());
        QCOMPARE(router.location(), QStringLiteral("/nowhere/at/all"));
    }

    // No routes are installed here, so the signal depends on the location string alone. Going to
    // the current location or to an empty one is ignored without a signal.
    void notifiesOnlyOnChange() {
        Router router(QStringLiteral("/"));
        QSignalSpy changed(&router, &Router::locationChanged);
        router.go(QStringLiteral("/"));
        router.go(QString());
        QCOMPARE(changed.count(), 0);
        router.go(QStringLiteral("/explore"));
        QCOMPARE(changed.count(), 1);
        QVERIFY(!router.lastChangeWasReplace());
        router.replace(QStringLiteral("/library"));
        QCOMPARE(changed.count(), 2);
        QVERIFY(router.lastChangeWasReplace());
    }

    // An id must survive as a single path segment, so characters that would end the segment or
    // start a query or fragment are escaped. The percent sign is escaped too, or decoding would
    // not return the original id.
    void encodesIdsAsOneSegment_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("segment");
        QTest::newRow("plain") << "42" << "42";
        QTest::newRow("slash") << "a/b" << "a%2Fb";
        QTest::newRow("query and fragment") << "x?y#z" << "x%3Fy%23z";
        QTest::newRow("space and percent") << "a b%" << "a%20b%25";
        // An id made only of one or two dots would read as a relative path step, so its dots are
        // escaped. Dots inside a longer id carry no such meaning and stay as they are.
        QTest::newRow("dot") << "." << "%2E";
        QTest::newRow("dots") << ".." << "%2E%2E";
        QTest::newRow("dots inside") << "a..b" << "a..b";
        // Non-ASCII text is escaped byte by byte from its UTF-8 form, here two bytes for one
        // letter.
        QTest::newRow("persian") << "آ" << "%D8%A2";
    }
    // Goes the whole way round: the id is encoded, filled into the pattern, navigated to, and must
    // come back unchanged as the decoded parameter.
    void encodesIdsAsOneSegment() {
        QFETCH(QString, id);
        QFETCH(QString, segment);
        QCOMPARE(Router::encodeSegment(id), segment);
        Router router(QStringLiteral("/"));
        installAppRoutes(router);
        const QString location = Router::fill(QStringLiteral("/artist/:id"), {{QStringLiteral("id"), id}});
        QCOMPARE(location, QStringLiteral("/artist/") + segment);
        router.go(location);
        QCOMPARE(router.routeName(), QStringLiteral("artistDetail"));
        QCOMPARE(router.currentMatch()->params.value(QStringLiteral("id")), id);
    }

    void redirectsRunBeforeTheLocationIsTaken() {
        Router router(QStringLiteral("/"));
        installAppRoutes(router);
        router.addRedirect([](const QString &location, const std::optional<RouteMatch> &match) -> std::optional<QString> {
            if (location == QLatin1String("/old")) return QStringLiteral("/explore");
            // The match is empty when no route fits the location, so it has to be tested before
            // its name is read. For /movie/7 the id 7 is carried over into /series/7.
            if (match && match->name == QLatin1String("movieDetail")) return QStringLiteral("/series/") + match->params.value(QStringLiteral("id"));
            return std::nullopt;
        });
        QSignalSpy changed(&router, &Router::locationChanged);
        router.go(QStringLiteral("/old"));
        QCOMPARE(router.location(), QStringLiteral("/explore"));
        router.go(QStringLiteral("/movie/7"));
        QCOMPARE(router.location(), QStringLiteral("/series/7"));
        // Two navigations give two signals, although each went through a redirect: /old and
        // /movie/7 are never announced as locations.
        QCOMPARE(changed.count(), 2);
    }

    void redirectLoopStops() {
        Router router(QStringLiteral("/"));
        router.addRedirect([](const QString &location, const std::optional<RouteMatch> &) -> std::optional<QString> {
            // Sends /a to /b and anything else to /a, so no location ever settles. The router
            // gives up and keeps the location first asked for, marked as not found.
            return location == QLatin1String("/a") ? QStringLiteral("/b") : QStringLiteral("/a");
        });
        router.go(QStringLiteral("/a"));
        QCOMPARE(router.location(), QStringLiteral("/a"));
        QVERIFY(router.notFound());
    }

    // An exception from a guard does not escape go. The location asked for is kept and shown as
    // not found, outside the shell, even though /explore has a route of its own.
    void throwingRedirectEndsOnNotFound() {
        Router router(QStringLiteral("/"));
        installAppRoutes(router);
        router.addRedirect([](const QString &, const std::optional<RouteMatch> &) -> std::optional<QString> {
            throw std::runtime_error("boom");
        });
        router.go(QStringLiteral("/explore"));
        QCOMPARE(router.location(), QStringLiteral("/explore"));
        QVERIFY(router.notFound());
        QVERIFY(!router.inShell());
    }

    // Pins the redirect limit at five. With chain 5 the steps run /0, /1 and so on to /5, where
    // the guard lets the location stand; with chain 6 a sixth redirect from /5 would be needed, so
    // the router falls back to /0 as not found.
    void fiveRedirectsSettleASixthIsNotFound() {
        for (int chain : {5, 6}) {
            Router router(QStringLiteral("/"));
            // The pattern matches each single-segment step, so not found can only come from the
            // redirect limit and not from a missing route.
            router.addRoute(QStringLiteral("/:n"), QStringLiteral("step"));
            router.addRedirect([chain](const QString &location, const std::optional<RouteMatch> &) -> std::optional<QString> {
                // Drops the leading slash before reading the number, so /3 gives 3 and leads to
                // /4.
                const int n = location.mid(1).toInt();
                if (n >= chain) return std::nullopt;
                return QStringLiteral("/%1").arg(n + 1);
            });
            router.go(QStringLiteral("/0"));
            QCOMPARE(router.notFound(), chain > 5);
            QCOMPARE(router.location(), chain > 5 ? QStringLiteral("/0") : QStringLiteral("/5"));
        }
    }

    // The whole route table: where a location ends, which page shows and
    // with which parameter. An empty route name is Not Found.
    void routeTable_data() {
        QTest::addColumn<QString>("asked");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("param"); // "name=value" or ""
        QTest::addColumn<bool>("inShell");
        // The defaults describe the common row: no parameter, inside the shell, signed out. The
        // arguments are in a different order from the columns, and the values must be streamed in
        // the order the columns were added.
        auto row = [](const char *tag, const char *asked, const char *location, const char *route, const char *param = "",
                      bool inShell = true, bool signedIn = false) {
            QTest::newRow(tag) << QString::fromUtf8(asked) << signedIn << QString::fromUtf8(location) << QString::fromUtf8(route)
                               << QString::fromUtf8(param) << inShell;
        };
        row("home", "/", "/", "home");
        // Old query forms are rewritten to a tab: type=episode becomes tab=series and q is kept. A
        // type that is not known leaves the location untouched, as the next row shows.
        row("explore type alias", "/explore?type=episode&q=x", "/explore?tab=series&q=x", "explore");
        row("explore unknown type", "/explore?type=book", "/explore?type=book", "explore");
        // The kind in the path turns into a tab and genre into f_genre, keeping only the first of
        // the comma-separated values: jazz,blues gives jazz.
        row("explore kind alias", "/explore/podcast?genre=jazz,blues", "/explore?tab=podcasts&f_genre=jazz", "explore");
        row("explore unknown kind", "/explore/abc", "/explore", "explore");
        // The tab is carried over, but page=0 is dropped from the resulting location.
        row("explore results", "/explore/results?tab=albums&page=0", "/explore?tab=albums", "explore");
        row("explore rail bare", "/explore/rail", "/explore", "explore");
        row("explore rail", "/explore/rail/new", "/explore/rail/new", "exploreRail", "key=new");
        row("library", "/library", "/library", "library");
        row("library section", "/library/watch-later", "/library/watch-later", "librarySection", "section=watch-later");
        row("library likes", "/library/likes?sort=a", "/library/likes?sort=a", "librarySection", "section=likes");
        row("library unknown section", "/library/history", "/library", "library");
        row("library artists", "/library/artists", "/library/artists", "libraryArtists");
        row("library playlist", "/library/playlist/p%2F1", "/library/playlist/p%2F1", "libraryPlaylist", "id=p/1");
        row("track", "/track/5", "/track/5", "trackDetail", "id=5");
        row("album", "/album/5", "/album/5", "albumDetail", "id=5");
        row("movie", "/movie/5", "/movie/5", "movieDetail", "id=5");
        row("series", "/series/5", "/series/5", "seriesDetail", "id=5");
        row("artist", "/artist/5", "/artist/5", "artistDetail", "id=5");
        row("podcast", "/podcast/5", "/podcast/5", "podcastDetail", "id=5");
        row("auth", "/auth", "/auth", "auth");
        // The same request ends in two places depending on the session: a guest is sent to /auth,
        // while a signed-in user reaches the edit page.
        row("account edit guest", "/auth/edit", "/auth", "auth");
        row("account edit signed in", "/auth/edit", "/auth/edit", "accountEdit", "", true, true);
        row("profile of a profile", "/profile/7", "/profile/7", "profile", "id=7");
        row("profiles", "/profiles", "/profiles", "profilesManage");
        row("profile create", "/profiles/new", "/profiles/new", "profileCreate");
        row("profile edit", "/profiles/7/edit", "/profiles/7/edit", "profileEdit", "id=7");
        row("settings", "/settings?from=/library", "/settings?from=/library", "settings");
        row("downloads", "/downloads", "/downloads", "downloads");
        row("devices", "/devices", "/devices", "devices");
        row("releases", "/releases", "/releases", "releases");
        row("login", "/login?from=/album/7", "/login?from=/album/7", "login");
        row("register", "/register", "/register", "register");
        row("forgot password", "/forgot-password", "/forgot-password", "forgotPassword");
        row("reset password", "/reset-password?email=a", "/reset-password?email=a", "resetPassword");
        row("onboarding", "/onboarding", "/onboarding", "onboarding", "", false);
        row("nowhere", "/nowhere", "/nowhere", "", "", false);
        row("too deep", "/track/5/x", "/track/5/x", "", "", false);
    }
    void routeTable() {
        QFETCH(QString, asked);
        QFETCH(bool, signedIn);
        QFETCH(QString, location);
        QFETCH(QString, route);
        QFETCH(QString, param);
        QFETCH(bool, inShell);
        chrome::InMemorySessionPort session;
        session.setSignedIn(signedIn);
        chrome::installSessionPort(&session);
        // Starts away from the locations under test, so that the row asking for / is a real
        // navigation and not an ignored repeat.
        Router router(QStringLiteral("/settings"));
        installAppRoutes(router);
        router.go(asked);
        // The port points at a local object, so it is removed right after the navigation. A
        // failing QCOMPARE returns from the function, and removing the port later could leave a
        // pointer to a destroyed session.
        chrome::installSessionPort(nullptr);
        QCOMPARE(router.location(), location);
        QCOMPARE(router.routeName(), route);
        QCOMPARE(router.notFound(), route.isEmpty());
        QCOMPARE(router.inShell(), inShell);
        if (!param.isEmpty()) {
            // Splits at the first equals sign only: id=p/1 is read as the name id and the value
            // p/1.
            QCOMPARE(router.property("params").toMap().value(param.section(QLatin1Char('='), 0, 0)).toString(), param.section(QLatin1Char('='), 1));
        }
    }

    // A bare /profile has no page of its own: it leads to the active profile, with the id encoded
    // as one segment, or to /auth when no profile is active.
    void profileFollowsTheActiveProfile() {
        Router router(QStringLiteral("/"));
        installAppRoutes(router);
        // The active profile is shared beyond this router, so its value is kept here and put back
        // at the end.
        const QString before = activeProfileId().value();
        activeProfileId().setValue(QStringLiteral("a/b"));
        router.go(QStringLiteral("/profile"));
        QCOMPARE(router.location(), QStringLiteral("/profile/a%2Fb"));
        QCOMPARE(router.routeName(), QStringLiteral("profile"));
        activeProfileId().setValue(QString());
        router.go(QStringLiteral("/profile"));
        QCOMPARE(router.location(), QStringLiteral("/auth"));
        activeProfileId().setValue(before);
    }

    void homeLeadsToOnboardingUntilCompleted() {
        auto preferences = PreferencesStore::inMemory();
        // Loading from an empty store marks onboarding as not completed, which is what makes the
        // guard on / redirect. Until a load has happened, / stays home, as the earlier cases rely
        // on.
        loadOnboardingState(*preferences);
        Router router(QStringLiteral("/library"));
        installAppRoutes(router);
        router.go(QStringLiteral("/"));
        QCOMPARE(router.location(), QStringLiteral("/onboarding"));
        QVERIFY(!router.inShell());
        completeOnboarding(*preferences);
        router.go(QStringLiteral("/"));
        QCOMPARE(router.location(), QStringLiteral("/"));
        // Reads the flag again from the same store, which shows that completing it was written
        // there and not just held in memory.
        loadOnboardingState(*preferences);
        QVERIFY(onboardingCompleted());
    }

    // On detail pages the key leaves out player, kind and t, so a change in playback parameters
    // keeps the same page. Other query items still tell pages apart.
    void pageKeys_data() {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("key");
        QTest::newRow("plain") << "/track/5" << "/track/5";
        QTest::newRow("player keys") << "/track/5?player=5&kind=song" << "/track/5";
        QTest::newRow("start too") << "/track/5?t=30&player=5&kind=song" << "/track/5";
        QTest::newRow("other query") << "/track/5?x=1" << "/track/5?x=1";
        // Only player=1 is removed; b=2, a=1 and b=3 keep their order, and the repeated b is not
        // merged.
        QTest::newRow("order and repeats kept") << "/movie/9?b=2&player=1&a=1&b=3" << "/movie/9?b=2&a=1&b=3";
        QTest::newRow("fragment kept") << "/album/2?kind=album#top" << "/album/2#top";
        // Keys are compared after decoding: %70layer reads as player and is dropped. The item x
        // has no equals sign and is kept without gaining one.
        QTest::newRow("encoded key") << "/album/2?%70layer=1&x" << "/album/2?x";
        QTest::newRow("non-detail uses the location") << "/library?player=5" << "/library?player=5";
        // One explore page whatever its query: a search, tab, sort or page
        // hands the page shown a new filter.
        QTest::newRow("explore") << "/explore" << "route:/explore";
        QTest::newRow("explore search") << "/explore?q=rain" << "route:/explore";
        QTest::newRow("explore tab, sort, page") << "/explore?tab=albums&q=rain&sort=newest&page=2" << "route:/explore";
        QTest::newRow("explore rail is its own page") << "/explore/rail/trending" << "/explore/rail/trending";
    }
    void pageKeys() {
        QFETCH(QString, location);
        QFETCH(QString, key);
        Router router(QStringLiteral("/"));
        installAppRoutes(router);
        router.go(location);
        QCOMPARE(router.pageKey(), key);
    }

    // Two checks of different strictness: inApp accepts a location inside the application, while
    // returnTarget also refuses the sign-in pages, so a finished login does not lead back to one.
    void inAppLocations_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("inApp");
        QTest::addColumn<bool>("returnTarget");
        QTest::newRow("path") << "/album/7" << true << true;
        QTest::newRow("query") << "/library?x=1#y" << true << true;
        QTest::newRow("root") << "/" << true << true;
        QTest::newRow("empty") << "" << false << false;
        QTest::newRow("relative") << "album/7" << false << false;
        // Two leading slashes name a host in a URL, and browsers read a backslash like a slash, so
        // a leading slash alone is not enough to count as in-app.
        QTest::newRow("protocol relative") << "//elsewhere" << false << false;
        QTest::newRow("backslash host") << "/\\elsewhere" << false << false;
        QTest::newRow("scheme") << "https://x/y" << false << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false << false;
        QTest::newRow("broken escape") << "/a%zz" << false << false;
        QTest::newRow("login") << "/login" << true << false;
        // Paths below a sign-in page are refused as return targets as well. The match is on whole
        // segments, so /loginx further down is still accepted.
        QTest::newRow("register below") << "/register/x?y" << true << false;
        QTest::newRow("forgot") << "/forgot-password" << true << false;
        QTest::newRow("reset") << "/reset-password?token=a" << true << false;
        QTest::newRow("login lookalike") << "/loginx" << true << true;
    }
    void inAppLocations() {
        QFETCH(QString, text);
        QFETCH(bool, inApp);
        QFETCH(bool, returnTarget);
        QCOMPARE(isInAppLocation(text), inApp);
        QCOMPARE(authReturnTarget(text), returnTarget ? std::optional(text) : std::nullopt);
        Router router(QStringLiteral("/"));
        installAppRoutes(router);
        // The text is encoded so that its own ?, & and # stay inside the from value; unescaped,
        // the #y in /library?x=1#y would become the fragment of the settings location.
        router.go(QStringLiteral("/settings?from=") + QString::fromLatin1(QUrl::toPercentEncoding(text)));
        // The query lookup applies the in-app check only, so /login is returned here although it
        // is refused as a return target. A refused value comes back as an empty string.
        QCOMPARE(router.inAppQueryValue(QStringLiteral("from")), inApp ? text : QString());
    }

    // A guard that answers later: the location waits for it, and a newer
    // navigation drops the older answer even when it comes last.
    void laterRedirectsWaitAndNewerNavigationsWin() {
        Router router(QStringLiteral("/"));
        installAppRoutes(router);
        // Holds one unanswered future per guarded navigation, in call order: answers[0] belongs to
        // /guarded/1, answers[1] to /guarded/2. The copy in the list shares its state with the one
        // the guard awaits, so setting it here resumes the guard.
        QList<SharedFuture<std::optional<QString>>> answers;
        Router::RouteOptions guarded;
        // The location and match are taken by value because the coroutine outlives the call that
        // started it; references could dangle by the time it resumes.
        guarded.asyncRedirect = [&answers](QString, std::optional<RouteMatch>) -> QCoro::Task<std::optional<QString>> {
            SharedFuture<std::optional<QString>> answer;
            answers.append(answer);
            std::optional<QString> out = co_await answer;
            co_return out;
        };
        router.addRoute(QStringLiteral("/guarded/:id"), QStringLiteral("guarded"), guarded);

        router.go(QStringLiteral("/guarded/1"));
        QCOMPARE(router.location(), QStringLiteral("/"));
        QVERIFY(router.navigationPending());
        answers[0].setValue(std::optional<QString>(QStringLiteral("/library")));
        // The answer may be applied only once the event loop runs, so the comparison is retried
        // instead of made once.
        QTRY_COMPARE(router.location(), QStringLiteral("/library"));
        QVERIFY(!router.navigationPending());

        router.go(QStringLiteral("/guarded/2"));
        router.go(QStringLiteral("/explore"));
        QCOMPARE(router.location(), QStringLiteral("/explore"));
        answers[1].setValue(std::optional<QString>(QStringLiteral("/settings")));
        // Lets the event loop run before comparing. Without this, the check could pass simply
        // because the outdated answer had not been delivered yet.
        QTest::qWait(0);
        QCoreApplication::processEvents();
        QCOMPARE(router.location(), QStringLiteral("/explore"));

        // Staying after a later answer takes the location asked for.
        router.go(QStringLiteral("/guarded/3"));
        // An empty optional means no redirect, the same as for immediate guards.
        answers[2].setValue(std::optional<QString>());
        QTRY_COMPARE(router.location(), QStringLiteral("/guarded/3"));
        QCOMPARE(router.routeName(), QStringLiteral("guarded"));

        // A guard that fails later ends on Not Found.
        router.go(QStringLiteral("/guarded/4"));
        // The stored exception is rethrown at the guard's co_await, so this covers a failure after
        // suspension, with the same outcome as a guard that throws at once.
        answers[3].setError(std::make_exception_ptr(std::runtime_error("down")));
        QTRY_COMPARE(router.location(), QStringLiteral("/guarded/4"));
        QVERIFY(router.notFound());
    }

    // The start-up wiring loads the onboarding flag after the first location
    // exists: going over it again takes the guard's new answer, in place.
    void reevaluateReplacesWhenAGuardChangedItsMind() {
        auto preferences = PreferencesStore::inMemory();
        Router router(QStringLiteral("/"));
        installAppRoutes(router);
        QCOMPARE(router.location(), QStringLiteral("/"));
        // The new store is empty, so loading it turns the flag to not completed even if an earlier
        // case had completed it.
        loadOnboardingState(*preferences);
        router.reevaluate();
        QCOMPARE(router.location(), QStringLiteral("/onboarding"));
        QVERIFY(router.lastChangeWasReplace());
        // The spy is attached after the first re-evaluation, so it counts the second one only: the
        // guard's answer is unchanged and no signal may follow.
        QSignalSpy changed(&router, &Router::locationChanged);
        router.reevaluate();
        QCOMPARE(changed.count(), 0);
        // Leaves the shared flag completed, so that a later navigation to / is not sent to
        // onboarding.
        completeOnboarding(*preferences);
    }
};

// The class declares Q_OBJECT in a .cpp file, so the generated moc source has to be included here,
// after the class definition, for its slots to be found and linked.
VEL_TEST_MAIN_CORE(TestRouter)
#include "tst_router.moc"
