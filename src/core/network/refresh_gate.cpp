#include "core/network/refresh_gate.h"

#include "core/utils/async.h"
#include "core/utils/logging.h"

namespace vel {

QCoro::Task<RefreshOutcome> RefreshGate::refreshOnce() {
    if (m_inFlight) {
        const SharedFuture<RefreshOutcome> pending = *m_inFlight;
        co_return co_await pending;
    }
    if (!m_refresher) co_return RefreshOutcome::Rejected;
    const auto pending = SharedFuture<RefreshOutcome>::start(run());
    // A refresher that answers at once has already finished and cleared the slot.
    if (!pending.isDone()) m_inFlight = pending;
    co_return co_await pending;
}

QCoro::Task<RefreshOutcome> RefreshGate::run() {
    const LifeWatch alive = m_life.watch();
    // A coroutine lambda reads its captures through its closure, so the
    // closure must last as long as the refresh, not as long as the gate.
    const Refresher refresher = m_refresher;
    RefreshOutcome outcome = RefreshOutcome::Unavailable;
    try {
        outcome = co_await refresher();
    } catch (const std::logic_error &) {
        // A programming error must not pass as a passing network fault.
        printWithPrefix(QStringLiteral("[auth] refresh failed: "), describeException(std::current_exception()));
    } catch (...) {
        outcome = RefreshOutcome::Unavailable;
    }
    // A gate gone meanwhile has no slot to clear; whoever still waits hears
    // what the refresh did.
    if (alive) m_inFlight.reset();
    co_return outcome;
}

} // namespace vel
