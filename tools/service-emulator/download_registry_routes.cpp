// The account's download registry, kept in memory per account (the one the
// bearer token was issued to, so a new sign-in finds the same rows). Every
// request without a live token (none, unknown, expired or signed out)
// answers 401.
//   GET    /api/v1/downloads[?page_size=]   {"data":[{"id","media_id","quality",
//              "bytes","device_id","status","subtitle_langs"}]}, oldest first
//   POST   /api/v1/downloads {"media_id", "quality", "bytes", "device_id",
//              "status", "subtitle_langs"}      201 the row; a row of the same
//              media id, quality and device is replaced in place (200)
//   DELETE /api/v1/downloads/{id} [{"device_id"}]  204: the row of that id, or
//              the rows of that media id (of that device when one is given)
// Ids arrive as one percent-encoded segment, so these are served from the
// missing-route handler, which sees the path as sent.
//
// Test hooks, not part of the service's API:
//   GET    /api/v1/_test/downloads/registry  {"requests":[{"method","path",
//          "authorized","body"}],"rows":[rows of every caller]}
//   PUT    /api/v1/_test/downloads/registry/rows {"rows":[...]}: rows of other
//          devices for the account of this request's token, as given
//   PUT    /api/v1/_test/downloads/registry/failures {"path","count","status",
//          "code","body","drop"}: the next `count` registry requests at or
//          below `path` (e.g. "/downloads") answer `status`, with `body` as raw
//          text when given; "drop": true closes the connection unanswered
//   DELETE /api/v1/_test/downloads/registry  forgets everything

#include "emulator_http.h"
#include "emulator_routes.h"

#include <QHttpServer>
#include <QTcpSocket>
#include <QUrlQuery>

#include <deque>
#include <map>

