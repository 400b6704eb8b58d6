// The detail pages' states over a scripted source: card play of a mixed
// rail, the artist's play-all and its queue extension, the releases chips,
// "Download all" with its toasts, and a song whose artist is missing.

#include "../../../core/playback/control/fake_playback_service.h"
#include "core/l10n/app_language.h"
#include "core/playback/control/playback_controller.h"
#include "core/playback/queue/offline_playback.h"
#include "core/playback/simulated_engine.h"
#include "core/settings/settings_service.h"
#include "core/utils/async.h"
#include "core/widgets/chrome/chrome_ports.h"
#include "fake_detail_repository.h"
#include "support/fake_clock.h"
#include "support/plain_text.h"
#include "support/pending.h"
#include "features/details/album/album_detail_screen_state.h"
#include "features/details/controllers/card_play.h"
#include "features/details/artist/artist_detail_screen_state.h"
#include "features/details/podcast/podcast_detail_screen_state.h"
#include "features/details/series/series_detail_screen_state.h"
#include "features/details/track/track_detail_screen_state.h"

#include <QtTest/QtTest>

using namespace vel;
using namespace vel::test;

namespace {

// Records the play requests that reach the process-wide profile gate while this object lives. It
// replaces the gate in its constructor and puts the earlier one back in its destructor, so a case
// must create it before the first play it wants to see. The installed lambda holds `this`, so the
// object has to stay where it was built.
struct PlayLog {
    QList<std::pair<QList<MediaItem>, DetailPlayOptions>> plays;
    // Runs when a play request is handled: a turn of the event loop after it
    // was made, as the real gate first asks for the profile's verdict.
    std::function<void(const QList<MediaItem> &)> onHandled;
    // Copied as a member initialiser, which runs before the constructor body replaces the gate, so
    // this holds the gate to restore and not the recording one.
    ProfilePlayGate saved = profilePlayGate();
    PlayLog() {
        profilePlayGate() = [this](QList<MediaItem> items, DetailPlayOptions options) {
            // The request is logged within the call itself, so a case can read `plays` without
            // turning the event loop. The items are copied here first because the next line moves
            // them away.
            plays.push_back({items, options});
            return handle(this, std::move(items));
        };
    }
    ~PlayLog() { profilePlayGate() = saved; }

