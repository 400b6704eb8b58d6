#pragma once
// The signed-in identity and its one JSON form: the service answers sign-in,
// registration, refresh and account updates with it, and the secure store
// keeps it. A session holds secrets: nothing here ever prints one.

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

// Throws JsonError when a required key is missing or not a text.
Session sessionFromJson(const Json &object);
Json sessionToJson(const Session &session);

// ISO text of an expiry: UTC milliseconds, with microseconds when they are not zero.
std::string formatSessionExpiry(const QDateTime &value);

} // namespace vel
