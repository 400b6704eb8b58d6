// The library's local stores and value rules without a service: seeds,
// local lists, playlists and their stored state, view options, entries,
// follows pages and the follows controller's scope.

#include "features/follows/demo_follows_repository.h"
#include "core/network/active_profile.h"
#include "core/storage/preferences_store.h"
#include "core/utils/text_hash.h"
#include "features/follows/followed_artist.h"
#include "features/follows/follows_controller.h"
#include "features/library/favorites.h"
#include "features/library/library_controller.h"
#include "features/library/library_entry.h"
#include "features/library/library_pages.h"
#include "features/library/playlists.h"
#include "features/library/watchlist.h"
#include "support/pending.h"
#include "support/test_env.h"
#include "support/wait.h"

#include <QCoro/QCoroTimer>
#include <QtTest/QtTest>

using namespace vel;
using namespace vel::test;

namespace {
Json parseText(const char *text) { return json::parse(std::string_view(text)); }

// Runs a task to its end on the event loop and hands back its value. An exception from the task is
// thrown again here, so a test can call a coroutine as if it were a plain function.
template<typename T>
T run(QCoro::Task<T> task) {
    auto p = launch(std::move(task));
    // qFatal ends the process, since after a timeout there is no value of type T to return.
    if (!QTest::qWaitFor([&] { return p->done; }, test::kRealWaitMs)) qFatal("task did not finish");
    if (p->error) std::rethrow_exception(p->error);
    // A void task has no value to read, so this branch must not even be compiled for it.
    if constexpr (!std::is_void_v<T>) return *p->value;
}

// Id, target and title are all the same text, so comparing titles is enough to identify rows and
// their order.
LibraryEntry row(const QString &title, MediaKind kind = MediaKind::Song) {
    LibraryEntry e;
    e.id = title;
    e.targetId = title;
    e.title = title;
    e.kind = kind;
    return e;
}

QStringList titles(const QList<LibraryEntry> &rows) {
    QStringList out;
    for (const LibraryEntry &r : rows) out << r.title;
    return out;
}
} // namespace

// Every test starts with empty in-memory preferences and the profile p1. The stores keep their
// lists under keys that end in the profile id, such as "favorites.p2" or "playlists.p1", which is
// how tests plant stored values directly.
class TestLibraryModels : public QObject {
    Q_OBJECT
    std::unique_ptr<PreferencesStore> m_prefs;

private slots:
    void init() {
        m_prefs = PreferencesStore::inMemory();
        setLibraryPreferences(m_prefs.get());
        // The active profile is shared by the whole process, so a test that ended on p2 would
        // otherwise carry over into the next.
        activeProfileId().setValue(QStringLiteral("p1"));
        demoPlaylistService().resetForTests();
        resetRemotePlaylistMirrorForTests();
    }
    void cleanup() { resetLibraryPreferences(); }

    void localLikesReadSeedsAndSkipFollows() {
        // Nothing is stored for p1 yet, so the seeds answer.
        QCOMPARE(run(loadLikedMediaIds(QStringLiteral("p1"))), (QStringList{"sg1", "mv3"}));
        const auto rows = run(loadLikedItems(QStringLiteral("p1")));
        QCOMPARE(titles(rows), (QStringList{"sg1", "mv3"}));
        // The row is filled from the id: it serves as the title, its hash as the art seed, and the
        // kind is Song even for mv3.
        QCOMPARE(rows[1].kind, MediaKind::Song);
        QCOMPARE(rows[1].artSeed, stableTextHash(QStringLiteral("mv3")));

        FavoritesService favorites(m_prefs.get());
        // Follows and likes share one favorites list per profile, and followId marks the entries
        // that the likes have to skip.
        favorites.add(QStringLiteral("p1"), FavoritesService::followId(QStringLiteral("ar1")));
        favorites.add(QStringLiteral("p1"), QStringLiteral("al1"));
        // Once a list is stored the seeds no longer count, so only al1 is left.
        QCOMPARE(run(loadLikedMediaIds(QStringLiteral("p1"))), QStringList{"al1"});

        // Without preferences the seeds stand in.
        setLibraryPreferences(nullptr);
        QCOMPARE(run(loadLikedMediaIds(QStringLiteral("p1"))), (QStringList{"sg1", "mv3"}));
    }