    // Static, with the log passed as a parameter: a coroutine keeps its parameters in its own
    // frame across a suspension. The log itself is held by pointer and must still exist when the
    // coroutine resumes.
    static QCoro::Task<> handle(PlayLog *log, QList<MediaItem> items) {
        // Without a handler the task finishes at once; no turn is waited for and nothing touches
        // the log later.
        if (!log->onHandled) co_return;
        co_await NextTurn{};
        log->onHandled(items);
    }
};

// Collects toast texts and kinds in step, so entry i of `kinds` belongs to entry i of `texts`. It
// hears every toast requested from the shared instance while it lives.
struct Toasts {
    QStringList texts;
    QList<int> kinds;
    QMetaObject::Connection connection;
    Toasts() {
        // There is no receiver object in this connect, so the lambda runs directly inside the
        // emit. That is what makes it possible to ask the instance for the kind of this very
        // toast, as the signal carries the text alone.
        connection = QObject::connect(&chrome::ChromeToasts::instance(), &chrome::ChromeToasts::requested,
                                      [this](const QString &text) {
                                          texts << text;
                                          kinds << chrome::ChromeToasts::instance().lastKind();
                                      });
    }
    // The toast instance is shared and may emit again after this case. Without the disconnect the
    // lambda would write into lists that are gone.
    ~Toasts() { QObject::disconnect(connection); }
};

// A playback controller on the simulated engine whose requests the cards
// open while they fetch.
struct PendingRig {
    // Member order matters: the controller is declared after the clock, scheduler, service and
    // settings it is given by address, and members are destroyed in reverse, so it goes before
    // them.
    FakeClock clock;
    FakeScheduler scheduler{clock};
    FakePlaybackService service;
    SettingsService settings{[] { return QLocale::English; }};
    std::unique_ptr<PlaybackController> playback;
    DetailPendingPlay saved = detailPendingPlay();
    PendingRig() {
        PlaybackController::Dependencies deps;
        deps.engine = std::make_unique<SimulatedEngine>(scheduler);
        deps.service = &service;
        deps.settings = &settings;
        // Answers that no item has an offline source, so nothing in these cases can play from a
        // local copy.
        deps.offlinePlayback = [](MediaItem) -> QCoro::Task<std::optional<OfflinePlayableSource>> {
            co_return std::nullopt;
        };
        deps.clock = &clock;
        deps.scheduler = &scheduler;
        playback = std::make_unique<PlaybackController>(std::move(deps));
        // Opens a request on this rig's controller for the item that was tapped. Cases can then
        // follow a card's fetch through the controller's phase. The lambda uses `playback`, which
        // is why it is installed after the controller exists.
        detailPendingPlay() = [this](const MediaItem &tapped) -> std::optional<PendingPlay> {
            return PendingPlay::begin(*playback, nullptr, tapped, false);
        };
    }
    ~PendingRig() { detailPendingPlay() = saved; }
};

// Lets queued work settle. A resumed coroutine may post further events, so one pass is not enough
// for a chain of awaits. The passes don't wait for time to go by, so work that depends on a real
// delay needs a loop with a sleep, as in the podcast case.
void turn() {
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
}

// Wraps the items as variants, the form in which `playFromList` takes a rail.
QVariantList values(const QList<MediaItem> &items) {
    QVariantList list;
    for (const MediaItem &item : items) list << QVariant::fromValue(item);
    return list;
}

// Makes songs with predictable ids and falling view counts: songs(3, "top") gives top0, top1 and
// top2 with 10000, 9999 and 9998 views. List order is therefore also order by views, and a
// different prefix keeps two lists free of shared ids.
QList<MediaItem> songs(int count, const QString &prefix = QStringLiteral("s")) {
    QList<MediaItem> list;
    for (int i = 0; i < count; ++i)
        list << MediaItem(prefix + QString::number(i), QStringLiteral("T") + QString::number(i), QString(),
                          MediaKind::Song, i, {.views = 10000 - i});
    return list;
}

// The artist's id is fixed as ar9, whatever route id a case asks for. The share link case relies
// on that difference.
ArtistBundle artistWith(QList<MediaItem> top) {
    MediaItem artist(QStringLiteral("ar9"), QStringLiteral("Artist"), QString(), MediaKind::Artist, 4);
    return ArtistBundle(artist, std::nullopt, std::move(top), {});
}

} // namespace

// Each case builds its own fake repository and screen state, so no case depends on another's data.
// The usual order is repository and hooks first, then `setRouteId`, then `turn()`: the load needs
// its source in place, and its result is there once the loop has turned. The repository is
// declared before the state that points to it, so it outlives the state.
class TestDetailPageStates : public QObject {
    Q_OBJECT

private slots:
    // Runs once before all cases. Labels and toasts are compared with literal English text, so the
    // language must not depend on the machine.
    void initTestCase() { appLanguage().setCode(QStringLiteral("en")); }

    void railPlayQueuesOnlyTheSongsAroundTheTappedSong() {
        PlayLog log;
        FakeDetailRepository repo;
        repo.track = TrackBundle(song(QStringLiteral("t1")), {}, {}, {});
        TrackDetailScreenState state;
        state.setRepository(&repo);
        state.setRouteId(QStringLiteral("t1"));
        turn();
        const MediaItem film(QStringLiteral("mv"), QStringLiteral("Film"), QString(), MediaKind::Movie, 1);
        // Index 2 is the tapped song b in [a, film, b]. Dropping the film leaves [a, b], so the
        // start index has to move from 2 to 1; passing the old index on would point past the end
        // of the queue.
        state.playFromList(values({song(QStringLiteral("a")), film, song(QStringLiteral("b"))}), 2);
        QCOMPARE(log.plays.size(), 1);
        QCOMPARE(log.plays.first().first.size(), 2);
        QCOMPARE(log.plays.first().second.startIndex, 1);
        QCOMPARE(log.plays.first().first.at(1).id(), QStringLiteral("b"));
    }

