// Push tokens: POST and DELETE /api/v1/devices/fcm-token {"token"} answer 204
// with a bearer, 401 without one, 400 without a token.
//
// Test hooks, not part of the service's API:
//   GET    /api/v1/_test/devices/fcm-token  {"data":[{"method","token"}]}
//   PUT    /api/v1/_test/devices/fcm-token/answers {"status":500,"count":C}
//          the next C requests (1 when absent) get that status
//   DELETE /api/v1/_test/devices/fcm-token  forgets the requests and the scripts

#include "emulator_http.h"
#include "emulator_routes.h"

#include <QHttpServer>

#include <deque>

namespace vel::emulator {
namespace {

// Plays the part of the push token endpoint and lets tests script its answers. POST and DELETE
// both go through receive, which checks the bearer and the token, logs the request and then
// answers with the next scripted status or 204. The log and the queue of statuses live in one
// process-wide state shared with the test hooks.
struct DeviceTokenState {
    std::deque<Json> requests; // the latest 1,000
    std::deque<int> answers;
};

DeviceTokenState &deviceTokenState() {
    static DeviceTokenState s;
    return s;
}

QHttpServerResponse receive(const char *method, const QHttpServerRequest &request) {
    // The checks for the bearer and the token come first, so a refused request is neither logged
    // nor uses up a scripted answer.
    if (!headerValue(request, "Authorization").startsWith("Bearer ")) return errorResponse(StatusCode::Unauthorized, "UNAUTHORIZED");
    const auto body = json::tryParse(request.body().toStdString());
    const auto token = body && body->is_object() ? json::lenient<std::string>(*body, "token") : std::nullopt;
    if (!token || token->empty()) return errorResponse(StatusCode::BadRequest, "VALIDATION_ERROR");
    DeviceTokenState &state = deviceTokenState();
    state.requests.push_back(Json{{"method", method}, {"token", *token}});
    if (state.requests.size() > 1000) state.requests.pop_front();
    // Statuses are used in the order they were queued, by POST and DELETE alike. With status 500
    // and count 2 queued, the next two accepted requests get 500 and the third gets 204; all three
    // are logged.
    if (!state.answers.empty()) {
        const int status = state.answers.front();
        state.answers.pop_front();
        return errorResponse(StatusCode(status), "scripted");
    }
    return QHttpServerResponse(StatusCode::NoContent);
}

} // namespace

void registerDeviceTokenRoutes(QHttpServer &server, EmulatorContext &) {
    using Method = QHttpServerRequest::Method;
    server.route(QStringLiteral("/api/v1/devices/fcm-token"), Method::Post,
                 [](const QHttpServerRequest &request) { return receive("POST", request); });
    server.route(QStringLiteral("/api/v1/devices/fcm-token"), Method::Delete,
                 [](const QHttpServerRequest &request) { return receive("DELETE", request); });
    server.route(QStringLiteral("/api/v1/_test/devices/fcm-token"), Method::Get, [] {
        Json list = Json::array();
        for (const Json &entry : deviceTokenState().requests) list.push_back(entry);
        return jsonResponse(Json{{"data", std::move(list)}});
    });
    server.route(QStringLiteral("/api/v1/_test/devices/fcm-token/answers"), Method::Put, [](const QHttpServerRequest &request) {
        const auto body = json::tryParse(request.body().toStdString());
        // An unreadable body or a missing status becomes 0, which the range check refuses. Passing
        // that check also proves that body holds an object, so it can be dereferenced for count.
        const int status = body && body->is_object() ? json::lenient<int>(*body, "status").value_or(0) : 0;
        if (status < 200 || status > 599) return errorResponse(StatusCode::BadRequest, "VALIDATION_ERROR");
        // A count of 0 or less is raised to 1.
        const int count = std::max(1, json::lenient<int>(*body, "count").value_or(1));
        for (int i = 0; i < count; ++i) deviceTokenState().answers.push_back(status);
        return QHttpServerResponse(StatusCode::NoContent);
    });
    server.route(QStringLiteral("/api/v1/_test/devices/fcm-token"), Method::Delete, [] {
        deviceTokenState() = {};
        return QHttpServerResponse(StatusCode::NoContent);
    });
}

} // namespace vel::emulator
