// The viewing profiles of each account, created on first use: an adult, a
// teen and a flagged kids profile. As on the service, ids are unique across
// accounts: the sample member ("u7") has "p1", "p2" and "p3", every other
// account ids of its own ("p100", "p101", ...). Every request needs the
// bearer token.
//   GET    /api/v1/profiles        {"data":[profile…]}
//   POST   /api/v1/profiles        {"name","avatar_index","maturity_level","is_kids"} → the profile
//   PUT    /api/v1/profiles/{id}   the same body → the profile; 404 for an unknown id
//   DELETE /api/v1/profiles/{id}   204; 404 unknown; 422 {"code":"LAST_PROFILE"} for the only one
// A missing or mistyped field answers 422 VALIDATION_ERROR.
//
// Test hooks, not part of the service's API:
//   GET    /api/v1/_test/profiles/requests  {"data":[{"method","path","profile","user"}]},
//          "user" the id of the account whose token the request carried
//   PUT    /api/v1/_test/profiles/failures  {"path" (e.g. "/profiles"),"count",
//          "status","code","body","retry_after","delay_ms"}: the next requests
//          at or below that path answer so ("body" is sent as it is, so a list
//          that is not a list can be armed)
//   DELETE /api/v1/_test/profiles           back to the profiles above
//
// Playback of a mature sample item ("rated-adult-film", "rated-18-episode",
// "rated-explicit-song") under a restricted profile's X-Viewing-Profile-Id is
// refused with 403 AGE_RESTRICTED, as the service does.

#include "emulator_http.h"
#include "emulator_routes.h"

#include <QHash>
#include <QHttpServer>
#include <QTimer>

