// The library endpoints: likes, the watch list, playlists and follows, kept
// in memory per viewing profile of each account (the account the bearer token
// was issued to, and X-Viewing-Profile-Id), as sets: adding what is there
// changes nothing, removing what is not there answers 404. A new sign-in of
// the same account finds what it saved before. Every request without a live
// token (none, unknown, expired or signed out) answers 401.
//   GET    /api/v1/library?type=song|album|podcast&page_size=
//              {"data":{"items":[{"ref_id","type","title","subtitle","artwork_url"}]}}
//   POST   /api/v1/library {"type","ref_id"}          201 the row (200 when present)
//   DELETE /api/v1/library/{ref}                      204
//   GET    /api/v1/watchlist?page_size=  {"data":[{"id","type","title","subtitle","artwork_url"}]}
//   POST   /api/v1/watchlist {"media_id","type"}      201 the row
//   DELETE /api/v1/watchlist/{id}                     204
//   GET    /api/v1/playlists?page_size=  {"data":[{"id","name","item_ids","items"}]}
//   POST   /api/v1/playlists {"name"}                 201 the playlist, ids "rp1", "rp2", …
//   POST   /api/v1/playlists/{id}/rename {"name"}     the playlist
//   DELETE /api/v1/playlists/{id}                     204
//   POST   /api/v1/playlists/{id}/items {"ref_id"}    the playlist
//   DELETE /api/v1/playlists/{id}/items/{ref}         204
//   GET    /api/v1/follows/ids                        {"data":[ids]}
//   GET    /api/v1/follows?page=&page_size=           {"data":[artists],"meta":{"total","page","page_size"}},
//              the latest follow first; page_size below 1 reads as 50
//   POST   /api/v1/follows {"artist_id"}              201
//   DELETE /api/v1/follows/{id}                       204
// Ids arrive as one percent-encoded segment, so these are served from the
// missing-route handler, which sees the path as sent.
//
// Test hooks, not part of the service's API:
//   GET    /api/v1/_test/library/requests  {"data":[{"method","path" (as sent,
//          with the query),"profile","authorized","body"}]}
//   PUT    /api/v1/_test/library/failures {"path","method","count","status",
//          "code","retry_after","body","delay_ms","drop"}: the next `count`
//          (default 1) requests of `method` (any when absent) whose encoded
//          path equals `path` (or lies below it) answer `status`, with `body`
//          as raw text when given, else {"code": code}; "drop": true closes
//          the connection without an answer
//   PUT    /api/v1/_test/library/follows {"count": N}: the profile of the
//          request's account follows "fa1" … "faN" (for paging tests); 401
//          without a live token
//   DELETE /api/v1/_test/library  forgets everything

#include "emulator_http.h"
#include "emulator_routes.h"
#include "covers.h"

#include "core/data/demo_catalog.h"

#include <QHttpServer>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

#include <deque>

