#pragma once
// One-shot cancellation of start-up work: the configuration walk, the
// controller's operations and the update installer share it.

#include "core/utils/clock.h"
#include "core/utils/shared_future.h"

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <map>
#include <memory>

namespace vel {

// What cancelled work fails with.
class BootstrapCancelled : public std::exception {
public:
    const char *what() const noexcept override { return "BootstrapCancelled"; }
};

class CancellationToken {
public:
    using Listener = std::function<void()>;

    bool isCancelled() const { return m_cancelled; }
    // Runs the listeners once; a second call does nothing.
    void cancel();
    // Runs `listener` on cancel (at once when already cancelled). The id
    // removes it again.
    int listen(Listener listener);
    void unlisten(int id);
    // Completes once cancelled; its waiters resume on a later turn.
    SharedFuture<void> whenCancelled() const { return m_whenCancelled; }

private:
    bool m_cancelled = false;
    SharedFuture<void> m_whenCancelled;
    int m_nextId = 0;
    std::map<int, Listener> m_listeners;
};

using CancellationTokenPtr = std::shared_ptr<CancellationToken>;

// Completes after `duration` on `scheduler`, or fails with BootstrapCancelled
// as soon as the token is cancelled (at once when it already is).
QCoro::Task<> cancellableDelay(Millis duration, CancellationTokenPtr token, Scheduler &scheduler);

} // namespace vel
