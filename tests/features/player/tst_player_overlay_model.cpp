// The full player's countdown, automatic skips, Back and dismissed errors on
// the simulated engine and a fake clock.
#include "../../core/playback/session/session_rig.h"

#include "core/playback/coordinators/series_navigation.h"
#include "core/playback/session/player_overlay_controller.h"
#include "features/player/overlay/player_overlay_model.h"
#include "support/plain_text.h"
#include "support/test_env.h"

#include <QtTest/QtTest>

using namespace vel;
using namespace vel::test;
using namespace std::chrono_literals;

namespace {

// Drives PlayerOverlayModel over a SessionRig whose scheduler is moved by hand, so countdowns and
// debounced seeks take no real time. OverlayRig ties session, overlay controller and model
// together for most cases: an episode starts near a point of interest, is paused, and a drawn
// frame lets the model act on the new position. The cases then read the countdown, skip, scrub or
// lyrics state. Cases about profile checks and failing retries build the model directly with their
// own hooks. After each action the session has to settle before its result is read.
MediaItem episode(const QString &id) {
    const auto location = locateEpisode(id);
    Q_ASSERT(location);
    return episodeMediaItem(location->series, location->episode());
}

// The model's dependencies over a session rig, in English; a case adds the
// hooks it is about.
PlayerOverlayModel::Dependencies englishDeps(SessionRig &session, PlayerOverlayController *overlay) {
    // Apart from the locale these are raw pointers, so the session and the overlay have to outlive
    // the model. The overlay may be null, as in the retry case. The fixed locale lets labels and
    // toasts be compared with literal English text.
    PlayerOverlayModel::Dependencies deps;
    deps.playback = session.playback.get();
    deps.overlay = overlay;
    deps.settings = &session.settings;
    deps.scheduler = &session.scheduler;
    deps.localeName = [] { return QStringLiteral("en"); };
    return deps;
}

// The order of the members matters: the controller is built from the session, and the model, which
// points at both, is declared last and so destroyed first.
struct OverlayRig {
    SessionRig session{{}};
    PlayerOverlayController overlay{*session.playback};
    int nextCalls = 0;
    std::unique_ptr<PlayerOverlayModel> model;

    OverlayRig() {
        PlayerOverlayModel::Dependencies deps = englishDeps(session, &overlay);
        // Only counts the call, so no next episode starts and the session stays on the one that
        // ran out. It captures this, so the rig has to stay where it was built.
        deps.playNextEpisode = [this] { ++nextCalls; };
        deps.isBlockedForActiveProfile = [](const MediaItem &) { return false; };
        model = std::make_unique<PlayerOverlayModel>(std::move(deps));
        // Expanding comes after the model exists, so the model can see the overlay open.
        overlay.expand();
        session.settle();
    }
    // One drawn frame: what waited for it runs.
    void frame() {
        model->frameSwapped();
        session.settle();
    }
    // Settling before the frame matters: the item has to be loaded when the model handles the
    // frame, or it would act on the earlier state.
    void playAt(const QString &id, Micros at) {
        (void)session.playback->play(episode(id), at);
        session.settle();
        frame();
    }
    void pause() {
        // toggle flips the state, so calling it on a player that is already paused would start it.
        // Cases pause so that advancing the clock runs the countdown and not the episode.
        if (session.playback->isPlaying())
            session.playback->toggle();
        session.settle();
    }
    void tick(int seconds) {
        // Goes second by second and settles in between, so the work of one tick is done before the
        // next one falls due.
        for (int i = 0; i < seconds; ++i) {
            session.scheduler.advance(1000ms);
            session.settle();
        }
    }
};

} // namespace

