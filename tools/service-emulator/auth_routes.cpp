// Sign-in, sessions, the account and the avatar packs, with users and
// sessions in memory; and, standing in for Google, an OAuth provider with
// PKCE whose ID tokens "/auth/social/google" accepts.
//
// Users at start (e-mail, password, id):
//   "listener@example.com" "listen-pass-1" "u7" (username "listener")
//   "taken@example.com"    "taken-pass-1"  "u8" (username "taken")
//   "locked@example.com"   "locked-pass-1" "u9" (deactivated: 403 ACCOUNT_DEACTIVATED)
// Access tokens live one hour on the auth clock; refresh tokens are single use.
//
// Errors: {"code", "message", "details" (field -> list of texts)}.
//
// Test hooks, not part of the service's API:
//   GET    /api/v1/_test/auth/requests    every request to the routes above in
//          arrival order: {"data":[{"method","path","body","authorization"}]},
//          with passwords, tokens, codes, verifiers, nonces and secrets
//          replaced by "***" and the bearer token only as "Bearer ***"
//   GET    /api/v1/_test/auth/reset-token {"email","token"} of the last
//          password-reset request
//   PUT    /api/v1/_test/auth/clock {"now":"<ISO-8601>"} freezes the time
//          (every routed answer's Date header tells it)
//   PUT    /api/v1/_test/auth/failures {"path","count","status","code",
//          "message","details","retry_after","body"} the next `count`
//          requests to "/auth/<path>", "/account" or "/avatar-packs" answer
//          so; "body" "malformed" gives a 200 that is not JSON,
//          "not-session" a 200 object that is no session, "no-pictures" a
//          pack list whose only pack is empty
//   PUT    /api/v1/_test/auth/oauth {"deny":bool,"omit_name":bool}
//   DELETE /api/v1/_test/auth             back to the users above
//
// The OAuth client the provider accepts comes from the emulator's command
// line or environment (VEL_EMULATOR_OAUTH_CLIENT_ID/SECRET), never from the
// source tree.

#include "emulator_http.h"
#include "emulator_routes.h"

#include <QCryptographicHash>
#include <QHash>
#include <QHttpServer>
#include <QLocale>
#include <QRandomGenerator>
#include <QUrlQuery>

#include <deque>
#include <optional>

