// The twelve configuration mirrors, "/m1/config.json" to "/m12/config.json",
// each serving the same envelope signed with the key given by --config-key
// (without that option every mirror answers 404). The payload's API address is
// this emulator's TLS origin unless a test sets another.
//
// Test hooks, not part of the service's API (mirrors are named by their path
// number, 1 to 12):
//   PUT    /api/v1/_test/config {"serial":N,"api_base_url":"…"}  what the
//          mirrors sign from now on (serial 1 and the TLS origin at first)
//   PUT    /api/v1/_test/config/mirrors {"mirror":N,"mode":M,"count":C}  the
//          next C requests to that mirror (every one when C is absent) answer:
//            "tampered"    an envelope whose payload was changed after signing
//            "old_serial"  a valid envelope one serial below the current one
//            "oversize"    200 with a body of 65,537 bytes
//            "slow"        the head of a 200, then nothing at all
//            "404", "503"  that status
//            "302"         a redirect to the next mirror
//            "malformed"   200 with a body that is not JSON
//   GET    /api/v1/_test/config/requests  {"data":[mirror number, …]} in arrival order
//   DELETE /api/v1/_test/config  back to the start

#include "emulator_http.h"
#include "emulator_routes.h"

#include "config_signing.h"
#include "core/build_config.h"

#include <QHash>
#include <QHttpServer>
#include <QTcpSocket>

#include <memory>
#include <optional>

