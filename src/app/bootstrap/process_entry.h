#pragma once
// The error paths of the process: every uncaught error reaches the crash
// reporter through the guarded scope around the whole run, the
// application's event dispatch (both fatal) or the framework's own error
// output (not fatal), and is printed when no report channel will carry it.

#include <QGuiApplication>
#include <QString>

#include <exception>
#include <functional>

class QQmlEngine;
class QWindow;

namespace vel {

class CrashReporter;

// Whether an uncaught error must be printed: no crash backend, and no HTTP
// report channel the user opted into.
bool consoleFallbackNeeded(const CrashReporter &reporter);
// Prints the error in the framework's report format with the context line
// "uncaught asynchronous error", unless a report channel carries it.
void reportUncaughtToConsole(std::exception_ptr error, const QString &stack);

// The application whose event dispatch reports an escaping exception as
// fatal, prints it, and carries on.
class GuardedApplication : public QGuiApplication {
public:
    GuardedApplication(int &argc, char **argv) : QGuiApplication(argc, argv) {}
    bool notify(QObject *receiver, QEvent *event) override;
};

// Every console message is scrubbed of secrets before its default output.
// First thing in the process, before the application object exists, so the
// lines the toolkit prints while it starts are scrubbed too; a second call
// does nothing.
void installConsoleScrubber();
// Critical and fatal messages are then also reported (as framework errors):
// once the application exists. Installs the scrubber if it is not yet.
void installFrameworkErrorHook();
// Every QML error of `engine` is reported as a framework error.
void reportQmlErrorsOf(QQmlEngine *engine);
// std::terminate prints what ended the process before it aborts.
void installTerminateHandler();
// Runs `run` in the guarded scope: an escaping exception is reported as
// fatal, printed, and the process ends with 1.
int runGuarded(const std::function<int()> &run);

// A request to end the process from outside (SIGTERM of a logout or a
// shutdown, SIGINT from a terminal, SIGHUP when the terminal goes) quits the
// event loop as the window's close does, so what a quit saves is saved. The
// handler only writes to a pipe that the event loop reads; a second request
// while the first one is still being served ends the process at once.
// `app` owns the pipe's reader. False when the pipe cannot be made (the
// signals then keep their default action).
bool quitOnTerminationSignals(QCoreApplication *app);

// What a later start on this profile handed over (SingleInstance): brings
// `window`, when there is one, to the front and, when `location` is a
// location of this app, opens it as any location in the app is opened. Any
// other text is ignored with a line on the console.
void openHandedOverLocation(const QString &location, QWindow *window);

} // namespace vel