    void aSeriesCardOvertakenByAnotherCardPlaysNothingWhenItArrives() {
        PlayLog log;
        FakeDetailRepository repo;
        MediaItem series(QStringLiteral("srz"), QStringLiteral("Show"), QString(), MediaKind::Series, 2);
        repo.series = SeriesBundle(series, {Season(1, {Episode(QStringLiteral("z1"), 1, 1, QStringLiteral("Pilot"),
                                                               std::chrono::minutes(40), MediaSource(std::nullopt, QUrl(QStringLiteral("https://v.example/z.m3u8")), std::chrono::minutes(40)))})});
        // An unfinished future holds the series answer back until `setValue`, which fixes the
        // order: series pressed, song pressed, series answered.
        repo.seriesGate = SharedFuture<void>();
        auto seriesPlay = mediaPlayAction({series}, 0, {{}, &repo});
        QVERIFY(seriesPlay);
        (*seriesPlay)();
        auto songPlay = cardPlayAction({song(QStringLiteral("s1"))}, 0, {{}, &repo});
        (*songPlay)();
        // The series answer arrives now, after the song's play. It must be dropped, so the log
        // still holds a single play, the song's.
        repo.seriesGate->setValue();
        turn();
        QCOMPARE(log.plays.size(), 1);
        QCOMPARE(log.plays.first().first.first().id(), QStringLiteral("s1"));

        // Alone, the series plays its first season.
        auto again = mediaPlayAction({series}, 0, {{}, &repo});
        (*again)();
        // The gate was already opened above, so this fetch is not held back, and no other card is
        // pressed meanwhile. The series plays this time, starting with z1.
        turn();
        QCOMPARE(log.plays.size(), 2);
        QCOMPARE(log.plays.last().first.first().id(), QStringLiteral("z1"));
        // Given a series without the extra arguments, `cardPlayAction` offers no action at all,
        // where `mediaPlayAction` above did.
        QVERIFY(!cardPlayAction({series}, 0));
    }

    // A card that fetches first opens the tapped item's request at once; a
    // play started anywhere meanwhile wins, an empty answer gives the
    // request up with the no-stream toast, and a good one hands it on.
    void aFetchingCardHoldsARequestUntilItsAnswer() {
        PlayLog log;
        Toasts toasts;
        PendingRig rig;
        FakeDetailRepository repo;
        MediaItem series(QStringLiteral("srz"), QStringLiteral("Show"), QString(), MediaKind::Series, 2);
        repo.series = SeriesBundle(series, {Season(1, {Episode(QStringLiteral("z1"), 1, 1, QStringLiteral("Pilot"),
                                                               std::chrono::minutes(40), MediaSource(std::nullopt, QUrl(QStringLiteral("https://v.example/z.m3u8")), std::chrono::minutes(40)))})});
        repo.seriesGate = SharedFuture<void>();
        (*mediaPlayAction({series}, 0, {{}, &repo}))();
        // Checked before any turn of the loop: the press itself must open the request, while the
        // answer is still held by the gate.
        QCOMPARE(rig.playback->phaseKind(), PlaybackPhaseKind::requested);
        // The pending item is the series that was tapped, as its episodes are not known yet.
        QCOMPARE(rig.playback->phase().pendingItem()->id(), QStringLiteral("srz"));
        // Another play, not from a detail page, starts before the answer.
        const PendingPlay elsewhere = PendingPlay::begin(*rig.playback, nullptr, song(QStringLiteral("x")), false);
        // By now the card's request has been replaced by the one from elsewhere, so this answer
        // comes too late to be used.
        repo.seriesGate->setValue();
        turn();
        // A late answer must leave no trace: no play, no toast, and no harm to the newer request,
        // which has to stay current.
        QVERIFY(log.plays.isEmpty());
        QVERIFY(toasts.texts.isEmpty());
        QVERIFY(elsewhere.isCurrent());
        // Closes the newer request, so that the album press below doesn't begin on top of an open
        // one.
        elsewhere.abandon();

        const MediaItem empty(QStringLiteral("al"), QStringLiteral("Empty"), QString(), MediaKind::Album, 3);
        // An album bundle without songs is the empty answer: the fetch succeeds but there is
        // nothing to play.
        repo.album = AlbumBundle(empty, {});
        (*mediaPlayAction({empty}, 0, {{}, &repo}))();
        turn();
        // Idle shows that the request was closed and not left hanging after the empty answer.
        QCOMPARE(rig.playback->phaseKind(), PlaybackPhaseKind::idle);
        // The list holds exactly one text, so the toast appeared once for the album and the
        // overtaken series added none.
        QCOMPARE(toasts.texts, QStringList{QStringLiteral("This title has no playable stream yet.")});

        repo.seriesGate.reset();
        (*mediaPlayAction({series}, 0, {{}, &repo}))();
        turn();
        QCOMPARE(log.plays.size(), 1);
        // The play carries the request opened by the press, still current, so whoever handles the
        // play can continue that request. The queue itself holds the episode z1 and not the
        // series.
        QVERIFY(log.plays.first().second.pendingPlay);
        QVERIFY(log.plays.first().second.pendingPlay->isCurrent());
        QCOMPARE(log.plays.first().first.first().id(), QStringLiteral("z1"));
    }

