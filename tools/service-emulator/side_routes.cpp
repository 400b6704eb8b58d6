// The side features' endpoints:
//   GET    /api/v1/devices                 {"data":[device…]}; the sample list has
//          the current device (id 1) and two others
//   DELETE /api/v1/devices/{id}            204; every record with that id goes; 404
//          for an unknown id
//   GET    /api/v1/releases                the sample catalog, without credentials
//   POST   /api/v1/telegram/link           a new code {"data":{code, deep_link,
//          expires_at, bot_username}}, valid 10 minutes unless a test sets it
//   GET    /api/v1/telegram/link           {"linked", "username", "first_name", "linked_at", "bot_username"}
//   DELETE /api/v1/telegram/link           204; the chat is no longer linked
//   POST   /api/v1/media/{id}/telegram-share  409 TELEGRAM_NOT_LINKED without a link,
//          404 for an unknown id, 422 TELEGRAM_AUDIO_ONLY for anything but a song,
//          else {"status":"queued","delivery":"direct"} (or the bot link a test sets)
//   GET    /api/v1/media/{id}/report-form  the sample form; 404 for an unknown id
//   POST   /api/v1/media/{id}/reports      {"id": n, "status": "received"}
// Everything but the releases answers 401 without a bearer token. Ids arrive
// as one percent-encoded segment, so these are served from the missing-route
// handler, which sees the path as sent.
//
// Test hooks, not part of the service's API:
//   GET    /api/v1/_test/side/requests {"data":[{"method","path","body","authorized"}]}
//   PUT    /api/v1/_test/side/answers  {"path","count","status","code","retry_after",
//          "body","delay_ms"}: the next `count` requests whose encoded API path is
//          `path` answer that way (status 200 with a raw body scripts a reply)
//   PUT    /api/v1/_test/side/telegram {"link": true} links the chat of the latest code
//          (with "username", "first_name", "linked_at" when given); {"expires_in_ms": n}
//          sets how long codes minted from now on stay valid; {"share_link": "…"}
//          makes sends answer with that bot link instead of a direct delivery
//   DELETE /api/v1/_test/side          forgets the log, the answers and the state

#include "emulator_http.h"
#include "emulator_routes.h"

#include "core/data/demo_catalog.h"

#include <QDateTime>
#include <QHttpServer>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <deque>