namespace vel::emulator {
namespace {

// One scripted failure of the test hook. An empty method matches requests of every method, and
// drop takes effect before the status, body and delay held in the answer are looked at.
struct LibraryFailure {
    ArmedAnswer answer;
    QString method;
    bool drop = false;
};

// What one viewing profile of one account has saved. The lists are vectors rather than sets
// because their order shows in the answers, so the endpoints look for an entry themselves before
// they append one.
struct CallerLibrary {
    std::vector<std::pair<std::string, std::string>> likes; // (type, ref id), oldest first
    std::vector<std::pair<std::string, std::string>> watchlist; // (id, type)
    // Each playlist is kept in the form it is sent: "id", "name", "item_ids" and "items". "items"
    // is derived from "item_ids" and must be rebuilt by refreshPlaylistItems whenever the ids
    // change.
    std::vector<Json> playlists;
    // Only ever counts up, so the id of a deleted playlist is not given out again: after "rp1" is
    // deleted the next one is "rp2". Forgetting everything through the test hook starts again at
    // 1.
    int nextPlaylist = 1;
    std::vector<std::string> follows; // oldest first
};

// Everything the endpoints and the test hooks share. Entries in callers appear on a profile's
// first request and stay until the reset hook replaces the whole state.
struct LibraryState {
    std::deque<Json> requests;
    QList<LibraryFailure> failures;
    std::map<std::string, CallerLibrary> callers;
};

// Built on first use and then the same object for each server the routes are registered on, so a
// failure armed through one listener also applies to requests on the other.
LibraryState &libraryState() {
    static LibraryState s;
    return s;
}

// The library a request reaches: the account its token proves, then the
// viewing profile it names within that account. The token alone decides the
// account, so no header a caller writes reaches another account's lists.
CallerLibrary *callerLibrary(const QHttpServerRequest &request) {
    // No account means no library: the null result is what both callers turn into a 401, and no
    // entry is created for such a request.
    const std::optional<QString> account = bearerUserId(request);
    if (!account) return nullptr;
    // The line break keeps the two parts apart, so account "a" with profile "bc" and account "ab"
    // with profile "c" get different keys. A request without the profile header uses the account's
    // entry with an empty profile.
    const std::string key =
        account->toStdString() + "\n" + headerValue(request, "X-Viewing-Profile-Id").toStdString();
    // Creates an empty library on first use. A std::map does not move its entries when others are
    // added, so the pointer holds until the reset hook replaces the state; use it within one
    // request and do not store it.
    return &libraryState().callers[key];
}

// The result goes into the request log and is compared with the method of an armed failure. A
// method the library endpoints do not use, such as PUT, comes out as "OTHER".
const char *methodName(QHttpServerRequest::Method method) {
    switch (method) {
    case QHttpServerRequest::Method::Get: return "GET";
    case QHttpServerRequest::Method::Post: return "POST";
    case QHttpServerRequest::Method::Delete: return "DELETE";
    default: return "OTHER";
    }
}

void write(QHttpServerResponder &responder, const QHttpServerRequest &request, StatusCode status, const Json &body) {
    writeResponse(responder, request, status, {{"Content-Type", "application/json"}}, json::dumpBytes(body));
}

// The code is sent as the message too, so error bodies have both fields without a separate text
// for each case.
void writeCode(QHttpServerResponder &responder, const QHttpServerRequest &request, StatusCode status, const char *code) {
    write(responder, request, status, Json{{"code", code}, {"message", code}});
}

// Uses up one request's worth of the first armed failure that fits, in the order they were armed.
// Both apiPath and the armed path are without "/api/v1" and still percent-encoded.
std::optional<LibraryFailure> takeFailure(const QString &apiPath, const QString &method) {
    QList<LibraryFailure> &failures = libraryState().failures;
    for (qsizetype i = 0; i < failures.size(); ++i) {
        LibraryFailure &f = failures[i];
        if (!f.method.isEmpty() && f.method != method) continue;
        // The added slash makes the match end at a segment: "/library" covers "/library/x" but not
        // "/libraryx".
        if (apiPath != f.answer.path && !apiPath.startsWith(f.answer.path + QLatin1Char('/'))) continue;
        // Copied before the count goes down, because removeAt would leave f referring to a removed
        // entry. With a count of 2, the first request lowers it to 1 and the second to 0, which
        // removes the failure.
        LibraryFailure taken = f;
        if (--f.answer.count <= 0) failures.removeAt(i);
        return taken;
    }
    return std::nullopt;
}

// Catalog details for an id, as fields to be merged into a row. An id the catalog does not know
// gives an empty object, not an error, so clients can save ids of their own and get rows without
// title or artwork.
Json itemFields(const QHttpServerRequest &request, const std::string &id) {
    Json j = Json::object();
    const auto &catalog = demoCatalogById();
    const auto it = catalog.constFind(QString::fromStdString(id));
    if (it == catalog.cend()) return j;
    j["title"] = it->title().toStdString();
    j["subtitle"] = it->subtitle().toStdString();
    j["artwork_url"] = coverUrlOf(request, *it);
    // A missing or zero duration leaves the field out instead of sending 0.
    if (it->source() && it->source()->duration().count() > 0)
        j["duration_ms"] = std::int64_t(it->source()->duration().count() / 1000);
    j["kind"] = (it->kind() == MediaKind::Movie || it->kind() == MediaKind::Series) ? "video" : "audio";
    return j;
}

Json likeRow(const QHttpServerRequest &request, const std::string &type, const std::string &ref) {
    Json j{{"ref_id", ref}, {"type", type}};
    // Held in a named value because items() refers to the object it walks, which therefore has to
    // live through the whole loop.
    const Json fields = itemFields(request, ref);
    for (const auto &[k, v] : fields.items())
        if (k != "duration_ms" && k != "kind") j[k] = v;
    return j;
}

// Same merge as likeRow, but the saved id goes under "id" here, where a like has "ref_id". The
// duration and kind are left out of both; only playlist rows carry them.
Json watchRow(const QHttpServerRequest &request, const std::string &id, const std::string &type) {
    Json j{{"id", id}, {"type", type}};
    const Json fields = itemFields(request, id);
    for (const auto &[k, v] : fields.items())
        if (k != "duration_ms" && k != "kind") j[k] = v;
    return j;
}

// Rebuilds the rows from the ids in their order. Listing playlists sends the stored rows as they
// are, so a change to "item_ids" that is not followed by this call would stay invisible in
// "items".
void refreshPlaylistItems(const QHttpServerRequest &request, Json &playlist) {
    Json items = Json::array();
    for (const Json &ref : playlist["item_ids"]) {
        Json row = itemFields(request, ref.get<std::string>());
        row["ref_id"] = ref;
        items.push_back(std::move(row));
    }
    playlist["items"] = std::move(items);
}

// A required text field of a JSON body. A body that does not parse, is not an object, or has the
// field missing or empty gives nullopt, which the endpoints mostly answer with 400. Text of blanks
// only counts as present.
std::optional<std::string> bodyText(const QHttpServerRequest &request, const char *key) {
    const auto body = json::tryParse(request.body().toStdString());
    if (!body || !body->is_object()) return std::nullopt;
    auto value = json::lenient<std::string>(*body, key);
    if (!value || value->empty()) return std::nullopt;
    return value;
}

// The pointer leads into the playlists vector, so it is good for changing the playlist in place
// but ends with the next creation or deletion. Null when the id is unknown.
Json *findPlaylist(CallerLibrary &caller, const std::string &id) {
    for (Json &p : caller.playlists)
        if (p["id"] == id) return &p;
    return nullptr;
}

// Answers one request on the caller's lists. Expects at least four segments, as the entry function
// has checked. Each matched case writes its answer and returns, so the responder is written once;
// whatever matches nothing reaches the 404 at the end.
void serve(const QHttpServerRequest &request, QHttpServerResponder &responder, const QStringList &segments,
           CallerLibrary &caller) {
    using Method = QHttpServerRequest::Method;
    const Method method = request.method();
    const QString resource = segments[3];
    // Decoding comes after the path was split, so an id may itself hold a slash: "a%2Fb" is one
    // segment and becomes "a/b" here. The index must be below the number of segments.
    auto seg = [&](int i) { return QUrl::fromPercentEncoding(segments[i].toUtf8()).toStdString(); };
    const QUrlQuery query(request.url());
    // The empty text before the leading slash counts too: "/api/v1/library" has 4 segments,
    // "/api/v1/library/{ref}" 5, and "/api/v1/playlists/{id}/items/{ref}" 7.
    const int n = int(segments.size());

    if (resource == QLatin1String("library")) {
        if (n == 4 && method == Method::Get) {
            const std::string type = query.queryItemValue(QStringLiteral("type")).toStdString();
            Json items = Json::array();
            // Oldest like first. Without a type in the query, likes of all types are listed.
            for (const auto &[t, ref] : caller.likes)
                if (type.empty() || t == type) items.push_back(likeRow(request, t, ref));
            return write(responder, request, StatusCode::Ok, Json{{"data", Json{{"items", items}}}});
        }
        if (n == 4 && method == Method::Post) {
            const auto type = bodyText(request, "type");
            const auto ref = bodyText(request, "ref_id");
            if (!type || !ref || (*type != "song" && *type != "album" && *type != "podcast"))
                return writeCode(responder, request, StatusCode::BadRequest, "VALIDATION_ERROR");
            // Only the ref id decides whether a like is present. Liking "x" as a song and then as
            // an album answers 200 with the row that still says "song".
            for (const auto &like : caller.likes)
                if (like.second == *ref) return write(responder, request, StatusCode::Ok, likeRow(request, like.first, *ref));
            caller.likes.push_back({*type, *ref});
            return write(responder, request, StatusCode::Created, likeRow(request, *type, *ref));
        }
        if (n == 5 && method == Method::Delete) {
            const std::string ref = seg(4);
            const auto it = std::find_if(caller.likes.begin(), caller.likes.end(), [&](auto &l) { return l.second == ref; });
            if (it == caller.likes.end()) return writeCode(responder, request, StatusCode::NotFound, "NOT_FOUND");
            caller.likes.erase(it);
            return writeResponse(responder, request, StatusCode::NoContent, {}, {});
        }
    } else if (resource == QLatin1String("watchlist")) {
        if (n == 4 && method == Method::Get) {
            Json data = Json::array();
            for (const auto &[id, type] : caller.watchlist) data.push_back(watchRow(request, id, type));
            return write(responder, request, StatusCode::Ok, Json{{"data", data}});
        }
        if (n == 4 && method == Method::Post) {
            const auto id = bodyText(request, "media_id");
            // The type is optional and is not checked against a list, unlike the type of a like.
            // For an id already on the list the stored type wins and the answer is 200.
            const std::string type = bodyText(request, "type").value_or("movie");
            if (!id) return writeCode(responder, request, StatusCode::BadRequest, "VALIDATION_ERROR");
            for (const auto &entry : caller.watchlist)
                if (entry.first == *id) return write(responder, request, StatusCode::Ok, watchRow(request, *id, entry.second));
            caller.watchlist.push_back({*id, type});
            return write(responder, request, StatusCode::Created, watchRow(request, *id, type));
        }
        if (n == 5 && method == Method::Delete) {
            const std::string id = seg(4);
            const auto it = std::find_if(caller.watchlist.begin(), caller.watchlist.end(), [&](auto &e) { return e.first == id; });
            if (it == caller.watchlist.end()) return writeCode(responder, request, StatusCode::NotFound, "NOT_FOUND");
            caller.watchlist.erase(it);
            return writeResponse(responder, request, StatusCode::NoContent, {}, {});
        }
    } else if (resource == QLatin1String("playlists")) {
        if (n == 4 && method == Method::Get) {
            Json data = Json::array();
            for (const Json &p : caller.playlists) data.push_back(p);
            return write(responder, request, StatusCode::Ok, Json{{"data", data}});
        }
        if (n == 4 && method == Method::Post) {
            const auto name = bodyText(request, "name");
            if (!name) return writeCode(responder, request, StatusCode::BadRequest, "VALIDATION_ERROR");
            // Names need not be unique; the id alone tells playlists apart. Both arrays are
            // present from the start, since later steps look into "item_ids" without checking for
            // it.
            Json p{{"id", "rp" + std::to_string(caller.nextPlaylist++)}, {"name", *name}, {"item_ids", Json::array()},
                   {"items", Json::array()}};
            caller.playlists.push_back(p);
            return write(responder, request, StatusCode::Created, p);
        }
        // The playlist is looked up before the method or body is considered, so an unknown id
        // answers 404 even when the body is invalid too. Past the next line, playlist is not null
        // for any path with 5 or more segments.
        Json *playlist = n >= 5 ? findPlaylist(caller, seg(4)) : nullptr;
        if (n >= 5 && !playlist) return writeCode(responder, request, StatusCode::NotFound, "NOT_FOUND");
        if (n == 5 && method == Method::Delete) {
            const std::string id = seg(4);
            // Compares with a copy of the id, as erase_if moves the remaining playlists and the
            // pointer found above must not be used during or after it.
            std::erase_if(caller.playlists, [&](const Json &p) { return p["id"] == id; });
            return writeResponse(responder, request, StatusCode::NoContent, {}, {});
        }
        if (n == 6 && method == Method::Post && segments[5] == QLatin1String("rename")) {
            const auto name = bodyText(request, "name");
            if (!name) return writeCode(responder, request, StatusCode::BadRequest, "VALIDATION_ERROR");
            (*playlist)["name"] = *name;
            return write(responder, request, StatusCode::Ok, *playlist);
        }
        if (n == 6 && method == Method::Post && segments[5] == QLatin1String("items")) {
            const auto ref = bodyText(request, "ref_id");
            if (!ref) return writeCode(responder, request, StatusCode::BadRequest, "VALIDATION_ERROR");
            Json &ids = (*playlist)["item_ids"];
            // Adding a ref that is already there keeps its position, and the answer is still 200
            // with the playlist.
            if (std::find(ids.begin(), ids.end(), Json(*ref)) == ids.end()) ids.push_back(*ref);
            refreshPlaylistItems(request, *playlist);
            return write(responder, request, StatusCode::Ok, *playlist);
        }
        if (n == 7 && method == Method::Delete && segments[5] == QLatin1String("items")) {
            Json &ids = (*playlist)["item_ids"];
            const auto it = std::find(ids.begin(), ids.end(), Json(seg(6)));
            if (it == ids.end()) return writeCode(responder, request, StatusCode::NotFound, "NOT_FOUND");
            ids.erase(it);
            refreshPlaylistItems(request, *playlist);
            return writeResponse(responder, request, StatusCode::NoContent, {}, {});
        }
    } else if (resource == QLatin1String("follows")) {
        // "ids" is special for GET alone; a DELETE with that segment treats it as an artist id.
        // The ids go out oldest first, the reverse of the paged list below.
        if (n == 5 && method == Method::Get && segments[4] == QLatin1String("ids")) {
            Json data = Json::array();
            for (const std::string &id : caller.follows) data.push_back(id);
            return write(responder, request, StatusCode::Ok, Json{{"data", data}});
        }
        if (n == 4 && method == Method::Get) {
            // A page that is missing, not a number or too large for 64 bits reads as 0 and so
            // becomes page 1, as do negative pages.
            qint64 page = std::max<qint64>(1, query.queryItemValue(QStringLiteral("page")).toLongLong());
            qint64 size = query.queryItemValue(QStringLiteral("page_size")).toLongLong();
            if (size < 1) size = 50;
            const qint64 total = qint64(caller.follows.size());
            Json data = Json::array();
            // page × size may exceed 64 bits for a hostile query: such a page is empty.
            if (page <= total / size + 1) {
                // The page check keeps this product at or below total. With 5 follows and size 2,
                // page 3 starts at 4 and holds one row; with 4 follows, page 3 also starts at 4
                // and is empty.
                const qint64 start = (page - 1) * size;
                for (qint64 i = start; i < std::min(total, start + size); ++i) {
                    // Counts back from the end, where the latest follow is. With 5 follows and
                    // size 2, page 2 has i = 2 and 3, which read entries 2 and 1.
                    const std::string &id = caller.follows[std::size_t(total - 1 - i)];
                    // An id the catalog does not hold yields a default item; its empty title and
                    // id then make the row use the id as the name and go without a picture.
                    const auto item = demoCatalogById().value(QString::fromStdString(id));
                    Json artist{{"id", id}, {"name", item.title().isEmpty() ? id : item.title().toStdString()},
                                {"followed_at", "2026-01-01T00:00:00Z"}};
                    if (!item.id().isEmpty()) artist["image_url"] = coverUrlOf(request, item);
                    // Derived from the id, so an artist keeps the same number, between 0 and 4999,
                    // for as long as the process runs.
                    artist["followers_count"] = std::int64_t(std::hash<std::string>{}(id) % 5000);
                    data.push_back(std::move(artist));
                }
            }
            // The meta block reports the values actually used, after the defaults. A page past the
            // end is a 200 with no rows and the true total.
            return write(responder, request, StatusCode::Ok,
                         Json{{"data", data}, {"meta", Json{{"total", total}, {"page", page}, {"page_size", size}}}});
        }
        if (n == 4 && method == Method::Post) {
            const auto id = bodyText(request, "artist_id");
            if (!id) return writeCode(responder, request, StatusCode::BadRequest, "VALIDATION_ERROR");
            // Following again does not move the artist to the front, and it answers 201 as the
            // first time, where a repeated like answers 200.
            if (std::find(caller.follows.begin(), caller.follows.end(), *id) == caller.follows.end())
                caller.follows.push_back(*id);
            return write(responder, request, StatusCode::Created, Json{{"artist_id", *id}});
        }
        if (n == 5 && method == Method::Delete) {
            const auto it = std::find(caller.follows.begin(), caller.follows.end(), seg(4));
            if (it == caller.follows.end()) return writeCode(responder, request, StatusCode::NotFound, "NOT_FOUND");
            caller.follows.erase(it);
            return writeResponse(responder, request, StatusCode::NoContent, {}, {});
        }
    }
    // Reached by a known resource with an unsupported method or path shape, so a PUT to the
    // library is a 404 and not a 405.
    writeCode(responder, request, StatusCode::NotFound, "NOT_FOUND");
}

} // namespace

// False means the request is not for these endpoints and the responder is untouched, so another
// handler may take it. True means it has been dealt with. The order is log, armed failure, token
// check, endpoint: requests refused with 401 are logged too, and a failure can hit a request
// without a token.
bool serveUnroutedLibraryRequest(const QHttpServerRequest &request, QHttpServerResponder &responder) {
    const QString encoded = request.url().path(QUrl::FullyEncoded);
    const QStringList segments = encoded.split(QLatin1Char('/'));
    // The size is tested first because the later comparisons index up to segment 3.
    if (segments.size() < 4 || segments[1] != QLatin1String("api") || segments[2] != QLatin1String("v1")) return false;
    static const QStringList resources{QStringLiteral("library"), QStringLiteral("watchlist"),
                                       QStringLiteral("playlists"), QStringLiteral("follows")};
    // Seven segments is the longest path served, a playlist's single item. The test hooks have
    // "_test" in segment 3, so they are neither logged nor failed here.
    if (!resources.contains(segments[3]) || segments.size() > 7) return false;

    QString logged = encoded;
    const QString query = request.url().query(QUrl::FullyEncoded);
    if (!query.isEmpty()) logged += QLatin1Char('?') + query;
    const QString method = QString::fromLatin1(methodName(request.method()));
    const auto body = json::tryParse(request.body().toStdString());
    LibraryState &state = libraryState();
    // "authorized" records only that an Authorization header was sent, not that its token is live.
    // A body that does not parse as JSON is logged as null.
    state.requests.push_back({{"method", method.toStdString()},
                              {"path", logged.toStdString()},
                              {"profile", headerValue(request, "X-Viewing-Profile-Id").toStdString()},
                              {"authorized", !headerValue(request, "Authorization").isEmpty()},
                              {"body", body.value_or(Json())}});
    // Keeps the latest 1000 requests; the next one pushes out the oldest.
    if (state.requests.size() > 1000) state.requests.pop_front();

    // Cuts the prefix by its length, so "/api/v1/library/x" becomes "/library/x", the form in
    // which failure paths are given.
    const QString apiPath = encoded.mid(QStringLiteral("/api/v1").size());
    if (const auto failure = takeFailure(apiPath, method)) {
        // A drop ignores any delay and closes the socket at once. It still returns true, or the
        // caller would take the request for one that nobody has answered.
        if (failure->drop) {
            if (QTcpSocket *socket = responder.socket()) socket->abort();
            return true;
        }
        Headers headers{{"Content-Type", "application/json"}};
        if (!failure->answer.retryAfter.isEmpty()) headers.push_back({"Retry-After", failure->answer.retryAfter});
        const QByteArray text = failure->answer.body ? *failure->answer.body
                                                     : json::dumpBytes(Json{{"code", failure->answer.code}, {"message", "scripted"}});
        const auto status = static_cast<StatusCode>(failure->answer.status);
        if (failure->answer.delayMs <= 0) {
            writeResponse(responder, request, status, headers, text);
            return true;
        }
        auto *held = new QHttpServerResponder(std::move(responder));
        QPointer<QTcpSocket> socket(held->socket());
        // The lambda gets copies of the status, headers and text because failure and request are
        // gone by the time it runs from the event loop.
        QTimer::singleShot(failure->answer.delayMs, [held, socket, status, headers, text] {
            if (socket && socket->state() == QAbstractSocket::ConnectedState) {
                held->writeStatusLine(status);
                for (const auto &[name, value] : headers) held->writeHeader(name, value);
                // Set by hand, as this path writes the answer piece by piece; without the length a
                // client on a kept-open connection could not tell where the body ends.
                held->writeHeader(QByteArrayLiteral("Content-Length"), QByteArray::number(text.size()));
                held->writeBody(text);
            }
            delete held;
        });
        return true;
    }
    CallerLibrary *caller = callerLibrary(request);
    if (!caller) {
        writeCode(responder, request, StatusCode::Unauthorized, "UNAUTHORIZED");
        return true;
    }
    serve(request, responder, segments, *caller);
    return true;
}

// Only the test hooks get routes of their own; the endpoints themselves come in through
// serveUnroutedLibraryRequest.
void registerLibraryRoutes(QHttpServer &server, EmulatorContext &) {
    using Method = QHttpServerRequest::Method;
    server.route(QStringLiteral("/api/v1/_test/library/requests"), Method::Get, [] {
        Json data = Json::array();
        for (const Json &entry : libraryState().requests) data.push_back(entry);
        return jsonResponse(Json{{"data", std::move(data)}});
    });
    server.route(QStringLiteral("/api/v1/_test/library/failures"), Method::Put, [](const QHttpServerRequest &request) {
        // The body is read twice: readArmedAnswer takes the fields that scripted answers have in
        // common, and the parsed object supplies "method" and "drop", which only library failures
        // have.
        const auto parsed = json::tryParse(request.body().toStdString());
        auto answer = readArmedAnswer(request.body(), "path");
        if (!answer || !parsed) return errorResponse(StatusCode::BadRequest, "bad_request");
        LibraryFailure failure{*answer, json::lenient<QString>(*parsed, "method").value_or(QString()),
                               json::lenient<bool>(*parsed, "drop").value_or(false)};
        // Goes to the end of the list, so of two failures armed for the same path the earlier one
        // is used up first.
        libraryState().failures.push_back(std::move(failure));
        return QHttpServerResponse(StatusCode::NoContent);
    });
    server.route(QStringLiteral("/api/v1/_test/library/follows"), Method::Put, [](const QHttpServerRequest &request) {
        const auto parsed = json::tryParse(request.body().toStdString());
        // A missing count or an unreadable body reads as 0, which adds nothing and still answers
        // 204, as does a negative count.
        const int count = parsed && parsed->is_object() ? json::lenient<int>(*parsed, "count").value_or(0) : 0;
        CallerLibrary *caller = callerLibrary(request);
        if (!caller) return errorResponse(StatusCode::Unauthorized, "UNAUTHORIZED");
        // The highest number is added last and so counts as the latest follow: after a count of 3
        // the paged list begins with "fa3", "fa2", "fa1".
        for (int i = 1; i <= count; ++i) caller->follows.push_back("fa" + std::to_string(i));
        return QHttpServerResponse(StatusCode::NoContent);
    });
    server.route(QStringLiteral("/api/v1/_test/library"), Method::Delete, [] {
        // Clears the log, the armed failures and the libraries of all accounts in one step.
        libraryState() = LibraryState();
        return QHttpServerResponse(StatusCode::NoContent);
    });
}

} // namespace vel::emulator