    void songWithoutItsArtistShowsItsSubtitleAndKeepsGoToArtist() {
        FakeDetailRepository repo;
        // The song names its artist by id, but the bundle has no artist in it. That gap is what
        // the case is about.
        repo.track = TrackBundle(song(QStringLiteral("t1"), {.artistId = QStringLiteral("ar1")}), {}, {}, {});
        repo.related = {song(QStringLiteral("x"))};
        repo.fans = {song(QStringLiteral("x"))};
        QList<QString> went;
        TrackDetailScreenState state;
        state.setRepository(&repo);
        state.setNavigator([&](const QString &location) { went << location; });
        state.setRouteId(QStringLiteral("t1"));
        turn();
        QCOMPARE(state.status(), DetailScreenState::Status::Content);
        // With no loaded artist the hero still has a text to show, but it must not be a link, and
        // the artist value stays invalid.
        QCOMPARE(state.heroSubtitle(), QStringLiteral("Artist"));
        QVERIFY(!state.heroSubtitleLinked());
        QVERIFY(!state.artistValue().isValid());
        // Every fans item is also related: that rail goes.
        QVERIFY(state.fansAlsoLike().isEmpty());
        // The menu entry needs no loaded artist: its route is built from the song's own artist id,
        // ar1.
        state.runMenuEntry(QStringLiteral("artist"));
        QCOMPARE(went, QList<QString>{QStringLiteral("/artist/ar1")});
    }

    void shareLinksCarryTheIdAsOneSegment() {
        FakeDetailRepository repo;
        repo.track = TrackBundle(song(QStringLiteral("a/b?c")), {}, {}, {});
        TrackDetailScreenState state;
        state.setRepository(&repo);
        state.setRouteId(QStringLiteral("a/b?c"));
        turn();
        const QString url = state.share();
        // The slash must become %2F and the question mark %3F. Left as they are, "/track/a/b?c"
        // would be read as two path segments and a query, and the link would lose the id a/b?c.
        QVERIFY2(url.endsWith(QStringLiteral("/track/a%2Fb%3Fc")), qPrintable(url));
    }

    // An artist reached by a slug shares the link of its id.
    void artistShareLinkNamesTheArtistNotTheSlug() {
        FakeDetailRepository repo;
        repo.artist = artistWith(songs(1));
        ArtistDetailScreenState state;
        state.setRepository(&repo);
        state.setRouteId(QStringLiteral("the-artist"));
        turn();
        QCOMPARE(state.status(), DetailScreenState::Status::Content);
        // Asked for after the content has loaded, because ar9 comes from the loaded artist while
        // the route holds just the slug.
        const QString url = state.share();
        QVERIFY2(url.endsWith(QStringLiteral("/artist/ar9")), qPrintable(url));
    }

    void albumDownloadAllToastsTheCountThenThePartialFailure() {
        Toasts toasts;
        FakeDetailRepository repo;
        MediaItem album(QStringLiteral("al9"), QStringLiteral("Album"), QString(), MediaKind::Album, 3);
        repo.album = AlbumBundle(album, songs(10));
        // The hook is shared by the whole process and the replacement below refers to a local of
        // this case, so the earlier hook is kept here to be put back.
        auto savedHook = detailBatchDownloadHook();
        QString group;
        detailBatchDownloadHook() = [&](QString groupId, QList<MediaItem>) -> QCoro::Task<int> {
            group = groupId;
            // The hook's answer is the number of downloads that started. With 10 songs and 8
            // started, the second toast must speak of 10 - 8 = 2.
            co_return 8;
        };
        AlbumDetailScreenState state;
        state.setRepository(&repo);
        state.setSignedIn([] { return true; });
        state.setRouteId(QStringLiteral("al9"));
        turn();
        // The download dot flies once the batch is queued.
        QSignalSpy flown(&state, &AlbumDetailScreenState::batchDownloadStarted);
        state.downloadAllTracks();
        // Counted before the loop turns, so the signal has to come from within the call.
        QCOMPARE(flown.count(), 1);
        turn();
        detailBatchDownloadHook() = savedHook;
        QCOMPARE(group, QStringLiteral("al9"));
        // The first toast names all 10 songs asked for and is plain information; the second
        // follows from the answer and is an error.
        QCOMPARE(toasts.texts, (QStringList{QStringLiteral("Downloading 10 tracks"), QStringLiteral("Couldn't start 2 downloads")}));
        QCOMPARE(toasts.kinds, (QList<int>{chrome::ChromeToasts::Information, chrome::ChromeToasts::Error}));
    }

