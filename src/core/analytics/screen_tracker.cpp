/*
 * Follows the router and turns location changes into screen views or navigation errors, reported
 * by route template rather than by actual path. attach() connects and logs the current page at
 * once; log() then drops repeats, publishes the template through CurrentRouteTemplate and calls
 * one of two callbacks.
 */
#include "core/analytics/screen_tracker.h"

#include "core/analytics/analytics_service.h"
#include "core/navigation/router.h"

namespace vel {

void CurrentRouteTemplate::set(const std::optional<QString> &value) {
    if (value == m_value) return;
    // Stored before the signal, so listeners that read back see the new value.
    m_value = value;
    emit changed();
}

CurrentRouteTemplate &currentRouteTemplate() {
    static auto *instance = new CurrentRouteTemplate;
    return *instance;
}

std::optional<QString> routeTemplateOf(const std::optional<RouteMatch> &match, bool notFound) {
    // Checked first, so a leftover match cannot hide a missing page.
    if (notFound) return QStringLiteral("/:unmatched");
    if (match && !match->pattern.isEmpty()) return match->pattern;
    return std::nullopt;
}

AnalyticsScreenTracker::AnalyticsScreenTracker(Log log, CurrentRouteTemplate *current, QObject *parent)
    : QObject(parent), m_log(std::move(log)), m_current(current ? *current : currentRouteTemplate()) {}

void AnalyticsScreenTracker::attach(Router *router) {
    // Drops the old connection, which would otherwise log twice, and forgets the last path so that
    // the new router's page counts.
    detach();
    m_router = router;
    if (!router) return;
    m_connection = connect(router, &Router::locationChanged, this, &AnalyticsScreenTracker::log);
    log();
}

void AnalyticsScreenTracker::detach() {
    if (m_connection) disconnect(m_connection);
    m_connection = {};
    m_router.clear();
    m_lastPath.reset();
}

void AnalyticsScreenTracker::log() {
    if (!m_router) return;
    const QString path = m_router->path();
    if (path.isEmpty() || m_lastPath == path) return;
    // Compared by path, not template: going from /movie/1 to /movie/2 under one pattern logs two
    // views.
    m_lastPath = path;
    const bool notFound = m_router->notFound();
    const std::optional<QString> routeTemplate = routeTemplateOf(m_router->currentMatch(), notFound);
    // Set even when empty, so an unnamed page clears the previous template.
    m_current.set(routeTemplate);
    if (!routeTemplate) return;
    const auto &sink = notFound ? m_log.navigationError : m_log.screenView;
    if (sink) sink(*routeTemplate);
}

AnalyticsScreenTracker &appScreenTracker() {
    // Reads the analytics slot on every page, so it logs from the moment the
    // wiring fills it.
    static auto *instance = new AnalyticsScreenTracker(
        {[](const QString &t) { withAnalytics([t](AnalyticsService &a) { return a.logScreenView(t); }); },
         [](const QString &t) { withAnalytics([t](AnalyticsService &a) { return a.logNavigationError(t); }); }});
    return *instance;
}

} // namespace vel