namespace vel::emulator {
// Named, not anonymous: the unity build joins this file with the other groups.
namespace auth_routes {

// One account, held in memory with its password in plain text for direct comparison. An empty
// optional means the field was never set or was cleared, and the JSON answers show it as null. A
// locked account is refused at login and refresh; a google account has no password to sign in with
// and is refused by login.
struct User {
    QString id;
    QString email;
    QString password;
    QString displayName;
    std::optional<QString> username;
    std::optional<std::pair<int, QString>> mobile;
    std::optional<QString> avatarId;
    bool locked = false;
    bool google = false;
};

// What an access token stands for. The token itself is the key in AuthState::access, and expiresAt
// is on the auth clock, so freezing the clock also decides which tokens have run out.
struct AccessGrant {
    QString userId;
    QDateTime expiresAt;
};

// What authorize remembers about a code so that token can check it: the redirect address must come
// back unchanged, and the challenge must match the verifier. The nonce is passed on to the ID
// token.
struct OAuthCode {
    QString redirectUri;
    QString challenge;
    QString nonce;
};

// What an issued ID token vouches for. socialGoogle finds it by the whole token text and compares
// the nonce, so it never parses the token.
struct IdTokenGrant {
    QString nonce;
    QString email;
    std::optional<QString> name;
};

// A scripted answer for one route, used up by scripted(). count is the number of requests still to
// be answered this way; a retryAfter below 0 sends no Retry-After header. A body naming one of the
// canned answers overrides status, code, message and details.
struct Failure {
    int count = 0;
    int status = 500;
    std::string code;
    std::string message;
    Json details;
    int retryAfter = -1;
    std::string body;
};

// Everything the routes change, kept in one value so that a reset is a single assignment. A new
// field therefore returns to its default on reset without further code. requests is a deque
// because the oldest entry is dropped from the front. New users are numbered from nextUser, so
// "u100" is the first and cannot meet the built-in "u7" to "u9".
struct AuthState {
    QList<User> users;
    QHash<QString, AccessGrant> access;
    QHash<QString, QString> refresh; // token -> user id
    std::deque<Json> requests;
    std::optional<QDateTime> frozenNow;
    QHash<QString, Failure> failures;
    std::optional<std::pair<QString, QString>> lastReset; // email, token
    QHash<QString, OAuthCode> codes;
    QHash<QString, IdTokenGrant> idTokens;
    bool deny = false;
    bool omitName = false;
    int nextUser = 100;
};

// Builds the state both for the first use and for the reset hook. The last two flags of each user
// are locked and google, in that order.
AuthState initialState() {
    AuthState s;
    s.users = {
        User{QStringLiteral("u7"), QStringLiteral("listener@example.com"), QStringLiteral("listen-pass-1"),
             QStringLiteral("Listener"), QStringLiteral("listener"), std::nullopt, std::nullopt, false, false},
        User{QStringLiteral("u8"), QStringLiteral("taken@example.com"), QStringLiteral("taken-pass-1"),
             QStringLiteral("Taken"), QStringLiteral("taken"), std::nullopt, std::nullopt, false, false},
        User{QStringLiteral("u9"), QStringLiteral("locked@example.com"), QStringLiteral("locked-pass-1"),
             QStringLiteral("Locked"), std::nullopt, std::nullopt, std::nullopt, true, false},
    };
    return s;
}

// The one state of the process, created on first use. It has no lock, so the handlers must run one
// at a time, and two servers in one process would share users and tokens.
AuthState &state() {
    static AuthState s = initialState();
    return s;
}

// The auth clock: the frozen time if a test has set one, otherwise the real UTC time. A frozen
// clock does not tick; it stands still until it is set again or the state is reset. Token expiry
// and the Date header must both use this function, or clients would see them disagree.
QDateTime now() {
    return state().frozenNow.value_or(QDateTime::currentDateTimeUtc());
}

// Read from the environment at each call and empty when unset. authorize and token refuse an empty
// id, so the provider stays closed until a client is configured.
QString oauthClientId() {
    return qEnvironmentVariable("VEL_EMULATOR_OAUTH_CLIENT_ID");
}

QString oauthClientSecret() {
    return qEnvironmentVariable("VEL_EMULATOR_OAUTH_CLIENT_SECRET");
}

// 24 random bytes give 32 characters of URL-safe Base64, so an "at-" token is 35 characters long.
// The generator fills whole 32-bit words, six of them here; a length that is not a multiple of 4
// would leave its last bytes uninitialised. The prefix tells the kinds of token apart when reading
// them.
QString randomToken(const char *prefix) {
    QByteArray bytes(24, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    return QString::fromLatin1(prefix) +
           QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// The common shape of a refusal. "details" is left out when null, and an empty message is replaced
// by a stock text, so "message" is never empty in these answers.
QHttpServerResponse serviceError(int status, std::string_view code, std::string_view message = {},
                                 Json details = nullptr) {
    Json body = Json::object();
    body["code"] = std::string(code);
    body["message"] = message.empty() ? std::string("emulated refusal") : std::string(message);
    if (!details.is_null()) body["details"] = std::move(details);
    return jsonResponse(body, static_cast<StatusCode>(status));
}

// A 422 that blames one field. For "email" the details read {"email": ["The email field is
// required."]}, a list even though there is one text.
QHttpServerResponse validation(const char *field, const char *message) {
    Json details = Json::object();
    details[field] = Json::array({message});
    return serviceError(422, "VALIDATION_ERROR", "The given data was invalid.", details);
}

// Secrets never reach the log, not even the emulator's own.
Json redacted(Json body) {
    // A new request field that carries a secret must be added to this list, or it would show in
    // the request log.
    static const char *const kSecret[] = {"password", "password_confirmation", "refresh_token", "id_token", "nonce",
                                          "token", "code", "code_verifier", "client_secret", "access_token"};
    // body is a copy, so masking does not touch what a handler reads. Keys that are absent are not
    // added, which lets a test still see which fields the client sent.
    if (!body.is_object()) return body;
    for (const char *key : kSecret)
        if (body.contains(key)) body[key] = "***";
    return body;
}

const char *methodName(QHttpServerRequest::Method m) {
    switch (m) {
    case QHttpServerRequest::Method::Get: return "GET";
    case QHttpServerRequest::Method::Post: return "POST";
    case QHttpServerRequest::Method::Patch: return "PATCH";
    case QHttpServerRequest::Method::Delete: return "DELETE";
    case QHttpServerRequest::Method::Put: return "PUT";
    default: return "OTHER";
    }
}

// Turns a request body into JSON whichever way it was sent, so that handlers read fields alike.
// The type is matched by its start, which lets a "; charset=utf-8" follow. A body that is not
// valid JSON becomes null rather than an error, and each handler then meets it as missing fields.
Json bodyOf(const QHttpServerRequest &request) {
    const QByteArray type = headerValue(request, "Content-Type");
    if (type.startsWith("application/x-www-form-urlencoded")) {
        Json out = Json::object();
        // In a form "+" means a space, but QUrlQuery leaves it alone. It is replaced while the
        // text is still percent-encoded, so that a real plus survives: "a+b%2Bc" becomes "a b+c".
        const QUrlQuery form(QString::fromUtf8(request.body()).replace(QLatin1Char('+'), QLatin1Char(' ')));
        for (const auto &[k, v] : form.queryItems(QUrl::FullyDecoded)) out[k.toStdString()] = v.toStdString();
        return out;
    }
    return json::tryParse(request.body().toStdString()).value_or(Json());
}

// Adds a request to the log that tests read. Handlers call it first, before scripted failures and
// sign-in checks, so refused requests are logged as well. The path goes in without its query,
// which keeps the OAuth parameters of authorize out.
void record(const QHttpServerRequest &request) {
    Json entry = Json::object();
    entry["method"] = methodName(request.method());
    entry["path"] = request.url().path().toStdString();
    const Json body = bodyOf(request);
    entry["body"] = body.is_null() ? Json(nullptr) : redacted(body);
    entry["authorization"] = headerValue(request, "Authorization").isEmpty() ? "" : "Bearer ***";
    state().requests.push_back(std::move(entry));
    // Keeps the latest 1000 requests; the 1001st pushes out the first.
    if (state().requests.size() > 1000) state().requests.pop_front();
}

// Gives the scripted answer for a route and uses up one of its count, or nothing when the handler
// should go on as normal. With a count of 2, two requests get the failure and the third is
// handled. The name is the handler's own key, such as "login" or "oauth-token"; "account" is
// shared, so GET, PATCH and DELETE draw on the same count.
std::optional<QHttpServerResponse> scripted(const QString &name) {
    auto it = state().failures.find(name);
    if (it == state().failures.end() || it->count <= 0) return std::nullopt;
    --it->count;
    // The canned bodies come first and ignore the scripted status, since they imitate a success
    // whose content is unusable.
    if (it->body == "malformed")
        return QHttpServerResponse(QByteArrayLiteral("application/json"), QByteArrayLiteral("<html>"), StatusCode::Ok);
    if (it->body == "not-session") return jsonResponse(Json{{"ok", true}});
    if (it->body == "no-pictures")
        return jsonResponse(Json{{"items", Json::array({Json{{"id", "bare"}, {"slug", "bare"}, {"avatars", Json::array()}}})}});
    Json body = Json::object();
    body["code"] = it->code;
    body["message"] = it->message;
    if (!it->details.is_null()) body["details"] = it->details;
    QHttpServerResponse response = jsonResponse(body, static_cast<StatusCode>(it->status));
    if (it->retryAfter >= 0) response.setHeader(QByteArrayLiteral("Retry-After"), QByteArray::number(it->retryAfter));
    return response;
}

// The pointer leads into the users list, so it holds only until a user is added or removed or the
// state is reset. Use it within the request and do not store it.
User *userById(const QString &id) {
    for (User &u : state().users)
        if (u.id == id) return &u;
    return nullptr;
}

User *userByEmail(const QString &email) {
    for (User &u : state().users)
        if (u.email.compare(email, Qt::CaseInsensitive) == 0) return &u;
    return nullptr;
}

// Opens a new session and returns its JSON. Both tokens are stored before they are handed out, and
// earlier sessions of the user are left alone, so one user can be signed in several times at once.
// expires_at is the same instant the bearer check uses.
Json sessionFor(const User &user) {
    const QString access = randomToken("at-");
    const QString refresh = randomToken("rt-");
    const QDateTime expires = now().addSecs(3600);
    state().access.insert(access, AccessGrant{user.id, expires});
    state().refresh.insert(refresh, user.id);
    Json s = Json::object();
    s["access_token"] = access.toStdString();
    s["refresh_token"] = refresh.toStdString();
    s["expires_at"] = json::formatDateTime(expires);
    s["user_id"] = user.id.toStdString();
    s["display_name"] = user.displayName.toStdString();
    s["email"] = user.email.toStdString();
    s["username"] = user.username ? Json(user.username->toStdString()) : Json(nullptr);
    s["avatar_url"] = nullptr;
    return s;
}

// The signed-in user of a request, or nothing (missing, unknown or expired token).
User *bearer(const QHttpServerRequest &request) {
    const QByteArray header = headerValue(request, "Authorization");
    // The scheme and its space are 7 characters, which mid(7) below cuts off; the prefix must
    // match exactly, so "bearer x" is refused.
    if (!header.startsWith("Bearer ")) return nullptr;
    const auto it = state().access.constFind(QString::fromLatin1(header.mid(7)));
    // The instant of expiry already counts as expired: a token issued at 12:00:00 works at
    // 12:59:59 and is refused at 13:00:00.
    if (it == state().access.constEnd() || it->expiresAt <= now()) return nullptr;
    return userById(it->userId);
}

QHttpServerResponse unauthenticated() {
    return serviceError(401, "UNAUTHENTICATED", "Unauthenticated.");
}

// A field that cannot be read as text comes back as an empty string, so the handlers need just one
// emptiness test for absent and blank fields.
QString text(const Json &body, const char *key) {
    return json::lenient<QString>(body, key).value_or(QString());
}

// Missing fields are refused with 422 before any user is looked up. An unknown address, a google
// account and a wrong password then share one 401, and the 403 for a locked account appears only
// once the password has matched.
QHttpServerResponse login(const QHttpServerRequest &request) {
    record(request);
    if (auto f = scripted(QStringLiteral("login"))) return std::move(*f);
    const Json body = bodyOf(request);
    if (text(body, "email").isEmpty()) return validation("email", "The email field is required.");
    if (text(body, "password").isEmpty()) return validation("password", "The password field is required.");
    User *user = userByEmail(text(body, "email"));
    if (!user || user->google || user->password != text(body, "password"))
        return serviceError(401, "INVALID_CREDENTIALS", "These credentials do not match our records.");
    if (user->locked) return serviceError(403, "ACCOUNT_DEACTIVATED", "This account is deactivated.");
    return jsonResponse(sessionFor(*user));
}

QHttpServerResponse registerUser(const QHttpServerRequest &request) {
    record(request);
    if (auto f = scripted(QStringLiteral("register"))) return std::move(*f);
    const Json body = bodyOf(request);
    // Trimming serves the check alone: a name of spaces is refused, but an accepted name is stored
    // as it was sent.
    if (text(body, "display_name").trimmed().isEmpty()) return validation("display_name", "The name field is required.");
    if (!text(body, "email").contains(QLatin1Char('@'))) return validation("email", "The email must be valid.");
    // Seven characters are refused, eight accepted. resetPassword applies the same minimum, so the
    // two should change together.
    if (text(body, "password").size() < 8) return validation("password", "The password must be at least 8 characters.");
    if (userByEmail(text(body, "email"))) return validation("email", "The email has already been taken.");
    User user{QStringLiteral("u%1").arg(state().nextUser++), text(body, "email"), text(body, "password"),
              text(body, "display_name"), std::nullopt, std::nullopt, std::nullopt, false, false};
    // The list stores a copy. The session is then made from the local user, which stays valid
    // however the list moves its elements.
    state().users.push_back(user);
    return jsonResponse(sessionFor(user));
}

// Exchanges a refresh token for a whole new session. The access token issued earlier is not
// withdrawn; it runs until its own expiry.
QHttpServerResponse refresh(const QHttpServerRequest &request) {
    record(request);
    if (auto f = scripted(QStringLiteral("refresh"))) return std::move(*f);
    const QString token = text(bodyOf(request), "refresh_token");
    const auto it = state().refresh.find(token);
    if (token.isEmpty() || it == state().refresh.end())
        return serviceError(401, "INVALID_REFRESH_TOKEN", "The refresh token is invalid.");
    // The id is copied because erasing the entry destroys the value the iterator points to. The
    // token is spent before the user is checked, so it cannot be tried again even if the user
    // turns out to be locked or gone.
    const QString userId = it.value();
    state().refresh.erase(it);
    User *user = userById(userId);
    if (!user || user->locked) return serviceError(401, "INVALID_REFRESH_TOKEN", "The refresh token is invalid.");
    return jsonResponse(sessionFor(*user));
}

// Stores a reset token for a known address, to be fetched through the reset-token hook. There is
// room for one: a second request for a known address replaces the first token, even for another
// user, while an unknown address leaves the stored token as it is.
QHttpServerResponse forgotPassword(const QHttpServerRequest &request) {
    record(request);
    if (auto f = scripted(QStringLiteral("forgot-password"))) return std::move(*f);
    const QString email = text(bodyOf(request), "email");
    if (email.isEmpty()) return validation("email", "The email field is required.");
    // The service answers alike for unknown addresses, so nobody can probe them.
    if (userByEmail(email)) state().lastReset = std::make_pair(email, randomToken("reset-"));
    return jsonResponse(Json{{"message", "If the address is known, a link is on its way."}});
}

// Sets a new password with the token from forgotPassword. A mismatch or a short password leaves
// the token in place, so the client can correct the form and send it again; only a successful
// reset spends it.
QHttpServerResponse resetPassword(const QHttpServerRequest &request) {
    record(request);
    if (auto f = scripted(QStringLiteral("reset-password"))) return std::move(*f);
    const Json body = bodyOf(request);
    // A reference into the state, not a copy: lastReset must be cleared only after the last use of
    // last->first below.
    const auto &last = state().lastReset;
    if (!last || last->first.compare(text(body, "email"), Qt::CaseInsensitive) != 0 || last->second != text(body, "token"))
        return validation("token", "This password reset token is invalid.");
    if (text(body, "password") != text(body, "password_confirmation"))
        return validation("password", "The password confirmation does not match.");
    if (text(body, "password").size() < 8) return validation("password", "The password must be at least 8 characters.");
    if (User *user = userByEmail(last->first)) user->password = text(body, "password");
    state().lastReset.reset();
    return jsonResponse(Json{{"message", "Your password has been reset."}});
}

// Ends every session of one user by removing both kinds of token. The refresh tokens must go too,
// as any one left could open a new session.
void revokeAll(const QString &userId) {
    state().access.removeIf([&](const auto &it) { return it.value().userId == userId; });
    state().refresh.removeIf([&](const auto &it) { return it.value() == userId; });
}

// With "all_devices" true each session of the user ends; otherwise just the access token that was
// sent is removed. bearer has already accepted the header, so mid(7) is certain to yield that
// token.
QHttpServerResponse logout(const QHttpServerRequest &request) {
    record(request);
    if (auto f = scripted(QStringLiteral("logout"))) return std::move(*f);
    User *user = bearer(request);
    if (!user) return unauthenticated();
    if (json::lenient<bool>(bodyOf(request), "all_devices").value_or(false)) revokeAll(user->id);
    else state().access.remove(QString::fromLatin1(headerValue(request, "Authorization").mid(7)));
    return QHttpServerResponse(StatusCode::NoContent);
}

// The avatar packs, built anew at each call. The ids are mixed: the number 0, digit strings and
// names. "9007199254740993" is 2^53 + 1, which a double cannot hold exactly, so ids have to be
// handled as text. One picture has an empty url and others have none.
Json avatarPacks() {
    Json packs = Json::array();
    Json classics = Json::object();
    classics["id"] = "classics";
    classics["slug"] = "classics";
    classics["name"] = Json{{"en", "Classics"}, {"fa", "کلاسیک"}};
    classics["avatars"] = Json::array({Json{{"id", 0}, {"url", "https://img.example/avatars/0.png"}},
                                       Json{{"id", "7"}, {"url", "https://img.example/avatars/7.png"}},
                                       Json{{"id", "9007199254740993"}, {"url", ""}},
                                       Json{{"id", "neon-1"}}});
    packs.push_back(classics);
    // A pack the service lists before it has any pictures.
    packs.push_back(Json{{"id", "soon"}, {"slug", "soon"}, {"name", Json{{"en", "Soon"}}}, {"avatars", Json::array()}});
    Json neon = Json::object();
    neon["id"] = "neon";
    neon["slug"] = "neon";
    neon["name"] = Json{{"en", "Neon"}, {"fa", "نئون"}};
    neon["avatars"] = Json::array({Json{{"id", "neon-2"}}, Json{{"id", "neon-3"}}});
    packs.push_back(neon);
    return packs;
}

// Finds an avatar by its id as text. Nothing means the id is unknown, while an empty string means
// the avatar exists without a picture address; patchAccount relies on that difference to accept
// "neon-1".
std::optional<QString> avatarUrl(const QString &id) {
    for (const Json &pack : avatarPacks())
        for (const Json &a : pack["avatars"]) {
            // A numeric id is written out, so the number 0 matches "0". dump is not used for
            // strings because it would add quotes.
            const std::string aid = a["id"].is_string() ? a["id"].get<std::string>() : a["id"].dump();
            if (QString::fromStdString(aid) == id) {
                const QString url = json::lenient<QString>(a, "url").value_or(QString());
                return url;
            }
        }
    return std::nullopt;
}

// The account as the client sees it, with unset fields as null rather than left out. Only the
// avatar's id is stored; its url is looked up each time.
Json accountJson(const User &u) {
    Json a = Json::object();
    a["display_name"] = u.displayName.toStdString();
    a["username"] = u.username ? Json(u.username->toStdString()) : Json(nullptr);
    a["mobile"] = u.mobile ? Json{{"country", u.mobile->first}, {"number", u.mobile->second.toStdString()}} : Json(nullptr);
    if (u.avatarId) {
        const QString url = avatarUrl(*u.avatarId).value_or(QString());
        a["avatar"] = Json{{"id", u.avatarId->toStdString()}, {"url", url.toStdString()}};
    } else {
        a["avatar"] = nullptr;
    }
    return a;
}

QHttpServerResponse getAccount(const QHttpServerRequest &request) {
    record(request);
    if (auto f = scripted(QStringLiteral("account"))) return std::move(*f);
    User *user = bearer(request);
    if (!user) return unauthenticated();
    return jsonResponse(Json{{"data", accountJson(*user)}});
}

// Changes just the fields that are present in the body; an absent key leaves its value alone.
QHttpServerResponse patchAccount(const QHttpServerRequest &request) {
    record(request);
    if (auto f = scripted(QStringLiteral("account"))) return std::move(*f);
    User *user = bearer(request);
    if (!user) return unauthenticated();
    const Json body = bodyOf(request);
    if (!body.is_object()) return serviceError(400, "BAD_REQUEST");
    // The changes go into a copy that replaces the user at the very end. If the name is fine but
    // the avatar is refused, neither is changed.
    User next = *user;
    if (body.contains("display_name")) {
        const QString name = text(body, "display_name").trimmed();
        // One to 60 characters after trimming; here, unlike at registration, the trimmed name is
        // what gets stored.
        if (name.isEmpty() || name.size() > 60) return validation("display_name", "The name is invalid.");
        next.displayName = name;
    }
    if (body.contains("username")) {
        const QString name = text(body, "username");
        // The user's own entry is skipped, so sending the present username again is no conflict.
        // The comparison heeds letter case.
        for (const User &other : state().users)
            if (other.id != user->id && other.username == name) {
                Json details = Json::object();
                details["username"] = Json::array({"The username has already been taken."});
                return serviceError(422, "USERNAME_TAKEN", "The username has already been taken.", details);
            }
        // An empty username clears it. Stored as an empty string instead, it would clash with the
        // next user who clears theirs.
        next.username = name.isEmpty() ? std::nullopt : std::optional<QString>(name);
    }
    if (body.contains("mobile_number")) {
        if (body["mobile_number"].is_null()) {
            next.mobile.reset();
        } else {
            if (!body["mobile_country"].is_number_integer() || !body["mobile_number"].is_string())
                return validation("mobile_number", "The mobile number is invalid.");
            next.mobile = std::make_pair(body["mobile_country"].get<int>(), text(body, "mobile_number"));
        }
    }
    if (body.contains("avatar_id")) {
        const Json &id = body["avatar_id"];
        // Clients may send the id as a number or a string: 7 and "7" both become the text "7", the
        // form in which avatarUrl compares.
        const QString idText = id.is_string() ? text(body, "avatar_id") : QString::fromStdString(id.dump());
        if (!avatarUrl(idText)) return validation("avatar_id", "The selected avatar is invalid.");
        next.avatarId = idText;
    }
    *user = next;
    return jsonResponse(Json{{"data", accountJson(*user)}});
}

// Asks for proof that fits the kind of account: a google account, having no password, sends
// "confirmation" with the exact text DELETE, and the others send their password. A password
// account that sends "confirmation" is refused even if the password is there as well.
QHttpServerResponse deleteAccount(const QHttpServerRequest &request) {
    record(request);
    if (auto f = scripted(QStringLiteral("account"))) return std::move(*f);
    User *user = bearer(request);
    if (!user) return unauthenticated();
    const Json body = bodyOf(request);
    if (body.is_object() && body.contains("confirmation")) {
        if (!user->google) return serviceError(422, "INVALID_PASSWORD", "The password is required.");
        if (text(body, "confirmation") != QLatin1String("DELETE"))
            return serviceError(422, "INVALID_CONFIRMATION", "Type DELETE to confirm.");
    } else if (user->google || user->password != text(body, "password")) {
        return serviceError(422, "INVALID_PASSWORD", "The password is incorrect.");
    }
    // The tokens go first, while user still points to a live entry.
    revokeAll(user->id);
    // A copy, since removing from the list shifts its elements and user->id would no longer be the
    // id being looked for.
    const QString id = user->id;
    state().users.removeIf([&](const User &u) { return u.id == id; });
    return QHttpServerResponse(StatusCode::NoContent);
}

// URL-safe Base64 without padding, the form PKCE prescribes for an S256 challenge: a 32-byte
// digest becomes 43 characters.
QString base64Url(const QByteArray &bytes) {
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// The provider's consent page, decided at once: a redirect back to the
// loopback address with the code and state, or with error=access_denied.
QHttpServerResponse authorize(const QHttpServerRequest &request) {
    record(request);
    const QUrlQuery q(request.url());
    const QString redirect = q.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded);
    const QUrl target(redirect);
    // These refusals answer 400 directly instead of redirecting, because the redirect address
    // itself may be what is wrong. The port is free, as a desktop client listens on whichever it
    // gets. The test for an empty id matters: with nothing configured, a request without client_id
    // would otherwise match.
    if (q.queryItemValue(QStringLiteral("client_id")) != oauthClientId() || oauthClientId().isEmpty() ||
        target.host() != QLatin1String("127.0.0.1") || target.scheme() != QLatin1String("http") ||
        q.queryItemValue(QStringLiteral("code_challenge_method")) != QLatin1String("S256"))
        return serviceError(400, "invalid_request");
    QUrlQuery back;
    // The denial comes after the checks, so a malformed request still gets its 400 while deny is
    // set.
    if (state().deny) {
        back.addQueryItem(QStringLiteral("error"), QStringLiteral("access_denied"));
    } else {
        const QString code = randomToken("code-");
        state().codes.insert(code, OAuthCode{redirect, q.queryItemValue(QStringLiteral("code_challenge")),
                                             q.queryItemValue(QStringLiteral("nonce"), QUrl::FullyDecoded)});
        back.addQueryItem(QStringLiteral("code"), code);
    }
    // The state goes back unchanged in both outcomes, so the client can match the redirect to the
    // request it made.
    back.addQueryItem(QStringLiteral("state"), q.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded));
    QUrl location = target;
    location.setQuery(back);
    QHttpServerResponse response(StatusCode::Found);
    response.setHeader(QByteArrayLiteral("Location"), location.toEncoded());
    return response;
}

// Trades a code from authorize for an ID token. Errors have the plain OAuth form {"error": ...}
// instead of the service's code and message, since this route plays the provider.
QHttpServerResponse token(const QHttpServerRequest &request) {
    record(request);
    if (auto f = scripted(QStringLiteral("oauth-token"))) return std::move(*f);
    const Json body = bodyOf(request);
    if (oauthClientId().isEmpty() || text(body, "client_id") != oauthClientId() ||
        text(body, "client_secret") != oauthClientSecret())
        return jsonResponse(Json{{"error", "invalid_client"}}, StatusCode::Unauthorized);
    const auto it = state().codes.find(text(body, "code"));
    if (text(body, "grant_type") != QLatin1String("authorization_code") || it == state().codes.end())
        return jsonResponse(Json{{"error", "invalid_grant"}}, StatusCode::BadRequest);
    // Copied because the entry is erased next. That happens before the redirect address and
    // verifier are compared, so a failed attempt also uses up the code.
    const OAuthCode code = it.value();
    state().codes.erase(it); // one use
    // PKCE: the client first sent the Base64 of the verifier's SHA-256, and now shows the verifier
    // itself. Hashing it must give the stored challenge, which ties this request to the one that
    // asked for the code.
    const QByteArray digest =
        QCryptographicHash::hash(text(body, "code_verifier").toLatin1(), QCryptographicHash::Sha256);
    if (code.redirectUri != text(body, "redirect_uri") || base64Url(digest) != code.challenge)
        return jsonResponse(Json{{"error", "invalid_grant"}}, StatusCode::BadRequest);
    Json claims = Json::object();
    claims["sub"] = "g-1001";
    claims["email"] = "google.listener@example.com";
    claims["nonce"] = code.nonce.toStdString();
    if (!state().omitName) claims["name"] = "Google Listener";
    // Three parts joined by dots, as in a JWT, so a client can read the claims. The last part is
    // random text, not a signature; it makes each token unique, even when two carry the same
    // claims, and so fit to be a map key.
    const QString idToken = base64Url(R"({"alg":"none"})") + QLatin1Char('.') + base64Url(json::dumpBytes(claims)) +
                            QLatin1Char('.') + base64Url(randomToken("sig-").toLatin1());
    state().idTokens.insert(idToken, IdTokenGrant{code.nonce, QStringLiteral("google.listener@example.com"),
                                                  state().omitName ? std::nullopt
                                                                   : std::optional<QString>(QStringLiteral("Google Listener"))});
    return jsonResponse(Json{{"id_token", idToken.toStdString()}, {"token_type", "Bearer"}});
}

// Signs in with an ID token that token() issued, provided the nonce is the one given to authorize.
// An account with the same address is reused; otherwise a google account is created, without a
// password.
QHttpServerResponse socialGoogle(const QHttpServerRequest &request) {
    record(request);
    if (auto f = scripted(QStringLiteral("social/google"))) return std::move(*f);
    const Json body = bodyOf(request);
    const auto it = state().idTokens.constFind(text(body, "id_token"));
    if (it == state().idTokens.constEnd() || it->nonce != text(body, "nonce"))
        return serviceError(401, "INVALID_CREDENTIALS", "The Google token is invalid.");
    User *user = userByEmail(it->email);
    if (!user) {
        const QString name = json::lenient<QString>(body, "name").value_or(QStringLiteral("Google user"));
        state().users.push_back(User{QStringLiteral("u%1").arg(state().nextUser++), it->email, QString(), name,
                                     std::nullopt, std::nullopt, std::nullopt, false, true});
        // Taken after push_back, which may move the whole list to new memory.
        user = &state().users.last();
    }
    return jsonResponse(sessionFor(*user));
}

// Connects the handlers to their paths. The afterRequest hook belongs to the server as a whole, so
// answers of the other route groups get the Date header too.
void registerAll(QHttpServer &server) {
    using Method = QHttpServerRequest::Method;
    // Every answer tells the time on the auth clock, as a real server's Date
    // does, so a client can tell how far its own clock is off.
    server.afterRequest([](QHttpServerResponse &&response) {
        if (!response.hasHeader(QByteArrayLiteral("Date"))) {
            // The C locale keeps day and month names in English, as HTTP requires, whatever the
            // system's language. A clock frozen at the start of 2030 gives "Tue, 01 Jan 2030
            // 00:00:00 GMT".
            const QString date = QLocale::c().toString(now().toUTC(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"));
            response.setHeader(QByteArrayLiteral("Date"), date.toLatin1());
        }
        return std::move(response);
    });
    server.route(QStringLiteral("/api/v1/auth/login"), Method::Post, [](const QHttpServerRequest &r) { return login(r); });
    server.route(QStringLiteral("/api/v1/auth/register"), Method::Post, [](const QHttpServerRequest &r) { return registerUser(r); });
    server.route(QStringLiteral("/api/v1/auth/social/google"), Method::Post, [](const QHttpServerRequest &r) { return socialGoogle(r); });
    server.route(QStringLiteral("/api/v1/auth/refresh"), Method::Post, [](const QHttpServerRequest &r) { return refresh(r); });
    server.route(QStringLiteral("/api/v1/auth/forgot-password"), Method::Post, [](const QHttpServerRequest &r) { return forgotPassword(r); });
    server.route(QStringLiteral("/api/v1/auth/reset-password"), Method::Post, [](const QHttpServerRequest &r) { return resetPassword(r); });
    server.route(QStringLiteral("/api/v1/auth/logout"), Method::Post, [](const QHttpServerRequest &r) { return logout(r); });
    server.route(QStringLiteral("/api/v1/account"), Method::Get, [](const QHttpServerRequest &r) { return getAccount(r); });
    server.route(QStringLiteral("/api/v1/account"), Method::Patch, [](const QHttpServerRequest &r) { return patchAccount(r); });
    server.route(QStringLiteral("/api/v1/account"), Method::Delete, [](const QHttpServerRequest &r) { return deleteAccount(r); });
    server.route(QStringLiteral("/api/v1/avatar-packs"), Method::Get, [](const QHttpServerRequest &request) {
        record(request);
        if (auto f = scripted(QStringLiteral("avatar-packs"))) return std::move(*f);
        if (!bearer(request)) return unauthenticated();
        return jsonResponse(Json{{"items", avatarPacks()}});
    });
    server.route(QStringLiteral("/oauth/authorize"), Method::Get, [](const QHttpServerRequest &r) { return authorize(r); });
    server.route(QStringLiteral("/oauth/token"), Method::Post, [](const QHttpServerRequest &r) { return token(r); });

    server.route(QStringLiteral("/api/v1/_test/auth/requests"), Method::Get, [] {
        Json log = Json::array();
        for (const Json &entry : state().requests) log.push_back(entry);
        return jsonResponse(Json{{"data", std::move(log)}});
    });
    // Answers 404 until a known address has asked for a reset, and again once the token has been
    // used.
    server.route(QStringLiteral("/api/v1/_test/auth/reset-token"), Method::Get, [] {
        if (!state().lastReset) return serviceError(404, "NOT_FOUND");
        return jsonResponse(Json{{"email", state().lastReset->first.toStdString()},
                                 {"token", state().lastReset->second.toStdString()}});
    });
    server.route(QStringLiteral("/api/v1/_test/auth/clock"), Method::Put, [](const QHttpServerRequest &request) {
        const auto body = json::tryParse(request.body().toStdString());
        const auto when = body ? json::lenient<QDateTime>(*body, "now") : std::nullopt;
        if (!when) return serviceError(400, "VALIDATION_ERROR");
        // Kept in UTC like the real clock, so token times look alike whether or not the clock is
        // frozen.
        state().frozenNow = when->toUTC();
        return QHttpServerResponse(StatusCode::NoContent);
    });
    server.route(QStringLiteral("/api/v1/_test/auth/failures"), Method::Put, [](const QHttpServerRequest &request) {
        const auto body = json::tryParse(request.body().toStdString());
        if (!body || !body->is_object()) return serviceError(400, "VALIDATION_ERROR");
        Failure f;
        // Each missing field has a default, so {"path": "login"} alone makes the next login fail
        // once with a 500 and the code SCRIPTED.
        f.count = json::lenient<int>(*body, "count").value_or(1);
        f.status = json::lenient<int>(*body, "status").value_or(500);
        f.code = json::lenient<std::string>(*body, "code").value_or("SCRIPTED");
        f.message = json::lenient<std::string>(*body, "message").value_or("");
        if (body->contains("details")) f.details = (*body)["details"];
        f.retryAfter = json::lenient<int>(*body, "retry_after").value_or(-1);
        f.body = json::lenient<std::string>(*body, "body").value_or("");
        // Replaces an earlier script for the same path instead of adding to it, so a count of 0
        // cancels what is left.
        state().failures.insert(json::lenient<QString>(*body, "path").value_or(QString()), f);
        return QHttpServerResponse(StatusCode::NoContent);
    });
    server.route(QStringLiteral("/api/v1/_test/auth/oauth"), Method::Put, [](const QHttpServerRequest &request) {
        const auto body = json::tryParse(request.body().toStdString());
        if (!body || !body->is_object()) return serviceError(400, "VALIDATION_ERROR");
        // Both flags are written each time: one that is left out goes back to false rather than
        // keeping its value.
        state().deny = json::lenient<bool>(*body, "deny").value_or(false);
        state().omitName = json::lenient<bool>(*body, "omit_name").value_or(false);
        return QHttpServerResponse(StatusCode::NoContent);
    });
    server.route(QStringLiteral("/api/v1/_test/auth"), Method::Delete, [] {
        // Drops the tokens, log, scripts and OAuth flags along with the changed users, and lets
        // the clock run again.
        state() = initialState();
        return QHttpServerResponse(StatusCode::NoContent);
    });
}

} // namespace auth_routes

// Lets other route groups ask who is signed in. It hands out a copy of the id, so they never hold
// a pointer into the users list.
std::optional<QString> bearerUserId(const QHttpServerRequest &request) {
    const auth_routes::User *user = auth_routes::bearer(request);
    return user ? std::optional(user->id) : std::nullopt;
}

// The context goes unused because this group keeps its state in state() and reads the OAuth client
// from the environment.
void registerAuthRoutes(QHttpServer &server, EmulatorContext &) {
    auth_routes::registerAll(server);
}

} // namespace vel::emulator
