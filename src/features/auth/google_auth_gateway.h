#pragma once
// The Google side of social sign-in behind an interface: the desktop build
// runs a browser flow over a loopback redirect (desktop_google_sign_in.h);
// tests give a fake.

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace vel {

struct GoogleAuthResult {
    QString idToken;
    QString nonce;
    std::optional<QString> name;
};

class NativeGoogleAuthGateway {
public:
    virtual ~NativeGoogleAuthGateway() = default;
    // Nothing when the user cancelled or denied; throws AuthException.
    virtual QCoro::Task<std::optional<GoogleAuthResult>> signIn() = 0;
    virtual void cancelSignIn() = 0;
};

} // namespace vel
