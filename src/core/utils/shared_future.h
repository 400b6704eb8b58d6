#pragma once
// A result that several coroutines await together: one load, many callers.
// Each waiter gets its own copy of the value, or the same failure rethrown.
// Waiters are resumed on a later event-loop turn, never inside the code that
// completes the future, so a completion cannot re-enter its caller.

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QMetaObject>

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <variant>
#include <vector>

namespace vel {

template<typename T>
class SharedFuture {
    using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

    struct State {
        std::optional<Stored> value;
        std::exception_ptr error;
        bool done = false;
        std::vector<std::coroutine_handle<>> waiters;

        void finish() {
            done = true;
            auto pending = std::move(waiters);
            waiters.clear();
            for (auto h : pending) {
                QMetaObject::invokeMethod(QCoreApplication::instance(), [h] { h.resume(); }, Qt::QueuedConnection);
            }
        }
    };

public:
    SharedFuture() : m_state(std::make_shared<State>()) {}

    // Starts `task` and shares its outcome.
    static SharedFuture start(QCoro::Task<T> task) {
        SharedFuture f;
        (void)run(f.m_state, std::move(task));
        return f;
    }

    bool isDone() const { return m_state->done; }
    // Whether both handles share one outcome.
    bool sameAs(const SharedFuture &other) const { return m_state == other.m_state; }
    bool isValid() const { return static_cast<bool>(m_state); }
    bool hasFailed() const { return m_state->done && m_state->error; }

    // Completes the future by hand (for futures not made by start()).
    template<typename U = T>
        requires(!std::is_void_v<U>)
    void setValue(U value) {
        if (m_state->done) return;
        m_state->value = std::move(value);
        m_state->finish();
    }
    template<typename U = T>
        requires std::is_void_v<U>
    void setValue() {
        if (m_state->done) return;
        m_state->value = std::monostate{};
        m_state->finish();
    }
    void setError(std::exception_ptr error) {
        if (m_state->done) return;
        m_state->error = std::move(error);
        m_state->finish();
    }

    auto operator co_await() const noexcept {
        struct Awaiter {
            std::shared_ptr<State> state;
            bool await_ready() const noexcept { return state->done; }
            void await_suspend(std::coroutine_handle<> h) { state->waiters.push_back(h); }
            T await_resume() const {
                if (state->error) std::rethrow_exception(state->error);
                if constexpr (!std::is_void_v<T>) return *state->value; // a copy per waiter
            }
        };
        return Awaiter{m_state};
    }

    // The outcome as a task of its own, for code that wants a Task.
    QCoro::Task<T> get() const {
        auto state = m_state;
        if constexpr (std::is_void_v<T>) {
            co_await SharedFuture(state);
        } else {
            co_return co_await SharedFuture(state);
        }
    }

private:
    explicit SharedFuture(std::shared_ptr<State> state) : m_state(std::move(state)) {}

    static QCoro::Task<> run(std::shared_ptr<State> state, QCoro::Task<T> task) {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(task);
                state->value = std::monostate{};
            } else {
                state->value = co_await std::move(task);
            }
        } catch (...) {
            state->error = std::current_exception();
        }
        state->finish();
    }

    std::shared_ptr<State> m_state;
};

} // namespace vel
