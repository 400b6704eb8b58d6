#pragma once
// Response helpers shared by every route group, so all JSON answers and error
// bodies of the emulator look alike.

#include "core/utils/json.h"

#include <QByteArray>
#include <QHttpServerResponse>
#include <QList>
#include <QString>

#include <optional>
#include <string>
#include <string_view>
#include <utility>

class QHttpServerRequest;

namespace vel::emulator {

using StatusCode = QHttpServerResponse::StatusCode;
using Headers = QList<std::pair<QByteArray, QByteArray>>;

// {"error": code} plus "message" when one is given: the body of every error answer.
QByteArray errorBody(std::string_view code, std::string_view message = {});

// For handlers that return their answer: `body` as compact JSON with
// Content-Type application/json.
QHttpServerResponse jsonResponse(const Json &body, StatusCode status = StatusCode::Ok);
// errorBody(code, message) with `status`.
QHttpServerResponse errorResponse(StatusCode status, std::string_view code, std::string_view message = {});

// For handlers that may see HEAD. QHttpServer 6.4 writes a response's body
// whatever the method, and a client reads a body after a HEAD answer as the
// start of the next answer on that connection; these leave it out.
// Content-Length is `length` when given (what a GET would carry), else the
// size of `body`.
void writeResponse(QHttpServerResponder &responder, const QHttpServerRequest &request, StatusCode status,
                   const Headers &headers, const QByteArray &body, std::optional<qint64> length = std::nullopt);
void writeError(QHttpServerResponder &responder, const QHttpServerRequest &request, StatusCode status,
                std::string_view code, std::string_view message = {});

// The value of a request header, matched without regard to case; empty when absent.
QByteArray headerValue(const QHttpServerRequest &request, QByteArrayView name);

// An answer a test arms for the requests below an API path: how many times,
// with which status, body or error code, Retry-After and delay.
struct ArmedAnswer {
    QString path;
    int count = 1;
    int status = 500;
    std::optional<QByteArray> body;
    std::string code;
    QByteArray retryAfter;
    int delayMs = 0;
};
// Reads a test's JSON body ({keyField, count, status, body, code,
// retry_after, delay_ms}); none when it is malformed, names no path or an
// impossible status.
std::optional<ArmedAnswer> readArmedAnswer(const QByteArray &body, const char *keyField);
// Takes one use of the first answer armed for `apiPath` or a path above it.
std::optional<ArmedAnswer> takeArmedAnswer(QList<ArmedAnswer> &armed, const QString &apiPath);

} // namespace vel::emulator
