// The coordinators as the controller drives them: watch history and its
// heartbeat, what happens when an episode ends, debounced seeks and the sleep
// timer, on the simulated engine and a fake clock.
#include "core/cache/media_item_registry.h"
#include "core/history/watch_history.h"
#include "core/l10n/app_language.h"
#include "core/playback/control/playback_controller.h"
#include "core/playback/coordinators/series_navigation.h"
#include "core/playback/simulated_engine.h"
#include "core/settings/settings_service.h"
#include "core/storage/preferences_store.h"
#include "core/utils/async.h"
#include "fake_playback_service.h"
#include "support/fake_clock.h"
#include "support/plain_text.h"
#include "support/test_env.h"

#include <QSignalSpy>
#include <QtTest/QtTest>

using namespace vel;
using namespace std::chrono_literals;

namespace {

// The Rig wires the history under this profile and the tests read it back with the same key, so
// both sides must use this constant.
const QString kProfile = QStringLiteral("p1");

// The id doubles as the title. Each item runs 5400 s, which the progress and seek checks rely on:
// a seek to 0.5 lands on 2700 s.
MediaItem itemOf(const QString &id, MediaKind kind, const QString &subtitle = {}) {
    MediaItem::Extras extras;
    extras.source = MediaSource(QUrl(QStringLiteral("https://own.example/%1.m4a").arg(id)),
                                QUrl(QStringLiteral("https://own.example/%1.mp4").arg(id)), 5400s);
    return MediaItem(id, id, subtitle, kind, 1, extras);
}

// One season of two one-minute episodes, known to the series lookups.
SeriesDetail twoEpisodeSeries() {
    // The episodes carry a video address only and last 60 s, short enough for a test to play one
    // past its end.
    const auto episode = [](const QString &id, int number) {
        return Episode(id, 1, number, id, 60s,
                       MediaSource(std::nullopt, QUrl(QStringLiteral("https://own.example/%1.mp4").arg(id)), 60s));
    };
    return SeriesDetail(QStringLiteral("wiring-series"),
                        {Season(1, {episode(QStringLiteral("ep1"), 1), episode(QStringLiteral("ep2"), 2)})});
}

// Member order matters: members are destroyed in reverse, so the controller goes first, while the
// clock, scheduler, service, settings and history it was given pointers to still exist. The
// history is likewise built from the preferences declared just above it.
struct Rig {
    test::FakeClock clock;
    test::FakeScheduler scheduler{clock};
    test::FakePlaybackService service;
    // A fixed locale keeps the results independent of the machine's own language.
    SettingsService settings{[] { return QLocale::English; }};
    std::unique_ptr<PreferencesStore> prefs = PreferencesStore::inMemory();
    WatchHistoryStore history{*prefs, clock};
    std::unique_ptr<PlaybackController> playback;

    // Builds the controller over the fakes, attaches the history and settles once, so that a test
    // starts with no start-up work pending.
    Rig(QList<MediaItem> queue, bool withService, QList<MediaItem> catalog = {}) {
        PlaybackController::Dependencies deps;
        // The engine shares the scheduler with the controller, so one advance moves both the
        // playback position and the timers.
        deps.engine = std::make_unique<SimulatedEngine>(scheduler);
        // The fake service exists in either case; without this pointer the controller runs with no
        // service at all.
        deps.service = withService ? &service : nullptr;
        deps.settings = &settings;
        deps.offlinePlayback = [](MediaItem) -> QCoro::Task<std::optional<OfflinePlayableSource>> {
            co_return std::nullopt;
        };
        // Empty unless a test wants the catalog top-up.
        deps.catalogItems = [catalog] { return catalog; };
        deps.initialQueue = std::move(queue);
        deps.clock = &clock;
        deps.scheduler = &scheduler;
        playback = std::make_unique<PlaybackController>(std::move(deps));
        playback->wireHistory(&history, kProfile);
        settle();
    }

