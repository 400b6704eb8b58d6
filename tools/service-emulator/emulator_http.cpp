#include "emulator_http.h"

#include <QHttpServerRequest>

namespace vel::emulator {
namespace {

const QByteArray kJson = QByteArrayLiteral("application/json");

} // namespace

QByteArray errorBody(std::string_view code, std::string_view message) {
    Json body = Json::object();
    body["error"] = std::string(code);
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

} // namespace vel::emulator
