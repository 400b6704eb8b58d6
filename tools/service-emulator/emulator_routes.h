#pragma once
// The emulator's endpoints come in groups, each a function that registers its
// routes on one QHttpServer. The plain and the TLS listener are two server
// objects with the same routes, so every group runs once per server: anything a
// group must remember between requests belongs in the shared context, never in
// a lambda of one server, or the two listeners would disagree.

#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <span>

class QHttpServer;
class QHttpServerRequest;
class QHttpServerResponder;

namespace vel {
class MediaItem;
}
namespace vel::signing {
class SigningKey;
}

namespace vel::emulator {

struct EmulatorContext {
    QString dataDir;  // the emulator's own state folder; exists
    QString mediaDir; // canonical path of the sample media folder
    std::shared_ptr<const signing::SigningKey> configKey; // signs the mirrors' configuration; none: 404
    quint16 tlsPort = 0; // the TLS listener's port once it listens; 0 without TLS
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

// /api/v1/feed/home, /recommendations/{bucket}, /search, /search/facets,
// /search/suggest, /explore/rails and their test hooks (see home_explore_routes.cpp)
void registerHomeExploreRoutes(QHttpServer &server, EmulatorContext &context);
// The requests of that group that QHttpServer cannot route (a bucket holding an
// encoded "/"); false when the request is not one of them.
bool serveUnroutedHomeExploreRequest(const QHttpServerRequest &request, QHttpServerResponder &responder);
// /api/v1/media/{id}, /media/{id}/related, /albums/{id}/tracks,
// /artists/{id}/media, /podcasts/{id}, /episode/{id} and their test hooks
// (detail_routes.cpp); the endpoints themselves are served unrouted, as their
// ids arrive as one encoded segment
void registerDetailRoutes(QHttpServer &server, EmulatorContext &context);
bool serveUnroutedDetailRequest(const QHttpServerRequest &request, QHttpServerResponder &responder);
// The recent episodes of a sample podcast, as its detail lists them and the
// search finds them: "<podcast id>-ep1" to "-ep3", titled "Episode N", each
// playing the podcast's own sample audio (detail_routes.cpp).
QList<MediaItem> samplePodcastEpisodes(const MediaItem &podcast);
// GET /m1/config.json … /m12/config.json and their test hooks (config_routes.cpp)
void registerConfigRoutes(QHttpServer &server, EmulatorContext &context);
// POST /api/v1/client-errors and its test hooks (client_error_routes.cpp)
void registerClientErrorRoutes(QHttpServer &server, EmulatorContext &context);
// POST /api/v1/downloads/refresh-url and its test hook (see downloads_routes.cpp)
void registerDownloadRoutes(QHttpServer &server, EmulatorContext &context);
// /api/v1/auth/*, /api/v1/account, /api/v1/avatar-packs, the OAuth provider
// under /oauth and the auth test hooks (see auth_routes.cpp)
void registerAuthRoutes(QHttpServer &server, EmulatorContext &context);
// POST|DELETE /api/v1/devices/fcm-token and its test hooks (device_token_routes.cpp)
void registerDeviceTokenRoutes(QHttpServer &server, EmulatorContext &context);

// /api/v1/devices, /releases, /telegram/link, /media/{id}/telegram-share,
// /media/{id}/report-form, /media/{id}/reports and their test hooks
// (side_routes.cpp); the endpoints are served unrouted
void registerSideRoutes(QHttpServer &server, EmulatorContext &context);
bool serveUnroutedSideRequest(const QHttpServerRequest &request, QHttpServerResponder &responder);
// /api/v1/library, /watchlist, /playlists, /follows and their test hooks
// (library_routes.cpp); the endpoints are served unrouted, as their ids
// arrive as one encoded segment
void registerLibraryRoutes(QHttpServer &server, EmulatorContext &context);
bool serveUnroutedLibraryRequest(const QHttpServerRequest &request, QHttpServerResponder &responder);
// GET|POST /api/v1/downloads, DELETE /api/v1/downloads/{id} (the account's
// download registry) and their test hooks (download_registry_routes.cpp); the
// endpoints are served unrouted, as their ids arrive as one encoded segment
void registerDownloadRegistryRoutes(QHttpServer &server, EmulatorContext &context);
bool serveUnroutedDownloadRegistryRequest(const QHttpServerRequest &request, QHttpServerResponder &responder);
// Test hooks only: answers larger than any real one (oversized_routes.cpp)
void registerOversizedRoutes(QHttpServer &server, EmulatorContext &context);
// /api/v1/profiles and its test hooks (see profile_routes.cpp)
void registerProfileRoutes(QHttpServer &server, EmulatorContext &context);
// The signed-in user of a request (auth_routes.cpp); none without a live token.
std::optional<QString> bearerUserId(const QHttpServerRequest &request);
// Whether playback of the item is refused for the request's viewing profile
// (a mature sample under a restricted profile; profile_routes.cpp).
bool refusesForViewingProfile(const QHttpServerRequest &request, const QString &itemId);

// Every group in registration order; a new group of endpoints is added to the
// list in emulator_routes.cpp.
std::span<const RouteGroup> routeGroups();

// Registers every group and the JSON 404 for anything no group claims.
void registerAllRoutes(QHttpServer &server, EmulatorContext &context);

} // namespace vel::emulator