class TestPlayerOverlayModel : public QObject {
    Q_OBJECT

private slots:
    void countdownPlaysNextOnTenthTickThenShortensToFive() {
        OverlayRig rig;
        QVERIFY(!rig.model->inAutoAdvanceWindow()); // nothing loaded: duration 0
        rig.playAt(QStringLiteral("sr1-s1e2"), 44min + 51s);
        rig.pause();
        QVERIFY(rig.model->countdownShowing());
        QCOMPARE(rig.model->countdownSeconds(), 10);
        QCOMPARE(test::plainText(rig.model->countdownLabel()), QStringLiteral("S1E3 · Wedding Lights"));
        // Nine ticks take the countdown from 10 to 1 with no call made; the tenth makes the call
        // and closes the countdown.
        rig.tick(9);
        QCOMPARE(rig.nextCalls, 0);
        QCOMPARE(rig.model->countdownSeconds(), 1);
        rig.tick(1);
        QCOMPARE(rig.nextCalls, 1);
        QVERIFY(!rig.model->countdownShowing());
        QVERIFY(rig.model->autoAdvanced());
        // Further seconds at the same position must not ask for the next episode again.
        rig.tick(3);
        QCOMPARE(rig.nextCalls, 1);

        // After an advance the window is 5 s.
        rig.playAt(QStringLiteral("sr1-s1e3"), 47min - 7s);
        rig.pause();
        QVERIFY(!rig.model->countdownShowing());
        rig.session.playback->seek(double((47min - 5s).count()) / double((47min).count()));
        rig.session.settle();
        rig.frame();
        QVERIFY(rig.model->countdownShowing());
        QCOMPARE(rig.model->countdownSeconds(), 5);
    }

    void backCancelsThenClosesAndCancelledItemDoesNotReoffer() {
        OverlayRig rig;
        rig.playAt(QStringLiteral("sr1-s1e2"), 44min + 51s);
        rig.pause();
        QVERIFY(rig.model->countdownShowing());
        // Back works in layers, and its return value says whether it was used: the first press
        // cancels the countdown, the second closes the overlay, and the third finds nothing to do
        // and returns false.
        QVERIFY(rig.model->handleBack());
        QVERIFY(!rig.model->countdownShowing());
        QVERIFY(rig.overlay.isOpen());
        // Position ticks of the same item do not offer it again.
        rig.session.playback->seek(0.999);
        rig.session.settle();
        rig.frame();
        QVERIFY(!rig.model->countdownShowing());
        QVERIFY(rig.model->handleBack());
        QVERIFY(!rig.overlay.isOpen());
        QVERIFY(!rig.model->handleBack());
        // Twelve seconds is longer than the ten-second countdown, so one that was merely hidden
        // would have fired by now.
        rig.tick(12);
        QCOMPARE(rig.nextCalls, 0);
    }

    void autoSkipSeeksOncePastTheLaterMarker() {
        OverlayRig rig;
        // Set before playback starts, so the first frame inside the intro already finds it on.
        rig.session.settings.setAutoSkipIntro(true);
        rig.playAt(QStringLiteral("sr1-s1e1"), 5s);
        rig.pause();
        rig.frame();
        // Playback began at 5 s, so a position of at least 30 s can only come from the skip. The
        // upper bound catches a jump that goes too far.
        QVERIFY(rig.session.playback->position() >= 30s);
        QVERIFY(rig.session.playback->position() < 31s);
        // Seeking back into the intro does not skip it a second time.
        rig.session.playback->seek(0.0);
        rig.session.settle();
        rig.frame();
        // The start lies in the intro again, yet the position stays under 1 s because the skip for
        // this item has been used.
        QVERIFY(rig.session.playback->position() < 1s);
    }

    void autoSkipOffByDefault() {
        OverlayRig rig;
        rig.playAt(QStringLiteral("sr1-s1e1"), 5s);
        rig.pause();
        rig.frame();
        QVERIFY(rig.session.playback->position() < 10s);
        // With the setting off the model only offers the skip; the position stays where playback
        // put it.
        QCOMPARE(rig.model->skipKind(), PlayerOverlayModel::SkipKind::Intro);
    }

