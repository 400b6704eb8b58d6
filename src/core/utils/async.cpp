/*
 * Reports failures of coroutines that nobody awaits: fireAndForget hands the task to guardTask,
 * which awaits it, catches whatever escapes and prints it as text from describeException.
 */
#include "core/utils/async.h"

#include "core/utils/logging.h"

#include <stdexcept>

namespace vel {

QString describeException(const std::exception_ptr &error) {
    if (!error) return QStringLiteral("(no error)");
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

namespace detail {

void printFailure(const QString &prefix, std::exception_ptr error) {
    printWithPrefix(prefix, describeException(error));
}

// Both parameters are taken by value so the coroutine frame owns them; a reference to the caller's
// prefix could dangle after a suspension.
QCoro::Task<> guardTask(QCoro::Task<> task, QString prefix) {
    try {
        co_await std::move(task);
    } catch (...) {
        printFailure(prefix, std::current_exception());
    }
}

} // namespace detail

void fireAndForget(QCoro::Task<> task, const QString &prefix) {
    (void)detail::guardTask(std::move(task), prefix);
}

} // namespace vel
