#pragma once
// The one ordered start-up sequence: every subsystem's data source, the
// restored state, the telemetry services and the process-wide listeners, in
// the order they depend on each other. Each step is one slot, so a test can
// record the order or make a step fail, and a subsystem that lands later
// fills its own slot with one line.

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace vel {

struct AnalyticsIdentitySnapshot;
class SecureStore;
class Scheduler;

struct WiringStep {
    int number = 0;
    QString name;
    std::function<QCoro::Task<>()> run;
    // Set for the steps that catch their own failure: printed with this
    // prefix, and the sequence goes on.
    QString ownFailurePrefix;
};

struct WiringSteps {
    QList<WiringStep> steps;

    // The slot of step `number` (1-based, as listed).
    WiringStep &at(int number);
};

// What the steps take from outside the sequence; a test puts its fakes here.
struct WiringOptions {
    // The location the process was started on (the command line's, else "/").
    QString initialLocation = QStringLiteral("/");
    // Times the wait for the first maturity refresh; null: the system's.
    Scheduler *scheduler = nullptr;
    // Where the analytics identity goes; empty: the app's AnalyticsIdentity.
    std::function<void(const AnalyticsIdentitySnapshot &)> syncIdentity;
    // Where the session is kept between runs; null: the desktop's keyring.
    std::shared_ptr<SecureStore> secureStore;
};

// The application's steps.
WiringSteps appWiringSteps(QString initialLocation);
WiringSteps appWiringSteps(WiringOptions options);

// Runs the steps in order, each awaited; the first failure a step lets escape
// ends the sequence with it.
QCoro::Task<> runBootstrap(WiringSteps steps);

// runBootstrap that never fails: a failure is printed (scrubbed of secrets,
// with the stack) and the steps after it are skipped; the app opens all the
// same, on whatever was installed up to there.
QCoro::Task<> guardedBootstrap(WiringSteps steps);

// The application's sequence, once per process.
QCoro::Task<> guardedBootstrap();
// Sets the location guardedBootstrap() starts on; before the first call.
void setInitialLocation(const QString &location);

// Puts the device's remembered decode struggles, kept in the app's
// preferences, behind the stream choice and the step-down. Before the
// playback controller is first created: it takes the process-wide store it
// finds then. Once per process; a second call does nothing.
void wireDecodeStruggleStore();

} // namespace vel
