// The library's service stores end to end against the service emulator:
// request shapes and path encoding, reading the answers, the playlist mirror,
// and the save toggle's optimistic write and rollback.

#include "core/network/active_profile.h"
#include "core/storage/preferences_store.h"
#include "core/widgets/chrome/chrome_ports.h"
#include "features/auth/auth_harness.h"
#include "features/follows/follows_controller.h"
#include "features/follows/follows_repository.h"
#include "features/library/favorites.h"
#include "features/library/library_pages.h"
#include "features/library/library_save.h"
#include "features/library/playlists.h"
#include "features/library/watchlist.h"
#include "features/support/home_emulator.h"
#include "features/support/library_hooks.h"
#include "support/test_env.h"

#include <QtTest/QtTest>

using namespace vel;
using namespace vel::test;

namespace {

// Exercises the stores by calling the same free functions the app would and then comparing both
// the answers and the emulator's request log. Apart from the signing-in test, each test builds a
// Harness, which installs remote services on its own client for the length of that test; run()
// drives one coroutine to its end and hands back the finished handle, from which the test reads
// value or error. The services, the playlist service, the follows controller and the session port
// are reached through globals, so init() puts the shared state back before each test. The emulator
// and its hooks are started once and kept for the whole class.
struct Harness : HomeApi {
    Harness(const Emulator &emulator, const QString &token) : HomeApi(emulator) {
        accessToken = token;
        setRemoteFavoritesService(std::make_unique<RemoteFavoritesService>(client));
        setRemoteWatchlistService(std::make_unique<RemoteWatchlistService>(client));
        setRemotePlaylistService(std::make_unique<RemotePlaylistService>(client));
        setRemoteFollowsRepository(std::make_unique<RemoteFollowsRepository>(client));
    }
    // The body runs before the HomeApi base is destroyed, so the global services are dropped while
    // the client they were built on still exists.
    ~Harness() {
        setRemoteFavoritesService(nullptr);
        setRemoteWatchlistService(nullptr);
        setRemotePlaylistService(nullptr);
        setRemoteFollowsRepository(nullptr);
    }
    // Ends the program on a timeout because QVERIFY returns without a value and cannot be used in
    // a function that returns the handle. Callers dereference value only where they expect
    // success; a failed task is checked through error instead.
    template<typename T>
    auto run(QCoro::Task<T> task) {
        auto p = launch(std::move(task));
        if (!finish(p)) qFatal("task did not finish");
        return p;
    }
};

} // namespace

class TestLibraryServices : public QObject {
    Q_OBJECT
    Emulator m_emulator;
    // Built on the emulator and declared after it, so it is destroyed first.
    std::unique_ptr<LibraryHooks> m_hooks;
    // Library code is handed this store as a raw pointer, so it has to stay alive until the
    // pointer is replaced or reset.
    std::unique_ptr<PreferencesStore> m_prefs;
    chrome::InMemorySessionPort m_session;

private slots:
    // Qt Test runs this once before the first test. The hooks need an emulator that is already
    // running, and a failure here keeps the tests from starting.
    void initTestCase() {
        QString error;
        QVERIFY2(m_emulator.start(&error), qPrintable(error));
        m_hooks = std::make_unique<LibraryHooks>(m_emulator);
        chrome::installSessionPort(&m_session);
    }
    // Qt Test runs this before each test function. The order matters: the new empty store must
    // exist before the library and the playlist service are pointed at it.
    void init() {
        m_hooks->reset();
        m_prefs = PreferencesStore::inMemory();
        setLibraryPreferences(m_prefs.get());
        // The tests pass this same id to the load functions and to the playlist id map, so what is
        // written for the active profile is what they read.
        activeProfileId().setValue(QStringLiteral("p1"));
        // The playlist service outlives a single test. It is emptied and then hydrated from the
        // empty store, so no playlist from an earlier test carries over.
        demoPlaylistService().resetForTests();
        demoPlaylistService().hydrate(m_prefs.get(), QStringLiteral("p1"));
        resetRemotePlaylistMirrorForTests();
        // Signed in is the default; tests about guests turn it off themselves.
        m_session.setSignedIn(true);
        chrome::ChromeToasts::instance().clear();
        appFollowsController().resetForTests();
    }
    // Takes back the raw pointers to members of this class before those members are destroyed.
    void cleanupTestCase() {
        chrome::installSessionPort(nullptr);
        resetLibraryPreferences();
    }