namespace vel::emulator {
namespace {

// Everything the side endpoints remember between requests. The reset hook assigns a fresh value,
// so the defaults here are also the state a test starts from.
struct SideState {
    std::deque<Json> requests;
    QList<ArmedAnswer> answers;
    Json devices = Json::array();
    // Kept apart from the list itself, so a list that was emptied by deletions is not filled with
    // the samples again.
    bool devicesSeeded = false;
    bool linked = false;
    // The account fields given by the test hook. Unlinking leaves them in place, but they are
    // shown only while linked is true.
    Json linkedAs = Json::object();
    QString lastCode;
    // In milliseconds. It is read when a code is minted, so a change does not move the expiry of
    // codes already handed out.
    qint64 codeLifetimeMs = 10 * 60 * 1000;
    int codes = 0;
    // Unset means direct delivery. An empty string counts as set.
    std::optional<std::string> shareLink;
    int reports = 0;
};

// Built on first use and shared by the endpoints and the test hooks. Callers must hold it by
// reference, since a copy would lose their changes.
SideState &sideState() {
    static SideState s;
    return s;
}

// The ids are integers because the delete endpoint matches only integer ids. The third record has
// null fields and no is_current, so a client meets both null and absent values.
Json sampleDevices() {
    return json::parse(std::string_view(R"([
      {"id":1,"device_id":"dev-this","device_name":"Desktop","platform":"linux","ip_address":"127.0.0.1",
       "last_active_at":"2026-01-01T10:00:00Z","created_at":"2025-12-01T10:00:00Z","is_current":true},
      {"id":2,"device_id":"dev-phone","device_name":"Pixel 8","platform":"android","ip_address":"10.0.0.7",
       "last_active_at":"2025-12-30T08:15:00Z","created_at":"2025-11-02T09:00:00Z","is_current":false},
      {"id":3,"device_id":null,"device_name":null,"platform":"web","ip_address":null,"last_active_at":null,
       "created_at":"2025-10-02T09:00:00Z"}])"));
}

// Some entries are sparse on purpose of variety: id 14 has no build, size or date and an ftp link,
// and version 1.9.0 has no build or notes. Unlike the device list, the object is not wrapped in
// "data".
Json sampleReleases() {
    return json::parse(std::string_view(R"({
      "latest":[
        {"id":11,"version":"2.1.0","build":210,"platform":"macos","variant":"dmg-universal","size_bytes":98566144,
         "released_at":"2026-01-10T09:00:00Z","download_url":"https://downloads.velnoria.example/2.1.0/Velnoria.dmg"},
        {"id":12,"version":"2.1.0","build":210,"platform":"windows","variant":"exe-x64","size_bytes":83886080,
         "released_at":"2026-01-10T09:00:00Z","download_url":"https://downloads.velnoria.example/2.1.0/Velnoria.exe"},
        {"id":13,"version":"2.1.0","build":210,"platform":"linux","variant":"appimage-x86_64","size_bytes":104857600,
         "released_at":"2026-01-10T09:00:00Z","download_url":"https://downloads.velnoria.example/2.1.0/Velnoria.AppImage"},
        {"id":14,"version":"2.1.0","platform":"linux","variant":"tar","download_url":"ftp://downloads.velnoria.example/2.1.0/v.tar"}],
      "versions":[
        {"version":"2.1.0","build":210,"released_at":"2026-01-10T09:00:00Z",
         "notes_en":"Faster start-up and a new releases page.","notes_fa":"شروع سریع‌تر و صفحهٔ تازهٔ نسخه‌ها.","files":[]},
        {"version":"2.0.3","build":203,"released_at":"2025-11-20T09:00:00Z","notes_en":"Fixes.",
         "files":[{"id":21,"version":"2.0.3","platform":"linux","variant":"appimage-x86_64","size_bytes":101711872,
                   "download_url":"https://downloads.velnoria.example/2.0.3/Velnoria.AppImage"}]},
        {"version":"1.9.0","released_at":"2025-08-01T09:00:00Z",
         "files":[{"id":31,"version":"1.9.0","platform":"windows","variant":"exe-x64","size_bytes":73400320,
                   "download_url":"https://downloads.velnoria.example/1.9.0/Velnoria.exe"}]}]})"));
}

// The three questions differ in shape: only the first has options and "required", and only the
// second has a description, with spaces around it.
Json sampleReportForm() {
    return json::parse(std::string_view(R"({"data":{
      "categories":[{"key":"wont_play","label":"Won't play"},{"key":"buffering","label":"Buffering"},
                    {"key":"subtitle_problem","label":"Subtitles"},{"key":"other","label":"Other"}],
      "questions":[
        {"id":3,"key":"where","type":"single_choice","prompt":"Where did it happen?","required":true,
         "options":[{"value":"start","label":"At the start"},{"value":"middle","label":"In the middle"}]},
        {"id":7,"key":"again","type":"yes_no","prompt":"Does it happen every time?","description":"  Try once more first. "},
        {"id":9,"key":"device","type":"text","prompt":"Which device?"}]}})"));
}

// Called before armed answers and the token check, so refused and scripted requests are logged as
// well.
void record(const QHttpServerRequest &request, const QString &apiPath) {
    static const char *methods[] = {"GET", "POST", "DELETE", "PUT"};
    const auto m = request.method();
    // Any method not named here is logged as GET. The one caller lets through only GET, POST and
    // DELETE.
    const char *method = m == QHttpServerRequest::Method::Post     ? methods[1]
                         : m == QHttpServerRequest::Method::Delete ? methods[2]
                         : m == QHttpServerRequest::Method::Put    ? methods[3]
                                                                   : methods[0];
    SideState &s = sideState();
    // "authorized" tells only that the header starts with "Bearer "; the token itself is not
    // looked at. The path is logged still percent-encoded.
    s.requests.push_back({{"method", method},
                          {"path", apiPath.toStdString()},
                          {"body", request.body().toStdString()},
                          {"authorized", headerValue(request, "Authorization").startsWith("Bearer ")}});
    // Request 1001 pushes out the oldest, which keeps a long run from growing the log without end.
    if (s.requests.size() > 1000) s.requests.pop_front();
}

// Sends the answer at once, or after delayMs by way of a timer. The handler returns immediately in
// both cases, so a delayed answer does not hold up other requests.
void write(const QHttpServerRequest &request, QHttpServerResponder &responder, StatusCode status, const QByteArray &body,
           const QByteArray &retryAfter = {}, int delayMs = 0) {
    Headers headers;
    // An answer without a body, such as a 204, carries no Content-Type.
    if (!body.isEmpty()) headers.push_back({"Content-Type", "application/json"});
    if (!retryAfter.isEmpty()) headers.push_back({"Retry-After", retryAfter});
    if (delayMs <= 0) {
        writeResponse(responder, request, status, headers, body);
        return;
    }
    // The caller's responder does not outlive the handler, so it is moved to the heap, where the
    // timer's callback owns it. From here on only held may be used, not responder.
    auto *held = new QHttpServerResponder(std::move(responder));
    // Turns null if the socket is destroyed during the delay.
    QPointer<QTcpSocket> socket(held->socket());
    // The timer has no context object, so the callback runs even when the socket is gone and can
    // still free held. The request is not captured, which is why the answer is written piece by
    // piece with its own Content-Length.
    QTimer::singleShot(delayMs, [held, socket, status, headers, body] {
        if (socket && socket->state() == QAbstractSocket::ConnectedState) {
            held->writeStatusLine(status);
            for (const auto &[name, value] : headers) held->writeHeader(name, value);
            held->writeHeader(QByteArrayLiteral("Content-Length"), QByteArray::number(body.size()));
            held->writeBody(body);
        }
        // Outside the check, so the responder is freed whether or not the answer was sent.
        delete held;
    });
}

// The error body for refusals and for armed answers without a body of their own; only the code
// varies.
QByteArray codeBody(std::string_view code) { return json::dumpBytes(Json{{"code", code}, {"message", "emulated"}}); }

// Serves the three methods of one path. The last branch takes whatever is neither POST nor DELETE,
// which relies on the caller admitting only GET besides those.
void linkAnswer(const QHttpServerRequest &request, QHttpServerResponder &responder) {
    SideState &s = sideState();
    using M = QHttpServerRequest::Method;
    if (request.method() == M::Post) {
        // Pads the counter to at least four digits: the first code is VEL0001, the 42nd VEL0042,
        // and the 10000th simply grows to VEL10000.
        s.lastCode = QStringLiteral("VEL%1").arg(++s.codes, 4, 10, QLatin1Char('0'));
        // A negative lifetime puts the expiry in the past, which gives a test a code that has
        // already run out.
        const QDateTime expires = QDateTime::currentDateTimeUtc().addMSecs(s.codeLifetimeMs);
        Json data{{"code", s.lastCode.toStdString()},
                  {"deep_link", "tg://resolve?domain=velnoria_bot&start=" + s.lastCode.toStdString()},
                  {"expires_at", json::formatDateTime(expires)},
                  {"bot_username", "velnoria_bot"}};
        write(request, responder, StatusCode::Ok, json::dumpBytes(Json{{"data", std::move(data)}}));
    } else if (request.method() == M::Delete) {
        s.linked = false;
        write(request, responder, StatusCode::NoContent, {});
    } else {
        // A copy, so the two fields added below do not end up in linkedAs. When unlinked, the
        // answer holds just those two.
        Json status = s.linked ? s.linkedAs : Json::object();
        status["linked"] = s.linked;
        status["bot_username"] = "velnoria_bot";
        write(request, responder, StatusCode::Ok, json::dumpBytes(status));
    }
}

// The order of the checks decides which error wins: without a link even an unknown id answers 409,
// and the kind is read only once the item is known to exist.
void shareAnswer(const QHttpServerRequest &request, QHttpServerResponder &responder, const QString &id) {
    SideState &s = sideState();
    // Compared with constEnd of a second call below, so demoCatalogById must return the same
    // container each time.
    const auto item = demoCatalogById().constFind(id);
    if (!s.linked) return write(request, responder, StatusCode::Conflict, codeBody("TELEGRAM_NOT_LINKED"));
    if (item == demoCatalogById().constEnd()) return write(request, responder, StatusCode::NotFound, codeBody("NOT_FOUND"));
    if (item->kind() != MediaKind::Song)
        return write(request, responder, StatusCode::UnprocessableEntity, codeBody("TELEGRAM_AUDIO_ONLY"));
    // This reply wraps its fields in "data" and has a null expiry, while the direct one is a flat
    // object.
    if (s.shareLink)
        return write(request, responder, StatusCode::Ok,
                     json::dumpBytes(Json{{"data", {{"deep_link", *s.shareLink}, {"expires_at", nullptr}, {"bot_username", "velnoria_bot"}}}}));
    write(request, responder, StatusCode::Ok, json::dumpBytes(Json{{"status", "queued"}, {"delivery", "direct"}}));
}

} // namespace

