// POST /api/v1/downloads/refresh-url: a fresh signed address for a download
// whose address expired, with a test hook that picks how the answer goes wrong.

#include "emulator_http.h"
#include "emulator_routes.h"
#include "playback_catalog.h"

#include <QDateTime>
#include <QHttpServer>
#include <QHttpServerRequest>

namespace vel::emulator {
namespace {

// Answers requests for a renewed download address and collects the failure reports clients send,
// both steered by test hooks. The mode, the stored reports and the report switch live in
// function-local statics, so they belong to the process and not to one server: registration runs
// once per server, and a hook called on one listener changes the answers of both. A setting holds
// until the next accepted PUT changes it.
enum class RefreshMode { ok, noUrl, emptyUrl, serverError, malformed };

RefreshMode &refreshMode() {
    static RefreshMode mode = RefreshMode::ok;
    return mode;
}

// Scheme, host and port come from the request's own URL, so the signed address leads back to the
// listener the client used; path and query are dropped.
QString refreshOrigin(const QHttpServerRequest &request) {
    const QUrl url = request.url();
    return url.scheme() + QStringLiteral("://") + url.authority();
}

QHttpServerResponse refreshUrlAnswer(const QHttpServerRequest &request) {
    if (headerValue(request, "Authorization").isEmpty()) return errorResponse(StatusCode::Unauthorized, "UNAUTHORIZED");
    const auto body = json::tryParse(request.body().toStdString());
    // An unparsable body leaves nothing to dereference, so it takes the same 400 as a missing
    // media_id.
    const auto mediaId = body ? json::lenient<QString>(*body, "media_id") : std::nullopt;
    if (!mediaId) return errorResponse(StatusCode::BadRequest, "VALIDATION_ERROR");
    // The failure modes answer before the sample is looked up, so they work even with an id no
    // sample has. noUrl and emptyUrl still carry status 200; only the body is wrong.
    switch (refreshMode()) {
    case RefreshMode::noUrl: return jsonResponse(Json::object());
    case RefreshMode::emptyUrl: return jsonResponse(Json{{"url", ""}});
    case RefreshMode::serverError: return errorResponse(StatusCode::InternalServerError, "INTERNAL_ERROR");
    case RefreshMode::malformed:
        // Built by hand because jsonResponse sends complete documents; this one stops after the
        // colon.
        return QHttpServerResponse(QByteArrayLiteral("application/json"), QByteArrayLiteral("{\"url\":"));
    case RefreshMode::ok: break;
    }
    const PlaybackSample *sample = findPlaybackSample(*mediaId);
    // An empty list is refused here because first() below needs an entry.
    if (!sample || sample->downloads.isEmpty()) return errorResponse(StatusCode::NotFound, "NOT_FOUND");
    // The address lasts one hour: asked for at 12:00:00 UTC, it runs out at 13:00:00. Only the
    // first download of the sample is signed.
    const QString url = signedMediaUrl(refreshOrigin(request), sample->downloads.first().file,
                                       QDateTime::currentDateTimeUtc().addSecs(3600));
    return jsonResponse(Json{{"url", url.toStdString()}});
}

// Failure reports as they came, for tests to read back.
Json &failureReports() {
    // Starts as an array, so reading back before the first report gives [] and not null.
    static Json reports = Json::array();
    return reports;
}

bool &failureReportsFail() {
    static bool fail = false;
    return fail;
}

QHttpServerResponse failureReportAnswer(const QHttpServerRequest &request) {
    // Checked before the body, so while the switch is on even a malformed report gets 500 and
    // nothing is stored.
    if (failureReportsFail()) return errorResponse(StatusCode::InternalServerError, "INTERNAL_ERROR");
    const auto body = json::tryParse(request.body().toStdString());
    if (!body || !body->is_object()) return errorResponse(StatusCode::BadRequest, "VALIDATION_ERROR");
    failureReports().push_back(*body);
    return QHttpServerResponse(StatusCode::NoContent);
}

} // namespace

void registerDownloadRoutes(QHttpServer &server, EmulatorContext &) {
    using Method = QHttpServerRequest::Method;
    server.route(QStringLiteral("/api/v1/downloads/refresh-url"), Method::Post,
                 [](const QHttpServerRequest &request) { return refreshUrlAnswer(request); });
    // Reports are taken without a token.
    server.route(QStringLiteral("/api/v1/downloads/failures"), Method::Post,
                 [](const QHttpServerRequest &request) { return failureReportAnswer(request); });
    // Test hooks: the reports taken so far; {"mode": "ok" | "500"}.
    server.route(QStringLiteral("/api/v1/_test/downloads/failures"), Method::Get,
                 [] { return jsonResponse(failureReports()); });
    server.route(QStringLiteral("/api/v1/_test/downloads/failures"), Method::Put,
                 [](const QHttpServerRequest &request) {
                     const auto body = json::tryParse(request.body().toStdString());
                     const auto mode = body ? json::lenient<std::string>(*body, "mode") : std::nullopt;
                     // An unknown mode is refused before the assignment, so the earlier setting
                     // stays.
                     if (!mode || (*mode != "ok" && *mode != "500")) {
                         return errorResponse(StatusCode::BadRequest, "VALIDATION_ERROR");
                     }
                     failureReportsFail() = *mode == "500";
                     return QHttpServerResponse(StatusCode::NoContent);
                 });
    // Test hook: {"mode": "ok" | "noUrl" | "emptyUrl" | "500" | "malformed"}.
    server.route(QStringLiteral("/api/v1/_test/downloads/refresh-url"), Method::Put,
                 [](const QHttpServerRequest &request) {
                     const auto body = json::tryParse(request.body().toStdString());
                     const auto mode = body ? json::lenient<std::string>(*body, "mode") : std::nullopt;
                     static const std::pair<std::string_view, RefreshMode> kModes[] = {
                         {"ok", RefreshMode::ok},
                         {"noUrl", RefreshMode::noUrl},
                         {"emptyUrl", RefreshMode::emptyUrl},
                         {"500", RefreshMode::serverError},
                         {"malformed", RefreshMode::malformed}};
                     for (const auto &[name, value] : kModes) {
                         // A missing mode matches no entry and falls through to the 400 below,
                         // with the current mode untouched.
                         if (mode && *mode == name) {
                             refreshMode() = value;
                             return QHttpServerResponse(StatusCode::NoContent);
                         }
                     }
                     return errorResponse(StatusCode::BadRequest, "VALIDATION_ERROR");
                 });
}

} // namespace vel::emulator
