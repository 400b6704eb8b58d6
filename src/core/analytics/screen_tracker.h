#pragma once
// One screen view per visited path, and the route pattern of the page on
// screen ("/track/:id") that crash and error reports carry as their route.
// Query changes (the player's keys, explore filters) are not new screens.

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

namespace vel {

class Router;
struct RouteMatch;

// The route pattern of the page on screen, or none before the first page.
class CurrentRouteTemplate : public QObject {
    Q_OBJECT
public:
    const std::optional<QString> &value() const { return m_value; }
    void set(const std::optional<QString> &value);

signals:
    void changed();

private:
    std::optional<QString> m_value;
};

CurrentRouteTemplate &currentRouteTemplate();

// "/:unmatched" for the Not Found page, the matched route's full pattern
// otherwise; none without a location.
std::optional<QString> routeTemplateOf(const std::optional<RouteMatch> &match, bool notFound);

class AnalyticsScreenTracker : public QObject {
    Q_OBJECT
public:
    struct Log {
        // Empty: nothing is logged (analytics has no sink on this build).
        std::function<void(const QString &routeTemplate)> screenView;
        std::function<void(const QString &routeTemplate)> navigationError;
    };

    explicit AnalyticsScreenTracker(Log log = {}, CurrentRouteTemplate *current = nullptr, QObject *parent = nullptr);

    // Follows `router` from now on, logging its current page at once.
    void attach(Router *router);
    void detach();

private:
    void log();

    Log m_log;
    CurrentRouteTemplate &m_current;
    QPointer<Router> m_router;
    QMetaObject::Connection m_connection;
    std::optional<QString> m_lastPath;
};

AnalyticsScreenTracker &appScreenTracker();

} // namespace vel
