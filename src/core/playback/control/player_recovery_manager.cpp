/*
 * Compares the user's intent with what the engine is doing and picks one corrective action.
 * reconcile() takes a snapshot through the hooks and chooses; attempt() runs an asynchronous
 * action, keeps the count of consecutive failures and reports the result. That count decides
 * whether a later reconcile() still tries anything.
 */
#include "player_recovery_manager.h"

#include "core/playback/playback_error.h"
#include "core/utils/async.h"
#include "core/utils/logging.h"

namespace vel {

void PlayerRecoveryManager::report(RecoveryOutcome outcome, bool success) {
    if (m.onOutcome) m.onOutcome(outcome, success, m.currentItem().id());
}

QCoro::Task<RecoveryOutcome> PlayerRecoveryManager::reconcile() {
    const LifeWatch alive = m_life.watch();
    // Read once: the actions below change them.
    const PlaybackIntent intent = m.intent();
    const bool playing = m.isPlaying();
    const Micros total = m.duration();
    const Micros at = m.position();

    // Tested before the failure limit, so a pause by the user gives a silent noop even after three
    // failures.
    if (intent == PlaybackIntent::userPaused) co_return RecoveryOutcome::noop;
    if (m_failureCount >= kAttemptLimit) {
        report(RecoveryOutcome::gaveUp, false);
        co_return RecoveryOutcome::gaveUp;
    }
    const bool wantsPlay = intent == PlaybackIntent::playing;
    // With a duration of 60 s, a stop at 59.3 s leaves 700 ms and advances, while one at 59 s
    // leaves 1 s and falls through to the cases below. An unknown duration of zero never counts as
    // finished.
    if (wantsPlay && !playing && total > Micros(0) && total - at <= Micros(kEndTolerance)) {
        std::function<QCoro::Task<>()> advance = m.advance;
        co_return co_await attempt(RecoveryOutcome::advanced, std::move(advance));
        if (!alive) co_return RecoveryOutcome{};
    }

    // The reload at the end is reached in two ways: the user wants playback and a restored resume
    // is waiting, or the duration is still zero and the intent is not stopped.
    if (!wantsPlay || !m.hasRestoredResume()) {
        if (total != Micros(0) || intent == PlaybackIntent::stopped) {
            if (wantsPlay && !playing && total > Micros(0) && at < total) {
                if (m.resumeSuppressed()) co_return RecoveryOutcome::noop;
                std::function<QCoro::Task<>()> resume = m.resume;
                co_return co_await attempt(RecoveryOutcome::resumed, std::move(resume));
                if (!alive) co_return RecoveryOutcome{};
            }
            if (!playing || wantsPlay) co_return RecoveryOutcome::noop;
            // The engine plays while the user's intent says stopped.
            bool repaired = true;
            try {
                m.repair();
            } catch (...) {
                printWithPrefix(QStringLiteral("session repair failed: "),
                                redactUrlQueries(describeException(std::current_exception())));
                repaired = false;
            }
            // A failed repair is reported but does not count towards kAttemptLimit; a successful
            // one clears earlier failures.
            if (repaired) m_failureCount = 0;
            report(RecoveryOutcome::sessionRepaired, repaired);
            co_return RecoveryOutcome::sessionRepaired;
        }
    }
    const MediaItem item = m.currentItem();
    // Captures the position from the snapshot, so the reload starts from where playback stood when
    // reconcile() began.
    std::function<QCoro::Task<>()> reload = [this, item, at] { return m.reload(item, at); };
    co_return co_await attempt(RecoveryOutcome::reloaded, std::move(reload));
}

QCoro::Task<RecoveryOutcome> PlayerRecoveryManager::attempt(RecoveryOutcome outcome,
                                                            std::function<QCoro::Task<>()> action) {
    const LifeWatch alive = m_life.watch();
    bool success = true;
    try {
        co_await action();
        if (!alive) co_return RecoveryOutcome{};
    } catch (...) {
        printWithPrefix(QStringLiteral("recovery attempt failed: "),
                        redactUrlQueries(describeException(std::current_exception())));
        success = false;
    }
    // Fail, fail, success, fail leaves the count at 1, not 3.
    if (success) m_failureCount = 0;
    else ++m_failureCount;
    report(outcome, success);
    // The outcome names what was tried, even when it failed; success is passed on to the onOutcome
    // hook alone.
    co_return outcome;
}

} // namespace vel
