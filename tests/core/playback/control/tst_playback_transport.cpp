// Transport operations, queue steps, engine errors with their automatic
// retries and recovery, and the system's pauses, on the simulated engine and
// a fake clock.
#include "app_localizations.h"
#include "core/playback/control/playback_controller.h"
#include "core/playback/simulated_engine.h"
#include "core/settings/settings_service.h"
#include "core/utils/async.h"
#include "support/fake_clock.h"
#include "support/test_env.h"

#include <QtTest/QtTest>

using namespace vel;
using namespace std::chrono_literals;

namespace {

MediaItem item(const QString &id, MediaKind kind = MediaKind::Song) {
    MediaItem::Extras extras;
    extras.source = MediaSource(QUrl(QStringLiteral("https://own.example/%1.m4a").arg(id)), std::nullopt, 180s);
    return MediaItem(id, id, QString(), kind, 1, extras);
}

MediaItem film(const QString &id) { return item(id, MediaKind::Movie); }

struct Recorded {
    QString itemId;
    Micros position;
    Micros duration;
    bool operator==(const Recorded &) const = default;
};

// One controller on the simulated engine without a playback service; the
// queue's first item is loaded at construction.
struct Rig {
    test::FakeClock clock;
    test::FakeScheduler scheduler{clock};
    SettingsService settings{[] { return QLocale::English; }};
    std::unique_ptr<PlaybackController> playback;
    QList<Recorded> recorded;
    // Each look of the completion housekeeping for the downloads (none here).
    int storeLookups = 0;

    explicit Rig(QList<MediaItem> queue) {
        PlaybackController::Dependencies deps;
        deps.engine = std::make_unique<SimulatedEngine>(scheduler);
        deps.settings = &settings;
        deps.offlinePlayback = [](MediaItem) -> QCoro::Task<std::optional<OfflinePlayableSource>> {
            co_return std::nullopt;
        };
        deps.initialQueue = std::move(queue);
        deps.downloadStore = [this]() -> DownloadStore * {
            ++storeLookups;
            return nullptr;
        };
        deps.clock = &clock;
        deps.scheduler = &scheduler;
        playback = std::make_unique<PlaybackController>(std::move(deps));
        playback->setHistoryRecorder([this](const MediaItem &entry, Micros position, Micros duration) {
            recorded.push_back({entry.id(), position, duration});
        });
        settle();
    }

    void settle() {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            scheduler.runDue();
        }
    }
    void advance(Millis d) {
        scheduler.advance(d);
        settle();
    }
    void engineError() {
        emit playback->engine().errorStream(PlaybackError(QStringLiteral("http error 503"), PlaybackErrorCode::http5xx));
        settle();
    }
    // The engine stops at its failure, as libmpv does, while the controller
    // still means to play.
    void engineFails() {
        fireAndForget(playback->engine().pause(), QStringLiteral("test pause: "));
        engineError();
    }
    Micros position() const { return playback->position(); }
    QString current() const { return playback->currentItem().id(); }
};

} // namespace

class TstPlaybackTransport : public QObject {
    Q_OBJECT

private slots:
    void togglePausesAndResumes() {
        Rig rig({item("a")});
        rig.playback->toggle();
        QVERIFY(rig.playback->isPlaying());
        QCOMPARE(rig.playback->intent(), PlaybackIntent::playing);
        QVERIFY(rig.playback->hasStarted());
        rig.advance(1s);
        QCOMPARE(rig.position(), Micros(1s));

        rig.playback->toggle();
        QVERIFY(!rig.playback->isPlaying());
        QCOMPARE(rig.playback->intent(), PlaybackIntent::userPaused);
        QCOMPARE(rig.playback->phaseKind(), PlaybackPhaseKind::paused);
        rig.advance(1s);
        QCOMPARE(rig.position(), Micros(1s));
        QCOMPARE(rig.recorded, (QList<Recorded>{{"a", 1s, 180s}}));

        rig.playback->toggle();
        rig.advance(1s);
        QVERIFY(rig.playback->isPlaying());
        QCOMPARE(rig.position(), Micros(2s));
    }

