#include "core/navigation/router.h"
#include "features/explore/explore_results_filter.h"

#include <QUrl>

namespace vel {

// Pages add their route here; the name is what QML switches on.
void installAppRoutes(Router &router) {
    router.addRoute(QStringLiteral("/"), QStringLiteral("home"));
    router.addRoute(QStringLiteral("/explore"), QStringLiteral("explore"));
    router.addRoute(QStringLiteral("/explore/rail/:key"), QStringLiteral("exploreRail"));
    router.addRoute(QStringLiteral("/library"), QStringLiteral("library"));
    router.addRoute(QStringLiteral("/track/:id"), QStringLiteral("track"));
    router.addRoute(QStringLiteral("/album/:id"), QStringLiteral("album"));
    router.addRoute(QStringLiteral("/movie/:id"), QStringLiteral("movie"));
    router.addRoute(QStringLiteral("/series/:id"), QStringLiteral("series"));
    router.addRoute(QStringLiteral("/podcast/:id"), QStringLiteral("podcast"));
    router.addRoute(QStringLiteral("/artist/:id"), QStringLiteral("artist"));
    // Older explore locations (type words, "/explore/results", kind segments)
    // lead to today's explore query before any page is built.
    router.addRedirect([](const QString &location, const std::optional<RouteMatch> &) {
        return rewriteOlderExploreLocation(location);
    });
    // A rail page without its key is the landing.
    router.addRedirect([](const QString &location, const std::optional<RouteMatch> &) -> std::optional<QString> {
        const QString path = QUrl(location).path();
        if (path == QLatin1String("/explore/rail") || path == QLatin1String("/explore/rail/"))
            return QStringLiteral("/explore");
        return std::nullopt;
    });
}

} // namespace vel
