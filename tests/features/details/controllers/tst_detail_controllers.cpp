// The detail controllers: prime or load, side lists that fail quietly, one
// view report, the series projection and play requests, and the saved flag
// that an old refresh cannot overwrite.

#include "features/details/controllers/detail_controllers.h"
#include "fake_detail_repository.h"
#include "support/pending.h"

#include <QtTest/QtTest>

using namespace vel;
using namespace vel::test;

namespace {

// Puts a recorder into the shared logger that detailViewLogger() hands out by reference, for as
// long as the object lives. Entries read kind, colon, id, for example "song:t1". The installed
// lambda captures this, so the destructor has to empty the logger again: a view reported by a
// later test would otherwise write into a destroyed list.
struct ViewLog {
    QStringList views;
    ViewLog() {
        detailViewLogger() = [this](const QString &id, const QString &kind) { views << kind + QLatin1Char(':') + id; };
    }
    ~ViewLog() { detailViewLogger() = {}; }
};

// Turns the event loop until the coroutine finishes, at most 50 times. processEvents() does not
// wait for events to arrive, so this suits work that completes through events already queued, not
// work that needs real time to pass.
template<typename T>
void settle(const std::shared_ptr<Pending<T>> &p) {
    for (int i = 0; i < 50 && !p->done; ++i) QCoreApplication::processEvents();
    QVERIFY(p->done);
}

// The title is derived from the id and the length is fixed at 40 minutes; the media source stays
// empty because no test here plays anything.
Episode episode(const QString &id, int season, int number) {
    return Episode(id, season, number, QStringLiteral("Ep ") + id, std::chrono::minutes(40), MediaSource());
}

// Seasons of two, two and one episodes, with ids made of season and number: "e21" is season 2,
// episode 1. The uneven last season lets a test tell by the episode count alone that it is the
// selected one.
SeriesBundle threeSeasons() {
    MediaItem series(QStringLiteral("srx"), QStringLiteral("Show"), QString(), MediaKind::Series, 7);
    return SeriesBundle(series, {Season(1, {episode(QStringLiteral("e11"), 1, 1), episode(QStringLiteral("e12"), 1, 2)}),
                                 Season(2, {episode(QStringLiteral("e21"), 2, 1), episode(QStringLiteral("e22"), 2, 2)}),
                                 Season(3, {episode(QStringLiteral("e31"), 3, 1)})});
}

} // namespace

// Each slot sets up its own fake repository before it builds a controller. In the fake, cached
// names the parts that can be had without a request, failing the ones whose request fails, and
// calls counts requests by name.
class TestDetailControllers : public QObject {
    Q_OBJECT

private slots:
    // Everything is cached except the tracklist of album a1. That one gap is enough to give up
    // priming, so the track is requested once although it is cached itself, and the tracklist
    // arrives with the rest.
    void trackWithAnUncachedAlbumTracklistLoadsInFullAndReportsOnce() {
        ViewLog log;
        FakeDetailRepository repo;
        MediaItem s = song(QStringLiteral("t1"), {.albumId = QStringLiteral("a1")});
        repo.track = TrackBundle(s, {}, {}, {});
        repo.tracklists.insert(QStringLiteral("a1"), {s, song(QStringLiteral("t2"))});
        repo.related = {song(QStringLiteral("r1"))};
        repo.cached = {QStringLiteral("track"), QStringLiteral("related"), QStringLiteral("fans")};

        TrackDetailController controller(QStringLiteral("t1"), &repo);
        auto load = launch(controller.load());
        settle(load);
        QCOMPARE(repo.calls.value(QStringLiteral("track")), 1);
        QCOMPARE(controller.albumTracklist.size(), 2);
        QCOMPARE(controller.related.size(), 1);
        QVERIFY(!controller.loading());
        QCOMPARE(log.views, QStringList{QStringLiteral("song:t1")});

        // A retry loads again on the same controller, but the view was already reported, so the
        // log stays at one entry.
        auto again = launch(controller.retry());
        settle(again);
        QCOMPARE(log.views.size(), 1);
    }