    // A guest meets the download gate: told why, sent to sign in, and the
    // album is remembered so that signing in comes back to it.
    void guestDownloadAllAsksToSignIn() {
        Toasts toasts;
        FakeDetailRepository repo;
        repo.album = AlbumBundle(MediaItem(QStringLiteral("al9"), QStringLiteral("A"), QString(), MediaKind::Album, 3), songs(2));
        QList<QString> went;
        QString resume;
        // Stands in for the app around the gate by writing each effect to a local. The gate is
        // declared before the state that receives its address, so it outlives the state.
        DownloadGate gate({
            .isSignedIn = [] { return false; },
            .currentLocation = [] { return QStringLiteral("/album/al9"); },
            .setResumeLocation = [&](const QString &location) { resume = location; },
            .showInfoToast = [](const QString &text) { chrome::ChromeToasts::instance().show(text); },
            .navigate = [&](const QString &location) { went << location; },
        });
        AlbumDetailScreenState state;
        state.setRepository(&repo);
        state.setSignedIn([] { return false; });
        state.setDownloadGate(&gate);
        state.setRouteId(QStringLiteral("al9"));
        turn();
        QSignalSpy flown(&state, &AlbumDetailScreenState::batchDownloadStarted);
        state.downloadAllTracks();
        // There is no turn between the press and these checks: toast, remembered location and
        // navigation all happen within the call. The zero signal count at the end shows that no
        // batch was started.
        QCOMPARE(toasts.texts, QStringList{QStringLiteral("Sign in to download.")});
        QCOMPARE(toasts.kinds, QList<int>{chrome::ChromeToasts::Information});
        QCOMPARE(resume, QStringLiteral("/album/al9"));
        QCOMPARE(went, QList<QString>{QStringLiteral("/auth")});
        QCOMPARE(flown.count(), 0);
    }

    void artistPlayAllExtendsTheQueueUpToFivePages() {
        PlayLog log;
        FakeDetailRepository repo;
        repo.artist = artistWith(songs(3, QStringLiteral("top")));
        repo.artistCatalog = songs(500);
        QString current;
        QList<MediaItem> upcoming;
        ArtistDetailScreenState state;
        state.setRepository(&repo);
        // Gives the state a view of the queue through three callbacks: the current id, the
        // upcoming items and a way to append one. They refer to the locals above, so the case can
        // change the queue under the state.
        state.setQueueAccess({[&] { return current; }, [&] { return upcoming; },
                              [&](const MediaItem &item) { upcoming << item; }});
        state.setRouteId(QStringLiteral("ar9"));
        turn();
        // The screen's own load may already have asked for the catalog, so later counts are taken
        // as a difference from this number.
        const int catalogLoads = repo.calls.value(QStringLiteral("catalog"));
        // The played run reaches the queue only once the play is handled; the
        // extension must wait for that, or it takes the queue for changed.
        log.onHandled = [&](const QList<MediaItem> &items) {
            current = items.first().id();
            // The upcoming list leaves out the current song: of the 48 played, the first is
            // current and 47 are upcoming.
            upcoming = items.mid(1);
        };
        auto run = launch(state.playAll(false));
        turn();
        // Makes sure that the whole run has ended, so the sizes below are final and not a stage of
        // it.
        QVERIFY(run->done);
        QCOMPARE(log.plays.size(), 1);
        // The play takes one catalog page of 48 songs. The artist's top list has just 3, so it
        // can't be the source of this run.
        QCOMPARE(log.plays.first().first.size(), 48);
        // Five pages of 48 make 240. The first page was played and four more were appended: 47 + 4
        // * 48 = 239 upcoming, plus the current song. The catalog holds 500, so it is the page
        // limit that stops the extension and not the end of the list.
        QCOMPARE(upcoming.size() + 1, 240);
        QCOMPARE(repo.calls.value(QStringLiteral("catalog")) - catalogLoads, 5);
    }

