/*
 * Gives one server its full set of routes: the groups register in table order, then a fallback
 * takes what no route matched. The fallback offers the request to the unrouted handlers of some
 * groups in turn and ends in a JSON 404.
 */
#include "emulator_routes.h"

#include "emulator_http.h"

#include "core/utils/logging.h"

#include <QHttpServer>

namespace vel::emulator {

std::span<const RouteGroup> routeGroups() {
    // Static, because the returned span only points at the table, which must outlive the call.
    static constexpr RouteGroup kGroups[] = {
        &registerHealthRoutes,
        &registerMediaRoutes,
        &registerPlaybackRoutes,
        &registerHomeExploreRoutes,
        &registerConfigRoutes,
        &registerClientErrorRoutes,
        &registerDownloadRoutes,
        &registerAuthRoutes,
        &registerDetailRoutes,
        &registerDeviceTokenRoutes,
        &registerSideRoutes,
        &registerLibraryRoutes,
        &registerProfileRoutes,
        &registerDownloadRegistryRoutes,
        &registerOversizedRoutes,
    };
    return kGroups;
}

void registerAllRoutes(QHttpServer &server, EmulatorContext &context) {
    for (RouteGroup group : routeGroups()) group(server, context);
    server.setMissingHandler([](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
        // True means the group has taken the request, so the handler returns at once; going on
        // would write a second answer to it.
        if (serveUnroutedHomeExploreRequest(request, responder)) return;
        if (serveUnroutedDetailRequest(request, responder)) return;
        if (serveUnroutedSideRequest(request, responder)) return;
        if (serveUnroutedLibraryRequest(request, responder)) return;
        if (serveUnroutedDownloadRegistryRequest(request, responder)) return;
        // The query is left out: a signed URL's query must never reach a log line.
        qCDebug(lcEmulator) << "no route for" << request.method() << request.url().path();
        writeError(responder, request, StatusCode::NotFound, "not_found");
    });
}

} // namespace vel::emulator
