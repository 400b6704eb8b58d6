/*
 * Builds the emulator's answers either as returned objects or by writing to a responder, with
 * errorBody behind the errors of both. It also handles answers armed by tests: readArmedAnswer
 * turns a request body into an entry, and takeArmedAnswer spends entries from a list the caller
 * owns.
 */
#include "emulator_http.h"

#include <QHttpServerRequest>

namespace vel::emulator {
namespace {

const QByteArray kJson = QByteArrayLiteral("application/json");

} // namespace

QByteArray errorBody(std::string_view code, std::string_view message) {
    Json body = Json::object();
    body["error"] = std::string(code);
    // Without a message the key is left out, so the code NOT_FOUND alone gives
    // {"error":"NOT_FOUND"}.
    if (!message.empty()) body["message"] = std::string(message);
    return json::dumpBytes(body);
}

QHttpServerResponse jsonResponse(const Json &body, StatusCode status) {
    return QHttpServerResponse(kJson, json::dumpBytes(body), status);
}

QHttpServerResponse errorResponse(StatusCode status, std::string_view code, std::string_view message) {
    return QHttpServerResponse(kJson, errorBody(code, message), status);
}

void writeResponse(QHttpServerResponder &responder, const QHttpServerRequest &request, StatusCode status,
                   const Headers &headers, const QByteArray &body, std::optional<qint64> length) {
    responder.writeStatusLine(status);
    for (const auto &[name, value] : headers) responder.writeHeader(name, value);
    // Added to each answer, so `headers` must not bring a Content-Length of its own.
    responder.writeHeader(QByteArrayLiteral("Content-Length"), QByteArray::number(length.value_or(body.size())));
    // writeBody() also ends the header block, so it runs for HEAD too, with nothing.
    responder.writeBody(request.method() == QHttpServerRequest::Method::Head ? QByteArray() : body);
}

void writeError(QHttpServerResponder &responder, const QHttpServerRequest &request, StatusCode status,
                std::string_view code, std::string_view message) {
    writeResponse(responder, request, status, {{QByteArrayLiteral("Content-Type"), kJson}}, errorBody(code, message));
}

QByteArray headerValue(const QHttpServerRequest &request, QByteArrayView name) {
    for (const auto &[key, value] : request.headers()) {
        if (QByteArrayView(key).compare(name, Qt::CaseInsensitive) == 0) return value;
    }
    return {};
}

std::optional<ArmedAnswer> readArmedAnswer(const QByteArray &body, const char *keyField) {
    const auto parsed = json::tryParse(body.toStdString());
    if (!parsed || !parsed->is_object()) return std::nullopt;
    ArmedAnswer a;
    a.path = json::lenient<QString>(*parsed, keyField).value_or(QString());
    a.count = json::lenient<int>(*parsed, "count").value_or(1);
    a.status = json::lenient<int>(*parsed, "status").value_or(500);
    // Left unset when absent, so a caller can tell no body from an empty one.
    if (auto raw = json::lenient<std::string>(*parsed, "body")) a.body = QByteArray::fromStdString(*raw);
    a.code = json::lenient<std::string>(*parsed, "code").value_or("INTERNAL_ERROR");
    if (auto retry = json::lenient<std::string>(*parsed, "retry_after")) a.retryAfter = QByteArray::fromStdString(*retry);
    a.delayMs = json::lenient<int>(*parsed, "delay_ms").value_or(0);
    // A missing path has become an empty string by now. Status 100 and 599 pass, 99 and 600 do
    // not.
    if (a.path.isEmpty() || a.status < 100 || a.status > 599) return std::nullopt;
    return a;
}

std::optional<ArmedAnswer> takeArmedAnswer(QList<ArmedAnswer> &armed, const QString &apiPath) {
    for (qsizetype i = 0; i < armed.size(); ++i) {
        ArmedAnswer &a = armed[i];
        // The added slash keeps matches to whole segments: /media/a covers /media/a/related but
        // not /media/ab. The first match in list order wins, even if a later one is more exact.
        if (apiPath != a.path && !apiPath.startsWith(a.path + QLatin1Char('/'))) continue;
        // Copied first, because `a` refers into the list and removeAt ends that reference. With
        // count 2 the first call leaves 1, and the second reaches 0 and drops the entry.
        ArmedAnswer taken = a;
        if (--a.count <= 0) armed.removeAt(i);
        return taken;
    }
    return std::nullopt;
}

} // namespace vel::emulator