    void toggleWithoutSourceDoesNothing() {
        Rig rig({MediaItem(QStringLiteral("x"), QStringLiteral("x"), QString(), MediaKind::Song, 1, {})});
        QSignalSpy changes(rig.playback.get(), &PlaybackController::changed);
        rig.playback->toggle();
        QVERIFY(!rig.playback->isPlaying());
        QCOMPARE(changes.size(), 0);
    }

    // The leaving item is recorded at its own position, not the next one's 0/0.
    void nextAndPreviousRecordTheLeavingPosition() {
        Rig rig({item("a"), item("b")});
        rig.playback->toggle();
        rig.advance(30s);
        rig.playback->next();
        rig.settle();
        QCOMPARE(rig.current(), QStringLiteral("b"));
        QVERIFY(rig.playback->isPlaying());
        QCOMPARE(rig.recorded.last(), (Recorded{"a", 30s, 180s}));

        rig.advance(10s);
        rig.playback->previous();
        rig.settle();
        QCOMPARE(rig.current(), QStringLiteral("a"));
        QCOMPARE(rig.recorded.last(), (Recorded{"b", 10s, 180s}));

        // Without history, previous restarts the item.
        rig.advance(5s);
        rig.playback->previous();
        rig.settle();
        QCOMPARE(rig.current(), QStringLiteral("a"));
        QCOMPARE(rig.position(), Micros(0));
    }

    void endedItemAdvancesThenStopsAtTheEnd() {
        Rig rig({item("a"), item("b")});
        rig.playback->toggle();
        rig.advance(180s);
        QCOMPARE(rig.current(), QStringLiteral("b"));
        QVERIFY(rig.playback->isPlaying());
        QCOMPARE(rig.playback->historyQueue().size(), 1);
        QCOMPARE(rig.recorded.last(), (Recorded{"a", 180s, 180s}));
        rig.advance(1s);
        QCOMPARE(rig.position(), Micros(1s));

        rig.advance(180s);
        QCOMPARE(rig.current(), QStringLiteral("b"));
        QVERIFY(!rig.playback->isPlaying());
        QCOMPARE(rig.playback->intent(), PlaybackIntent::stopped);
    }

    void repeatOneReplaysAndNextMovesOn() {
        Rig rig({item("a"), item("b")});
        rig.playback->setRepeatMode(RepeatMode::one);
        rig.playback->toggle();
        rig.advance(180s);
        QCOMPARE(rig.current(), QStringLiteral("a"));
        QVERIFY(rig.playback->isPlaying());
        rig.advance(2s);
        QCOMPARE(rig.position(), Micros(2s));

        rig.playback->next();
        rig.settle();
        QCOMPARE(rig.current(), QStringLiteral("b"));
    }

    void stopWithRewindKeepsTheSavedPosition() {
        Rig rig({item("a")});
        rig.playback->toggle();
        rig.advance(95s);
        rig.playback->stop(true);
        rig.settle();
        QVERIFY(!rig.playback->isPlaying());
        QCOMPARE(rig.playback->intent(), PlaybackIntent::stopped);
        QCOMPARE(rig.position(), Micros(0));
        QCOMPARE(rig.playback->positionToPersist(), Micros(95s));
        rig.playback->toggle();
        QCOMPARE(rig.playback->positionToPersist(), Micros(0));
    }

    void closeSessionReturnsToIdle() {
        Rig rig({item("a")});
        rig.playback->toggle();
        rig.advance(1s);
        rig.playback->closeSession();
        QVERIFY(!rig.playback->isPlaying());
        QVERIFY(!rig.playback->hasStarted());
        QVERIFY(!rig.playback->engaged());
        QCOMPARE(rig.playback->phaseKind(), PlaybackPhaseKind::idle);
    }