    // This song names no album, so no tracklist can be missing and the three cached parts are
    // enough. The test deliberately does not call settle(): turning the loop would hide a
    // suspension before the content is set.
    void everythingCachedPrimesWithoutARequest() {
        FakeDetailRepository repo;
        MediaItem s = song(QStringLiteral("t1"));
        repo.track = TrackBundle(s, {}, {}, {});
        repo.cached = {QStringLiteral("track"), QStringLiteral("related"), QStringLiteral("fans")};
        TrackDetailController controller(QStringLiteral("t1"), &repo);
        auto load = launch(controller.load());
        // Primed before the first await: content without a turn of the loop.
        QVERIFY(load->done);
        QVERIFY(controller.song);
        QVERIFY(repo.calls.isEmpty());
    }

    // Only the fans request fails. Related still arrives, so a failing side list neither raises
    // the page error nor takes the other list with it.
    void albumSideListFailureLeavesItEmptyAndTheLoadSucceeds() {
        FakeDetailRepository repo;
        MediaItem album(QStringLiteral("a1"), QStringLiteral("Album"), QString(), MediaKind::Album, 3);
        repo.album = AlbumBundle(album, {song(QStringLiteral("t1"))});
        repo.related = {song(QStringLiteral("r1"))};
        repo.fans = {song(QStringLiteral("f1"))};
        repo.failing = {QStringLiteral("fans")};
        AlbumDetailController controller(QStringLiteral("a1"), &repo);
        auto load = launch(controller.load());
        settle(load);
        QVERIFY(!controller.hasError());
        QCOMPARE(controller.related.size(), 1);
        QVERIFY(controller.fansAlsoLike.isEmpty());
    }

    // The cache is filled between the two attempts. Had the retry primed from it, the album count
    // would stay at 1; the expected 2 is the failed request plus the one made by the retry.
    void failedLoadRetriesThroughTheRepositoryEvenWhenCachedNow() {
        FakeDetailRepository repo;
        MediaItem album(QStringLiteral("a1"), QStringLiteral("Album"), QString(), MediaKind::Album, 3);
        repo.album = AlbumBundle(album, {});
        repo.failing = {QStringLiteral("album")};
        AlbumDetailController controller(QStringLiteral("a1"), &repo);
        auto first = launch(controller.load());
        settle(first);
        QVERIFY(controller.hasError());
        repo.failing.clear();
        repo.cached = {QStringLiteral("album"), QStringLiteral("related"), QStringLiteral("fans")};
        auto second = launch(controller.retry());
        settle(second);
        QVERIFY(!controller.hasError());
        QCOMPARE(repo.calls.value(QStringLiteral("album")), 2);
    }