    void localListWritesOnlyWhatChanged() {
        FavoritesService favorites(m_prefs.get());
        favorites.add(QStringLiteral("p1"), QStringLiteral("sg2"));
        // Adding an id twice keeps a single entry.
        favorites.add(QStringLiteral("p1"), QStringLiteral("sg2"));
        QCOMPARE(favorites.ids(QStringLiteral("p1")), QStringList{"sg2"});
        favorites.remove(QStringLiteral("p1"), QStringLiteral("absent"));
        QCOMPARE(favorites.ids(QStringLiteral("p1")), QStringList{"sg2"});
        // A stored value of another type is kept aside before the first write.
        m_prefs->setString(QStringLiteral("favorites.p2"), QStringLiteral("not a list"));
        favorites.add(QStringLiteral("p2"), QStringLiteral("sg1"));
        // The old value moves to the same key with ".set_aside" added, and the list starts afresh
        // with sg1 alone.
        QCOMPARE(m_prefs->getString(QStringLiteral("favorites.p2.set_aside")), QStringLiteral("not a list"));
        QCOMPARE(favorites.ids(QStringLiteral("p2")), QStringList{"sg1"});
    }

    void localWatchlistSeedsAndUnknownIds() {
        QStringList ids;
        for (const MediaItem &item : run(loadWatchlist(QStringLiteral("p1")))) ids << item.id();
        QCOMPARE(ids, (QStringList{"sr2", "mv1", "pc1"}));
        WatchlistService watchlist(m_prefs.get());
        watchlist.add(QStringLiteral("p1"), QStringLiteral("nope"));
        watchlist.add(QStringLiteral("p1"), QStringLiteral("mv1"));
        // Two ids are stored but only mv1 resolves to an item. The unknown id is left out of the
        // loaded list, yet it stays stored, as the next check shows.
        QCOMPARE(run(loadWatchlist(QStringLiteral("p1"))).size(), 1);
        QVERIFY(watchlist.contains(QStringLiteral("p1"), QStringLiteral("nope")));
    }