    void likesRoundTripAndEncoding() {
        Harness h(m_emulator, m_hooks->token());
        QVERIFY(*h.run(syncFavoriteToggleRemote(FavoriteMediaType::Song, QStringLiteral("sg1"), true))->value);
        QVERIFY(*h.run(syncFavoriteToggleRemote(FavoriteMediaType::Album, QStringLiteral("al1"), true))->value);
        // This id holds a space and a slash. Put into a path as it stands, the slash would split
        // it into two segments.
        QVERIFY(*h.run(syncFavoriteToggleRemote(FavoriteMediaType::Song, QStringLiteral("a b/c"), true))->value);
        // The album was liked second but is expected last: the ids come back with the songs first,
        // not in the order they were liked.
        QCOMPARE(*h.run(loadLikedMediaIds(QStringLiteral("p1")))->value, (QStringList{"sg1", "a b/c", "al1"}));
        const auto items = *h.run(loadLikedItems(QStringLiteral("p1")))->value;
        QCOMPARE(items.last().kind, MediaKind::Album);
        QVERIFY(!items.first().title.isEmpty());
        QVERIFY(*h.run(syncFavoriteToggleRemote(FavoriteMediaType::Song, QStringLiteral("a b/c"), false))->value);
        QVERIFY(m_hooks->requests().contains(QStringLiteral("DELETE /api/v1/library/a%20b%2Fc")));
        // Removing what is not there is refused.
        QVERIFY(!*h.run(syncFavoriteToggleRemote(FavoriteMediaType::Song, QStringLiteral("a b/c"), false))->value);
    }

    // The reads treat failures differently. A 401 gives an empty list, a 500 while loading only
    // ids is also swallowed into an empty list, but a 503 while loading the full items surfaces as
    // an error that a page can show.
    void likesReadFailures() {
        Harness h(m_emulator, m_hooks->token());
        m_hooks->fail(QStringLiteral("/library"), 401, QStringLiteral("GET"), 2);
        QVERIFY(h.run(loadLikedItems(QStringLiteral("p1")))->value->isEmpty());
        // Nine refusals are queued so that a repeated GET would be refused as well.
        m_hooks->fail(QStringLiteral("/library"), 500, QStringLiteral("GET"), 9);
        QVERIFY(h.run(loadLikedMediaIds(QStringLiteral("p1")))->value->isEmpty());
        m_hooks->fail(QStringLiteral("/library"), 503, QStringLiteral("GET"), 9);
        QVERIFY(h.run(loadLikedItems(QStringLiteral("p1")))->error);
    }