    void seekMovesToTheFraction() {
        Rig rig({item("a")});
        rig.playback->seek(0.5);
        rig.settle();
        QCOMPARE(rig.position(), Micros(90s));
        rig.playback->seek(7.0);
        rig.settle();
        QCOMPARE(rig.position(), Micros(180s));
    }

    void volumeAndMute_data() {
        QTest::addColumn<QList<double>>("volumes"); // negative: toggle mute
        QTest::addColumn<double>("engine");
        QTest::newRow("clamped") << QList<double>{1.7} << 1.0;
        QTest::newRow("tiny is not remembered") << QList<double>{0.4, 0.00005, -1} << 0.4;
        QTest::newRow("mute twice restores") << QList<double>{0.6, -1, -1} << 0.6;
        QTest::newRow("unmute from zero") << QList<double>{0.0, -1} << 1.0;
    }
    void volumeAndMute() {
        QFETCH(QList<double>, volumes);
        QFETCH(double, engine);
        Rig rig({item("a")});
        for (double v : volumes) {
            if (v < 0) rig.playback->toggleMute();
            else rig.playback->setVolume(v);
        }
        QCOMPARE(rig.playback->volume(), engine);
    }

    // The bar's fraction follows the length as well as the position: a load
    // at the same position with another length (a reload that fails shows the
    // catalogue's length) moves the bar and its times.
    void progressFollowsTheLength() {
        Rig rig({item("a")});
        double announced = -1;
        QObject::connect(rig.playback.get(), &PlaybackController::positionChanged, rig.playback.get(),
                         [&] { announced = rig.playback->progress(); });
        rig.playback->toggle();
        rig.advance(30s);
        rig.playback->toggle();
        QCOMPARE(announced, 30.0 / 180.0);
        const MediaItem b = item("b");
        const MediaItem shorter = b.copyWith({.source = MediaSource(b.source()->audioUrl(), std::nullopt, 60s)});
        fireAndForget(rig.playback->play(shorter, 30s), QStringLiteral("test play: "));
        rig.settle();
        QCOMPARE(rig.position(), Micros(30s));
        QCOMPARE(rig.playback->progress(), 0.5);
        QCOMPARE(announced, 0.5);
    }

    void queueEditsAreBoundsChecked() {
        Rig rig({item("a"), item("b")});
        rig.playback->addToQueue(item("c"));
        QCOMPARE(rig.playback->upcomingQueue().size(), 2);
        QVERIFY(!rig.playback->removeFromQueue(2));
        QVERIFY(!rig.playback->removeFromQueue(-1));
        QVERIFY(rig.playback->removeFromQueue(0));
        QCOMPARE(rig.playback->upcomingQueue().first().id(), QStringLiteral("c"));
        rig.playback->setSpeed(1.5);
        QCOMPARE(rig.playback->speed(), 1.5);
    }

    // Each of the first three errors reloads the item 2 s later where it
    // stopped, and it plays on from there; the fourth is shown once.
    void engineErrorsRetryThenShow() {
        Rig rig({item("a")});
        rig.playback->toggle();
        rig.advance(5100ms);
        for (int retry = 1; retry <= 3; ++retry) {
            const Micros stopped = rig.position();
            QVERIFY(stopped > Micros(1s));
            rig.engineFails();
            QVERIFY(!rig.playback->errorMessage());
            rig.advance(1999ms);
            QVERIFY(rig.playback->errors().hasPendingRetry()); // not reloaded yet
            QCOMPARE(rig.position(), stopped);
            rig.advance(1ms);
            QVERIFY(!rig.playback->errors().hasPendingRetry());
            QCOMPARE(rig.position(), stopped);
            QVERIFY(rig.playback->isPlaying());
            QCOMPARE(rig.playback->errors().retryCount(), retry);
            rig.advance(5s);
            QCOMPARE(rig.position(), stopped + Micros(5s));
        }
        const int failures = rig.playback->errors().failureNumber();
        const int messages = rig.playback->errorOccurrence();
        rig.engineError();
        QCOMPARE(*rig.playback->errorMessage(), QStringLiteral("http error 503"));
        QCOMPARE(*rig.playback->errorCode(), PlaybackErrorCode::http5xx);
        QCOMPARE(rig.playback->errors().failureNumber(), failures + 1);
        QCOMPARE(rig.playback->errorOccurrence(), messages + 1);
        QVERIFY(!rig.playback->isPlaying());
        QCOMPARE(rig.playback->phaseKind(), PlaybackPhaseKind::failed);
        const Micros frozen = rig.position();
        rig.advance(3s);
        QCOMPARE(rig.position(), frozen); // no fourth retry
        QCOMPARE(rig.playback->errorOccurrence(), messages + 1);
    }

