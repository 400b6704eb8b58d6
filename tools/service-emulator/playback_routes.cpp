// The playback endpoints: manifests one by one and in a batch, progress and
// view reports, and the one-off address for outside players, over the sample
// items of playback_catalog.h.
//
// Refusals on demand, by item id (for every endpoint of that id, and for a
// batch that names the id):
//   "limit-1"      409 {"code":"STREAM_LIMIT_EXCEEDED"}
//   "limit-403"    403 {"code":"STREAM_LIMIT_EXCEEDED"}
//   "adult-1"      403 {"code":"AGE_RESTRICTED"}
//   "forbidden-1"  403 {"code":"FORBIDDEN"}
//   "error-500"    500 {"code":"INTERNAL_ERROR"}
//   "malformed-1"  200 with a body that is not JSON
//   "badtype-1"    200 with a manifest whose "variants" is a text
//   "batch-list"   (batch only) 200 {"data":[]}
//   "nourl-1"      (external address only) 200 {} ; "numurl-1": 200 {"url":42}
// Any other id that is not a sample answers 404 {"code":"NOT_FOUND"}; in a
// batch it is a null member.
//
// Test hooks, not part of the service's API:
//   GET    /api/v1/_test/playback/requests  the last 1,000 requests to the
//          endpoints above, in arrival order: {"data":[{"method","path" (as
//          sent, encoded),"body" (the raw text, cut at 4 KiB),"profile","authorized"}]}
//   PUT    /api/v1/_test/playback/clock {"now":"<ISO-8601>"}  freezes the time
//          the expiries are counted from (tests run on a fake clock)
//   PUT    /api/v1/_test/playback/failures {"id","count","status","code"}  the
//          next `count` requests naming that id (any endpoint above, a batch
//          included) answer `status` with {"code": code} instead
//   DELETE /api/v1/_test/playback  forgets the requests, the frozen time and
//          the scripted failures
//
// The state lives in this process, not in one listener, so the plain and the
// TLS listener share it. Signed addresses never reach a log line.

#include "emulator_http.h"
#include "emulator_routes.h"
#include "playback_catalog.h"

#include <QHash>
#include <QHttpServer>

#include <deque>
#include <optional>