    // What a person saved is the account's, not one sign-in's: after signing
    // out and in again (a new token) the likes, My List and follows read back
    // from the service; another account sees none of them.
    void savedItemsReadBackAfterSigningInAgain() {
        // Signs in through the real auth repository instead of using the hooks' fixed token, so
        // the services send whatever credentials the current sign-in holds.
        AuthHarness auth(m_emulator);
        setRemoteFavoritesService(std::make_unique<RemoteFavoritesService>(auth.client));
        setRemoteWatchlistService(std::make_unique<RemoteWatchlistService>(auth.client));
        setRemoteFollowsRepository(std::make_unique<RemoteFollowsRepository>(auth.client));
        // A failing QVERIFY returns from the test at once, so the services are cleared by a guard.
        // It is declared after auth and therefore runs before auth and its client are destroyed.
        const auto cleanup = qScopeGuard([] {
            setRemoteFavoritesService(nullptr);
            setRemoteWatchlistService(nullptr);
            setRemoteFollowsRepository(nullptr);
        });
        // The repository and the session port are separate, so a sign-in has to update both: the
        // first supplies the credentials, the second tells the library code who is signed in.
        const auto signIn = [&](const QString &email, const QString &password) {
            const Session session = await(auth.repository->login(email, password));
            m_session.setUserId(session.userId);
            m_session.setSignedIn(true);
        };
        const auto signOut = [&] {
            await(auth.repository->logout(false));
            m_session.setSignedIn(false);
        };
        // Loads afresh on each call. The profile id is "p1" for both accounts, so only the
        // credentials can keep their likes apart.
        const auto likedTitles = [] {
            QStringList titles;
            for (const LibraryEntry &entry : await(loadLikedItems(QStringLiteral("p1")))) titles << entry.title;
            return titles;
        };
        const auto listedIds = [] {
            QStringList ids;
            for (const MediaItem &item : await(loadWatchlist(QStringLiteral("p1")))) ids << item.id();
            return ids;
        };

        signIn(kListenerEmail, kListenerPassword);
        QVERIFY(await(syncFavoriteToggleRemote(FavoriteMediaType::Song, QStringLiteral("sg1"), true)));
        QVERIFY(await(syncFollowRemote(QStringLiteral("ar1"), true)));
        QVERIFY(await(syncWatchlistAddRemote(QStringLiteral("mv2"), MediaKind::Movie)));
        signOut();
        // A guest's reads reach the service without credentials: nothing.
        QVERIFY(likedTitles().isEmpty());

        signIn(kListenerEmail, kListenerPassword);
        QCOMPARE(likedTitles(), QStringList{QStringLiteral("Afterglow")});
        QCOMPARE(listedIds(), QStringList{QStringLiteral("mv2")});
        // Likes and the watchlist are loaded by each call above, but follows are held in the
        // controller, which must be refreshed before isFollowing() speaks for the current account.
        await(appFollowsController().refresh());
        QVERIFY(appFollowsController().isFollowing(QStringLiteral("ar1")));

        signOut();
        signIn(QStringLiteral("taken@example.com"), QStringLiteral("taken-pass-1"));
        QVERIFY(likedTitles().isEmpty());
        QVERIFY(listedIds().isEmpty());
        // The controller still holds the first account's follows at this point; the refresh has to
        // replace them, not add to them.
        await(appFollowsController().refresh());
        QVERIFY(!appFollowsController().isFollowing(QStringLiteral("ar1")));
    }

    void watchlistRowsAndErrors() {
        Harness h(m_emulator, m_hooks->token());
        QVERIFY(*h.run(syncWatchlistAddRemote(QStringLiteral("sr1"), MediaKind::Series))->value);
        // Saved as a podcast, this row is expected back as a Movie below, while the series keeps
        // its kind. A caller cannot rely on the watchlist to return the kind it was given.
        QVERIFY(*h.run(syncWatchlistAddRemote(QStringLiteral("pc1"), MediaKind::Podcast))->value);
        const auto items = *h.run(loadWatchlist(QStringLiteral("p1")))->value;
        QCOMPARE(items.size(), 2);
        QCOMPARE(items[0].kind(), MediaKind::Series);
        QCOMPARE(items[1].kind(), MediaKind::Movie);
        // A successful status whose data is an object instead of a list must count as an error,
        // not as an empty watchlist. The 401 further down, by contrast, reads as empty.
        m_hooks->fail(QStringLiteral("/watchlist"), 200, QStringLiteral("GET"), 1, std::string(R"({"data":{"x":1}})"));
        QVERIFY(h.run(loadWatchlist(QStringLiteral("p1")))->error);
        m_hooks->fail(QStringLiteral("/watchlist"), 401, QStringLiteral("GET"));
        QVERIFY(h.run(loadWatchlist(QStringLiteral("p1")))->value->isEmpty());
    }