// Returns false with the responder untouched when the path or method is not one of the side
// endpoints, so the caller can still answer. True means an answer was written or is waiting on a
// timer.
bool serveUnroutedSideRequest(const QHttpServerRequest &request, QHttpServerResponder &responder) {
    using M = QHttpServerRequest::Method;
    // Splitting must come before decoding: an id sent as "a%2Fb" stays one segment here, where the
    // decoded path would give two.
    const QString encoded = request.url().path(QUrl::FullyEncoded);
    if (!encoded.startsWith(QLatin1String("/api/v1/"))) return false;
    // The slash is kept: "/api/v1/devices/3" becomes "/devices/3", the form in which armed answers
    // name their paths, and then splits into "devices" and "3".
    const QString apiPath = encoded.mid(QStringLiteral("/api/v1").size());
    const QStringList seg = apiPath.mid(1).split(QLatin1Char('/'));
    const M method = request.method();
    enum class Kind { none, devices, device, releases, link, share, form, report } kind = Kind::none;
    // Segment count, fixed names and method must all match. "devices/fcm-token" has the shape of a
    // device id, so it is excluded by name and left to the caller.
    if (seg.size() == 1 && seg[0] == QLatin1String("devices") && method == M::Get) kind = Kind::devices;
    else if (seg.size() == 2 && seg[0] == QLatin1String("devices") && seg[1] != QLatin1String("fcm-token") && method == M::Delete) kind = Kind::device;
    else if (seg.size() == 1 && seg[0] == QLatin1String("releases") && method == M::Get) kind = Kind::releases;
    else if (seg.size() == 2 && seg[0] == QLatin1String("telegram") && seg[1] == QLatin1String("link")
             && (method == M::Get || method == M::Post || method == M::Delete)) kind = Kind::link;
    else if (seg.size() == 3 && seg[0] == QLatin1String("media") && seg[2] == QLatin1String("telegram-share") && method == M::Post) kind = Kind::share;
    else if (seg.size() == 3 && seg[0] == QLatin1String("media") && seg[2] == QLatin1String("report-form") && method == M::Get) kind = Kind::form;
    else if (seg.size() == 3 && seg[0] == QLatin1String("media") && seg[2] == QLatin1String("reports") && method == M::Post) kind = Kind::report;
    // Comes before the logging, so requests that belong to other handlers do not show up in this
    // log.
    if (kind == Kind::none) return false;

    record(request, apiPath);
    SideState &s = sideState();
    // Done on the first side request, and again on the first one after a reset.
    if (!s.devicesSeeded) {
        s.devices = sampleDevices();
        s.devicesSeeded = true;
    }
    // Ahead of the token check and the endpoints, so a scripted answer goes out with or without a
    // token and changes no state: an armed POST for a link uses up no code number.
    if (const auto armed = takeArmedAnswer(s.answers, apiPath)) {
        const QByteArray body = armed->body ? *armed->body : codeBody(armed->code);
        write(request, responder, static_cast<StatusCode>(armed->status), body, armed->retryAfter, armed->delayMs);
        return true;
    }
    if (kind != Kind::releases && !headerValue(request, "Authorization").startsWith("Bearer ")) {
        write(request, responder, StatusCode::Unauthorized, codeBody("UNAUTHORIZED"));
        return true;
    }
    // Decoded only now that the path is split, for comparison with plain ids. It stays empty for
    // the one-segment paths.
    const QString id = seg.size() >= 2 ? QUrl::fromPercentEncoding(seg[1].toUtf8()) : QString();
    switch (kind) {
    case Kind::devices: write(request, responder, StatusCode::Ok, json::dumpBytes(Json{{"data", s.devices}})); break;
    case Kind::device: {
        Json kept = Json::array();
        bool found = false;
        // Runs through the whole list instead of stopping at the first match, so duplicates go
        // too. Ids are compared as text, so "2" matches 2 but "02" does not. A record without an
        // integer id is kept.
        for (const Json &d : s.devices) {
            if (d.value("id", Json()).is_number_integer() && QString::number(d["id"].get<qint64>()) == id) found = true;
            else kept.push_back(d);
        }
        // When nothing matched, kept holds the full list and the assignment changes nothing.
        s.devices = std::move(kept);
        write(request, responder, found ? StatusCode::NoContent : StatusCode::NotFound, found ? QByteArray() : codeBody("NOT_FOUND"));
        break;
    }
    case Kind::releases: write(request, responder, StatusCode::Ok, json::dumpBytes(sampleReleases())); break;
    case Kind::link: linkAnswer(request, responder); break;
    case Kind::share: shareAnswer(request, responder, id); break;
    case Kind::form:
        if (!demoCatalogById().contains(id)) write(request, responder, StatusCode::NotFound, codeBody("NOT_FOUND"));
        else write(request, responder, StatusCode::Ok, json::dumpBytes(sampleReportForm()));
        break;
    case Kind::report:
        // Armed and unauthorized requests have returned by now, so the ids count the accepted
        // reports: 1, then 2.
        write(request, responder, StatusCode::Created, json::dumpBytes(Json{{"id", ++s.reports}, {"status", "received"}}));
        break;
    case Kind::none: break;
    }
    return true;
}

