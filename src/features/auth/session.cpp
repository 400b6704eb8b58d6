/*
 * Turns the JSON form of a signed-in identity into a Session and back, and works out the expiry to
 * compare with this computer's clock. Reading insists on the tokens, user id, display name and
 * e-mail, while a missing user name, avatar, expiry, sign-in method or clock offset leaves that
 * field at its empty default. Writing mirrors this, so sessionFromJson() can read what
 * sessionToJson() made. The art seed is not written: each read computes it again from the e-mail.
 */
#include "features/auth/session.h"

#include "core/utils/text_hash.h"

#include <cstdlib>

namespace vel {

namespace signInMethod {

SignInMethod fromWire(const Json &value) {
    // The type is checked first because get_ref() throws on a value that is not a string.
    if (!value.is_string()) return SignInMethod::Unknown;
    const std::string &text = value.get_ref<const std::string &>();
    if (text == "password") return SignInMethod::Password;
    if (text == "google") return SignInMethod::Google;
    return SignInMethod::Unknown;
}

// Unknown gives nothing, so sessionToJson() leaves the key out and a later read ends at Unknown
// again through the field's default.
std::optional<std::string> wire(SignInMethod method) {
    switch (method) {
    case SignInMethod::Password: return std::string("password");
    case SignInMethod::Google: return std::string("google");
    case SignInMethod::Unknown: break;
    }
    return std::nullopt;
}

} // namespace signInMethod

namespace {

QString requiredText(const Json &object, std::string_view key) {
    return json::required<QString>(object, key);
}

// Trimmed text, or nothing when blank, missing or not a text.
std::optional<QString> optionalText(const Json &object, std::string_view key) {
    // Blank counts as absent, which keeps the user name and avatar address never empty: "  " gives
    // nothing and " ann " gives "ann".
    std::optional<QString> value = json::lenient<QString>(object, key);
    if (!value) return std::nullopt;
    QString trimmed = value->trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}

} // namespace

// A change that is not given leaves its field alone, while a blank user name or avatar address
// removes the old value, so neither can become an empty text.
Session Session::copyWith(const Changes &changes) const {
    Session next = *this;
    if (changes.displayName) next.displayName = *changes.displayName;
    if (changes.clearUsername) next.username.reset();
    else if (changes.username) next.username = changes.username->trimmed().isEmpty() ? std::nullopt : changes.username;
    if (changes.avatarUrl) next.avatarUrl = changes.avatarUrl->trimmed().isEmpty() ? std::nullopt : changes.avatarUrl;
    if (changes.signInMethod) next.signInMethod = *changes.signInMethod;
    return next;
}

Session sessionFromJson(const Json &object) {
    if (!object.is_object()) throw JsonError(JsonError::Kind::WrongType, "session", "session is not an object");
    Session s;
    s.accessToken = requiredText(object, "access_token");
    s.refreshToken = requiredText(object, "refresh_token");
    // An expiry that is missing, null or not a text leaves the field empty instead of rejecting
    // the whole session.
    if (auto it = object.find("expires_at"); it != object.end() && it->is_string())
        s.expiresAt = json::parseDateTime(it->get_ref<const std::string &>());
    s.userId = requiredText(object, "user_id");
    s.displayName = requiredText(object, "display_name");
    s.email = requiredText(object, "email");
    s.username = optionalText(object, "username");
    // The shared text hash, kept non-negative for the avatar art.
    s.artSeed = std::llabs(stableTextHash(s.email));
    s.avatarUrl = optionalText(object, "avatar_url");
    if (auto it = object.find("sign_in_method"); it != object.end()) s.signInMethod = signInMethod::fromWire(*it);
    if (auto ahead = json::lenient<std::int64_t>(object, kServerClockAheadKey)) s.serverClockAhead = Millis(*ahead);
    return s;
}

std::optional<QDateTime> expiryOnThisClock(const Session &session) {
    if (!session.expiresAt || !session.serverClockAhead) return session.expiresAt;
    // The offset is subtracted because it counts how far the service was ahead: an expiry of
    // 12:05:00 with 120000 ms ahead becomes 12:03:00 here, and a negative offset moves it later.
    return session.expiresAt->addMSecs(-session.serverClockAhead->count());
}

std::string formatSessionExpiry(const QDateTime &value) {
    // QDateTime holds milliseconds, so the microsecond digits are always zero
    // and never written. A time read without an offset stays local time.
    if (value.timeSpec() == Qt::LocalTime)
        return value.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toStdString();
    return json::formatDateTime(value);
}

Json sessionToJson(const Session &session) {
    Json out = Json::object();
    out["access_token"] = json::toStd(session.accessToken);
    out["refresh_token"] = json::toStd(session.refreshToken);
    out["expires_at"] = session.expiresAt ? Json(formatSessionExpiry(*session.expiresAt)) : Json(nullptr);
    out["user_id"] = json::toStd(session.userId);
    out["display_name"] = json::toStd(session.displayName);
    out["email"] = json::toStd(session.email);
    out["username"] = session.username ? Json(json::toStd(*session.username)) : Json(nullptr);
    out["avatar_url"] = session.avatarUrl ? Json(json::toStd(*session.avatarUrl)) : Json(nullptr);
    if (auto method = signInMethod::wire(session.signInMethod)) out["sign_in_method"] = *method;
    if (session.serverClockAhead) out[std::string(kServerClockAheadKey)] = session.serverClockAhead->count();
    return out;
}

} // namespace vel
