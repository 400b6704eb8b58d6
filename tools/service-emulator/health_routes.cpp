/*
 * Registers one GET route that answers a fixed "ok" JSON body and leaves the emulator's context
 * alone.
 */
#include "emulator_http.h"
#include "emulator_routes.h"

#include <QHttpServer>

namespace vel::emulator {

void registerHealthRoutes(QHttpServer &server, EmulatorContext &) {
    server.route(QStringLiteral("/api/v1/health"), QHttpServerRequest::Method::Get,
                 [] { return jsonResponse(Json{{"status", "ok"}}); });
}

} // namespace vel::emulator