namespace vel::emulator {
namespace {

struct ScriptedFailure {
    int count = 0;
    int status = 500;
    std::string code;
};

// A client that keeps sending must not grow the log without end.
constexpr std::size_t kLoggedRequests = 1000;
constexpr qsizetype kLoggedBodyBytes = 4096;

struct PlaybackState {
    std::deque<Json> requests; // the latest kLoggedRequests
    std::optional<QDateTime> frozenNow;
    QHash<QString, ScriptedFailure> failures;
};

PlaybackState &state() {
    static PlaybackState s;
    return s;
}

QDateTime now() {
    return state().frozenNow.value_or(QDateTime::currentDateTimeUtc());
}

struct Refusal {
    QLatin1StringView id;
    int status;
    const char *code;
};

constexpr Refusal kRefusals[] = {
    {QLatin1StringView("limit-1"), 409, "STREAM_LIMIT_EXCEEDED"},
    {QLatin1StringView("limit-403"), 403, "STREAM_LIMIT_EXCEEDED"},
    {QLatin1StringView("adult-1"), 403, "AGE_RESTRICTED"},
    {QLatin1StringView("forbidden-1"), 403, "FORBIDDEN"},
    {QLatin1StringView("error-500"), 500, "INTERNAL_ERROR"},
};

const QLatin1StringView kMalformedId("malformed-1");
const QLatin1StringView kBadTypeId("badtype-1");

const Refusal *refusalFor(const QString &id) {
    for (const Refusal &r : kRefusals)
        if (id == r.id) return &r;
    return nullptr;
}

QHttpServerResponse serviceError(int status, std::string_view code) {
    Json body = Json::object();
    body["code"] = std::string(code);
    body["message"] = "emulated refusal";
    return jsonResponse(body, static_cast<StatusCode>(status));
}

QHttpServerResponse refusalResponse(const Refusal &r) {
    return serviceError(r.status, r.code);
}

// A scripted failure for `id` uses up one of its answers.
std::optional<QHttpServerResponse> scriptedFailure(const QString &id) {
    const auto it = state().failures.find(id);
    if (it == state().failures.end() || it->count <= 0) return std::nullopt;
    --it->count;
    return serviceError(it->status, it->code);
}

QHttpServerResponse malformedResponse() {
    return QHttpServerResponse(QByteArrayLiteral("application/json"), QByteArrayLiteral("<html>not json"),
                               StatusCode::Ok);
}

Json badTypeManifest() {
    Json manifest = Json::object();
    manifest["variants"] = "not a list";
    return manifest;
}

QString originOf(const QHttpServerRequest &request) {
    const QUrl url = request.url();
    return url.scheme() + QStringLiteral("://") + url.authority();
}

// The item id from "/api/v1/media/<id>/<endpoint>", decoded from its one
// segment; nothing for a path with more segments, which is not ours.
std::optional<QString> itemIdOf(const QHttpServerRequest &request) {
    const QStringList segments = request.url().path(QUrl::FullyEncoded).split(QLatin1Char('/'));
    if (segments.size() != 6) return std::nullopt;
    return QUrl::fromPercentEncoding(segments[4].toUtf8());
}

QHttpServerResponse noRoute() {
    return errorResponse(StatusCode::NotFound, "not_found");
}

void record(const QHttpServerRequest &request) {
    Json entry = Json::object();
    switch (request.method()) {
    case QHttpServerRequest::Method::Get: entry["method"] = "GET"; break;
    case QHttpServerRequest::Method::Post: entry["method"] = "POST"; break;
    default: entry["method"] = "OTHER"; break;
    }
    entry["path"] = request.url().path(QUrl::FullyEncoded).toStdString();
    entry["body"] = QString::fromUtf8(request.body().left(kLoggedBodyBytes)).toStdString();
    entry["profile"] = headerValue(request, "X-Viewing-Profile-Id").toStdString();
    entry["authorized"] = !headerValue(request, "Authorization").isEmpty();
    state().requests.push_back(std::move(entry));
    if (state().requests.size() > kLoggedRequests) state().requests.pop_front();
}

QHttpServerResponse noContent() {
    return QHttpServerResponse(StatusCode::NoContent);
}

QHttpServerResponse playback(const EmulatorContext &context, const QHttpServerRequest &request) {
    const auto itemId = itemIdOf(request);
    if (!itemId) return noRoute();
    record(request);
    const QString &id = *itemId;
    if (auto failure = scriptedFailure(id)) return std::move(*failure);
    if (const Refusal *r = refusalFor(id)) return refusalResponse(*r);
    if (refusesForViewingProfile(request, id)) return serviceError(403, "AGE_RESTRICTED");
    if (id == kMalformedId) return malformedResponse();
    if (id == kBadTypeId) return jsonResponse(Json{{"data", badTypeManifest()}});
    const PlaybackSample *sample = findPlaybackSample(id);
    if (!sample) return serviceError(404, "NOT_FOUND");
    return jsonResponse(Json{{"data", playbackManifestJson(*sample, originOf(request), context.mediaDir, now())}});
}

QHttpServerResponse playbackBatch(const EmulatorContext &context, const QHttpServerRequest &request) {
    record(request);
    const auto body = json::tryParse(request.body().toStdString());
    if (!body || !body->is_object() || !body->contains("ids") || !(*body)["ids"].is_array())
        return serviceError(400, "VALIDATION_ERROR");
    QStringList ids;
    for (const Json &id : (*body)["ids"])
        if (id.is_string()) ids << json::toQString(id.get<std::string>());
    for (const QString &id : ids) {
        if (auto failure = scriptedFailure(id)) return std::move(*failure);
        if (const Refusal *r = refusalFor(id)) return refusalResponse(*r);
        if (id == kMalformedId) return malformedResponse();
        if (id == QLatin1String("batch-list")) return jsonResponse(Json{{"data", Json::array()}});
    }
    Json data = Json::object();
    for (const QString &id : ids) {
        const PlaybackSample *sample = findPlaybackSample(id);
        if (id == kBadTypeId) data[id.toStdString()] = badTypeManifest();
        else if (sample) data[id.toStdString()] = playbackManifestJson(*sample, originOf(request), context.mediaDir, now());
        else data[id.toStdString()] = nullptr;
    }
    return jsonResponse(Json{{"data", data}});
}

// Progress and view: recorded, then accepted for sample items.
QHttpServerResponse report(const QHttpServerRequest &request) {
    const auto itemId = itemIdOf(request);
    if (!itemId) return noRoute();
    record(request);
    const QString &id = *itemId;
    if (auto failure = scriptedFailure(id)) return std::move(*failure);
    if (const Refusal *r = refusalFor(id)) return refusalResponse(*r);
    if (id == kMalformedId) return malformedResponse();
    if (!findPlaybackSample(id)) return serviceError(404, "NOT_FOUND");
    if (!json::tryParse(request.body().toStdString())) return serviceError(400, "VALIDATION_ERROR");
    return noContent();
}

QHttpServerResponse externalPlaybackUrl(const QHttpServerRequest &request) {
    const auto itemId = itemIdOf(request);
    if (!itemId) return noRoute();
    record(request);
    const QString &id = *itemId;
    if (auto failure = scriptedFailure(id)) return std::move(*failure);
    if (const Refusal *r = refusalFor(id)) return refusalResponse(*r);
    if (id == kMalformedId) return malformedResponse();
    if (refusesForViewingProfile(request, id)) return serviceError(403, "AGE_RESTRICTED");
    if (id == QLatin1String("nourl-1")) return jsonResponse(Json::object());
    if (id == QLatin1String("numurl-1")) return jsonResponse(Json{{"url", 42}});
    const PlaybackSample *sample = findPlaybackSample(id);
    if (!sample || sample->variants.isEmpty()) return serviceError(404, "NOT_FOUND");
    // The "fhd" rendition when there is one, valid for 6 h: outside players cannot re-sign.
    const PlaybackRendition *chosen = &sample->variants.first();
    for (const PlaybackRendition &r : sample->variants)
        if (r.quality == QLatin1String("fhd")) chosen = &r;
    const QDateTime expiresAt = now().addSecs(6 * 3600);
    Json body = Json::object();
    body["url"] = signedMediaUrl(originOf(request), chosen->file, expiresAt).toStdString();
    body["expires_at"] = json::formatDateTime(expiresAt);
    return jsonResponse(body);
}

} // namespace

void registerPlaybackRoutes(QHttpServer &server, EmulatorContext &context) {
    using Method = QHttpServerRequest::Method;
    server.route(QStringLiteral("/api/v1/media/playback-batch"), Method::Post,
                 [&context](const QHttpServerRequest &request) { return playbackBatch(context, request); });
    server.route(QStringLiteral("/api/v1/media/<arg>/playback"), Method::Get,
                 [&context](const QUrl &, const QHttpServerRequest &request) { return playback(context, request); });
    server.route(QStringLiteral("/api/v1/media/<arg>/progress"), Method::Post,
                 [](const QUrl &, const QHttpServerRequest &request) { return report(request); });
    server.route(QStringLiteral("/api/v1/media/<arg>/view"), Method::Post,
                 [](const QUrl &, const QHttpServerRequest &request) { return report(request); });
    server.route(QStringLiteral("/api/v1/media/<arg>/external-playback-url"), Method::Post,
                 [](const QUrl &, const QHttpServerRequest &request) { return externalPlaybackUrl(request); });
    server.route(QStringLiteral("/subtitles/<arg>"), Method::Get, [](const QString &name) {
        if (const auto vtt = sampleSubtitle(name))
            return QHttpServerResponse(QByteArrayLiteral("text/vtt; charset=utf-8"), *vtt, StatusCode::Ok);
        return errorResponse(StatusCode::NotFound, "not_found");
    });

    server.route(QStringLiteral("/api/v1/_test/playback/requests"), Method::Get,
                 [] {
                     Json log = Json::array();
                     for (const Json &entry : state().requests) log.push_back(entry);
                     return jsonResponse(Json{{"data", std::move(log)}});
                 });
    server.route(QStringLiteral("/api/v1/_test/playback/clock"), Method::Put, [](const QHttpServerRequest &request) {
        const auto body = json::tryParse(request.body().toStdString());
        const auto when = body ? json::lenient<QDateTime>(*body, "now") : std::nullopt;
        if (!when) return serviceError(400, "VALIDATION_ERROR");
        state().frozenNow = when->toUTC();
        return noContent();
    });
    server.route(QStringLiteral("/api/v1/_test/playback/failures"), Method::Put,
                 [](const QHttpServerRequest &request) {
                     const auto body = json::tryParse(request.body().toStdString());
                     if (!body) return serviceError(400, "VALIDATION_ERROR");
                     const auto id = json::lenient<QString>(*body, "id");
                     const int count = json::lenient<int>(*body, "count").value_or(0);
                     const int status = json::lenient<int>(*body, "status").value_or(0);
                     if (!id || count <= 0 || status < 400 || status > 599) return serviceError(400, "VALIDATION_ERROR");
                     state().failures.insert(
                         *id, ScriptedFailure{count, status, json::lenient<std::string>(*body, "code").value_or("SCRIPTED")});
                     return noContent();
                 });
    server.route(QStringLiteral("/api/v1/_test/playback"), Method::Delete, [] {
        state() = PlaybackState{};
        return noContent();
    });
}

} // namespace vel::emulator
