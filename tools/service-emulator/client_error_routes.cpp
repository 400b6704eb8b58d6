// Client error reports: POST /api/v1/client-errors keeps what it receives and
// answers 202, or what a test scripted.
//
// Test hooks, not part of the service's API:
//   GET    /api/v1/_test/client-errors  {"data":[{"body": the raw text,
//          "content_type", "authorized": whether an Authorization header came}]}
//   PUT    /api/v1/_test/client-errors/answers {"status":429|500,"retry_after":"120",
//          "silent":true,"count":C}  the next C reports (1 when absent) get that
//          status (with Retry-After when given), or no answer at all when silent
//   DELETE /api/v1/_test/client-errors  forgets the reports and the scripts

#include "emulator_http.h"
#include "emulator_routes.h"

#include <QHttpServer>

#include <deque>
#include <optional>

namespace vel::emulator {
namespace {

struct ScriptedAnswer {
    int status = 0;
    std::optional<QByteArray> retryAfter;
    bool silent = false;
};

struct ClientErrorState {
    std::deque<Json> reports; // the latest 1,000
    std::deque<ScriptedAnswer> answers;
};

ClientErrorState &clientErrorState() {
    static ClientErrorState s;
    return s;
}

void receive(const QHttpServerRequest &request, QHttpServerResponder &responder) {
    clientErrorState().reports.push_back(Json{{"body", request.body().left(64 * 1024).toStdString()},
                                   {"content_type", headerValue(request, "Content-Type").toStdString()},
                                   {"authorized", !headerValue(request, "Authorization").isEmpty()}});
    if (clientErrorState().reports.size() > 1000) clientErrorState().reports.pop_front();
    if (clientErrorState().answers.empty()) {
        writeResponse(responder, request, StatusCode::Accepted, {}, {});
        return;
    }
    const ScriptedAnswer answer = clientErrorState().answers.front();
    clientErrorState().answers.pop_front();
    if (answer.silent) return; // the connection stays open with no answer
    Headers headers{{QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")}};
    if (answer.retryAfter) headers.append({QByteArrayLiteral("Retry-After"), *answer.retryAfter});
    writeResponse(responder, request, StatusCode(answer.status), headers, errorBody("scripted"));
}

} // namespace

void registerClientErrorRoutes(QHttpServer &server, EmulatorContext &) {
    using Method = QHttpServerRequest::Method;
    server.route(QStringLiteral("/api/v1/client-errors"), Method::Post,
                 [](const QHttpServerRequest &request, QHttpServerResponder &&responder) { receive(request, responder); });
    server.route(QStringLiteral("/api/v1/_test/client-errors"), Method::Get, [] {
        Json list = Json::array();
        for (const Json &report : clientErrorState().reports) list.push_back(report);
        return jsonResponse(Json{{"data", std::move(list)}});
    });
    server.route(QStringLiteral("/api/v1/_test/client-errors/answers"), Method::Put,
                 [](const QHttpServerRequest &request) {
                     const auto body = json::tryParse(request.body().toStdString());
                     if (!body || !body->is_object()) return errorResponse(StatusCode::BadRequest, "VALIDATION_ERROR");
                     ScriptedAnswer answer;
                     answer.silent = json::lenient<bool>(*body, "silent").value_or(false);
                     answer.status = json::lenient<int>(*body, "status").value_or(0);
                     if (const auto retry = json::lenient<std::string>(*body, "retry_after"))
                         answer.retryAfter = QByteArray::fromStdString(*retry);
                     if (!answer.silent && (answer.status < 200 || answer.status > 599))
                         return errorResponse(StatusCode::BadRequest, "VALIDATION_ERROR");
                     const int count = std::max(1, json::lenient<int>(*body, "count").value_or(1));
                     for (int i = 0; i < count; ++i) clientErrorState().answers.push_back(answer);
                     return QHttpServerResponse(StatusCode::NoContent);
                 });
    server.route(QStringLiteral("/api/v1/_test/client-errors"), Method::Delete, [] {
        clientErrorState() = ClientErrorState{};
        return QHttpServerResponse(StatusCode::NoContent);
    });
}

} // namespace vel::emulator