    void mirrorIsCreatedOnceForTwoAdditions() {
        Harness h(m_emulator, m_hooks->token());
        PlaylistService &service = demoPlaylistService();
        const Playlist road = service.create(QStringLiteral("Road"));
        // Both additions return before the service has answered, so the second one starts while
        // the playlist's remote copy may still be in the making. It has to use that same copy
        // rather than create another.
        addItemToPlaylist(service, road.id, QStringLiteral("sg1"));
        addItemToPlaylist(service, road.id, QStringLiteral("sg2"));
        QVERIFY(QTest::qWaitFor([&] { return m_hooks->requests().size() >= 3; }, kLoopbackWaitMs));
        // The wait above ends at the third request. This pause gives a surplus one, such as a
        // second create, time to arrive and break the exact comparison.
        QTest::qWait(50);
        QCOMPARE(m_hooks->requests(), (QStringList{"POST /api/v1/playlists", "POST /api/v1/playlists/rp1/items",
                                                    "POST /api/v1/playlists/rp1/items"}));
        // The local id is mapped to the one the service gave out, which is how later changes find
        // the remote copy.
        QCOMPARE(remotePlaylistIdMap(QStringLiteral("p1")).value(road.id), QStringLiteral("rp1"));
        // The mirror is not listed as a service-only playlist.
        QVERIFY(h.run(loadRemoteOnlyPlaylists(remotePlaylistService()))->value->isEmpty());
    }

    void failedMirrorKeepsTheLocalChange() {
        Harness h(m_emulator, m_hooks->token());
        // Refuses the creation of the remote playlist, so the addition below can never reach its
        // items request.
        m_hooks->fail(QStringLiteral("/playlists"), 500, QStringLiteral("POST"), 9);
        PlaylistService &service = demoPlaylistService();
        const Playlist pl1 = service.create(QStringLiteral("One"));
        addItemToPlaylist(service, pl1.id, QStringLiteral("s2"));
        QVERIFY(QTest::qWaitFor([&] { return m_hooks->requests().size() >= 1; }, kLoopbackWaitMs));
        QTest::qWait(50);
        // No id is recorded for a creation that failed; a leftover entry would send later changes
        // to a playlist that does not exist.
        QVERIFY(remotePlaylistIdMap(QStringLiteral("p1")).isEmpty());
        // What a restart reads back.
        PlaylistService restarted;
        // A separate service instance reads the same store, which shows that the item was written
        // there and is not merely held in memory.
        restarted.hydrate(m_prefs.get(), QStringLiteral("p1"));
        QCOMPARE(restarted.byId(pl1.id)->itemIds, QStringList{"s2"});
        // The next change tries the mirror again.
        addItemToPlaylist(service, pl1.id, QStringLiteral("s3"));
        QVERIFY(QTest::qWaitFor([&] { return m_hooks->requests().size() >= 2; }, kLoopbackWaitMs));
        // The last request is a create again and not an items request, because there is still no
        // remote id to add to.
        QCOMPARE(m_hooks->requests().last(), QStringLiteral("POST /api/v1/playlists"));
    }

    void mergedPlaylistsWithoutTheService() {
        Harness h(m_emulator, m_hooks->token());
        // Creating a playlist locally sends nothing by itself, so the one posted directly on the
        // next line is the service's first and gets the id rp1.
        demoPlaylistService().create(QStringLiteral("Local"));
        m_hooks->send("POST", QStringLiteral("/playlists"), Json{{"name", "Remote"}});
        auto merged = *h.run(loadMergedPlaylists(&demoPlaylistService(), remotePlaylistService()))->value;
        QCOMPARE(merged.size(), 2);
        QCOMPARE(merged.last().id, QStringLiteral("rp1"));
        // Two layers are unwrapped here: the handle's value says that the task finished, and the
        // optional inside it says whether a playlist with that id was found.
        QVERIFY(h.run(resolveMergedPlaylist(&demoPlaylistService(), remotePlaylistService(), QStringLiteral("rp1")))->value->has_value());
        // With the service's list unavailable the merge still succeeds and falls back to the local
        // playlist alone.
        m_hooks->fail(QStringLiteral("/playlists"), 503, QStringLiteral("GET"), 9);
        merged = *h.run(loadMergedPlaylists(&demoPlaylistService(), remotePlaylistService()))->value;
        QCOMPARE(merged.size(), 1);
    }