namespace vel::emulator {
namespace profile_routes {

struct StoredProfile {
    QString id;
    QString name;
    int avatarIndex = 0;
    QString level;
    bool isKids = false;
};

struct ProfilesState {
    QHash<QString, QList<StoredProfile>> byUser;
    QList<ArmedAnswer> armed;
    QList<Json> requests;
    int next = 100;
};

ProfilesState &state() {
    static ProfilesState s;
    return s;
}

QString freshProfileId() { return QStringLiteral("p") + QString::number(state().next++); }

QList<StoredProfile> &profilesOf(const QString &userId) {
    auto it = state().byUser.find(userId);
    if (it == state().byUser.end()) {
        const bool sample = userId == QLatin1String("u7");
        const auto id = [sample](const char *sampleId) { return sample ? QString::fromLatin1(sampleId) : freshProfileId(); };
        QList<StoredProfile> profiles;
        profiles.push_back({id("p1"), QStringLiteral("Listener"), 7, QStringLiteral("adult"), false});
        profiles.push_back({id("p2"), QStringLiteral("Teen"), 3, QStringLiteral("teen"), false});
        profiles.push_back({id("p3"), QStringLiteral("Kids"), 1, QStringLiteral("kids"), true});
        it = state().byUser.insert(userId, profiles);
    }
    return *it;
}

Json toJson(const StoredProfile &p) {
    return Json{{"id", p.id.toStdString()},
                {"name", p.name.toStdString()},
                {"avatar_index", p.avatarIndex},
                {"maturity_level", p.level.toStdString()},
                {"is_kids", p.isKids}};
}

QHttpServerResponse serviceError(int status, const char *code, const char *message) {
    return jsonResponse(Json{{"code", code}, {"message", message}}, static_cast<StatusCode>(status));
}

void record(const QHttpServerRequest &request, const char *method) {
    state().requests.push_back(Json{{"method", method},
                                    {"path", request.url().path().toStdString()},
                                    {"profile", headerValue(request, "X-Viewing-Profile-Id").toStdString()},
                                    {"user", bearerUserId(request).value_or(QString()).toStdString()}});
    if (state().requests.size() > 1000) state().requests.removeFirst();
}

std::optional<QHttpServerResponse> armed(const QString &apiPath) {
    auto taken = takeArmedAnswer(state().armed, apiPath);
    if (!taken) return std::nullopt;
    QHttpServerResponse response = taken->body
                                       ? QHttpServerResponse(QByteArrayLiteral("application/json"), *taken->body,
                                                             static_cast<StatusCode>(taken->status))
                                       : serviceError(taken->status, taken->code.c_str(), "emulated refusal");
    if (!taken->retryAfter.isEmpty()) response.setHeader(QByteArrayLiteral("Retry-After"), taken->retryAfter);
    return response;
}

// The write body, or nothing when a field is missing or of another type.
std::optional<StoredProfile> readBody(const QHttpServerRequest &request) {
    const auto body = json::tryParse(request.body().toStdString());
    if (!body || !body->is_object()) return std::nullopt;
    const auto name = body->find("name");
    const auto avatar = body->find("avatar_index");
    const auto level = body->find("maturity_level");
    const auto kids = body->find("is_kids");
    if (name == body->end() || !name->is_string() || avatar == body->end() || !avatar->is_number_integer()
        || level == body->end() || !level->is_string() || kids == body->end() || !kids->is_boolean())
        return std::nullopt;
    StoredProfile p;
    p.name = QString::fromStdString(name->get<std::string>());
    p.avatarIndex = avatar->get<int>();
    p.level = QString::fromStdString(level->get<std::string>());
    p.isKids = kids->get<bool>();
    if (p.name.trimmed().isEmpty()) return std::nullopt;
    return p;
}

QHttpServerResponse list(const QHttpServerRequest &request) {
    record(request, "GET");
    if (auto a = armed(QStringLiteral("/profiles"))) return std::move(*a);
    const auto user = bearerUserId(request);
    if (!user) return serviceError(401, "UNAUTHENTICATED", "Unauthenticated.");
    Json data = Json::array();
    for (const StoredProfile &p : profilesOf(*user)) data.push_back(toJson(p));
    return jsonResponse(Json{{"data", std::move(data)}});
}

QHttpServerResponse create(const QHttpServerRequest &request) {
    record(request, "POST");
    if (auto a = armed(QStringLiteral("/profiles"))) return std::move(*a);
    const auto user = bearerUserId(request);
    if (!user) return serviceError(401, "UNAUTHENTICATED", "Unauthenticated.");
    auto p = readBody(request);
    if (!p) return serviceError(422, "VALIDATION_ERROR", "The given data was invalid.");
    p->id = freshProfileId();
    profilesOf(*user).push_back(*p);
    return jsonResponse(toJson(*p), StatusCode::Created);
}

QHttpServerResponse update(const QString &id, const QHttpServerRequest &request) {
    record(request, "PUT");
    if (auto a = armed(QStringLiteral("/profiles/") + id)) return std::move(*a);
    const auto user = bearerUserId(request);
    if (!user) return serviceError(401, "UNAUTHENTICATED", "Unauthenticated.");
    auto body = readBody(request);
    for (StoredProfile &p : profilesOf(*user)) {
        if (p.id != id) continue;
        if (!body) return serviceError(422, "VALIDATION_ERROR", "The given data was invalid.");
        body->id = id;
        p = *body;
        return jsonResponse(toJson(p));
    }
    return serviceError(404, "NOT_FOUND", "No such profile.");
}

QHttpServerResponse remove(const QString &id, const QHttpServerRequest &request) {
    record(request, "DELETE");
    if (auto a = armed(QStringLiteral("/profiles/") + id)) return std::move(*a);
    const auto user = bearerUserId(request);
    if (!user) return serviceError(401, "UNAUTHENTICATED", "Unauthenticated.");
    QList<StoredProfile> &profiles = profilesOf(*user);
    const auto it = std::find_if(profiles.begin(), profiles.end(), [&](const StoredProfile &p) { return p.id == id; });
    if (it == profiles.end()) return serviceError(404, "NOT_FOUND", "No such profile.");
    if (profiles.size() < 2) return serviceError(422, "LAST_PROFILE", "The only profile cannot be deleted.");
    profiles.erase(it);
    return QHttpServerResponse(StatusCode::NoContent);
}

const QStringList &matureItems() {
    static const QStringList ids{QStringLiteral("rated-adult-film"), QStringLiteral("rated-18-episode"),
                                 QStringLiteral("rated-explicit-song")};
    return ids;
}

} // namespace profile_routes

bool refusesForViewingProfile(const QHttpServerRequest &request, const QString &itemId) {
    using namespace profile_routes;
    if (!matureItems().contains(itemId)) return false;
    const QString profileId = QString::fromUtf8(headerValue(request, "X-Viewing-Profile-Id"));
    const auto user = bearerUserId(request);
    // Nobody signed in, or a profile the account does not have: restricted.
    if (!user) return true;
    for (const StoredProfile &p : profilesOf(*user))
        if (p.id == profileId) return p.isKids || p.level != QLatin1String("adult");
    return true;
}

void registerProfileRoutes(QHttpServer &server, EmulatorContext &) {
    using namespace profile_routes;
    using Method = QHttpServerRequest::Method;
    server.route(QStringLiteral("/api/v1/profiles"), Method::Get, [](const QHttpServerRequest &r) { return list(r); });
    server.route(QStringLiteral("/api/v1/profiles"), Method::Post, [](const QHttpServerRequest &r) { return create(r); });
    server.route(QStringLiteral("/api/v1/profiles/<arg>"), Method::Put,
                 [](const QString &id, const QHttpServerRequest &r) { return update(id, r); });
    server.route(QStringLiteral("/api/v1/profiles/<arg>"), Method::Delete,
                 [](const QString &id, const QHttpServerRequest &r) { return remove(id, r); });
    server.route(QStringLiteral("/api/v1/_test/profiles/requests"), Method::Get, [] {
        Json log = Json::array();
        for (const Json &entry : state().requests) log.push_back(entry);
        return jsonResponse(Json{{"data", std::move(log)}});
    });
    server.route(QStringLiteral("/api/v1/_test/profiles/failures"), Method::Put, [](const QHttpServerRequest &request) {
        auto answer = readArmedAnswer(request.body(), "path");
        if (!answer) return serviceError(400, "VALIDATION_ERROR", "bad armed answer");
        state().armed.push_back(*answer);
        return QHttpServerResponse(StatusCode::NoContent);
    });
    server.route(QStringLiteral("/api/v1/_test/profiles"), Method::Delete, [] {
        state() = ProfilesState{};
        return QHttpServerResponse(StatusCode::NoContent);
    });
}

} // namespace vel::emulator
