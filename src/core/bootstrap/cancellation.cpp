/*
 * Turns one cancel() into a stop signal for running work: listeners fire at once, and a pending
 * delay fails instead of completing.
 */
#include "cancellation.h"

#include "core/utils/shared_future.h"

namespace vel {

void CancellationToken::cancel() {
    if (m_cancelled) return;
    m_cancelled = true;
    m_whenCancelled.setValue();
    // Moved out first, because a listener may call listen() or unlisten() and would otherwise
    // change the map during the loop.
    auto listeners = std::move(m_listeners);
    m_listeners.clear();
    for (auto &[id, listener] : listeners) detail::runGuarded(listener);
}

int CancellationToken::listen(Listener listener) {
    const int id = ++m_nextId;
    if (m_cancelled) {
        detail::runGuarded(listener);
        return id;
    }
    m_listeners.emplace(id, std::move(listener));
    return id;
}

void CancellationToken::unlisten(int id) {
    m_listeners.erase(id);
}

QCoro::Task<> cancellableDelay(Millis duration, CancellationTokenPtr token, Scheduler &scheduler) {
    if (token->isCancelled()) throw BootstrapCancelled();
    SharedFuture<void> done;
    TimerHandle timer = scheduler.singleShot(duration, [done]() mutable { done.setValue(); });
    const int listener = token->listen([done, timer]() mutable {
        timer.cancel();
        done.setError(std::make_exception_ptr(BootstrapCancelled()));
    });
    try {
        co_await done;
    } catch (...) {
        // Removed on both paths, or a long-lived token would collect a listener per delay.
        token->unlisten(listener);
        throw;
    }
    token->unlisten(listener);
}

} // namespace vel
