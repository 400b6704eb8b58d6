// The playback history writer: heartbeat, pause records and view posts.
#include "core/history/watch_history.h"
#include "core/playback/coordinators/playback_history_writer.h"
#include "core/storage/preferences_store.h"
#include "fake_playback_service.h"
#include "support/fake_clock.h"
#include "support/test_env.h"

#include <QtTest/QtTest>

using namespace vel;
using namespace std::chrono_literals;

namespace {

// The source matters here: an item without one gets neither a view post nor a progress post, as
// the last case below checks. Its 100 s agree with the duration the rig reports.
MediaItem playable(const char *id, MediaKind kind) {
    return MediaItem(QString::fromLatin1(id), QString(), QString(), kind, 1,
                     {.source = MediaSource(QUrl(QStringLiteral("https://h/a")), std::nullopt, 100s)});
}

// Member order is part of the setup. The scheduler refers to the clock, the history to the
// preferences and the clock, and the writer to the service and the scheduler, so each must be
// declared after what it uses and is destroyed before it.
struct Rig {
    test::FakeClock clock;
    test::FakeScheduler scheduler{clock};
    test::FakePlaybackService service;
    std::unique_ptr<PreferencesStore> prefs = PreferencesStore::inMemory();
    WatchHistoryStore history{*prefs, clock};
    std::optional<MediaItem> current;
    bool playing = true;
    // The hooks read current and playing through this at call time, so a test can change either
    // after construction, but the rig must not be copied or moved.
    PlaybackHistoryWriter writer{&service,
                                 {.currentItem = [this] { return current; },
                                  .position = [] { return Micros(30s); },
                                  .duration = [] { return Micros(100s); },
                                  .isPlaying = [this] { return playing; }},
                                 scheduler};
};

} // namespace

class TstHistoryWriter : public QObject {
    Q_OBJECT

private slots:
    void heartbeat_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("posts");
        QTest::newRow("film") << int(MediaKind::Movie) << 3;
        QTest::newRow("episode") << int(MediaKind::Series) << 3;
        QTest::newRow("podcast") << int(MediaKind::Podcast) << 3;
        // Songs and albums get no progress posts and no history entry, yet their view is still
        // posted.
        QTest::newRow("song") << int(MediaKind::Song) << 0;
        QTest::newRow("album") << int(MediaKind::Album) << 0;
    }
    void heartbeat() {
        QFETCH(int, kind);
        QFETCH(int, posts);
        Rig rig;
        // The history is later read under the same key that is wired here.
        rig.writer.wire(&rig.history, QStringLiteral("p1"));
        rig.current = playable("m", MediaKind(kind));
        rig.writer.scheduleHeartbeat();
        rig.writer.maybeSyncView(*rig.current);
        // Nothing after 9 s and three posts after 30 s fits one beat every 10 s, at 10, 20 and 30
        // s.
        rig.scheduler.advance(9s);
        QCOMPARE(rig.service.progressPosts.size(), 0);
        rig.scheduler.advance(21s);
        QCOMPARE(rig.service.progressPosts.size(), posts);
        // Three beats for one item leave a single history entry, not three.
        QCOMPARE(rig.history.loadAll(QStringLiteral("p1")).size(), posts ? 1 : 0);
        QCOMPARE(rig.service.viewPosts, QStringList{QStringLiteral("m")});
    }

    void pauseRecordsOnceAndStops() {
        Rig rig;
        rig.writer.wire(&rig.history, QStringLiteral("p1"));
        rig.current = playable("m", MediaKind::Movie);
        rig.writer.scheduleHeartbeat();
        // Posts at once and also ends the heartbeat: the following 60 s would otherwise add more
        // posts.
        rig.writer.recordNow(*rig.current);
        QCOMPARE(rig.service.progressPosts.size(), 1);
        rig.scheduler.advance(60s);
        QCOMPARE(rig.service.progressPosts.size(), 1);
    }

    void failedPlaybackStopsAfterOneMoreTick() {
        Rig rig;
        rig.writer.wire(&rig.history, QStringLiteral("p1"));
        rig.current = playable("m", MediaKind::Movie);
        rig.writer.scheduleHeartbeat();
        // Playback stops after the heartbeat was started. The next tick still posts once, then
        // finds nothing playing and ends the timer, so 60 s give one post instead of six.
        rig.playing = false;
        rig.scheduler.advance(60s);
        QCOMPARE(rig.service.progressPosts.size(), 1);
        QVERIFY(!rig.writer.isHeartbeatRunning());
    }

    void beforeWiring() {
        Rig rig;
        rig.current = playable("m", MediaKind::Movie);
        // Without wire the heartbeat refuses to start, while direct view and progress posts still
        // reach the service. Only the local history stays empty.
        rig.writer.scheduleHeartbeat();
        QVERIFY(!rig.writer.isHeartbeatRunning());
        rig.writer.maybeSyncView(*rig.current);
        rig.writer.recordNow(*rig.current);
        QCOMPARE(rig.service.viewPosts.size(), 1);
        QCOMPARE(rig.service.progressPosts.size(), 1);
        QVERIFY(rig.history.loadAll(QStringLiteral("p1")).isEmpty());
    }

    void viewsOncePerChangeOfItem() {
        Rig rig;
        const auto a = playable("a", MediaKind::Podcast);
        const auto b = playable("b", MediaKind::Song);
        // Only a repeat of the item just posted is dropped: a, a, b, a posts a, b, a, so returning
        // to an earlier item counts as a new view.
        for (const auto &item : {a, a, b, a}) rig.writer.maybeSyncView(item);
        QCOMPARE(rig.service.viewPosts, (QStringList{"a", "b", "a"}));
        // With no source both calls do nothing, so the view count stays at the three from the
        // loop.
        rig.writer.maybeSyncView(MediaItem(QStringLiteral("nosource"), QString(), QString(), MediaKind::Movie, 1));
        rig.writer.recordNow(MediaItem(QStringLiteral("nosource"), QString(), QString(), MediaKind::Movie, 1));
        QCOMPARE(rig.service.viewPosts.size(), 3);
        QVERIFY(rig.service.progressPosts.isEmpty());
    }
};

VEL_TEST_MAIN_CORE(TstHistoryWriter)
#include "tst_history_writer.moc"
