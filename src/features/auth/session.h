#pragma once
// The signed-in identity and its one JSON form: the service answers sign-in,
// registration, refresh and account updates with it, and the secure store
// keeps it. A session holds secrets: nothing here ever prints one.

#include "core/utils/clock.h"
#include "core/utils/json.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

namespace vel {

enum class SignInMethod { Password, Google, Unknown };

namespace signInMethod {
// The first of password and google whose wire text equals the value exactly;
// anything else (null, a number, "unknown", another case) is Unknown.
SignInMethod fromWire(const Json &value);
// "password" or "google"; nothing for Unknown, which is never written.
std::optional<std::string> wire(SignInMethod method);
} // namespace signInMethod

struct Session {
    QString accessToken;
    QString refreshToken;
    std::optional<QDateTime> expiresAt;
    QString userId;
    QString displayName;
    QString email;
    std::optional<QString> username; // never empty
    std::int64_t artSeed = 0;         // |stableTextHash(email)|; never stored
    std::optional<QString> avatarUrl; // never empty
    SignInMethod signInMethod = SignInMethod::Unknown;
    // How far the service's clock ran ahead of this computer's (negative:
    // behind) when the session arrived, from the answer's Date; nothing when
    // unknown (a session stored by an older build). Stored beside the
    // service's keys, so a restored session is judged by the same clock.
    std::optional<Millis> serverClockAhead;

    struct Changes {
        std::optional<QString> displayName;
        std::optional<QString> username;
        bool clearUsername = false;
        std::optional<QString> avatarUrl;
        std::optional<SignInMethod> signInMethod;
    };
    // Tokens, expiry, user id, e-mail and seed never change here; clearUsername
    // wins over a given username.
    Session copyWith(const Changes &changes) const;

    bool operator==(const Session &) const = default;
};

// The key this client adds to a stored session for Session::serverClockAhead,
// in whole milliseconds. Builds that do not know it ignore it.
inline constexpr std::string_view kServerClockAheadKey = "server_clock_ahead_ms";

// Throws JsonError when a required key is missing or not a text.
Session sessionFromJson(const Json &object);
Json sessionToJson(const Session &session);

// When the access token expires on this computer's clock: the service's
// expiry moved by how far the two clocks were apart when the session arrived,
// so its lifetime counts from its arrival whatever this clock says.
std::optional<QDateTime> expiryOnThisClock(const Session &session);

// ISO text of an expiry: UTC milliseconds, with microseconds when they are not zero.
std::string formatSessionExpiry(const QDateTime &value);

} // namespace vel
