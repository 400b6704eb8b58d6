// The controller on real libmpv (no audio device) with the sample catalog's
// songs, which play from the generated local files: a list plays, the next
// item plays, and a new controller finds the queue where the first left it.
#include "core/data/demo_catalog.h"
#include "core/playback/control/pending_play.h"
#include "core/playback/control/playback_controller.h"
#include "core/playback/mpv_engine.h"
#include "core/playback/queue/queue_store.h"
#include "core/settings/settings_service.h"
#include "core/storage/preferences_store.h"
#include "support/fake_clock.h"
#include "support/pending.h"
#include "support/test_env.h"
#include "support/wait.h"

#include <QtTest/QtTest>

#include <clocale>

using namespace vel;
using namespace std::chrono_literals;

namespace {

const QString kScope = QStringLiteral("p1");

QList<MediaItem> threeSampleSongs() {
    QList<MediaItem> songs;
    for (const MediaItem &item : allCatalogItems()) {
        if (item.kind() == MediaKind::Song && PlaybackController::hasPlayableSource(item)) songs.push_back(item);
        if (songs.size() == 3) break;
    }
    return songs;
}

} // namespace

class TstPlaybackEndToEnd : public QObject {
    Q_OBJECT

    test::FakeClock clock;
    test::FakeScheduler scheduler{clock};
    SettingsService settings{[] { return QLocale::English; }};

    std::unique_ptr<PlaybackController> makeController(const QString &audioOutput = QStringLiteral("null")) {
        MpvEngine::Options options;
        options.audioOutput = audioOutput;
        PlaybackController::Dependencies deps;
        deps.engine = std::make_unique<MpvEngine>(options);
        deps.settings = &settings;
        deps.offlinePlayback = [](MediaItem) -> QCoro::Task<std::optional<OfflinePlayableSource>> {
            co_return std::nullopt;
        };
        deps.clock = &clock;
        deps.scheduler = &scheduler;
        return std::make_unique<PlaybackController>(std::move(deps));
    }

    // The engine's position moves on, past `after`, while the item plays.
    static bool waitForProgress(PlaybackController &playback, Micros after) {
        return QTest::qWaitFor([&] { return playback.isPlaying() && playback.position() > after + 200ms; }, test::kRealWaitMs);
    }

private slots:
    void initTestCase() { std::setlocale(LC_NUMERIC, "C"); }

    void playsTheListStepsAndRestores() {
        const QList<MediaItem> songs = threeSampleSongs();
        QCOMPARE(songs.size(), 3);
        auto prefs = PreferencesStore::inMemory();

        auto playback = makeController();
        auto restoreFirst = test::launch(playback->restoreQueue(QueueStore(*prefs, clock), kScope));
        QVERIFY(restoreFirst->done && !restoreFirst->error);

        PlayGateOptions options;
        options.playback = playback.get();
        options.settings = &settings;
        auto gate = test::launch(playGated({}, songs, options));
        QVERIFY(QTest::qWaitFor([&] { return gate->done; }, test::kRealWaitMs));
        QVERIFY(!gate->error);
        QCOMPARE(playback->phaseKind(), PlaybackPhaseKind::playing);
        QCOMPARE(playback->currentItem().id(), songs[0].id());
        QCOMPARE(*playback->loadedItemId(), songs[0].id());
        QVERIFY2(waitForProgress(*playback, 0s), "the first song plays");

        playback->next();
        QCOMPARE(playback->currentItem().id(), songs[1].id()); // the queue moves at once
        QVERIFY(QTest::qWaitFor([&] { return playback->loadedItemId() == songs[1].id(); }, test::kRealWaitMs));
        QVERIFY2(waitForProgress(*playback, 0s), "the second song plays");
        QVERIFY(!playback->errorMessage());

        // The debounced save runs 2 s after the last change.
        scheduler.advance(2s);
        const auto snapshot = QueueStore(*prefs, clock).load(kScope);
        QVERIFY(snapshot);
        QCOMPARE(snapshot->currentId, songs[1].id());
        QVERIFY(snapshot->positionMs > 0);
        QCOMPARE(snapshot->intent, PlaybackIntent::playing);
        playback.reset();

        auto restarted = makeController();
        auto restore = test::launch(restarted->restoreQueue(QueueStore(*prefs, clock), kScope));
        QVERIFY(restore->done && !restore->error);
        QCOMPARE(restarted->currentItem().id(), songs[1].id());
        QCOMPARE(restarted->upcomingQueue().size(), 1);
        QCOMPARE(restarted->upcomingQueue().first().id(), songs[2].id());
        QVERIFY(!restarted->isPlaying());
        QCOMPARE(restarted->intent(), PlaybackIntent::stopped);
        QCOMPARE(restarted->phaseKind(), PlaybackPhaseKind::idle);
        QVERIFY(!restarted->loadedItemId());
        QVERIFY(restarted->restoredResume());
        QCOMPARE(restarted->restoredResume()->itemId, songs[1].id());
        QCOMPARE(restarted->restoredResume()->position, Micros(std::chrono::milliseconds(snapshot->positionMs)));
        QCOMPARE(restarted->positionToPersist(), restarted->restoredResume()->position);
    }

    // No usable sound device ("jack" with no server to talk to): libmpv
    // fails every start of a song. The automatic retries run, then the
    // engine's reason is shown and playing stops; the queue stays on the
    // song, and nothing is tried again until the user asks.
    void aFailingAudioOutputStopsAndSaysWhy() {
        const QList<MediaItem> songs = threeSampleSongs();
        auto playback = makeController(QStringLiteral("jack"));
        int engineErrors = 0;
        connect(&playback->engine(), &PlaybackEngine::errorStream, this, [&] { ++engineErrors; });

        PlayGateOptions options;
        options.playback = playback.get();
        options.settings = &settings;
        auto gate = test::launch(playGated({}, songs, options));
        QVERIFY(QTest::qWaitFor([&] { return gate->done; }, 15000));
        QVERIFY(!gate->error);
        // The retries wait 2 s each on the fake clock.
        const bool failed = QTest::qWaitFor([&] {
            scheduler.advance(50ms);
            return playback->phaseKind() == PlaybackPhaseKind::failed;
        }, 30000);
        QVERIFY2(failed, qPrintable(QStringLiteral("phase %1 after %2 engine errors")
                                        .arg(int(playback->phaseKind()))
                                        .arg(engineErrors)));
        QVERIFY(!playback->isPlaying());
        QCOMPARE(playback->currentItem().id(), songs[0].id());
        QVERIFY(playback->errorMessage());
        QVERIFY2(playback->errorMessage()->contains(QStringLiteral("audio"), Qt::CaseInsensitive),
                 qPrintable(*playback->errorMessage()));
        // The first failure and at most three retries (a stall report, which
        // also counts as a failure of the song, may stand in for one).
        const int seen = engineErrors;
        QVERIFY2(seen >= 1 && seen <= 4, qPrintable(QString::number(seen)));

        // Quiet afterwards: no reload, no step to the next song.
        for (int i = 0; i < 10; ++i) {
            scheduler.advance(3s);
            QTest::qWait(100);
        }
        QCOMPARE(engineErrors, seen);
        QCOMPARE(playback->currentItem().id(), songs[0].id());
        QCOMPARE(playback->phaseKind(), PlaybackPhaseKind::failed);
    }
};

VEL_TEST_MAIN_CORE(TstPlaybackEndToEnd)
#include "tst_playback_end_to_end.moc"
