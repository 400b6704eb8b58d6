#include "core/navigation/router.h"

namespace vel {

// Pages add their route here; the name is what QML switches on.
void installAppRoutes(Router &router) {
    router.addRoute(QStringLiteral("/"), QStringLiteral("home"));
    router.addRoute(QStringLiteral("/explore"), QStringLiteral("explore"));
    router.addRoute(QStringLiteral("/library"), QStringLiteral("library"));
    router.addRoute(QStringLiteral("/track/:id"), QStringLiteral("track"));
    router.addRoute(QStringLiteral("/album/:id"), QStringLiteral("album"));
    router.addRoute(QStringLiteral("/movie/:id"), QStringLiteral("movie"));
    router.addRoute(QStringLiteral("/series/:id"), QStringLiteral("series"));
    router.addRoute(QStringLiteral("/podcast/:id"), QStringLiteral("podcast"));
    router.addRoute(QStringLiteral("/artist/:id"), QStringLiteral("artist"));
}

} // namespace vel