    // Events and due timers can each queue more of the other, so they alternate for a fixed ten
    // rounds. A chain of work that needs more rounds would still be unfinished when this returns.
    void settle() {
        for (int i = 0; i < 10; ++i) {
            QCoreApplication::processEvents();
            scheduler.runDue();
        }
    }
    // Settling after the step lets the work started by the fired timers finish before the test
    // looks at the result.
    void advance(Millis d) {
        scheduler.advance(d);
        settle();
    }
    QString current() const { return playback->currentItem().id(); }
};

} // namespace

// QtTest runs each private slot as a test and calls the slot of the same name ending in _data for
// its rows. Each test builds its own Rig, but the live series, the item registry and the app
// language are shared by the whole process.
class TstPlaybackWiring : public QObject {
    Q_OBJECT

private slots:
    // Clearing both before and after keeps a series registered by one test out of the next. QtTest
    // runs cleanup even when a check fails and returns early.
    void init() { clearLiveSeriesForTests(); }
    void cleanup() { clearLiveSeriesForTests(); }

    void heartbeatPostsProgress_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QList<qint64>>("postedSeconds");
        QTest::newRow("film") << int(MediaKind::Movie) << QList<qint64>{10, 20, 30};
        QTest::newRow("episode") << int(MediaKind::Series) << QList<qint64>{10, 20, 30};
        QTest::newRow("song") << int(MediaKind::Song) << QList<qint64>{};
        QTest::newRow("album") << int(MediaKind::Album) << QList<qint64>{};
    }
    void heartbeatPostsProgress() {
        QFETCH(int, kind);
        QFETCH(QList<qint64>, postedSeconds);
        Rig rig({itemOf(QStringLiteral("x"), MediaKind(kind))}, true);
        rig.playback->toggle();
        // 35 s lies past the third tick at 30 s and short of a fourth at 40 s.
        rig.advance(35s);

        // One post per 10 s tick; the simulated position moves in steps of
        // 250 ms and may not have taken the step due at the tick yet.
        QCOMPARE(rig.service.progressPosts.size(), postedSeconds.size());
        // The size check above returns from the test on a mismatch, so each index here is valid.
        for (qsizetype i = 0; i < postedSeconds.size(); ++i) {
            const auto &post = rig.service.progressPosts.at(i);
            const Micros due = std::chrono::seconds(postedSeconds.at(i));
            QCOMPARE(post.itemId, QStringLiteral("x"));
            QCOMPARE(post.duration, Micros(5400s));
            // For the first post this accepts 9.75 s to 10 s.
            QVERIFY2(post.position <= due && post.position >= due - 250ms, qPrintable(QString::number(i)));
        }
        // Repeated ticks for one item update a single history entry: three posts still leave one.
        QCOMPARE(rig.history.loadAll(kProfile).size(), postedSeconds.isEmpty() ? 0 : 1);
        // Every item with a source counts as viewed once, songs too.
        QCOMPARE(rig.service.views, QStringList{QStringLiteral("x")});

        // A user pause records once more and stops the heartbeat.
        rig.playback->toggle();
        // Read straight after the toggle with no settling, so the pause has to post within the
        // call itself. A film then has 3 + 1 = 4 posts, a song none.
        const qsizetype afterPause = rig.service.progressPosts.size();
        QCOMPARE(afterPause, postedSeconds.isEmpty() ? 0 : postedSeconds.size() + 1);
        QVERIFY(!rig.playback->historyWriter().isHeartbeatRunning());
        // A heartbeat still running would add three posts in this time.
        rig.advance(30s);
        QCOMPARE(rig.service.progressPosts.size(), afterPause);
    }

    void episodeEndFollowsAutoplaySetting_data() {
        QTest::addColumn<bool>("autoplay");
        QTest::addColumn<QString>("currentAfter");
        QTest::addColumn<bool>("playingAfter");
        QTest::newRow("autoplay on") << true << QStringLiteral("ep2") << true;
        QTest::newRow("autoplay off") << false << QStringLiteral("ep1") << false;
    }
    void episodeEndFollowsAutoplaySetting() {
        QFETCH(bool, autoplay);
        QFETCH(QString, currentAfter);
        QFETCH(bool, playingAfter);
        const SeriesDetail series = twoEpisodeSeries();
        // The next and previous episode are found through this registry, so the series must be
        // registered before playback asks for them.
        registerLiveSeries(series);
        const MediaItem first = episodeMediaItem(series, series.seasons().at(0).episodes().at(0));
        // The queue starts with a song, which has no next episode, so what is found later comes
        // from the episode played.
        Rig rig({itemOf(QStringLiteral("song"), MediaKind::Song)}, false);
        rig.settings.setAutoplayNextEpisode(autoplay);
        QCOMPARE(rig.playback->nextEpisodeItem().has_value(), false);

        // Calling play only yields a task; it is started here without waiting, and the settle
        // below carries it through.
        fireAndForget(rig.playback->play(first, 55s), QStringLiteral("test play: "));
        rig.settle();
        QCOMPARE(rig.current(), QStringLiteral("ep1"));
        QVERIFY(rig.playback->hasNextEpisode());
        QVERIFY(!rig.playback->hasPreviousEpisode());

        // From 55 s, six seconds reach 61 s, one past the end of the 60 s episode.
        rig.advance(6s);
        QCOMPARE(rig.current(), currentAfter);
        QCOMPARE(rig.playback->isPlaying(), playingAfter);
        // With autoplay off, the finished episode stays current and paused. With it on, the second
        // has played for about 55 + 6 - 60 = 1 s, so a position under 2 s shows that it began at
        // its start and did not inherit the 55 s.
        if (!playingAfter) QCOMPARE(rig.playback->phaseKind(), PlaybackPhaseKind::paused);
        else QVERIFY(rig.playback->position() < 2s);
    }

    // The mini player and Up Next read the playing item and the queue: an
    // episode queued in English reads in Persian once the language switches,
    // and the views hear of it.
    void heldEpisodeTitlesFollowTheLanguage() {
        appLanguage().setCode(QStringLiteral("en"));
        // The id matches the one in twoEpisodeSeries; this entry is where the episode titles get
        // the name Harbour.
        mediaItemRegistry().registerItem(MediaItem(QStringLiteral("wiring-series"), QStringLiteral("Harbour"),
                                                   QString(), MediaKind::Series, 7));
        const SeriesDetail series = twoEpisodeSeries();
        registerLiveSeries(series);
        const MediaItem first = episodeMediaItem(series, series.seasons().at(0).episodes().at(0));
        const MediaItem second = episodeMediaItem(series, series.seasons().at(0).episodes().at(1));
        QCOMPARE(test::plainText(first.title()), QStringLiteral("Harbour — S1E1"));
        Rig rig({first, second}, false);
        // Reads through the Qt property, as the views do, because the title shown there can differ
        // from that of the item held.
        const auto shownTitle = [&](const char *property) {
            return rig.playback->property(property).value<MediaItem>().title();
        };
        QCOMPARE(test::plainText(shownTitle("currentItem")), QStringLiteral("Harbour — S1E1"));

        // Attached before the switch, so it counts only the signals that the switch causes.
        QSignalSpy changed(rig.playback.get(), &PlaybackController::changed);
        appLanguage().setCode(QStringLiteral("fa"));
        QVERIFY(!changed.isEmpty());
        QCOMPARE(test::plainText(shownTitle("currentItem")), QStringLiteral("Harbour — فصل ۱ قسمت ۱"));
        const QVariantList upcoming = rig.playback->property("upcomingQueue").toList();
        QCOMPARE(upcoming.size(), 1);
        QCOMPARE(test::plainText(upcoming.first().value<MediaItem>().title()), QStringLiteral("Harbour — فصل ۱ قسمت ۲"));
        // What plays is the item queued: only what is shown changed.
        QCOMPARE(rig.playback->currentItem(), first);

        // Besides checking the way back, this leaves the shared language in English for the tests
        // that follow.
        appLanguage().setCode(QStringLiteral("en"));
        QCOMPARE(test::plainText(shownTitle("currentItem")), QStringLiteral("Harbour — S1E1"));
    }

    void episodeStepsBothWays() {
        const SeriesDetail series = twoEpisodeSeries();
        registerLiveSeries(series);
        // Only the first episode is queued, so the second can come only from the registered
        // series.
        Rig rig({episodeMediaItem(series, series.seasons().at(0).episodes().at(0))}, false);
        QVERIFY(rig.playback->startNextEpisode());
        rig.settle();
        QCOMPARE(rig.current(), QStringLiteral("ep2"));
        // There is no third episode, so the step is refused and the second stays current for the
        // step back.
        QVERIFY(!rig.playback->startNextEpisode());
        QVERIFY(rig.playback->startPreviousEpisode());
        rig.settle();
        QCOMPARE(rig.current(), QStringLiteral("ep1"));
    }

    void nextTopsUpFromTheCatalog_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("currentAfter");
        QTest::addColumn<QStringList>("upcomingAfter");
        // Same subtitle first, then the same kind; songs wait for related items instead.
        QTest::newRow("film") << int(MediaKind::Movie) << QStringLiteral("same-subtitle")
                              << QStringList{QStringLiteral("same-kind")};
        QTest::newRow("song") << int(MediaKind::Song) << QStringLiteral("x") << QStringList{};
    }
    void nextTopsUpFromTheCatalog() {
        QFETCH(int, kind);
        QFETCH(QString, currentAfter);
        QFETCH(QStringList, upcomingAfter);
        // The same-kind item is listed before the same-subtitle one, so the expected order proves
        // ranking and not list order. The podcast matches the film by its subtitle alone, and the
        // album matches neither way and must stay out.
        const QList<MediaItem> catalog{itemOf(QStringLiteral("same-kind"), MediaKind(kind)),
                                       itemOf(QStringLiteral("same-subtitle"), MediaKind::Podcast, QStringLiteral("k")),
                                       itemOf(QStringLiteral("other"), MediaKind::Album)};
        Rig rig({itemOf(QStringLiteral("x"), MediaKind(kind), QStringLiteral("k"))}, false, catalog);
        // The queue holds nothing after x, which makes this step turn to the catalog.
        rig.playback->next();
        rig.settle();
        QCOMPARE(rig.current(), currentAfter);
        QStringList upcoming;
        for (const MediaItem &item : rig.playback->upcomingQueue()) upcoming << item.id();
        QCOMPARE(upcoming, upcomingAfter);
    }

    // Playback never starts here, so the engine's position can change only through a seek.
    void seekBurstSendsOneSeek() {
        Rig rig({itemOf(QStringLiteral("f"), MediaKind::Movie)}, false);
        QList<Micros> seen;
        connect(&rig.playback->engine().positionListenable(), &ListenableBase::changed, this,
                [&] { seen.push_back(rig.playback->engine().positionListenable().value()); });
        // Each step comes 100 ms after the last, too soon for the debounced seek to fire, and adds
        // to the pending target: 10, 20, then 30 s.
        for (int i = 0; i < 3; ++i) {
            rig.playback->seekBy(10s);
            rig.advance(100ms);
        }
        QCOMPARE(seen, QList<Micros>{});
        // The displayed progress already shows the pending target while the engine has not moved.
        QCOMPARE(rig.playback->displayProgress(), 30.0 / 5400.0);
        rig.advance(250ms);
        QCOMPARE(seen, QList<Micros>{Micros(30s)});
        QCOMPARE(rig.playback->displayProgress(), 30.0 / 5400.0);
    }

    // A seek while paused is written by one more heartbeat, not left for the
    // next play, pause or step: continue watching resumes where the user went.
    void pausedSeekIsRecorded_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("recorded");
        QTest::newRow("film") << int(MediaKind::Movie) << true;
        QTest::newRow("podcast") << int(MediaKind::Podcast) << true;
        QTest::newRow("song") << int(MediaKind::Song) << false;
    }
    void pausedSeekIsRecorded() {
        QFETCH(int, kind);
        QFETCH(bool, recorded);
        Rig rig({itemOf(QStringLiteral("x"), MediaKind(kind))}, true);
        rig.playback->toggle();
        // Four seconds end before the first 10 s tick, so the pause accounts for the only post.
        rig.advance(4s);
        rig.playback->toggle();
        const qsizetype afterPause = rig.service.progressPosts.size();
        QCOMPARE(afterPause, recorded ? 1 : 0);

        rig.playback->seekTo(0.5); // through the seek bar's debouncer
        rig.advance(250ms);
        QCOMPARE(rig.playback->position(), Micros(2700s));
        // Long enough for exactly one heartbeat, which brings a film to two posts while its
        // history keeps one entry.
        rig.advance(10s);
        QCOMPARE(rig.service.progressPosts.size(), afterPause + (recorded ? 1 : 0));
        const QList<WatchHistoryEntry> entries = rig.history.loadAll(kProfile);
        QCOMPARE(entries.size(), recorded ? 1 : 0);
        if (recorded) {
            QCOMPARE(rig.service.progressPosts.last(),
                     (test::FakePlaybackService::Progress{QStringLiteral("x"), 2700s, 5400s}));
            QCOMPARE(entries.first().positionMs, std::int64_t(2700000));
        }
        // Paused: that one tick was the last.
        QVERIFY(!rig.playback->historyWriter().isHeartbeatRunning());
        rig.advance(30s);
        QCOMPARE(rig.service.progressPosts.size(), afterPause + (recorded ? 1 : 0));
    }

    void sleepTimerPausesAsTheUser() {
        Rig rig({itemOf(QStringLiteral("f"), MediaKind::Movie)}, false);
        rig.playback->toggle();
        rig.playback->setSleepTimerMinutes(15);
        rig.advance(5min);
        // Setting a timer replaces the running one. The first would have fired 10 min from here,
        // so still playing after 29 min shows that it is gone.
        rig.playback->setSleepTimer(30min);
        QVERIFY(rig.playback->sleepTimerActive());
        QCOMPARE(rig.playback->sleepTimerMinutes(), 30);

        rig.advance(29min);
        QVERIFY(rig.playback->isPlaying());
        rig.advance(1min);
        QVERIFY(!rig.playback->isPlaying());
        // The timer's pause carries the same intent as one made by the user.
        QCOMPARE(rig.playback->intent(), PlaybackIntent::userPaused);
        QVERIFY(!rig.playback->sleepTimerActive());
        QCOMPARE(rig.playback->sleepTimerMinutes(), 0);
    }

    void sleepTimerStopsSilentlyOnDetach() {
        Rig rig({itemOf(QStringLiteral("f"), MediaKind::Movie)}, false);
        rig.playback->toggle();
        rig.playback->setSleepTimer(15min);
        // Attached after the timer is set, so the single signal expected below belongs to the
        // detach.
        QSignalSpy changes(rig.playback.get(), &PlaybackController::changed);
        rig.playback->flushForAppDetach();
        QCOMPARE(changes.size(), 1);
        QVERIFY(!rig.playback->sleepTimerActive());
        // Cancelling with no timer running leaves it inactive.
        rig.playback->cancelSleepTimer();
        QVERIFY(!rig.playback->sleepTimerActive());
    }
};

// The macro supplies the entry point. The moc include after it is needed because a class with
// Q_OBJECT is defined in a source file.
VEL_TEST_MAIN_CORE(TstPlaybackWiring)
#include "tst_playback_wiring.moc"
