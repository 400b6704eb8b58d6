#pragma once
// Google sign-in on the desktop: the authorization-code flow with PKCE in the
// system browser, with the redirect caught by a one-shot HTTP listener on
// 127.0.0.1. No value of the flow (code, verifier, state, nonce, ID token,
// client secret) is ever printed or put into an error.

#include "core/utils/clock.h"
#include "features/auth/google_auth_gateway.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace vel {

struct DesktopGoogleCredential {
    QString idToken;
    QString nonce;
    std::optional<QString> name;
};

// One request the listener received; answered at most once.
class LoopbackRequest {
public:
    virtual ~LoopbackRequest() = default;
    // The request target as sent (path and query), resolved against the listener.
    virtual QUrl uri() const = 0;
    // Status and an HTML page, with the fixed security headers.
    virtual void respond(int status, const QByteArray &html) = 0;
};

class LoopbackListener : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual quint16 port() const = 0;
    // Waits (on the scheduler, at most 2 s) for written replies to leave, then
    // closes the server and drops every connection.
    virtual QCoro::Task<> close(Scheduler &scheduler) = 0;
signals:
    // The request object lives only during the signal.
    void requested(vel::LoopbackRequest *request);
};

// Bound to 127.0.0.1 on a port the system picks; null when binding failed.
std::unique_ptr<LoopbackListener> bindLoopbackListener();

class DesktopGoogleSignIn {
public:
    struct Config {
        QString clientId;
        QString clientSecret;
        QUrl authorizeUrl;
        QUrl tokenUrl;
    };
    using BrowserOpener = std::function<bool(const QString &url)>;
    // Fills the buffer from a cryptographically secure source; false on failure.
    using RandomSource = std::function<bool(unsigned char *buffer, int length)>;
    using ListenerFactory = std::function<std::unique_ptr<LoopbackListener>()>;

    static constexpr Millis kCallbackTimeout{180000};
    static constexpr Millis kExchangeTimeout{30000};

    DesktopGoogleSignIn(Config config, BrowserOpener opener, Scheduler &scheduler,
                        ListenerFactory listenerFactory = bindLoopbackListener, RandomSource random = {});
    ~DesktopGoogleSignIn();

    // Nothing when the user cancelled or denied, or when a run is already
    // active; throws AuthException otherwise.
    QCoro::Task<std::optional<DesktopGoogleCredential>> signIn();
    void cancel();
    bool isRunning() const { return static_cast<bool>(m_run); }

    struct Run;

private:
    QCoro::Task<std::optional<DesktopGoogleCredential>> flow(std::shared_ptr<Run> run);
    QCoro::Task<DesktopGoogleCredential> exchange(QString code, QString verifier, QString redirectUri, QString nonce);
    QString randomText(int bytes);

    Config m_config;
    BrowserOpener m_opener;
    Scheduler &m_scheduler;
    ListenerFactory m_listenerFactory;
    RandomSource m_random;
    std::shared_ptr<Run> m_run;
};

// The ID token's "name" claim, unverified; nothing when absent or unreadable.
std::optional<QString> idTokenNameClaim(const QString &idToken);

// The desktop gateway: the flow when one is configured, else "unavailable".
class DesktopGoogleAuthGateway final : public NativeGoogleAuthGateway {
public:
    explicit DesktopGoogleAuthGateway(std::shared_ptr<DesktopGoogleSignIn> signIn) : m_signIn(std::move(signIn)) {}
    QCoro::Task<std::optional<GoogleAuthResult>> signIn() override;
    void cancelSignIn() override;

private:
    std::shared_ptr<DesktopGoogleSignIn> m_signIn;
};

} // namespace vel
