#include "app/bootstrap/process_entry.h"

#include "core/crash/client_error_sink.h"
#include "core/crash/crash_reporter.h"
#include "core/navigation/router.h"
#include "core/utils/async.h"
#include "core/utils/logging.h"

#include <QQmlEngine>
#include <QQmlError>
#include <QSocketNotifier>
#include <QWindow>

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vel {

namespace {

QString describe(std::exception_ptr error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
    return QStringLiteral("unknown error");
}

void recordFatal(std::exception_ptr error, const QString &stack) {
    try {
        fireAndForget(crashReporter().recordError(error, stack, true), QStringLiteral("crash report failed: "));
    } catch (...) {
        // The reporter itself failing must not take the process down here.
    }
    reportUncaughtToConsole(error, stack);
}

QtMessageHandler previousHandler = nullptr;
// Whether critical messages go to the crash reporter: once the application
// exists. A message may come from any thread.
std::atomic<bool> reportingCritical{false};

// The write end is used by the signal handler only; the read end by the
// event loop only.
int quitPipe[2] = {-1, -1};
volatile std::sig_atomic_t quitRequested = 0;
constexpr int kQuitSignals[] = {SIGTERM, SIGINT, SIGHUP};

void onQuitSignal(int signal) {
    if (quitRequested) {
        // The first request has not ended the process: the event loop does
        // not turn, and only the signal's own action is left.
        ::signal(signal, SIG_DFL);
        ::raise(signal);
        return;
    }
    quitRequested = 1;
    const int savedErrno = errno;
    const char number = char(signal);
    [[maybe_unused]] const ssize_t written = ::write(quitPipe[1], &number, 1);
    errno = savedErrno;
}

void frameworkMessage(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    // Every console line of the process passes the one scrubber the error
    // reports use, and is cut as they are: a logged request, answer or
    // address keeps no secret and floods nothing.
    const QString scrubbed = shortenedForConsole(scrubClientErrorText(message));
    if (previousHandler) previousHandler(type, context, scrubbed);
    if ((type != QtCriticalMsg && type != QtFatalMsg) || !reportingCritical.load()) return;
    FrameworkErrorReport report{QStringLiteral("QtCriticalMsg"), scrubbed, std::nullopt};
    fireAndForget(crashReporter().recordFrameworkError(report), QStringLiteral("crash report failed: "));
}

} // namespace

bool consoleFallbackNeeded(const CrashReporter &reporter) {
    return !(reporter.hasBackendSink() || (reporter.hasHttpSink() && reporter.optIn()));
}

void reportUncaughtToConsole(std::exception_ptr error, const QString &stack) {
    if (!consoleFallbackNeeded(crashReporter())) return;
    const QString text = QStringLiteral("══╡ EXCEPTION CAUGHT ╞══\nuncaught asynchronous error\n") +
                         scrubClientErrorText(describe(error)) + QLatin1Char('\n') + stack;
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

bool GuardedApplication::notify(QObject *receiver, QEvent *event) {
    try {
        return QGuiApplication::notify(receiver, event);
    } catch (...) {
        recordFatal(std::current_exception(), captureStackTrace());
        return true;
    }
}

void installConsoleScrubber() {
    static const bool installed = [] {
        previousHandler = qInstallMessageHandler(frameworkMessage);
        return true;
    }();
    (void)installed;
}

void installFrameworkErrorHook() {
    installConsoleScrubber();
    reportingCritical = true;
}

void reportQmlErrorsOf(QQmlEngine *engine) {
    if (!engine) return;
    QObject::connect(engine, &QQmlEngine::warnings, engine, [](const QList<QQmlError> &warnings) {
        for (const QQmlError &warning : warnings) {
            FrameworkErrorReport report{QStringLiteral("QQmlError"), scrubClientErrorText(warning.toString()), std::nullopt};
            fireAndForget(crashReporter().recordFrameworkError(report), QStringLiteral("crash report failed: "));
        }
    });
}

void installTerminateHandler() {
    std::set_terminate([] {
        const QString stack = captureStackTrace();
        std::fprintf(stderr, "velnoria: terminating: %s\n%s\n",
                     scrubClientErrorText(describe(std::current_exception())).toLocal8Bit().constData(),
                     stack.toLocal8Bit().constData());
        std::abort();
    });
}

bool quitOnTerminationSignals(QCoreApplication *app) {
    if (quitPipe[0] >= 0) return true;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, quitPipe) != 0) {
        std::fprintf(stderr, "velnoria: cannot watch for quit requests: %s\n", std::strerror(errno));
        return false;
    }
    auto *notifier = new QSocketNotifier(qintptr(quitPipe[0]), QSocketNotifier::Read, app);
    QObject::connect(notifier, &QSocketNotifier::activated, app, [notifier] {
        char number = 0;
        while (::read(quitPipe[0], &number, 1) > 0) {
        }
        notifier->setEnabled(false);
        std::fprintf(stderr, "velnoria: %s, quitting\n", sigdescr_np(number) ? sigdescr_np(number) : "quit requested");
        QCoreApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : kQuitSignals) {
        ::sigaction(signal, &action, nullptr);
        // Started from a process that blocked it, a thread of ours would
        // never see it.
        sigset_t one;
        sigemptyset(&one);
        sigaddset(&one, signal);
        pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    }
    return true;
}

void openHandedOverLocation(const QString &location, QWindow *window) {
    if (window) {
        window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
        window->show();
        window->raise();
        window->requestActivate();
    }
    if (location.isEmpty()) return;
    if (!isInAppLocation(location)) {
        std::fprintf(stderr, "velnoria: a later start handed over something that is no in-app location; ignored\n");
        return;
    }
    appRouter().go(location);
}

int runGuarded(const std::function<int()> &run) {
    try {
        return run();
    } catch (...) {
        recordFatal(std::current_exception(), captureStackTrace());
        return 1;
    }
}

} // namespace vel