    void anotherSongStartedBeforePageTwoStopsTheExtension() {
        PlayLog log;
        FakeDetailRepository repo;
        repo.artist = artistWith(songs(3, QStringLiteral("top")));
        repo.artistCatalog = songs(500);
        // No handler is set on the log, so this id never changes to the first song of the run. To
        // the extension it looks as if another song had taken over.
        QString current = QStringLiteral("elsewhere");
        QList<MediaItem> upcoming;
        ArtistDetailScreenState state;
        state.setRepository(&repo);
        state.setQueueAccess({[&] { return current; }, [&] { return upcoming; },
                              [&](const MediaItem &item) { upcoming << item; }});
        state.setRouteId(QStringLiteral("ar9"));
        turn();
        auto run = launch(state.playAll(false));
        turn();
        // Without this check an empty queue would prove little, as the extension might still have
        // been waiting.
        QVERIFY(run->done);
        QVERIFY(upcoming.isEmpty());
    }

    void releaseChipsCountEachKindAndPageBy24() {
        FakeDetailRepository repo;
        repo.artist = artistWith({});
        QList<MediaItem> catalog = songs(3);
        for (int i = 0; i < 2; ++i)
            catalog << MediaItem(QStringLiteral("al") + QString::number(i), QStringLiteral("A"), QString(),
                                 MediaKind::Album, i);
        repo.artistCatalog = catalog;
        ArtistCatalogController controller(QStringLiteral("ar9"), &repo);
        controller.load();
        turn();
        QStringList labels;
        for (const QVariant &chip : controller.typeChips()) labels << test::plainText(chip.toMap().value(QStringLiteral("label")).toString());
        // The counts are 3 + 2 = 5. The list is compared whole, so a kind with no releases must
        // not get a chip.
        QCOMPARE(labels, (QStringList{QStringLiteral("All (5)"), QStringLiteral("Songs (3)"), QStringLiteral("Albums (2)")}));
        QCOMPARE(controller.pageCount(), 1);

        // With 24 to a page, 25 songs need two pages, and page 2 holds the one left over.
        repo.artistCatalog = songs(25);
        controller.load();
        turn();
        QCOMPARE(controller.pageCount(), 2);
        controller.goToPage(2);
        turn();
        QCOMPARE(controller.page(), 2);
        QCOMPARE(controller.result().items.size(), 1);
    }

    // On page 3 of 3, pressing the sort or the type already chosen keeps the
    // page and asks for nothing; another one goes back to page 1.
    void chosenChipChangesNothing_data() {
        // `sort` picks which selector is called and `wire` is the value given to it; `page` and
        // `fetches` are what must be seen afterwards.
        QTest::addColumn<bool>("sort");
        QTest::addColumn<QString>("wire");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("fetches");
        // "popular" and "all" count as already chosen because the case selects nothing before, so
        // they are the controller's starting values.
        QTest::newRow("the chosen sort") << true << "popular" << 3 << 0;
        QTest::newRow("the chosen type") << false << "all" << 3 << 0;
        QTest::newRow("another sort") << true << "title" << 1 << 1;
        QTest::newRow("another type") << false << "track" << 1 << 1;
    }
    void chosenChipChangesNothing() {
        QFETCH(bool, sort);
        QFETCH(QString, wire);
        QFETCH(int, page);
        QFETCH(int, fetches);
        FakeDetailRepository repo;
        // 49 songs fill two pages of 24 and leave one for a third, the smallest catalog in which
        // page 3 exists.
        repo.artistCatalog = songs(49);
        ArtistCatalogController controller(QStringLiteral("ar9"), &repo);
        controller.load();
        turn();
        controller.goToPage(3);
        turn();
        QCOMPARE(controller.page(), 3);
        // Taken after the load and the page change, so the difference below counts just the
        // fetches caused by the chip.
        const int before = repo.calls.value(QStringLiteral("catalog"));
        if (sort) controller.selectSort(wire);
        else controller.selectType(wire);
        turn();
        QCOMPARE(controller.page(), page);
        QCOMPARE(repo.calls.value(QStringLiteral("catalog")) - before, fetches);
    }