    void followsIdsAndPaging() {
        Harness h(m_emulator, m_hooks->token());
        // The empty string and the number 7 are skipped one by one; the two valid ids around them
        // survive.
        m_hooks->fail(QStringLiteral("/follows/ids"), 200, QStringLiteral("GET"), 1, std::string(R"({"data":["a1","",7,"a2"]})"));
        QCOMPARE(*h.run(remoteFollowsRepository()->ids())->value, (QStringList{"a1", "a2"}));
        // Seeds 100 follows. Page 2 then carries the last 50, so nothing is left and hasMore()
        // must be false exactly at the boundary.
        m_hooks->send("PUT", QStringLiteral("/_test/library/follows"), Json{{"count", 100}});
        const FollowsPage second = *h.run(remoteFollowsRepository()->list(2))->value;
        QCOMPARE(second.artists.size(), 50);
        QVERIFY(!second.hasMore());
        QVERIFY(*h.run(syncFollowRemote(QStringLiteral("x y/z"), true))->value);
        QVERIFY(*h.run(syncFollowRemote(QStringLiteral("x y/z"), false))->value);
        QVERIFY(m_hooks->requests().contains(QStringLiteral("DELETE /api/v1/follows/x%20y%2Fz")));
        // A guest with the service installed: loaded and empty, no request.
        m_session.setSignedIn(false);
        const int before = int(m_hooks->requests().size());
        h.run(appFollowsController().refresh());
        QVERIFY(appFollowsController().loaded());
        QCOMPARE(m_hooks->requests().size(), before);
    }

    void refusedLikeRollsBackWithOneToast() {
        Harness h(m_emulator, m_hooks->token());
        m_hooks->fail(QStringLiteral("/library"), 500, QStringLiteral("POST"), 9);
        FavoritesService favorites(m_prefs.get());
        LibrarySaveToggler toggler;
        QObject page;
        // Records each state that the toggler applies, in order, so that the optimistic write and
        // the rollback can both be seen.
        QList<bool> shown;
        int logged = 0;
        // Counts the changes reported as made. A like that the service refused must not be among
        // them.
        libraryChangeLogger() = [&logged](bool, const QString &, const QString &, LibraryList) { ++logged; };
        QSignalSpy toasts(&chrome::ChromeToasts::instance(), &chrome::ChromeToasts::requested);
        const LibrarySaveTarget target{LibraryList::Favorites, QStringLiteral("s1"), MediaKind::Song, FavoriteMediaType::Song};
        // The toggler calls this with the state to show: first true for the optimistic write, then
        // false to undo it. Each call also writes the local store, so undoing the view undoes the
        // stored favourite too.
        auto apply = [&](bool saved) -> QCoro::Task<> {
            co_await writeLocalLibrarySaved(target, saved, &favorites);
            shown.push_back(saved);
        };
        // The final false is the state before the press, so this press asks for saved.
        auto flip = launch(toggler.toggle(&page, apply, target, false));
        // A second press during the flip is dropped.
        auto second = launch(toggler.toggle(&page, apply, target, false));
        // Finished as soon as it is launched, with no event loop in between: the toggler is still
        // busy with the first press and drops this one without applying or sending anything.
        QVERIFY(second->done);
        QVERIFY(h.finish(flip));
        QCOMPARE(shown, (QList<bool>{true, false}));
        QCOMPARE(toasts.size(), 1);
        QCOMPARE(logged, 0);
        // The rollback reached the store as well, and the toggler is free for the next press.
        QVERIFY(!favorites.contains(QStringLiteral("p1"), QStringLiteral("s1")));
        QVERIFY(!toggler.busy());
        libraryChangeLogger() = {};
    }