    void scrubbingHoldsProgressAndCountdown() {
        OverlayRig rig;
        // Scrubbing begins before the item loads, so its position arrives entirely under the hold.
        // That is why progress still reads 0.0 with the episode almost over.
        rig.model->scrubStart();
        rig.playAt(QStringLiteral("sr1-s1e2"), 44min + 51s);
        rig.pause();
        QVERIFY(!rig.model->countdownShowing());
        QCOMPARE(rig.model->progressOf(QStringLiteral("sr1-s1e2")), 0.0);
        // No seek is pending here, so the hold ends at once and the next frame brings both
        // progress and countdown. The next case covers a seek that is still waiting.
        rig.model->scrubEnd();
        rig.frame();
        QVERIFY(rig.model->countdownShowing());
        QVERIFY(rig.model->progressOf(QStringLiteral("sr1-s1e2")) > 0.99);
    }

    void scrubEndWaitsForTheDebouncedSeek() {
        OverlayRig rig;
        rig.playAt(QStringLiteral("sr1-s1e2"), 10min);
        rig.pause();
        rig.model->scrubStart();
        // seekTo only schedules the jump, unlike the seek used in other cases, so the position is
        // still near 10 min when the drag ends.
        rig.session.playback->seekTo(0.999);
        rig.model->scrubEnd();
        // Letting go does not end the hold while the seek waits; otherwise the frame below would
        // publish the old position and the bar would jump back.
        QVERIFY(rig.model->scrubbing());
        rig.frame();
        QVERIFY(!rig.model->countdownShowing());
        // By 300 ms the waiting seek has gone out, which releases the hold.
        rig.session.scheduler.advance(300ms);
        rig.session.settle();
        QVERIFY(!rig.model->scrubbing());
        rig.frame();
        QVERIFY(rig.model->countdownShowing());
    }

    void newDragCommitsTheLastDragsSeekFirst() {
        OverlayRig rig;
        rig.playAt(QStringLiteral("sr1-s1e2"), 10min);
        rig.pause();
        // Taken before the drags, since the expected landing point is half of it.
        const Micros duration = rig.session.playback->duration();
        rig.model->scrubStart();
        rig.session.playback->seekTo(0.5);
        rig.model->scrubEnd();
        // A second drag starts before the first one's seek went out: that
        // seek lands now, not after the new drag moved the target.
        rig.model->scrubStart();
        // The clock is not advanced, so the debounce cannot have run out. The position reaches the
        // middle only because the second scrubStart pushed the first seek through.
        rig.session.settle();
        QVERIFY(std::chrono::abs(rig.session.playback->position() - duration / 2) < 1s);
        QVERIFY(rig.model->scrubbing());
    }

