#include "core/navigation/history_service.h"

#include "core/navigation/router.h"
#include "core/navigation/scroll_state.h"

#include <QQmlEngine>

#include <utility>

namespace vel {

HistoryService::HistoryService(ScrollStateRegistry &scroll, QObject *parent) : QObject(parent), m_scroll(scroll) {}

HistoryService *HistoryService::create(QQmlEngine *, QJSEngine *) {
    HistoryService *instance = &appHistory();
    QQmlEngine::setObjectOwnership(instance, QQmlEngine::CppOwnership);
    return instance;
}

void HistoryService::attach(Router *router) {
    detach();
    m_router = router;
    m_entries.clear();
    m_pendingMove.reset();
    m_replacePending = false;
    m_lastMove = HistoryMove::None;
    m_index = 0;
    m_current.reset();
    if (!router) return;
    const QString location = router->location();
    if (!location.isEmpty()) {
        m_current = location;
        m_entries.append(location);
    }
    // Before the pages: one built for a pushed location must find its scroll
    // bucket marked fresh, not the offsets of an earlier visit.
    m_connection = connect(router, &Router::locationTaken, this, &HistoryService::onRouterChanged);
}

void HistoryService::detach() {
    if (m_connection) disconnect(m_connection);
    m_connection = {};
    m_router = nullptr;
}

std::optional<QString> HistoryService::currentLocation() const {
    if (m_current) return m_current;
    if (m_index >= 0 && m_index < m_entries.size()) return m_entries.at(m_index);
    return std::nullopt;
}

void HistoryService::back() {
    if (m_router) backWithRouter(*m_router);
}

void HistoryService::backWithRouter(Router &router) {
    if (m_index <= 0 || m_index - 1 >= m_entries.size()) return;
    m_pendingMove = HistoryMove::Back;
    router.go(m_entries.at(m_index - 1));
}

void HistoryService::forward() {
    if (m_router) forwardWithRouter(*m_router);
}

void HistoryService::forwardWithRouter(Router &router) {
    if (!canGoForward()) return;
    m_pendingMove = HistoryMove::Forward;
    router.go(m_entries.at(m_index + 1));
}

bool HistoryService::replaceNext() {
    m_replacePending = true;
    return true;
}

void HistoryService::onRouterChanged() {
    if (!m_router) return;
    const QString location = m_router->location();
    if (location.isEmpty() || location == m_current) return;
    const std::optional<QString> old = m_current;
    m_current = location;

    if (!old) {
        if (m_index >= m_entries.size()) m_entries.resize(m_index + 1);
        m_entries[m_index] = location;
        emit changed();
        return;
    }

    const std::optional<HistoryMove> pending = std::exchange(m_pendingMove, std::nullopt);
    if (pending == HistoryMove::Back && m_index >= 1 && m_entries.at(m_index - 1) == location) {
        m_replacePending = false;
        --m_index;
        m_lastMove = HistoryMove::Back;
        emit changed();
        return;
    }
    if (pending == HistoryMove::Forward && m_index + 1 < m_entries.size() && m_entries.at(m_index + 1) == location) {
        m_replacePending = false;
        ++m_index;
        m_lastMove = HistoryMove::Forward;
        emit changed();
        return;
    }

    // A location the router itself was told to put in place of the current
    // one counts as a replace too.
    const bool replace = m_replacePending || m_router->lastChangeWasReplace();
    m_replacePending = false;
    if (replace && m_index >= 1 && m_entries.at(m_index - 1) == location) {
        // Two equal neighbours would leave a back step that goes nowhere (the
        // router ignores a move to its own location): the entry gives way to
        // the one before, which is reached as by a back step.
        m_entries.removeAt(m_index);
        --m_index;
        m_lastMove = HistoryMove::Back;
        emit changed();
        return;
    }
    if (replace) {
        m_entries[m_index] = location;
        m_lastMove = HistoryMove::Replace;
    } else {
        ++m_index;
        m_entries.resize(m_index);
        m_entries.append(location);
        m_lastMove = HistoryMove::Push;
    }
    m_scroll.markFreshVisit(location);
    emit changed();
}

HistoryService &appHistory() {
    static HistoryService *instance = new HistoryService(scrollStateRegistry());
    return *instance;
}

} // namespace vel