// Registers only the test hooks; the endpoints themselves are reached through
// serveUnroutedSideRequest.
void registerSideRoutes(QHttpServer &server, EmulatorContext &) {
    using M = QHttpServerRequest::Method;
    // Reading the log does not add to it, since the hooks do not call record.
    server.route(QStringLiteral("/api/v1/_test/side/requests"), M::Get, [] {
        Json data = Json::array();
        for (const Json &entry : sideState().requests) data.push_back(entry);
        return jsonResponse(Json{{"data", std::move(data)}});
    });
    server.route(QStringLiteral("/api/v1/_test/side/answers"), M::Put, [](const QHttpServerRequest &request) {
        auto armed = readArmedAnswer(request.body(), "path");
        if (!armed) return errorResponse(StatusCode::BadRequest, "bad_request");
        // Each PUT adds to the list, so a test can arm several paths, or several answers, one
        // after another.
        sideState().answers.push_back(std::move(*armed));
        return QHttpServerResponse(StatusCode::NoContent);
    });
    server.route(QStringLiteral("/api/v1/_test/side/telegram"), M::Put, [](const QHttpServerRequest &request) {
        const auto body = json::tryParse(request.body().toStdString());
        if (!body || !body->is_object()) return errorResponse(StatusCode::BadRequest, "bad_request");
        // The settings are independent: one body may carry several, and a field left out keeps its
        // current value.
        SideState &s = sideState();
        if (const auto ms = json::lenient<std::int64_t>(*body, "expires_in_ms")) s.codeLifetimeMs = *ms;
        // Once set, the link stays until the reset hook clears the whole state.
        if (const auto link = json::lenient<std::string>(*body, "share_link")) s.shareLink = *link;
        if (const auto link = json::lenient<bool>(*body, "link")) {
            s.linked = *link;
            // Emptied first, so a name from an earlier link does not linger when the new request
            // leaves it out. The values are copied as sent, null included.
            s.linkedAs = Json::object();
            for (const char *key : {"username", "first_name", "linked_at"})
                if (body->contains(key)) s.linkedAs[key] = (*body)[key];
        }
        return QHttpServerResponse(StatusCode::NoContent);
    });
    server.route(QStringLiteral("/api/v1/_test/side"), M::Delete, [] {
        // Clears devicesSeeded too, so deleted devices return with the next side request, and
        // codes start again at VEL0001. A delayed answer already waiting still goes out, because
        // its timer holds its own copies.
        sideState() = SideState();
        return QHttpServerResponse(StatusCode::NoContent);
    });
}

} // namespace vel::emulator