    void lyricSeekDropsAWaitingSkip() {
        OverlayRig rig;
        (void)rig.session.playback->play(SessionRig::sample(QStringLiteral("sg1")), Micros(0));
        rig.session.settle();
        rig.pause();
        // Leaves a 15 s skip waiting, which must not fire after the jump to a lyric line.
        rig.session.playback->seekBy(15s);
        // The argument is in milliseconds, so 60'000 is the 60 s checked below. The 2 s that
        // follow give a surviving skip ample time to move the position away.
        rig.model->lyricSeek(60'000);
        rig.session.scheduler.advance(2s);
        rig.session.settle();
        QVERIFY(std::chrono::abs(rig.session.playback->position() - Micros(60s)) < 1s);
    }

    void lyricsOfTheLastSongNeverShowUnderTheNext() {
        OverlayRig rig;
        (void)rig.session.playback->play(SessionRig::sample(QStringLiteral("sg1")), Micros(0));
        rig.session.settle();
        // The first song needs lyrics loaded, or there would be nothing to carry over to the next
        // one.
        QVERIFY(!rig.model->lyrics().isEmpty());
        int staleBuilds = 0;
        // Checks the state at each change signal and not just at the end, because old lines under
        // the new song could show for one notification and then vanish.
        QObject::connect(rig.model.get(), &PlayerOverlayModel::changed, rig.model.get(), [&] {
            if (rig.model->body() == PlayerOverlayModel::Body::Audio
                && rig.model->property("item").value<MediaItem>().id() == QStringLiteral("sg3") && !rig.model->lyrics().isEmpty())
                ++staleBuilds;
        });
        (void)rig.session.playback->play(SessionRig::sample(QStringLiteral("sg3")), Micros(0));
        rig.session.settle();
        QCOMPARE(rig.model->property("item").value<MediaItem>().id(), QStringLiteral("sg3"));
        QCOMPARE(staleBuilds, 0);
        QVERIFY(rig.model->lyrics().isEmpty());
    }

    void blockedEpisodeShowsToastAndPlaysNothing() {
        SessionRig session{{}};
        PlayerOverlayController overlay{*session.playback};
        PlayerOverlayModel::Dependencies deps = englishDeps(session, &overlay);
        deps.isBlockedForActiveProfile = [](const MediaItem &) { return true; };
        PlayerOverlayModel model(std::move(deps));
        QSignalSpy toasts(&model, &PlayerOverlayModel::toastRequested);
        // Read before the attempt, so the case holds whatever the session starts with.
        const QString before = session.current();
        model.playEpisode(*locateEpisode(QStringLiteral("sr1-s1e2")));
        session.settle();
        QCOMPARE(toasts.count(), 1);
        QCOMPARE(toasts.at(0).at(0).toString(), QStringLiteral("Not available on this profile"));
        QCOMPARE(session.current(), before);
    }

    // Up Next asks the profile first: only an allowed item plays; a blocked
    // one and one the profile could not be checked for each say why.
    void queuePlayFollowsTheProfileVerdict_data() {
        // The verdict travels as an int and is cast back inside the hook. An empty toast text
        // means that none is expected.
        QTest::addColumn<int>("verdict");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<bool>("plays");
        QTest::newRow("allowed") << int(ProfileGateVerdict::Allowed) << QString() << true;
        QTest::newRow("blocked") << int(ProfileGateVerdict::Blocked) << QStringLiteral("Not available on this profile") << false;
        QTest::newRow("unverified") << int(ProfileGateVerdict::Unverified)
                                    << QStringLiteral("Couldn't check your profile, so this stays locked. Reconnect or "
                                                      "sign in again to play it.")
                                    << false;
    }
    void queuePlayFollowsTheProfileVerdict() {
        QFETCH(int, verdict);
        QFETCH(QString, toast);
        QFETCH(bool, plays);
        SessionRig session{{SessionRig::sample(QStringLiteral("sg1")), SessionRig::sample(QStringLiteral("sg2")),
                            SessionRig::sample(QStringLiteral("sg3"))}};
        PlayerOverlayController overlay{*session.playback};
        PlayerOverlayModel::Dependencies deps = englishDeps(session, &overlay);
        QStringList asked;
        deps.profileVerdict = [&asked, verdict](MediaItem item) -> QCoro::Task<ProfileGateVerdict> {
            asked << item.id();
            co_return ProfileGateVerdict(verdict);
        };
        PlayerOverlayModel model(std::move(deps));
        session.start(SessionRig::sample(QStringLiteral("sg1")));
        QCOMPARE(session.current(), QStringLiteral("sg1"));
        QSignalSpy toasts(&model, &PlayerOverlayModel::toastRequested);
        QSignalSpy started(&model, &PlayerOverlayModel::queuePlayStarted);
        QObject sheet;
        // The index counts what comes after the current item: with sg1 playing, 0 is sg2 and 1 is
        // sg3.
        model.playFromQueue(1, &sheet);
        session.settle();
        QCOMPARE(asked, QStringList{QStringLiteral("sg3")});
        QCOMPARE(session.current(), plays ? QStringLiteral("sg3") : QStringLiteral("sg1"));
        QCOMPARE(started.count(), plays ? 1 : 0);
        QCOMPARE(toasts.count(), toast.isEmpty() ? 0 : 1);
        // Guarded because an allowed item leaves the spy empty, and at(0) would then be out of
        // range.
        if (!toast.isEmpty()) QCOMPARE(toasts.at(0).at(0).toString(), toast);
    }

    // The sheet closed while the profile was asked: nothing plays, nothing is said.
    void queuePlayFromAClosedSheetDoesNothing() {
        SessionRig session{{SessionRig::sample(QStringLiteral("sg1")), SessionRig::sample(QStringLiteral("sg2"))}};
        PlayerOverlayController overlay{*session.playback};
        PlayerOverlayModel::Dependencies deps = englishDeps(session, &overlay);
        Scheduler *scheduler = &session.scheduler;
        deps.profileVerdict = [scheduler](MediaItem) -> QCoro::Task<ProfileGateVerdict> {
            // Holds the answer back for 50 ms so the sheet can be destroyed while the question is
            // open. The answer is Allowed, so only the closed sheet can keep sg2 from playing.
            co_await delay(*scheduler, 50ms);
            co_return ProfileGateVerdict::Allowed;
        };
        PlayerOverlayModel model(std::move(deps));
        session.start(SessionRig::sample(QStringLiteral("sg1")));
        QSignalSpy toasts(&model, &PlayerOverlayModel::toastRequested);
        auto sheet = std::make_unique<QObject>();
        model.playFromQueue(0, sheet.get());
        sheet.reset();
        session.scheduler.advance(100ms);
        session.settle();
        QCOMPARE(session.current(), QStringLiteral("sg1"));
        QCOMPARE(toasts.count(), 0);
    }

    void lyricsOnlyFromTheFixedTable() {
        QCOMPARE(PlayerOverlayModel::lyricsAssetFor(QStringLiteral("sg1")), QStringLiteral(":/assets/lyrics/afterglow.lrc"));
        // The id is looked up as it stands and not built into a path, so one with path characters
        // finds nothing.
        QVERIFY(!PlayerOverlayModel::lyricsAssetFor(QStringLiteral("../sg1")).has_value());
        QVERIFY(!PlayerOverlayModel::subtitleAssetFor(QStringLiteral("mv2")).has_value());
    }

    void throwingRetryKeepsTheBannerUsable() {
        SessionRig session{{}};
        PlayerOverlayModel::Dependencies deps = englishDeps(session, nullptr);
        int attempts = 0;
        deps.retryPlay = [&attempts]() -> QCoro::Task<> {
            ++attempts;
            // The co_return after this makes the lambda a coroutine, so the exception is kept in
            // the task and reaches the model when it awaits, not when it calls the hook.
            throw std::runtime_error("no network");
            co_return;
        };
        PlayerOverlayModel model(std::move(deps));
        model.retry();
        session.settle();
        QCOMPARE(attempts, 1);
        // The flag has to drop even though the retry threw; the second attempt below runs only if
        // it did.
        QVERIFY(!model.retrying());
        model.retry();
        session.settle();
        QCOMPARE(attempts, 2);
    }

    void unmountedModelIgnoresLateFrames() {
        // Calls play directly and not through playAt, which would draw the frame and open the
        // countdown. Here the first frame comes only after unmount.
        OverlayRig rig;
        (void)rig.session.playback->play(episode(QStringLiteral("sr1-s1e2")), 44min + 51s);
        rig.session.settle();
        rig.model->unmount();
        rig.model->frameSwapped();
        QVERIFY(!rig.model->countdownShowing());
    }
};

VEL_TEST_MAIN_CORE(TestPlayerOverlayModel)
#include "tst_player_overlay_model.moc"
