#pragma once
// Starting work that nobody awaits. An exception that leaves a detached
// coroutine is otherwise lost without a trace, so every such start goes
// through fireAndForget, which prints the failure with the caller's prefix.

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QMetaObject>
#include <QString>

#include <coroutine>
#include <exception>
#include <string>

namespace vel {

// Text of an exception for a log line.
QString describeException(const std::exception_ptr &error);

namespace detail {
void printFailure(const QString &prefix, std::exception_ptr error);
QCoro::Task<> guardTask(QCoro::Task<> task, QString prefix);
template<typename T>
QCoro::Task<> guardTypedTask(QCoro::Task<T> task, QString prefix) {
    try {
        (void)co_await std::move(task);
    } catch (...) {
        printFailure(prefix, std::current_exception());
    }
}
} // namespace detail

// Resumes the awaiting coroutine on a later event-loop turn, after the code
// that is running now has returned.
struct NextTurn {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) const {
        QMetaObject::invokeMethod(QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
    }
    void await_resume() const noexcept {}
};

// Runs `task` to its end without awaiting it; a failure is printed as
// `prefix` followed by the error.
void fireAndForget(QCoro::Task<> task, const QString &prefix);

template<typename T>
void fireAndForget(QCoro::Task<T> task, const QString &prefix) {
    (void)detail::guardTypedTask<T>(std::move(task), prefix);
}

} // namespace vel