    void resumableEpisodeInALaterSeasonLeadsPlay() {
        PlayLog log;
        FakeDetailRepository repo;
        auto episode = [](const char *id, int season, int number) {
            return Episode(QString::fromLatin1(id), season, number, QStringLiteral("Ep"), std::chrono::minutes(40),
                           MediaSource(std::nullopt, QUrl(QStringLiteral("https://v.example/e.m3u8")), std::chrono::minutes(40)));
        };
        MediaItem series(QStringLiteral("srq"), QStringLiteral("Show"), QString(), MediaKind::Series, 7);
        repo.series = SeriesBundle(series, {Season(1, {episode("q11", 1, 1)}),
                                            Season(2, {episode("q21", 2, 1), episode("q22", 2, 2)}),
                                            Season(3, {})});
        // The entry names the episode by id and says nothing of its season, so the state has to
        // find q22 among all the seasons.
        WatchHistoryEntry entry;
        entry.mediaId = QStringLiteral("q22");
        entry.positionMs = 90000;
        entry.durationMs = 2400000;
        SeriesDetailScreenState state;
        state.setRepository(&repo);
        // The probe is given the state as its parent, so Qt deletes it along with the state. The
        // lambda holds a copy of the entry, which is fixed for this case.
        state.setResumeProbe(new ResumeProbe(nullptr, [entry](const QString &) { return QList<WatchHistoryEntry>{entry}; }, &state));
        state.setRouteId(QStringLiteral("srq"));
        turn();
        // Finding the resume point must not move the selection: the first season stays open while
        // the label and banner already refer to season 2.
        QCOMPARE(state.selectedSeasonIndex(), 0);
        QCOMPARE(state.playLabel(), QStringLiteral("Resume"));
        QVERIFY(state.showBanner());
        QCOMPARE(state.bannerTitle(), QStringLiteral("S2 E2 — Ep"));
        state.playPrimary();
        // Playing moves the selection to the resumed episode's season. The queue is that season's
        // two episodes, [q21, q22], so q22 starts at index 1, at 90000 ms.
        QCOMPARE(state.selectedSeasonIndex(), 1);
        QCOMPARE(log.plays.size(), 1);
        QCOMPARE(log.plays.first().first.size(), 2);
        QCOMPARE(log.plays.first().second.startIndex, 1);
        QCOMPARE(*log.plays.first().second.startAt, Micros(std::chrono::milliseconds(90000)));

        // Index 2 is the season without episodes. The resume point in season 2 must not keep the
        // play button enabled here.
        state.selectSeason(2);
        QVERIFY(!state.playEnabled());
        QCOMPARE(state.playLabel(), QStringLiteral("Coming soon"));
    }

