/*
 * Offers a back to the open player first, then to appSystemBack, and only when neither takes it
 * runs a two-step exit. The step's whole state is m_armedAt, the time of the first such back, and
 * a history change clears it through disarm.
 */
#include "app/shell/root_back_interceptor.h"

#include "core/navigation/history_service.h"
#include "core/navigation/navigation.h"
#include "core/navigation/router.h"
#include "core/playback/session/player_overlay_controller.h"

#include <QCoreApplication>

namespace vel {

RootBackInterceptor::RootBackInterceptor(QObject *parent) : RootBackInterceptor(Dependencies{}, parent) {}

RootBackInterceptor::RootBackInterceptor(Dependencies deps, QObject *parent)
    : QObject(parent), m_deps(std::move(deps)), m_router(m_deps.router ? *m_deps.router : appRouter()),
      m_history(m_deps.history ? *m_deps.history : appHistory()) {
    if (!m_deps.clock) m_deps.clock = &systemClock();
    if (!m_deps.playerOpen) m_deps.playerOpen = [] { return demoPlayerOverlay().isOpen(); };
    if (!m_deps.quit) m_deps.quit = [] { QCoreApplication::quit(); };
    // A navigation between two backs needs two new backs.
    connect(&m_history, &HistoryService::changed, this, &RootBackInterceptor::disarm);
}

void RootBackInterceptor::handleBack() {
    if (m_deps.playerOpen()) return;
    if (appSystemBack(m_router, m_history)) return;
    const Micros now = m_deps.clock->monotonic();
    // The end counts: with the 2000 ms window a second back after exactly 2000 ms quits, while one
    // after 2001 ms arms afresh.
    if (m_armedAt && now - *m_armedAt <= kExitWindow) {
        m_armedAt.reset();
        emit armedChanged();
        m_deps.quit();
        return;
    }
    disarm();
    m_armedAt = now;
    emit armedChanged();
    emit exitMessageRequested(int(kExitWindow.count()));
}

void RootBackInterceptor::disarm() {
    if (!m_armedAt) return;
    // Past the window the message's own time is up too, so only armed changes and no dismissal is
    // sent.
    const bool messageUp = m_deps.clock->monotonic() - *m_armedAt < kExitWindow;
    m_armedAt.reset();
    emit armedChanged();
    if (messageUp) emit exitMessageDismissed();
}

} // namespace vel