    // The id is rejected before any request, hence the artist count of 0, and the message quotes
    // the id as it was given.
    void artistIdThatIsNoSlugFailsWithItsOwnMessage() {
        FakeDetailRepository repo;
        ArtistDetailController controller(QStringLiteral("Nova"), &repo);
        auto load = launch(controller.load());
        settle(load);
        QVERIFY(controller.hasError());
        // The error is held as an exception pointer, so its text can be read only by rethrowing
        // it. Rethrowing a null pointer is undefined, which is why hasError() is verified first.
        try {
            std::rethrow_exception(controller.error());
        } catch (const std::exception &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("No artist matches \"Nova\""));
        }
        QCOMPARE(repo.calls.value(QStringLiteral("artist")), 0);
    }

    // Index 5 is set before the load, when no seasons are known yet. Loading three seasons pulls
    // it back to the last valid index, 2, and the episode list then follows that season: just e31.
    void seriesProjectionClampsTheSelectedSeason() {
        FakeDetailRepository repo;
        repo.series = threeSeasons();
        SeriesDetailController controller(QStringLiteral("srx"), &repo);
        controller.selectedSeasonIndex = 5;
        auto load = launch(controller.load());
        settle(load);
        QCOMPARE(controller.selectedSeasonIndex, 2);
        QCOMPARE(controller.episodes.size(), 1);
        QCOMPARE(controller.episodes.first().id(), QStringLiteral("e31"));
    }

    // The order of the steps matters: the first requests rely on season index 0 being selected,
    // and the episode request at the end moves the selection.
    void seriesPlayRequests() {
        FakeDetailRepository repo;
        repo.series = threeSeasons();
        SeriesDetailController controller(QStringLiteral("srx"), &repo);
        auto load = launch(controller.load());
        settle(load);

        const QSet<QString> completed{QStringLiteral("e11")};
        // With e11 completed, playback starts at the first episode not completed, e12 at index 1,
        // while the request still carries the whole season.
        auto start = controller.playFromStartRequest([&](const QString &id) { return completed.contains(id); });
        QVERIFY(start);
        QCOMPARE(start->startIndex, 1);
        QCOMPARE(start->items.size(), 2);
        // When every episode is completed there is none left to pick, so the start falls back to
        // index 0.
        auto allDone = controller.playFromStartRequest([](const QString &) { return true; });
        QCOMPARE(allDone->startIndex, 0);

        // The search is not bound to the selected season: index 0 is still selected, and e22 lies
        // in the second one.
        auto resumable = controller.firstResumable([](const QString &id) { return id == QLatin1String("e22"); });
        QVERIFY(resumable);
        QCOMPARE(resumable->second, 2);
        // Asking for an episode also selects its season, here index 1, and the request is built
        // from that season's list, where e22 stands at index 1.
        auto request = controller.playRequestForEpisode(resumable->first);
        QVERIFY(request);
        QCOMPARE(controller.selectedSeasonIndex, 1);
        QCOMPARE(request->startIndex, 1);
        QCOMPARE(request->items.at(1).id(), QStringLiteral("e22"));
    }

    // With no seasons the clamp must stop at 0 and not reach -1, and the play request is absent
    // even though the callback calls nothing completed.
    void seriesWithoutSeasonsHasNothingToPlay() {
        FakeDetailRepository repo;
        repo.series = SeriesBundle(MediaItem(QStringLiteral("s0"), QStringLiteral("S"), QString(), MediaKind::Series, 1), {});
        SeriesDetailController controller(QStringLiteral("s0"), &repo);
        auto load = launch(controller.load());
        settle(load);
        QCOMPARE(controller.selectedSeasonIndex, 0);
        QVERIFY(controller.episodes.isEmpty());
        QVERIFY(!controller.playFromStartRequest([](const QString &) { return false; }));
    }

    // An entry is resumable when its position is above zero and it is not completed. "done" stands
    // at 500 of 1000 like "mid", so only the completed flag separates them. An id without an entry
    // yields nothing.
    void resumeProbeReadsPositionsAndCompletion() {
        auto entry = [](const char *id, qint64 position, bool completed) {
            WatchHistoryEntry e;
            e.mediaId = QString::fromLatin1(id);
            e.positionMs = position;
            e.durationMs = 1000;
            e.completed = completed;
            return e;
        };
        ResumeProbe probe(nullptr, [&](const QString &) {
            return QList<WatchHistoryEntry>{entry("zero", 0, false), entry("done", 500, true), entry("mid", 500, false)};
        });
        QVERIFY(!probe.isResumable(QStringLiteral("zero")));
        QVERIFY(!probe.isResumable(QStringLiteral("done")));
        QVERIFY(probe.isCompleted(QStringLiteral("done")));
        QVERIFY(probe.isResumable(QStringLiteral("mid")));
        QVERIFY(!probe.entryFor(QStringLiteral("none")));
    }

    // beginRefresh() hands out a token that a later toggle makes stale. Finishing with the stale
    // token returns false and keeps the user's choice; a token taken after the toggle is accepted
    // and may change the flag back.
    void aRefreshStartedBeforeAToggleCannotOverwriteIt() {
        DetailSaveState state;
        const int old = state.beginRefresh();
        state.toggleTo(true);
        QVERIFY(!state.finishRefresh(old, false));
        QVERIFY(state.saved());
        const int fresh = state.beginRefresh();
        QVERIFY(state.finishRefresh(fresh, false));
        QVERIFY(!state.saved());
    }
};

// Creates a QCoreApplication without the GUI, which is all that settle() needs to process events.
// The moc include after it is required because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestDetailControllers)
#include "tst_detail_controllers.moc"
