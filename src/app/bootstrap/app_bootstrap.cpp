/*
 * Runs the start in two stages. start() makes the controller and listens to its state; the first
 * ready state leads through onBootstrapChanged to boot(), which waits for the wiring and the
 * splash time before it sets the booted flag. Progress shows in three flags that share one changed
 * signal.
 */
#include "app/bootstrap/app_bootstrap.h"

#include "app/bootstrap/service_wiring.h"
#include "core/bootstrap/bootstrap_controller.h"
#include "core/perf/app_ready_tracker.h"
#include "core/utils/async.h"
#include "core/utils/shared_future.h"

#include <QPointer>

namespace vel {

AppBootstrap::AppBootstrap(Dependencies deps, QObject *parent) : QObject(parent), m_deps(std::move(deps)) {
    if (!m_deps.controllerFactory) m_deps.controllerFactory = [] { return createAppBootstrapController(); };
    if (!m_deps.wiring) m_deps.wiring = [] { return guardedBootstrap(); };
    if (!m_deps.scheduler) m_deps.scheduler = &systemScheduler();
    if (!m_deps.markSplashEnd) m_deps.markSplashEnd = [] { appReadyTracker().markSplashEnd(); };
}

AppBootstrap::~AppBootstrap() {
    // Cancels a resolution or an update still running.
    if (m_controller) m_controller->dispose();
}

void AppBootstrap::start() {
    if (m_controller) return;
    m_controller = m_deps.controllerFactory();
    connect(m_controller.get(), &BootstrapController::stateChanged, this,
            [this] { onBootstrapChanged(std::holds_alternative<BootstrapReady>(m_controller->state())); });
    emit changed();
    fireAndForget(m_controller->start(), QStringLiteral("bootstrap start failed: "));
    // Covers a controller that is already ready here; if the signal came first, m_booting makes
    // this call do nothing.
    onBootstrapChanged(std::holds_alternative<BootstrapReady>(m_controller->state()));
}

void AppBootstrap::onBootstrapChanged(bool ready) {
    if (!ready || m_booting) return;
    m_booting = true;
    emit changed();
    fireAndForget(boot(QPointer<AppBootstrap>(this), m_deps.wiring, m_deps.scheduler), QStringLiteral("boot failed: "));
}

// Static, with its inputs passed in, so the waits never touch a destroyed object; self is checked
// once they are over.
QCoro::Task<> AppBootstrap::boot(QPointer<AppBootstrap> self, std::function<QCoro::Task<>()> wiring, Scheduler *scheduler) {
    // Both start now: the splash floor counts from the moment of readiness.
    auto guarded = [](std::function<QCoro::Task<>()> run) -> QCoro::Task<> {
        try {
            co_await run();
        } catch (...) {
            // The wiring prints its own failures; the app opens regardless.
        }
    };
    SharedFuture<void> wired = SharedFuture<void>::start(guarded(std::move(wiring)));
    co_await delay(*scheduler, kMinimumSplash);
    // Wiring of 400 ms ends the splash at 1700 ms, wiring of 3000 ms at 3000 ms.
    co_await wired;
    if (!self) co_return;
    self->m_deps.markSplashEnd();
    self->m_booted = true;
    emit self->changed();
}

} // namespace vel