    // A watch-history refresh rewrites only the rows whose progress moved, so
    // the tiles (and the focus on one) stay; another season replaces them.
    // A 0 % entry is neither a bar nor a resume point.
    void episodeRowsFollowTheHistoryInPlace() {
        FakeDetailRepository repo;
        auto episode = [](const char *id, int number, const char *title) {
            return Episode(QString::fromLatin1(id), 1, number, QString::fromUtf8(title), std::chrono::minutes(40),
                           MediaSource(std::nullopt, QUrl(QStringLiteral("https://v.example/e.m3u8")), std::chrono::minutes(40)));
        };
        MediaItem series(QStringLiteral("srk"), QStringLiteral("Show"), QString(), MediaKind::Series, 7);
        repo.series = SeriesBundle(series, {Season(1, {episode("k1", 1, "Pilot"), episode("k2", 2, "s01e02 1080p")}),
                                            Season(2, {episode("k3", 1, "Return")})});
        QList<WatchHistoryEntry> history;
        WatchHistoryEntry zero;
        zero.mediaId = QStringLiteral("k1");
        zero.positionMs = 0;
        zero.durationMs = 2400000;
        history << zero;
        SeriesDetailScreenState state;
        state.setRepository(&repo);
        // The history is captured by reference, unlike in the case before, so a later change to
        // the list is seen at the next `refresh()`. The list is declared before the state that
        // owns the probe and so outlives it.
        auto *probe = new ResumeProbe(nullptr, [&history](const QString &) { return history; }, &state);
        state.setResumeProbe(probe);
        state.setRouteId(QStringLiteral("srk"));
        turn();
        SeriesEpisodeRows *rows = state.episodeModel();
        QCOMPARE(rows->count(), 2);
        const auto at = [rows](int row, SeriesEpisodeRows::Role role) { return rows->data(rows->index(row), role); };
        QCOMPARE(at(0, SeriesEpisodeRows::TitleLine).toString(), QStringLiteral("E1 — Pilot"));
        // A title that looks like a file name, "s01e02 1080p", is not shown; the line falls back
        // to the episode's number. The first row keeps its real title after "E1".
        QCOMPARE(at(1, SeriesEpisodeRows::TitleLine).toString(), QStringLiteral("Episode 2"));
        QCOMPARE(test::plainText(at(1, SeriesEpisodeRows::Caption).toString()), QStringLiteral("Show · Season 1"));
        QCOMPARE(at(0, SeriesEpisodeRows::Progress).toDouble(), 0.0);
        QVERIFY(!state.showBanner());
        QCOMPARE(state.playLabel(), QStringLiteral("Play from start"));

        // Both spies are attached after the first load, so the signals that filled the model are
        // not counted.
        QSignalSpy resets(rows, &QAbstractItemModel::modelReset);
        QSignalSpy updates(rows, &QAbstractItemModel::dataChanged);
        // 600000 ms of 2400000 ms is a quarter, hence the progress of 0.25 below.
        history.first().positionMs = 600000;
        probe->refresh();
        turn();
        QCOMPARE(resets.size(), 0);
        // One change, on row 0: the second episode has no history entry, so its row must not be
        // announced. A reset here would rebuild the tiles and lose the focus.
        QCOMPARE(updates.size(), 1);
        QCOMPARE(updates.first().at(0).toModelIndex().row(), 0);
        QCOMPARE(at(0, SeriesEpisodeRows::Progress).toDouble(), 0.25);
        QCOMPARE(state.playLabel(), QStringLiteral("Resume"));
        QCOMPARE(state.bannerEpisodeId(), QStringLiteral("k1"));
        QCOMPARE(state.bannerArtSeed(), 8.0);

        // Another season has other episodes, so here a single reset is right and the rows go from
        // two to one.
        state.selectSeason(1);
        QCOMPARE(resets.size(), 1);
        QCOMPARE(rows->count(), 1);
        // The banner still names the first season's episode.
        QCOMPARE(state.bannerTitle(), QStringLiteral("S1 E1 — Pilot"));
    }

    void podcastWithoutEpisodesPlaysThePodcast() {
        PlayLog log;
        FakeDetailRepository repo;
        PodcastDetailScreenState state;
        state.setRepository(&repo);
        // Not in the fake's tables: the sample podcast answers through the base class.
        state.setRouteId(QStringLiteral("pc1"));
        // The sample source takes real time to answer, which `turn()` would not wait for. Up to
        // 100 passes with 5 ms of sleep give it about half a second; the status check after the
        // loop fails if that was not enough.
        for (int i = 0; i < 100 && state.status() == DetailScreenState::Status::Loading; ++i) {
            QCoreApplication::processEvents();
            QThread::msleep(5);
        }
        QCOMPARE(state.status(), DetailScreenState::Status::Content);
        QVERIFY(state.episodes().isEmpty());
        // With no episodes to queue, the podcast's own item is sent to the gate.
        state.play();
        QCOMPARE(log.plays.size(), 1);
        QCOMPARE(log.plays.first().first.first().id(), QStringLiteral("pc1"));
    }

    void artistWithoutReleasesRemovesTheSection() {
        FakeDetailRepository repo;
        ArtistCatalogController controller(QStringLiteral("ar9"), &repo);
        // Before the load nothing is known about the releases, so the section must still be there.
        // It may go once an empty catalog has been answered.
        QVERIFY(!controller.removed());
        controller.load();
        turn();
        QVERIFY(controller.removed());
    }
};

// Supplies a `main` with a core application, whose event loop `turn()` drives, and needs no window
// system.
QTEST_GUILESS_MAIN(TestDetailPageStates)
#include "tst_detail_page_states.moc"
