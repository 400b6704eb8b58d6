#include "core/playback/queue/playback_command_queue.h"

#include <optional>

namespace vel {

PlaybackCommandTimeout::PlaybackCommandTimeout()
    : std::runtime_error("playback command timed out after 25 s") {}

namespace {

struct Transition {
    PlaybackCommandQueue::Command command;
    SharedFuture<bool> outcome;
};

// One run of a command: whichever of completion and time-out comes first
// settles it; the other then finds it settled and does nothing. A command
// that overran its time-out still runs on, so neither side may assume the
// queue is still there.
struct Run {
    // Kept for as long as the command runs: a coroutine lambda's captures live
    // in the function object, not in the coroutine frame.
    PlaybackCommandQueue::Command command;
    SharedFuture<bool> outcome;
    TimerHandle timer;
    bool settled = false;

    bool settle(const std::exception_ptr &error) {
        if (settled) return false;
        settled = true;
        timer.cancel();
        if (error) outcome.setError(error);
        else outcome.setValue(true);
        return true;
    }
};

} // namespace

struct PlaybackCommandQueue::State : std::enable_shared_from_this<PlaybackCommandQueue::State> {
    explicit State(Scheduler &s) : scheduler(s) {}

    Scheduler &scheduler;
    bool busy = false;
    std::optional<Transition> pending;
    std::shared_ptr<Run> current;

    void start(Transition transition) {
        busy = true;
        auto run = std::make_shared<Run>();
        run->command = std::move(transition.command);
        run->outcome = transition.outcome;
        current = run;
        QCoro::Task<> task;
        try {
            task = run->command();
        } catch (...) {
            finish(run, std::current_exception());
            return;
        }
        (void)watch(weak_from_this(), run, std::move(task));
        // A command that completed without suspending has already settled (and
        // may have started the next one); it must not get a timer of its own.
        if (run->settled) return;
        // The timer holds the run weakly: a cancelled timer may linger in its
        // scheduler, and must not keep the command's captures alive.
        run->timer = scheduler.singleShot(kTimeout, [weak = weak_from_this(), weakRun = std::weak_ptr<Run>(run)] {
            const auto run = weakRun.lock();
            if (!run) return;
            const auto error = std::make_exception_ptr(PlaybackCommandTimeout());
            if (auto self = weak.lock()) self->finish(run, error);
            else run->settle(error);
        });
    }

    static QCoro::Task<> watch(std::weak_ptr<State> weak, std::shared_ptr<Run> run, QCoro::Task<> task) {
        std::exception_ptr error;
        try {
            co_await std::move(task);
        } catch (...) {
            error = std::current_exception();
        }
        if (auto self = weak.lock()) self->finish(run, error);
        else run->settle(error);
    }

    void finish(const std::shared_ptr<Run> &run, const std::exception_ptr &error) {
        // A late completion of a command that already timed out leaves the
        // queue alone: its successor is running by now.
        if (!run->settle(error) || current != run) return;
        current.reset();
        if (pending) {
            auto next = std::move(*pending);
            pending.reset();
            start(std::move(next));
        } else {
            busy = false;
        }
    }
};

PlaybackCommandQueue::PlaybackCommandQueue(Scheduler &scheduler) : m_state(std::make_shared<State>(scheduler)) {}

PlaybackCommandQueue::~PlaybackCommandQueue() {
    // The running command keeps its time-out, so its submitter still learns an outcome.
    if (m_state->pending) m_state->pending->outcome.setValue(false);
}

SharedFuture<bool> PlaybackCommandQueue::submit(Command command) {
    Transition transition{std::move(command), SharedFuture<bool>()};
    auto outcome = transition.outcome;
    if (m_state->busy) {
        if (m_state->pending) m_state->pending->outcome.setValue(false);
        m_state->pending = std::move(transition);
    } else {
        m_state->start(std::move(transition));
    }
    return outcome;
}

bool PlaybackCommandQueue::isBusy() const { return m_state->busy; }
bool PlaybackCommandQueue::hasPending() const { return m_state->pending.has_value(); }

} // namespace vel
