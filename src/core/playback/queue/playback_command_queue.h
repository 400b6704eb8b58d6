#pragma once
// Serialises the transitions that end in a load of the engine (a play, a step
// through the queue, the recovery after an engine error). Two loads running at
// once could finish in the wrong order and leave the engine on a stale item,
// so one runs, at most one waits, and a newer one takes the waiting one's
// place. A load that hangs is given up after 25 s so playback is never blocked
// for good; it is not cancelled, because a load cannot be stopped half-way
// safely (the play paths tell its late effects apart by request number).

#include "core/utils/clock.h"
#include "core/utils/shared_future.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <stdexcept>

namespace vel {

// What a submitter sees when its command did not complete within the limit.
class PlaybackCommandTimeout : public std::runtime_error {
public:
    PlaybackCommandTimeout();
};

class PlaybackCommandQueue {
public:
    using Command = std::function<QCoro::Task<>()>;
    static constexpr Millis kTimeout{25'000};

    explicit PlaybackCommandQueue(Scheduler &scheduler = systemScheduler());
    ~PlaybackCommandQueue();
    PlaybackCommandQueue(const PlaybackCommandQueue &) = delete;
    PlaybackCommandQueue &operator=(const PlaybackCommandQueue &) = delete;

    // True once the command ran and completed; false when a newer command
    // replaced it while it waited (it then never runs); the command's own
    // failure, or PlaybackCommandTimeout 25 s after it started. On an idle
    // queue the command starts before submit() returns. The queue keeps the
    // function object alive until its task ends, so a capturing coroutine
    // lambda is safe.
    SharedFuture<bool> submit(Command command);

    bool isBusy() const;
    bool hasPending() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace vel
