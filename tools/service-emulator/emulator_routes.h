#pragma once
// The emulator's endpoints come in groups, each a function that registers its
// routes on one QHttpServer. The plain and the TLS listener are two server
// objects with the same routes, so every group runs once per server: anything a
// group must remember between requests belongs in the shared context, never in
// a lambda of one server, or the two listeners would disagree.

#include <QString>

#include <span>

class QHttpServer;

namespace vel::emulator {

struct EmulatorContext {
    QString dataDir;  // the emulator's own state folder; exists
    QString mediaDir; // canonical path of the sample media folder
};

using RouteGroup = void (*)(QHttpServer &server, EmulatorContext &context);

// GET /api/v1/health
void registerHealthRoutes(QHttpServer &server, EmulatorContext &context);
// GET|HEAD /media/<relative path>, with byte ranges
void registerMediaRoutes(QHttpServer &server, EmulatorContext &context);
// /api/v1/media/{id}/playback|progress|view|external-playback-url,
// /api/v1/media/playback-batch, sample subtitles and the playback test hooks
// (see playback_routes.cpp)
void registerPlaybackRoutes(QHttpServer &server, EmulatorContext &context);

// /api/v1/auth/*, /api/v1/account, /api/v1/avatar-packs, the OAuth provider
// under /oauth and the auth test hooks (see auth_routes.cpp)
void registerAuthRoutes(QHttpServer &server, EmulatorContext &context);

// Every group in registration order; a new group of endpoints is added to the
// list in emulator_routes.cpp.
std::span<const RouteGroup> routeGroups();

// Registers every group and the JSON 404 for anything no group claims.
void registerAllRoutes(QHttpServer &server, EmulatorContext &context);

} // namespace vel::emulator
