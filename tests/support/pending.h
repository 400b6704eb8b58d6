#pragma once
// Starts a coroutine and keeps its outcome for the test to look at later, so a
// test can move fake time and the event loop while the task is suspended.

#include <QCoro/QCoroTask>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

namespace vel::test {

template<typename T>
struct Pending {
    using Stored = std::conditional_t<std::is_void_v<T>, bool, T>;
    std::optional<Stored> value;
    std::exception_ptr error;
    bool done = false;

    // The failure rethrown as E, or nothing when it succeeded or failed otherwise.
    template<typename E>
    std::optional<E> errorAs() const {
        if (!error) return std::nullopt;
        try {
            std::rethrow_exception(error);
        } catch (const E &e) {
            return e;
        } catch (...) {
            return std::nullopt;
        }
    }
};

template<typename T>
std::shared_ptr<Pending<T>> launch(QCoro::Task<T> task) {
    auto state = std::make_shared<Pending<T>>();
    auto run = [](QCoro::Task<T> t, std::shared_ptr<Pending<T>> s) -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(t);
                s->value = true;
            } else {
                s->value = co_await std::move(t);
            }
        } catch (...) {
            s->error = std::current_exception();
        }
        s->done = true;
    };
    run(std::move(task), state);
    return state;
}

} // namespace vel::test