    void followedArtistsPagesAndRollback() {
        Harness h(m_emulator, m_hooks->token());
        // Two answers are queued for successive GETs. With a total of 3 and 2 per page, page 1
        // leaves more to load and page 2 does not. Page 2 repeats b from page 1 and holds c twice,
        // so duplicates are tested both across pages and within one.
        m_hooks->fail(QStringLiteral("/follows"), 200, QStringLiteral("GET"), 1,
                      std::string(R"({"data":[{"id":"a"},{"id":"b"}],"meta":{"total":3,"page":1,"page_size":2}})"));
        m_hooks->fail(QStringLiteral("/follows"), 200, QStringLiteral("GET"), 1,
                      std::string(R"({"data":[{"id":"b"},{"id":"c"},{"id":"c"}],"meta":{"total":3,"page":2,"page_size":2}})"));
        FollowedArtistsState page;
        QVERIFY(h.finish(launch(page.reloadTask())));
        QCOMPARE(page.artistList().size(), 2);
        QVERIFY(page.hasMore());
        QVERIFY(h.finish(launch(page.loadMoreTask())));
        QStringList ids;
        for (const FollowedArtist &artist : page.artistList()) ids << artist.id;
        // Listed once, even when delivered twice.
        QCOMPARE(ids, (QStringList{"a", "b", "c"}));
        QVERIFY(!page.hasMore());
        // A refused unfollow puts the button back and says so once.
        m_hooks->fail(QStringLiteral("/follows"), 500, QStringLiteral("DELETE"), 1);
        QSignalSpy toasts(&chrome::ChromeToasts::instance(), &chrome::ChromeToasts::requested);
        // Starts the unfollow without returning a task to wait for, so the test polls until the
        // toast has been shown and the page is no longer busy.
        page.toggle(0);
        QVERIFY(QTest::qWaitFor([&] { return toasts.size() == 1 && !page.busy(); }, kLoopbackWaitMs));
        // The list handed to QML is made of variant maps; the first artist's flag must be back to
        // true after the refusal.
        QCOMPARE(page.artists().first().toMap().value(QStringLiteral("followed")).toBool(), true);
    }

    void guestIsAskedToSignIn() {
        Harness h(m_emulator, m_hooks->token());
        m_session.setSignedIn(false);
        QString asked;
        // Stands in for the sign-in dialog and declines. The toggle has to ask first and then
        // finish without touching anything.
        LibrarySignInPrompt::instance().override = [&asked](QString message) -> QCoro::Task<bool> {
            asked = message;
            co_return false;
        };
        FavoritesService favorites(m_prefs.get());
        LibrarySaveToggler toggler;
        QObject page;
        int applied = 0;
        const LibrarySaveTarget target{LibraryList::Favorites, QStringLiteral("s1"), MediaKind::Song, FavoriteMediaType::Song};
        auto apply = [&](bool) -> QCoro::Task<> {
            ++applied;
            co_return;
        };
        QVERIFY(h.finish(launch(toggler.toggle(&page, apply, target, false))));
        QCOMPARE(asked, librarySignInMessage(LibraryList::Favorites));
        // Nothing was applied, not even for a moment: for a guest the question comes before the
        // optimistic write.
        QCOMPARE(applied, 0);
        QVERIFY(m_hooks->requests().isEmpty());
        LibrarySignInPrompt::instance().override = {};
    }
};

// The test class is declared with Q_OBJECT in a .cpp file, so the moc output has to be included
// after it for the slots to be found.
VEL_TEST_MAIN_CORE(TestLibraryServices)
#include "tst_library_services.moc"