    // A retry scheduled for an item the user has left does not reload.
    void retryIsDroppedAfterMovingOn() {
        Rig rig({item("a"), item("b")});
        rig.playback->toggle();
        rig.advance(5s);
        rig.engineError();
        rig.playback->next();
        rig.advance(3s);
        QCOMPARE(rig.current(), QStringLiteral("b"));
        QCOMPARE(rig.position(), Micros(3s));
    }

    // An error half a second before the end of a: the recovery takes a as
    // finished and plays b. b then plays on undisturbed: no retry was ever
    // scheduled for it, and nothing reloads it from the start 2 s later.
    void errorAtTheEndLeavesTheNextItemAlone() {
        Rig rig({item("a"), item("b")});
        rig.playback->toggle();
        rig.advance(179'500ms);
        rig.playback->flushForAppDetach(); // not playing, intent still playing
        rig.engineError();
        QCOMPARE(rig.current(), QStringLiteral("b"));
        QVERIFY(rig.playback->isPlaying());
        QCOMPARE(rig.position(), Micros(0));

        Micros last = rig.position();
        for (int step = 0; step < 12; ++step) { // 6 s in half seconds, well past the 2 s retry delay
            rig.advance(500ms);
            QCOMPARE(rig.current(), QStringLiteral("b"));
            QVERIFY2(rig.position() > last, qPrintable(QStringLiteral("b's position went from %1 to %2 µs")
                                                           .arg(last.count())
                                                           .arg(rig.position().count())));
            last = rig.position();
        }
        QCOMPARE(rig.position(), Micros(6s));
        QVERIFY(rig.playback->isPlaying());
        QVERIFY(!rig.playback->errorMessage());
        // The error was a's: nothing was ever scheduled for b.
        QVERIFY(!rig.playback->errors().hasPendingRetry());
        QCOMPARE(rig.playback->errors().retryCount(), 0);
    }

    // An item the recovery takes as finished is finished for the downloads'
    // housekeeping too, as if it had reached its end.
    void recoverySkipCountsAsCompleted() {
        Rig rig({item("a"), item("b")});
        rig.playback->toggle();
        rig.advance(179'500ms);
        rig.playback->flushForAppDetach();
        QCOMPARE(rig.storeLookups, 0);
        rig.engineError();
        QCOMPARE(rig.current(), QStringLiteral("b"));
        QVERIFY(rig.storeLookups > 0);
    }

    // The failing item is still the current one: its retry reloads it 2 s
    // later where it then stands and it plays on, whether the recovery left it
    // alone (stopped by its failure at 50 s) or resumed it (detached) meanwhile.
    void retryReloadsTheFailingItemWhileItIsCurrent_data() {
        QTest::addColumn<bool>("detached");
        QTest::newRow("stopped by the failure") << false;
        QTest::newRow("detached, resumed by the recovery") << true;
    }
    void retryReloadsTheFailingItemWhileItIsCurrent() {
        QFETCH(bool, detached);
        Rig rig({item("a"), item("b")});
        rig.playback->toggle();
        rig.advance(50s);
        if (detached) {
            rig.playback->flushForAppDetach();
            rig.engineError();
        } else {
            rig.engineFails();
        }
        QCOMPARE(rig.current(), QStringLiteral("a"));
        QVERIFY(rig.playback->isPlaying());
        QVERIFY(rig.playback->errors().hasPendingRetry());
        QCOMPARE(rig.playback->errors().retryCount(), 1);
        rig.advance(1999ms);
        QVERIFY(rig.playback->errors().hasPendingRetry()); // not reloaded yet
        rig.advance(1ms);
        QCOMPARE(rig.current(), QStringLiteral("a"));
        const Micros reloadedAt = rig.position(); // where it stood: stopped at 50 s, or resumed since
        QVERIFY2(reloadedAt >= Micros(50s) && reloadedAt <= Micros(52s),
                 qPrintable(QString::number(reloadedAt.count())));
        QVERIFY(!rig.playback->errors().hasPendingRetry());
        rig.advance(3s);
        QCOMPARE(rig.position(), reloadedAt + Micros(3s));
        QVERIFY(rig.playback->isPlaying());
    }

    // A retry is waiting for a when the queue moves on, by the user or at the
    // end of a: the step drops it, and b plays on from its start.
    void advanceCancelsThePendingRetry_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("next") << QStringLiteral("next");
        QTest::newRow("end of the item") << QStringLiteral("end");
        QTest::newRow("play another item") << QStringLiteral("play");
    }
    void advanceCancelsThePendingRetry() {
        QFETCH(QString, how);
        Rig rig({item("a"), item("b")});
        rig.playback->toggle();
        rig.advance(179s);
        rig.engineError(); // 1 s before the end, still playing: the recovery leaves a alone
        QCOMPARE(rig.current(), QStringLiteral("a"));
        QVERIFY(rig.playback->errors().hasPendingRetry());
        if (how == QLatin1String("next")) {
            rig.playback->next();
            rig.settle();
        } else if (how == QLatin1String("end")) {
            rig.advance(1s);
        } else {
            fireAndForget(rig.playback->play(item("b")), QStringLiteral("test play: "));
            rig.settle();
        }
        QCOMPARE(rig.current(), QStringLiteral("b"));
        QVERIFY(!rig.playback->errors().hasPendingRetry());
        const Micros start = rig.position();
        rig.advance(4s);
        QCOMPARE(rig.current(), QStringLiteral("b"));
        QCOMPARE(rig.position(), start + Micros(4s));
        QVERIFY(rig.playback->isPlaying());
    }

    void noticeCountsAsMessageButNotFailure() {
        Rig rig({item("a")});
        emit rig.playback->engine().noticeStream(QStringLiteral("heads up"));
        QCOMPARE(rig.playback->errorOccurrence(), 1);
        QCOMPARE(rig.playback->phase().occurrence(), 0);
        QVERIFY(!rig.playback->errorCode());
    }

    void reconciliationRepairsAStoppedIntent() {
        Rig rig({item("a")});
        rig.playback->toggle(false); // the system starts playing
        QCOMPARE(rig.playback->intent(), PlaybackIntent::stopped);
        rig.engineError();
        QCOMPARE(rig.playback->intent(), PlaybackIntent::playing);
    }

    // Engine stopped while the user wants to play: a finished item moves on,
    // an unfinished one resumes.
    void reconciliationFollowsTheIntent_data() {
        QTest::addColumn<int>("stoppedAtMs");
        QTest::addColumn<QString>("current");
        QTest::addColumn<bool>("playing");
        QTest::newRow("near the end") << 179'500 << "b" << true;
        QTest::newRow("midway") << 50'000 << "a" << true;
    }
    void reconciliationFollowsTheIntent() {
        QFETCH(int, stoppedAtMs);
        QFETCH(QString, current);
        QFETCH(bool, playing);
        Rig rig({item("a"), item("b")});
        rig.playback->toggle();
        rig.advance(Millis(stoppedAtMs));
        rig.playback->flushForAppDetach(); // not playing, intent still playing, no system reason
        QCOMPARE(rig.playback->intent(), PlaybackIntent::playing);
        rig.engineError();
        QCOMPARE(rig.current(), current);
        QCOMPARE(rig.playback->isPlaying(), playing);
    }

    // The dead-stream check: the position stands still while playing.
    void deadStreamIsRetried() {
        Rig rig({film("f")});
        rig.playback->toggle();
        rig.advance(42s);
        fireAndForget(rig.playback->engine().pause(), QStringLiteral("test pause: "));
        rig.advance(9s);
        QCOMPARE(rig.playback->errors().retryCount(), 0);
        rig.advance(1s);
        QCOMPARE(rig.playback->errors().retryCount(), 1);
        rig.advance(2s);
        QCOMPARE(rig.position(), Micros(42s)); // reloaded where it hung
        rig.advance(1s);
        QCOMPARE(rig.position(), Micros(43s)); // and plays on
        QVERIFY(!rig.playback->errorMessage());
    }

    void systemPauseResumesOnlyByItsEvent_data() {
        QTest::addColumn<QString>("pausedBy"); // collapse, hidden, user
        QTest::addColumn<bool>("resumedByExpand");
        // A play of another item asked for meanwhile and given up (the "Play
        // with" sheet dismissed, the profile refusing it).
        QTest::addColumn<bool>("requestGivenUp");
        for (const bool givenUp : {false, true}) {
            const char *suffix = givenUp ? ", a play given up" : "";
            QTest::addRow("collapsed%s", suffix) << "collapse" << true << givenUp;
            QTest::addRow("hidden%s", suffix) << "hidden" << false << givenUp;
            QTest::addRow("user before collapse%s", suffix) << "user" << false << givenUp;
        }
    }
    void systemPauseResumesOnlyByItsEvent() {
        QFETCH(QString, pausedBy);
        QFETCH(bool, resumedByExpand);
        QFETCH(bool, requestGivenUp);
        Rig rig({film("f")});
        rig.playback->toggle();
        rig.advance(5s);
        if (pausedBy == QStringLiteral("collapse")) rig.playback->handleOverlayCollapsed();
        if (pausedBy == QStringLiteral("hidden")) rig.playback->onPageHidden();
        if (pausedBy == QStringLiteral("user")) {
            rig.playback->toggle();
            rig.playback->handleOverlayCollapsed();
        }
        QVERIFY(!rig.playback->isPlaying());
        if (requestGivenUp) {
            const PlayRequestPtr request = rig.playback->beginPlayRequest(film("g"));
            // While it is asked for, neither a recovery nor the player
            // opening for it resumes what was paused.
            rig.engineError();
            rig.advance(3s);
            QVERIFY(!rig.playback->isPlaying());
            rig.playback->handleOverlayExpanded();
            QVERIFY(!rig.playback->isPlaying());
            rig.playback->handleOverlayCollapsed();
            rig.playback->settlePlayRequest(request);
            QVERIFY(!rig.playback->isPlaying());
        }

        // Automatic recovery does not undo a system pause.
        rig.engineError();
        rig.advance(3s);
        QVERIFY(!rig.playback->isPlaying());

        rig.playback->handleOverlayExpanded();
        QCOMPARE(rig.playback->isPlaying(), resumedByExpand);
        QVERIFY(!rig.playback->pauseReason() || pausedBy == QStringLiteral("hidden"));
    }

    void songKeepsPlayingWhenHidden() {
        Rig rig({item("s")});
        rig.playback->toggle();
        rig.playback->onPageHidden();
        rig.playback->handleOverlayCollapsed();
        QVERIFY(rig.playback->isPlaying());
        QVERIFY(!rig.playback->pauseReason());
    }

    void detachPausesAndRecords() {
        Rig rig({item("a")});
        rig.playback->toggle();
        rig.advance(7s);
        rig.playback->flushForAppDetach();
        QVERIFY(!rig.playback->isPlaying());
        QCOMPARE(rig.recorded.last(), (Recorded{"a", 7s, 180s}));
    }
};

VEL_TEST_MAIN_CORE(TstPlaybackTransport)
#include "tst_playback_transport.moc"