namespace vel::emulator {
namespace {

struct MirrorScript {
    QString mode;
    int remaining = -1; // -1: every request
};

struct ConfigState {
    qint64 serial = 1;
    std::optional<QString> apiBaseUrl;
    QHash<int, MirrorScript> scripts;
    QList<int> requests;
};

ConfigState &configState() {
    static ConfigState s;
    return s;
}

QByteArray payloadFor(const EmulatorContext &context, qint64 serial) {
    const QString base = configState().apiBaseUrl.value_or(QStringLiteral("https://127.0.0.1:%1").arg(context.tlsPort));
    Json payload = {
        {"schema_version", 1},
        {"config_serial", serial},
        {"app", {{"name", "Velnoria"}, {"minimum_supported_version", "0.1.0"}}},
        {"api", {{"base_url", base.toStdString()}, {"version", "v1"}}},
        {"update",
         {{"enabled", false},
          {"mandatory", false},
          {"latest_version", "0.1.0"},
          {"download_url", (base + QStringLiteral("/download")).toStdString()},
          {"sha256", nullptr},
          {"release_notes", Json::array()}}},
    };
    return json::dumpBytes(payload);
}

// The next scripted answer of a mirror, counted down.
QString takeMode(int mirror) {
    auto it = configState().scripts.find(mirror);
    if (it == configState().scripts.end()) return {};
    const QString mode = it->mode;
    if (it->remaining > 0 && --it->remaining == 0) configState().scripts.erase(it);
    return mode;
}

void serveMirror(const EmulatorContext &context, int mirror, const QHttpServerRequest &request,
                 QHttpServerResponder &responder) {
    configState().requests.append(mirror);
    if (!context.configKey) {
        writeError(responder, request, StatusCode::NotFound, "no_config_key");
        return;
    }
    const signing::SigningKey &key = *context.configKey;
    const QString keyId = QString::fromLatin1(build::kConfigKeyId);
    const QString mode = takeMode(mirror);
    const Headers json{{QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")}};
    if (mode == QLatin1String("404") || mode == QLatin1String("503")) {
        writeError(responder, request, mode == QLatin1String("404") ? StatusCode::NotFound : StatusCode::ServiceUnavailable,
                   "scripted");
        return;
    }
    if (mode == QLatin1String("302")) {
        const QByteArray next = "/m" + QByteArray::number(mirror % 12 + 1) + "/config.json";
        writeResponse(responder, request, StatusCode::Found, {{QByteArrayLiteral("Location"), next}}, {});
        return;
    }
    if (mode == QLatin1String("malformed")) {
        writeResponse(responder, request, StatusCode::Ok, json, QByteArrayLiteral("{\"format\": not json"));
        return;
    }
    if (mode == QLatin1String("oversize")) {
        writeResponse(responder, request, StatusCode::Ok, json, QByteArray(65537, ' '));
        return;
    }
    if (mode == QLatin1String("slow")) {
        // The head promises a body that never comes; the client's own
        // time-out has to end the request.
        responder.writeStatusLine(StatusCode::Ok);
        responder.writeHeader(QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json"));
        responder.writeHeader(QByteArrayLiteral("Content-Length"), QByteArrayLiteral("1000"));
        responder.writeBody(QByteArray());
        return;
    }
    if (mode == QLatin1String("tampered")) {
        QByteArray payload = payloadFor(context, configState().serial);
        const QByteArray signature = key.sign(payload);
        payload.replace("\"Velnoria\"", "\"Velnorix\"");
        Json envelope = {{"format", "vel-signed-config/1"},
                         {"key_id", keyId.toStdString()},
                         {"payload", payload.toBase64().toStdString()},
                         {"signature", signature.toBase64().toStdString()}};
        writeResponse(responder, request, StatusCode::Ok, json, json::dumpBytes(envelope));
        return;
    }
    const qint64 serial = mode == QLatin1String("old_serial") ? std::max<qint64>(1, configState().serial - 1) : configState().serial;
    writeResponse(responder, request, StatusCode::Ok, json,
                  signing::makeEnvelope(key, keyId, payloadFor(context, serial)));
}

QHttpServerResponse configNoContent() {
    return QHttpServerResponse(StatusCode::NoContent);
}

} // namespace

void registerConfigRoutes(QHttpServer &server, EmulatorContext &context) {
    using Method = QHttpServerRequest::Method;
    server.route(QStringLiteral("/<arg>/config.json"), Method::Get,
                 [&context](const QString &mirrorName, const QHttpServerRequest &request,
                            QHttpServerResponder &&responder) {
                     bool ok = false;
                     const int mirror = mirrorName.startsWith(QLatin1Char('m')) ? mirrorName.mid(1).toInt(&ok) : 0;
                     if (!ok || mirror < 1 || mirror > 12) {
                         writeError(responder, request, StatusCode::NotFound, "not_found");
                         return;
                     }
                     serveMirror(context, mirror, request, responder);
                 });
    server.route(QStringLiteral("/api/v1/_test/config"), Method::Put, [](const QHttpServerRequest &request) {
        const auto body = json::tryParse(request.body().toStdString());
        if (!body || !body->is_object()) return errorResponse(StatusCode::BadRequest, "VALIDATION_ERROR");
        if (const auto serial = json::lenient<std::int64_t>(*body, "serial")) configState().serial = *serial;
        if (const auto base = json::lenient<QString>(*body, "api_base_url")) configState().apiBaseUrl = *base;
        return configNoContent();
    });
    server.route(QStringLiteral("/api/v1/_test/config/mirrors"), Method::Put, [](const QHttpServerRequest &request) {
        const auto body = json::tryParse(request.body().toStdString());
        const int mirror = body ? json::lenient<int>(*body, "mirror").value_or(0) : 0;
        const auto mode = body ? json::lenient<QString>(*body, "mode") : std::nullopt;
        if (mirror < 1 || mirror > 12 || !mode) return errorResponse(StatusCode::BadRequest, "VALIDATION_ERROR");
        const int count = json::lenient<int>(*body, "count").value_or(-1);
        configState().scripts.insert(mirror, MirrorScript{*mode, count > 0 ? count : -1});
        return configNoContent();
    });
    server.route(QStringLiteral("/api/v1/_test/config/requests"), Method::Get, [] {
        Json list = Json::array();
        for (const int mirror : std::as_const(configState().requests)) list.push_back(mirror);
        return jsonResponse(Json{{"data", std::move(list)}});
    });
    server.route(QStringLiteral("/api/v1/_test/config"), Method::Delete, [] {
        configState() = ConfigState{};
        return configNoContent();
    });
}

} // namespace vel::emulator