namespace vel::emulator {
namespace {

// Keeps a list of downloads per account and serves list, add and remove on it.
// serveUnroutedDownloadRegistryRequest filters path and method, logs the request, resolves the
// account from the bearer token, plays an armed failure if one matches, and only then hands over
// to serveList, servePush or serveRemove. The test hooks work on the same RegistryState: they read
// the log and rows, add rows, arm failures and reset it all. Armed failures are held in two
// parallel lists that must change together.
struct RegistryFailure {
    ArmedAnswer answer;
    bool drop = false;
};

struct RegistryState {
    std::deque<Json> requests;
    QList<ArmedAnswer> armed;
    QList<bool> armedDrops; // beside `armed`, one per entry
    // Within an account rows stay in the order they were added, which gives the list its
    // oldest-first order.
    std::map<QString, std::vector<Json>> rows; // by account
    // Counts up for each new row and is not lowered when a row is removed, so an id is not handed
    // out twice until the state is reset.
    int nextRow = 1;
};

RegistryState &registryState() {
    static RegistryState s;
    return s;
}

const char *registryMethodName(QHttpServerRequest::Method method) {
    switch (method) {
    case QHttpServerRequest::Method::Get: return "GET";
    case QHttpServerRequest::Method::Post: return "POST";
    case QHttpServerRequest::Method::Delete: return "DELETE";
    // Does not occur in the log, as the only caller lets through just the three methods above.
    default: return "OTHER";
    }
}

void registryWrite(QHttpServerResponder &responder, const QHttpServerRequest &request, StatusCode status,
                   const Json &body) {
    writeResponse(responder, request, status, {{"Content-Type", "application/json"}}, json::dumpBytes(body));
}

// Uses up one count of the first armed failure that covers the path, in the order they were armed.
std::optional<RegistryFailure> takeRegistryFailure(const QString &apiPath) {
    RegistryState &state = registryState();
    for (qsizetype i = 0; i < state.armed.size(); ++i) {
        ArmedAnswer &a = state.armed[i];
        // The added slash keeps the match to whole segments: "/downloads" covers "/downloads" and
        // "/downloads/dr1" but not "/downloads2".
        if (apiPath != a.path && !apiPath.startsWith(a.path + QLatin1Char('/'))) continue;
        // Copied before the count goes down, because removing the entry below leaves the reference
        // a dangling.
        RegistryFailure taken{a, state.armedDrops.value(i)};
        if (--a.count <= 0) {
            state.armed.removeAt(i);
            // Both lists lose the same index; otherwise each later failure would read the drop
            // flag of its neighbour.
            state.armedDrops.removeAt(i);
        }
        return taken;
    }
    return std::nullopt;
}

std::string textField(const Json &body, const char *key) {
    // A missing field reads as empty text, so two rows that both lack a device_id count as having
    // the same device.
    return json::lenient<std::string>(body, key).value_or(std::string());
}

void serveList(QHttpServerResponder &responder, const QHttpServerRequest &request, const QString &caller) {
    Json data = Json::array();
    // Absent or non-numeric text gives 0, which means no limit. With five rows, page_size=2
    // returns the two oldest.
    const int pageSize = QUrlQuery(request.url()).queryItemValue(QStringLiteral("page_size")).toInt();
    for (const Json &row : registryState().rows[caller]) {
        if (pageSize > 0 && int(data.size()) >= pageSize) break;
        data.push_back(row);
    }
    registryWrite(responder, request, StatusCode::Ok, Json{{"data", std::move(data)}});
}

void servePush(QHttpServerResponder &responder, const QHttpServerRequest &request, const QString &caller,
               const std::optional<Json> &body) {
    if (!body || !body->is_object() || textField(*body, "media_id").empty()) {
        registryWrite(responder, request, StatusCode::BadRequest, Json{{"code", "VALIDATION_ERROR"}});
        return;
    }
    RegistryState &state = registryState();
    std::vector<Json> &rows = state.rows[caller];
    Json row = Json::object();
    // Only these fields are taken over. An "id" sent by the client is dropped here, so it cannot
    // overwrite the one the registry assigns when the fields are copied below.
    for (const char *key : {"media_id", "quality", "bytes", "device_id", "status", "subtitle_langs"}) {
        const auto it = body->find(key);
        if (it != body->end()) row[key] = *it;
    }
    for (Json &existing : rows) {
        if (textField(existing, "media_id") == textField(row, "media_id")
            && textField(existing, "quality") == textField(row, "quality")
            && textField(existing, "device_id") == textField(row, "device_id")) {
            // The row keeps its id and its place, but its other fields come only from the new
            // request: a stored status is gone if the repeat does not send one.
            Json replaced{{"id", existing["id"]}};
            for (const auto &[k, v] : row.items()) replaced[k] = v;
            existing = replaced;
            registryWrite(responder, request, StatusCode::Ok, existing);
            return;
        }
    }
    // The first row after a reset becomes "dr1", the next "dr2", counted across all accounts.
    Json stored{{"id", "dr" + std::to_string(state.nextRow++)}};
    for (const auto &[k, v] : row.items()) stored[k] = v;
    rows.push_back(stored);
    registryWrite(responder, request, StatusCode::Created, stored);
}

// The id in the path may be a row id or a media id. The answer is 204 whether or not a row was
// removed, so repeating a delete does no harm.
void serveRemove(QHttpServerResponder &responder, const QHttpServerRequest &request, const QString &caller,
                 const QString &encodedId, const std::optional<Json> &body) {
    const std::string id = QUrl::fromPercentEncoding(encodedId.toUtf8()).toStdString();
    const std::string device = body && body->is_object() ? textField(*body, "device_id") : std::string();
    std::vector<Json> &rows = registryState().rows[caller];
    std::erase_if(rows, [&](const Json &row) {
        // A row id match ignores the device. For a media id, a given device narrows the removal:
        // with the same media on devices A and B, naming A leaves B's row.
        if (textField(row, "id") == id) return true;
        return textField(row, "media_id") == id && (device.empty() || textField(row, "device_id") == device);
    });
    writeResponse(responder, request, StatusCode::NoContent, {}, {});
}

} // namespace

// Returns false, with nothing logged or written, for paths and methods that do not belong to the
// registry. True means the request is dealt with, even if that was by closing the connection.
bool serveUnroutedDownloadRegistryRequest(const QHttpServerRequest &request, QHttpServerResponder &responder) {
    const QString encoded = request.url().path(QUrl::FullyEncoded);
    const QStringList segments = encoded.split(QLatin1Char('/'));
    // "", "api", "v1", "downloads"[, id]
    if (segments.size() < 4 || segments.size() > 5 || segments[1] != QLatin1String("api")
        || segments[2] != QLatin1String("v1") || segments[3] != QLatin1String("downloads")) {
        return false;
    }
    const auto method = request.method();
    const bool collection = segments.size() == 4;
    // The list takes GET and POST, a single entry only DELETE. A path ending in "/downloads/" has
    // an empty fifth segment and is passed over.
    if (!(collection && (method == QHttpServerRequest::Method::Get || method == QHttpServerRequest::Method::Post))
        && !(!collection && method == QHttpServerRequest::Method::Delete && !segments[4].isEmpty())) {
        return false;
    }

    QString logged = encoded;
    const QString query = request.url().query(QUrl::FullyEncoded);
    if (!query.isEmpty()) logged += QLatin1Char('?') + query;
    const auto body = json::tryParse(request.body().toStdString());
    const QByteArray authorization = headerValue(request, "Authorization");
    RegistryState &state = registryState();
    // Logged before the account is checked, so refused requests show up too. The authorized flag
    // only says that something followed the seven characters of "Bearer "; a request with an
    // expired token is logged as true and still gets a 401. A body that did not parse is logged as
    // null.
    state.requests.push_back({{"method", registryMethodName(method)},
                              {"path", logged.toStdString()},
                              {"authorized", authorization.startsWith("Bearer ") && authorization.size() > 7},
                              {"body", body.value_or(Json())}});
    if (state.requests.size() > 1000) state.requests.pop_front();

    const std::optional<QString> account = bearerUserId(request);
    if (!account) {
        registryWrite(responder, request, StatusCode::Unauthorized, Json{{"code", "UNAUTHORIZED"}});
        return true;
    }
    // Comes after the account check, so a 401 does not use up a failure, and before the handlers,
    // so a failed request leaves the rows unchanged.
    if (const auto failure = takeRegistryFailure(encoded.mid(QStringLiteral("/api/v1").size()))) {
        if (failure->drop) {
            // Closes the connection at once without a response, which the client sees as a network
            // error and not as an HTTP status.
            if (QTcpSocket *socket = responder.socket()) socket->abort();
            return true;
        }
        const QByteArray text = failure->answer.body ? *failure->answer.body
                                                     : json::dumpBytes(Json{{"code", failure->answer.code}});
        writeResponse(responder, request, static_cast<StatusCode>(failure->answer.status),
                      {{"Content-Type", "application/json"}}, text);
        return true;
    }
    const QString &caller = *account;
    if (!collection) {
        serveRemove(responder, request, caller, segments[4], body);
    } else if (method == QHttpServerRequest::Method::Get) {
        serveList(responder, request, caller);
    } else {
        servePush(responder, request, caller, body);
    }
    return true;
}

// Registers the test hooks alone; the registry's own paths come in through the function above.
void registerDownloadRegistryRoutes(QHttpServer &server, EmulatorContext &) {
    using Method = QHttpServerRequest::Method;
    server.route(QStringLiteral("/api/v1/_test/downloads/registry"), Method::Get, [] {
        Json requests = Json::array();
        for (const Json &entry : registryState().requests) requests.push_back(entry);
        Json rows = Json::array();
        // Rows are grouped by account in key order, and oldest first within each account.
        for (const auto &[caller, list] : registryState().rows) {
            for (const Json &row : list) rows.push_back(row);
        }
        return jsonResponse(Json{{"requests", std::move(requests)}, {"rows", std::move(rows)}});
    });
    server.route(QStringLiteral("/api/v1/_test/downloads/registry/rows"), Method::Put,
                 [](const QHttpServerRequest &request) {
                     const auto parsed = json::tryParse(request.body().toStdString());
                     const std::optional<QString> account = bearerUserId(request);
                     if (!account) return errorResponse(StatusCode::Unauthorized, "UNAUTHORIZED");
                     // The key has to be checked before it is read, because the parsed body is
                     // const and indexing it cannot add a missing key.
                     if (!parsed || !parsed->is_object() || !parsed->contains("rows") || !(*parsed)["rows"].is_array()) {
                         return errorResponse(StatusCode::BadRequest, "bad_request");
                     }
                     std::vector<Json> &rows = registryState().rows[*account];
                     // Stored without the field filter or the id that servePush applies, so a test
                     // that wants to remove a row by its id has to supply one.
                     for (const Json &row : (*parsed)["rows"]) rows.push_back(row);
                     return QHttpServerResponse(StatusCode::NoContent);
                 });
    server.route(QStringLiteral("/api/v1/_test/downloads/registry/failures"), Method::Put,
                 [](const QHttpServerRequest &request) {
                     // The body is read twice: readArmedAnswer takes the fields shared with other
                     // endpoints, while drop exists only here and is picked from the parsed Json.
                     const auto parsed = json::tryParse(request.body().toStdString());
                     auto answer = readArmedAnswer(request.body(), "path");
                     if (!answer || !parsed) return errorResponse(StatusCode::BadRequest, "bad_request");
                     registryState().armed.push_back(*answer);
                     // Added right after the answer so that both lists keep the same length and
                     // order.
                     registryState().armedDrops.push_back(json::lenient<bool>(*parsed, "drop").value_or(false));
                     return QHttpServerResponse(StatusCode::NoContent);
                 });
    server.route(QStringLiteral("/api/v1/_test/downloads/registry"), Method::Delete, [] {
        // Also sets nextRow back to 1, so row ids start at "dr1" again.
        registryState() = RegistryState();
        return QHttpServerResponse(StatusCode::NoContent);
    });
}

} // namespace vel::emulator
