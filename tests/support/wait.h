#pragma once
// Waiting in a test. A test waits on events or the fake clock; where it must
// wait for real work (a process, a socket, a decoder) the wait has one
// generous limit, so a loaded machine (two cores shared with eight busy
// processes) is slow but passes, and a wait that runs out fails with a message
// instead of hanging. QCoro::waitFor never returns when the task throws, nor
// when it never ends; waitForOrThrow rethrows the failure and gives up at the
// limit.

#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <QString>
#include <QTimer>
#include <QtTest/QTest>

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace vel::test {

// The limit of every real wait, in milliseconds.
inline constexpr int kRealWaitMs = 60000;

// Runs the event loop until `done` holds; false once the limit ran out.
template<typename Predicate>
[[nodiscard]] bool waitUntil(Predicate done, int limitMs = kRealWaitMs) {
    return QTest::qWaitFor(std::move(done), limitMs);
}

namespace detail {
template<typename T>
struct Outcome {
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    std::exception_ptr error;
    bool done = false;
    QEventLoop *loop = nullptr;
};

// The outcome is shared, not on the waiting stack: a task given up on may
// still end later and must find somewhere to put its result.
template<typename T>
QCoro::Task<> settle(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> out) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            out->value = true;
        } else {
            out->value.emplace(co_await std::move(task));
        }
    } catch (...) {
        out->error = std::current_exception();
    }
    out->done = true;
    if (out->loop) out->loop->quit();
}
} // namespace detail

template<typename T>
T waitForOrThrow(QCoro::Task<T> task, int limitMs = kRealWaitMs) {
    auto out = std::make_shared<detail::Outcome<T>>();
    detail::settle<T>(std::move(task), out);
    if (!out->done) {
        QEventLoop loop;
        out->loop = &loop;
        QTimer::singleShot(limitMs, &loop, [&loop] { loop.quit(); });
        loop.exec();
        out->loop = nullptr;
    }
    if (!out->done) {
        // QtTest reports a thrown exception without its text: say it first.
        const std::string message =
            QStringLiteral("a task did not end within %1 s").arg(limitMs / 1000).toStdString();
        qCritical("%s", message.c_str());
        throw std::runtime_error(message);
    }
    if (out->error) std::rethrow_exception(out->error);
    if constexpr (!std::is_void_v<T>) return std::move(*out->value);
}

} // namespace vel::test