    void likeRowsAndEntries_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QStringList>("ids");
        // Entries that are not objects, like the 5, are skipped, and ref_id wins over id, so the
        // second object gives t2 and not x.
        QTest::newRow("data.items") << QByteArray(R"({"data":{"items":[{"id":"t1"},5,{"ref_id":"t2","id":"x"}]}})")
                                    << QStringList{"t1", "t2"};
        QTest::newRow("top items") << QByteArray(R"({"items":[{"id":"t1"},{"ref_id":"t2"}]})") << QStringList{"t1", "t2"};
        // A missing list and a null one both read as no likes instead of raising an error.
        QTest::newRow("empty data") << QByteArray(R"({"data":{}})") << QStringList{};
        QTest::newRow("null items") << QByteArray(R"({"items":null})") << QStringList{};
    }
    void likeRowsAndEntries() {
        QFETCH(QByteArray, answer);
        QFETCH(QStringList, ids);
        QCOMPARE(likeRefIdsFromJson(json::parse(answer)), ids);
    }

    void entryFromLikeRow() {
        // A row without any id still parses, with empty id and title, and keeps its kind.
        const LibraryEntry none = LibraryEntry::fromLikeJson(parseText(R"({"type":"album"})"));
        QCOMPARE(none.id, QString());
        QCOMPARE(none.title, QString());
        QCOMPARE(none.kind, MediaKind::Album);
        const LibraryEntry pod =
            LibraryEntry::fromLikeJson(parseText(R"({"ref_id":"p9","title":"","type":"podcast","artwork_url":""})"));
        // An empty title falls back to the ref_id. In the same row the type "podcast" ends up as
        // Song and an empty artwork address counts as absent.
        QCOMPARE(pod.title, QStringLiteral("p9"));
        QCOMPARE(pod.kind, MediaKind::Song);
        QVERIFY(!pod.artworkUrl);
    }

    void entryFromHistory() {
        // The id zz9 has no item behind it, so the entry takes its title from the id and leaves
        // the subtitle empty. The progress is 30 of 60, which gives 0.5.
        WatchHistoryEntry unknown{QStringLiteral("zz9"), MediaKind::Movie, 30, 60, {}, false};
        const LibraryEntry e = LibraryEntry::fromHistory(unknown);
        QCOMPARE(e.title, QStringLiteral("zz9"));
        QCOMPARE(e.subtitle, QString());
        QCOMPARE(e.artSeed, stableTextHash(QStringLiteral("zz9")));
        QCOMPARE(*e.progress, 0.5);
        QCOMPARE(e.targetId, QStringLiteral("zz9"));
    }

    void viewOptionsFromQuery_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("sort");
        QTest::addColumn<QString>("location");
        // Query values match by exact case, so both are dropped and the location carries no
        // parameters.
        QTest::newRow("wrong case") << "Album" << "Title" << "/library/likes";
        // An episode is not accepted as a filter here, so it disappears like an unknown word.
        QTest::newRow("episode") << "episode" << "" << "/library/likes";
        QTest::newRow("album title") << "album" << "title" << "/library/likes?kind=album&sort=title";
        QTest::newRow("title only") << "" << "title" << "/library/likes?sort=title";
    }
    void viewOptionsFromQuery() {
        QFETCH(QString, kind);
        QFETCH(QString, sort);
        QFETCH(QString, location);
        const auto options = LibraryViewOptions::fromQuery(QHash<QString, QString>{{"kind", kind}, {"sort", sort}});
        // Going from query to options and back to a location makes a dropped value visible as a
        // missing parameter.
        QCOMPARE(options.locationFor(QStringLiteral("likes")), location);
    }

    void viewOptionsApplyAndKinds() {
        const QList<LibraryEntry> rows{row("beta"), row("Alpha", MediaKind::Album), row("gamma")};
        LibraryViewOptions title;
        title.sort = LibrarySort::Title;
        QCOMPARE(titles(title.apply(rows)), (QStringList{"Alpha", "beta", "gamma"}));
        // Default options leave the rows in the order they came in.
        QCOMPARE(titles(LibraryViewOptions{}.apply(rows)), (QStringList{"beta", "Alpha", "gamma"}));
        QCOMPARE(titles(title.withKind(MediaKind::Album).apply(rows)), QStringList{"Alpha"});
        const QList<LibraryEntry> mixed{row("a", MediaKind::Series), row("b"), row("c", MediaKind::Series)};
        // Each kind is listed once and in a fixed order: Song comes before Series although the
        // first row is a series.
        QCOMPARE(LibraryViewOptions::kindsIn(mixed), (QList<MediaKind>{MediaKind::Song, MediaKind::Series}));
    }

    void playlistDisplayAndDurations() {
        Playlist local{QStringLiteral("pl1"), QStringLiteral("Road"), {QStringLiteral("sg1"), QStringLiteral("nowhere")}, {}};
        // The id "nowhere" matches no item, so the display list is shorter than the stored id
        // list.
        QCOMPARE(playlistDisplayItems(local).size(), 1);
        // The answer lists three ids but details for only two usable rows: the one with an empty
        // ref_id is dropped from items, while item_ids stays complete.
        const Playlist remote = playlistFromJson(parseText(
            R"({"id":"r1","name":"R","item_ids":["a","b","c"],"items":[{"ref_id":"a","kind":"video","duration_ms":0},
                {"ref_id":"","title":"x"},{"ref_id":"b","duration_ms":61000}]})"));
        QCOMPARE(remote.itemIds.size(), 3);
        QCOMPARE(remote.items.size(), 2);
        const auto items = playlistDisplayItems(remote);
        // The kind "video" is read as a movie.
        QCOMPARE(items.first().kind(), MediaKind::Movie);
        const auto durations = playlistItemDurations(remote, items);
        // A duration of 0 counts as unknown, so only b has an entry, with 61000 ms.
        QCOMPARE(durations.size(), 1);
        QCOMPARE(durations.value(QStringLiteral("b")).count(), 61000);
    }

    void playlistIdsAndStoredState() {
        PlaylistService &service = demoPlaylistService();
        service.hydrate(m_prefs.get(), QStringLiteral("p1"));
        QCOMPARE(service.create(QStringLiteral("a")).id, QStringLiteral("pl1"));
        QCOMPARE(service.create(QStringLiteral("b")).id, QStringLiteral("pl2"));
        QCOMPARE(service.create(QStringLiteral("c")).id, QStringLiteral("pl3"));
        service.del(QStringLiteral("pl3"));
        // The id of a deleted playlist is not handed out again: after pl3 is gone the next one is
        // pl4.
        QCOMPARE(service.create(QStringLiteral("d")).id, QStringLiteral("pl4"));

        QSignalSpy changed(&service, &PlaylistService::changed);
        service.addItem(QStringLiteral("pl1"), QStringLiteral("sg1"));
        service.addItem(QStringLiteral("pl1"), QStringLiteral("sg1"));
        // The second add finds sg1 already there and emits nothing.
        QCOMPARE(changed.size(), 1);
        service.removeItem(QStringLiteral("pl1"), QStringLiteral("absent"));
        // Unlike a repeated add, removing an absent item does emit changed, which brings the count
        // to 2.
        QCOMPARE(changed.size(), 2);

        // A second service over the same preferences sees only what was stored, so equal lists
        // show that the changes above were saved.
        PlaylistService reread;
        reread.hydrate(m_prefs.get(), QStringLiteral("p1"));
        QCOMPARE(reread.playlists(), service.playlists());
        QCOMPARE(reread.create(QStringLiteral("e")).id, QStringLiteral("pl5"));
    }

    void brokenStoredPlaylistsAreKeptAside() {
        m_prefs->setString(QStringLiteral("playlists.p1"),
                           QStringLiteral(R"({"playlists":[{"id":"pl1","itemIds":[]},{"id":"pl2","name":"B","itemIds":["x"]}],"nextId":3})"));
        PlaylistService service;
        service.hydrate(m_prefs.get(), QStringLiteral("p1"));
        // The first playlist has no name and is dropped, while the intact one beside it survives.
        // The text as it was stays under the set-aside key.
        QCOMPARE(service.playlists().size(), 1);
        QCOMPARE(service.playlists().first().id, QStringLiteral("pl2"));
        QVERIFY(m_prefs->getString(QStringLiteral("playlists.p1.set_aside")));

        m_prefs->setString(QStringLiteral("playlists.p2"), QStringLiteral("{nope"));
        service.hydrate(m_prefs.get(), QStringLiteral("p2"));
        // Text that is not JSON gives an empty list, not an error. The check after create shows
        // that the first write did not destroy the old text.
        QVERIFY(service.playlists().isEmpty());
        service.create(QStringLiteral("n"));
        QCOMPARE(m_prefs->getString(QStringLiteral("playlists.p2.set_aside")), QStringLiteral("{nope"));

        // A counter lost with the text never hands out an id in use.
        m_prefs->setString(QStringLiteral("playlists.p3"), QStringLiteral(R"({"playlists":[{"id":"pl7","name":"x","itemIds":[]}]})"));
        service.hydrate(m_prefs.get(), QStringLiteral("p3"));
        // The stored text has no nextId, so the number follows from the highest id in use: pl7
        // gives pl8.
        QCOMPARE(service.create(QStringLiteral("y")).id, QStringLiteral("pl8"));
    }

    // The confirmation names an item: a row that moved up meanwhile (the
    // first item went elsewhere) is still the one removed, and nothing else.
    void playlistRemovalNamesTheItem() {
        PlaylistService &service = demoPlaylistService();
        service.hydrate(m_prefs.get(), QStringLiteral("p1"));
        const QString id = service.create(QStringLiteral("Road")).id;
        for (const char *item : {"sg1", "sg2", "sg3"}) service.addItem(id, QString::fromLatin1(item));
        PlaylistDetailState state;
        state.setPlaylistId(id);
        // The detail state loads asynchronously, so its rows can be read only after loading ends.
        QVERIFY(QTest::qWaitFor([&] { return !state.loading(); }, test::kRealWaitMs));
        QCOMPARE(state.itemId(2), QStringLiteral("sg3"));
        // Moves sg3 from index 2 to index 1 behind the state's back, so a removal by the old index
        // would miss it.
        service.removeItem(id, QStringLiteral("sg1"));
        // Called by name with a QString argument; invokeMethod returns false if no such method can
        // be invoked. Both sides live in one thread, so the removal is finished when the call
        // returns.
        QVERIFY(QMetaObject::invokeMethod(&state, "removeItem", Q_ARG(QString, QStringLiteral("sg3"))));
        QCOMPARE(service.byId(id)->itemIds, (QStringList{"sg2"}));
    }

    void playlistsFollowTheActiveProfile() {
        PlaylistService &service = demoPlaylistService();
        service.hydrate(m_prefs.get(), QStringLiteral("p1"));
        service.create(QStringLiteral("mine"));
        // No hydrate call follows: the service itself has to switch lists when the active profile
        // changes, and p2 has none.
        activeProfileId().setValue(QStringLiteral("p2"));
        QVERIFY(service.playlists().isEmpty());
        activeProfileId().setValue(QStringLiteral("p1"));
        // The playlist made before the switch comes back with its profile.
        QCOMPARE(service.playlists().size(), 1);
    }

    void followsPageReading_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("count");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<bool>("more");
        // Without meta the total is the number of artists read, here 2 of the 4 entries, and there
        // is no further page.
        QTest::newRow("no meta") << QByteArray(R"({"data":[{"id":"a"},{"id":7,"name":3},{"name":"x"},5]})") << 2 << qint64(2) << false;
        // Page 2 of 50 ends exactly at 100, so nothing follows. With a total of 101, as in the
        // next row, one artist is left for page 3.
        QTest::newRow("total at the edge") << QByteArray(R"({"data":[],"meta":{"total":100,"page":2,"page_size":50}})") << 0 << qint64(100) << false;
        QTest::newRow("more") << QByteArray(R"({"data":[],"meta":{"total":101,"page":2,"page_size":50}})") << 0 << qint64(101) << true;
        // A page size of 0 must not end the paging: 60 artists in total with none listed still
        // means more.
        QTest::newRow("size zero") << QByteArray(R"({"data":[],"meta":{"total":60,"page":1,"page_size":0}})") << 0 << qint64(60) << true;
        // The page is the largest 64-bit signed number, so multiplying it by 50 would overflow.
        // The answer still has to be that nothing follows.
        QTest::newRow("huge page") << QByteArray(R"({"data":[],"meta":{"total":9,"page":9223372036854775807,"page_size":50}})") << 0 << qint64(9) << false;
    }
    void followsPageReading() {
        QFETCH(QByteArray, body);
        QFETCH(int, count);
        QFETCH(qint64, total);
        QFETCH(bool, more);
        const FollowsPage page = FollowsPage::fromJson(json::parse(body), 2);
        QCOMPARE(page.artists.size(), count);
        QCOMPARE(page.total, total);
        QCOMPARE(page.hasMore(), more);
    }

    void followsPageRefusesBadNumbers() {
        // A count given as text fails the whole page, whereas an entry that is not an object is
        // merely skipped.
        QVERIFY_THROWS_EXCEPTION(JsonError, FollowsPage::fromJson(parseText(R"({"data":[{"id":"a","followers_count":"9"}]})"), 1));
        const auto artist = FollowedArtist::fromJson(parseText(R"({"id":"a","followers_count":null,"image_url":""})"));
        // Null and the empty string both count as absent, not as errors.
        QVERIFY(!artist.followersCount && !artist.imageUrl);
    }

    void demoFollowsPages() {
        DemoFollowsRepository demo(m_prefs.get());
        // 120 follows fill two pages of 50 and leave 20 for the third.
        for (int i = 1; i <= 120; ++i) run(demo.follow(QStringLiteral("a%1").arg(i)));
        const FollowsPage first = run(demo.list(1));
        QCOMPARE(first.artists.size(), 50);
        // The latest follow comes first, so page 1 begins with a120 and page 3 ends with a1.
        QCOMPARE(first.artists.first().id, QStringLiteral("a120"));
        const FollowsPage third = run(demo.list(3));
        QCOMPARE(third.artists.size(), 20);
        QCOMPARE(third.artists.last().id, QStringLiteral("a1"));
        QCOMPARE(third.total, 120);
        // Follow entries never read as likes.
        QVERIFY(run(loadLikedMediaIds(QStringLiteral("p1"))).isEmpty());
    }

    void followsControllerScope() {
        // The controller is shared by the whole application, so earlier follows have to be cleared
        // first.
        FollowsController &follows = appFollowsController();
        follows.resetForTests();
        // Written straight to the store, so the controller cannot know about ar2 until it loads.
        FavoritesService(m_prefs.get()).add(QStringLiteral("p1"), FavoritesService::followId(QStringLiteral("ar2")));
        // A follow before any load marks the scope loaded with that id alone.
        follows.setFollowing(QStringLiteral("ar9"), true);
        QVERIFY(follows.loaded());
        // Being marked as loaded does not mean the stored follows were read; only the refresh
        // below brings in ar2.
        QVERIFY(!follows.isFollowing(QStringLiteral("ar2")));
        run(follows.refresh());
        QVERIFY(follows.isFollowing(QStringLiteral("ar2")));
        activeProfileId().setValue(QStringLiteral("p2"));
        QVERIFY(!follows.isFollowing(QStringLiteral("ar2")));
        // A profile change makes the loaded set invalid, and ensureLoaded fetches it again after
        // the switch back.
        QVERIFY(!follows.loaded());
        activeProfileId().setValue(QStringLiteral("p1"));
        run(follows.ensureLoaded());
        QVERIFY(follows.isFollowing(QStringLiteral("ar2")));
    }

    void controllerKeepsOnlyTheLatestLoad() {
        LibraryController controller;
        int calls = 0;
        controller.likesLoader = [&calls](QString) -> QCoro::Task<QList<LibraryEntry>> {
            // The number is copied before the wait because the second call raises the shared
            // counter. Without the copy the slow load would also name its row load2.
            const int call = ++calls;
            if (call == 1) {
                QTimer timer;
                timer.setSingleShot(true);
                timer.start(50);
                co_await timer;
            }
            co_return QList<LibraryEntry>{row(QStringLiteral("load%1").arg(call))};
        };
        LibraryCriteria likes;
        likes.likes = true;
        auto first = launch(controller.applyCriteria(likes));
        // The first load is still waiting its 50 ms, so this second one overtakes it and finishes
        // first.
        run(controller.refresh());
        // Waiting for the slow load gives its late result the chance to overwrite the rows; load1
        // has to be thrown away.
        QVERIFY(QTest::qWaitFor([&] { return first->done; }, test::kRealWaitMs));
        QCOMPARE(titles(controller.entries()), QStringList{"load2"});
        QVERIFY(!controller.loading());
        // The criteria in force start nothing.
        run(controller.applyCriteria(likes));
        // The two calls are the first applyCriteria and the refresh.
        QCOMPARE(calls, 2);
    }

    // A loader written as a coroutine lambda reads its captures after its
    // wait: the page going (and its loader with it) while the load waits must
    // leave them readable.
    void aLoaderOutlivesItsPage() {
        auto controller = std::make_unique<LibraryController>();
        // Shared by the test and the loader, so the gate can still be opened after the controller
        // is gone.
        const auto gate = std::make_shared<QTimer>();
        gate->setSingleShot(true);
        // The long interval only keeps the load waiting; start(0) further down opens the gate.
        gate->start(test::kRealWaitMs);
        QString seen;
        // The label is a capture by value, so it lives in the lambda object and not in the
        // coroutine's frame. That makes it the value at risk when the controller goes.
        controller->likesLoader = [gate, &seen, label = QStringLiteral("kept")](QString) -> QCoro::Task<QList<LibraryEntry>> {
            co_await *gate;
            seen = label;
            co_return QList<LibraryEntry>{};
        };
        LibraryCriteria likes;
        likes.likes = true;
        auto load = launch(controller->applyCriteria(likes));
        QVERIFY(!load->done);
        // Destroys the controller and its loader member while the load is suspended at the gate.
        controller.reset();
        gate->start(0);
        QVERIFY(QTest::qWaitFor([&] { return load->done; }, test::kRealWaitMs));
        // Assigned only after the gate opened, so the label was still readable once the controller
        // was gone.
        QCOMPARE(seen, QStringLiteral("kept"));
    }

    void resumeStartAndColumns() {
        using std::chrono::microseconds;
        // Half of 601.9 s is 300.95 s, which gives 301 and not 300. A quarter of 3600.5 s is
        // 900.125 s and gives 900.
        QCOMPARE(resumeStartSeconds(0.5, microseconds(601900000)), std::optional<std::int64_t>(301));
        QCOMPARE(resumeStartSeconds(0.25, microseconds(3600500000)), std::optional<std::int64_t>(900));
        // Both the progress and the duration are needed; without either one there is no start
        // position.
        QVERIFY(!resumeStartSeconds(0.5, std::nullopt));
        QVERIFY(!resumeStartSeconds(std::nullopt, microseconds(1000000)));
        QCOMPARE(libraryCategoryColumns(500), 1);
        QCOMPARE(libraryCategoryColumns(700), 2);
        QCOMPARE(libraryCategoryColumns(1200), 3);
    }

    void controllerFailureIsGeneric() {
        LibraryController controller;
        // The co_return is never reached, but it makes the lambda a coroutine. The exception
        // therefore ends up in the task instead of being thrown at the call.
        controller.myListLoader = [](QString) -> QCoro::Task<QList<LibraryEntry>> {
            throw std::runtime_error("offline");
            co_return {};
        };
        // run() throws task errors again, so reaching the next line shows that the controller
        // caught this one. It reports a fixed key and not the text "offline".
        run(controller.applyCriteria(LibraryCriteria::forSection(QStringLiteral("watch-later"))));
        QCOMPARE(controller.errorKey(), QStringLiteral("library.error.generic"));
        QCOMPARE(controller.rowCount(), 0);
    }
};

VEL_TEST_MAIN_CORE(TestLibraryModels)
#include "tst_library_models.moc"
