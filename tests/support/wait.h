#pragma once
// Blocking on a coroutine in a test. QCoro::waitFor never returns when the task
// throws; this rethrows the failure in the test instead.

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>
#include <type_traits>

namespace vel::test {

template<typename T>
T waitForOrThrow(QCoro::Task<T> task) {
    std::exception_ptr error;
    if constexpr (std::is_void_v<T>) {
        auto wrapper = [](QCoro::Task<T> t, std::exception_ptr &err) -> QCoro::Task<> {
            try {
                co_await std::move(t);
            } catch (...) {
                err = std::current_exception();
            }
        };
        QCoro::waitFor(wrapper(std::move(task), error));
        if (error) std::rethrow_exception(error);
    } else {
        std::optional<T> result;
        auto wrapper = [](QCoro::Task<T> t, std::optional<T> &out, std::exception_ptr &err) -> QCoro::Task<> {
            try {
                out.emplace(co_await std::move(t));
            } catch (...) {
                err = std::current_exception();
            }
        };
        QCoro::waitFor(wrapper(std::move(task), result, error));
        if (error) std::rethrow_exception(error);
        return std::move(*result);
    }
}

} // namespace vel::test
