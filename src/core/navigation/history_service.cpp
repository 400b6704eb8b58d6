#include "core/navigation/history_service.h"

#include "core/navigation/navigation.h"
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
    m_origins.clear();
    m_pendingMove.reset();
    m_pendingReturn.reset();
    m_replacePending = false;
    m_lastMove = HistoryMove::None;
    m_index = 0;
    m_current.reset();
    if (!router) return;
    const QString location = router->location();
    if (!location.isEmpty()) {
        m_current = location;
        setEntry(0, location, QString());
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

QString HistoryService::currentOrigin() const { return m_origins.value(m_index); }

void HistoryService::returnTo(Router &router, const QString &location) {
    if (location.isEmpty() || location == router.location()) return;
    const QString before = router.location();
    m_pendingReturn = location;
    m_replacePending = true;
    router.go(location);
    // A redirect may have led back to where the router was.
    if (router.location() == before && !router.navigationPending()) {
        m_pendingReturn.reset();
        m_replacePending = false;
    }
}

void HistoryService::startOver() {
    attach(m_router);
    emit changed();
}

void HistoryService::setEntry(int position, const QString &location, const QString &origin) {
    if (position >= m_entries.size()) {
        m_entries.resize(position + 1);
        m_origins.resize(position + 1);
    }
    m_entries[position] = location;
    m_origins[position] = origin;
}

void HistoryService::onRouterChanged() {
    if (!m_router) return;
    const QString location = m_router->location();
    if (location.isEmpty() || location == m_current) return;
    const std::optional<QString> old = m_current;
    m_current = location;

    if (!old) {
        setEntry(m_index, location, QString());
        emit changed();
        return;
    }

    const std::optional<HistoryMove> pending = std::exchange(m_pendingMove, std::nullopt);
    const std::optional<QString> returning = std::exchange(m_pendingReturn, std::nullopt);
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
        m_origins.removeAt(m_index);
        --m_index;
        m_lastMove = HistoryMove::Back;
        emit changed();
        return;
    }
    if (returning && Router::pathOf(*returning) == Router::pathOf(location)) {
        // The page the standalone one stood in for comes back as it was
        // left: a step back onto it, not a fresh visit. A standalone page
        // given its entry back stands in for the same page as before.
        setEntry(m_index, location, isStandaloneRoute(location) ? m_origins.value(m_index) : QString());
        m_lastMove = HistoryMove::Back;
        emit changed();
        return;
    }
    if (replace) {
        const QString previous = m_entries.value(m_index);
        QString origin;
        if (isStandaloneRoute(location)) origin = isStandaloneRoute(previous) ? m_origins.value(m_index) : previous;
        setEntry(m_index, location, origin);
        m_lastMove = HistoryMove::Replace;
    } else {
        ++m_index;
        m_entries.resize(m_index);
        m_origins.resize(m_index);
        setEntry(m_index, location, QString());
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
