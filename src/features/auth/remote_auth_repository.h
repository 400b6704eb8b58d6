#pragma once
// The authentication data source over the service's REST API. It keeps the
// token provider in step with the session and the session in the secure
// store, and it is the one refresher of the session.

#include "core/network/api_errors.h"
#include "core/network/token_store.h"
#include "features/auth/auth_repository.h"
#include "features/auth/google_auth_gateway.h"

#include <cstdint>
#include <memory>
#include "core/utils/lifetime.h"

namespace vel {

class ApiClient;
class SessionAccessTokenProvider;

class RemoteAuthRepository final : public AuthRepository {
    Q_OBJECT
public:
    struct Device {
        QString id;
        QString name;
        QString platform;
    };

    // Installs refreshSession() as the refresher of the provider's gate (the
    // gate the API client shares). `gateway` may be null: no Google sign-in.
    RemoteAuthRepository(ApiClient &client, std::shared_ptr<TokenStore> tokens, Device device,
                         std::shared_ptr<NativeGoogleAuthGateway> gateway, SessionAccessTokenProvider &provider,
                         QObject *parent = nullptr);

    std::optional<Session> currentSession() const override { return m_session; }
    QCoro::Task<Session> login(QString email, QString password) override;
    QCoro::Task<Session> registerAccount(QString displayName, QString email, QString password) override;
    QCoro::Task<std::optional<Session>> signInWithSocial() override;
    void cancelSocialSignIn() override;
    QCoro::Task<> sendPasswordReset(QString email) override;
    QCoro::Task<> resetPassword(QString email, QString newPassword, QString token) override;
    QCoro::Task<> logout(bool allDevices) override;
    QCoro::Task<> deleteAccount(std::optional<QString> confirmation, std::optional<QString> password) override;
    void updateSession(SessionChange change) override;

    QCoro::Task<> restore();
    QCoro::Task<RefreshOutcome> refreshSession();
    // The API client's auth-failure hook: the session is dead.
    void handleAuthFailure();
    QCoro::Task<Session> completeGoogleSignIn(std::optional<QString> name, QString idToken, QString nonce);

private:
    Session sessionJustSet() const;
    Json withDevice(Json body) const;
    // Sets the session from a service answer and stores it. `restoreOnFailure`:
    // a failed store write puts the previous session back before rethrowing.
    QCoro::Task<> setSession(Json answer, SignInMethod method, bool restoreOnFailure);
    QCoro::Task<> clearSession();
    void publishToProvider();
    // The session in force from now on, through the change of identity.
    void adopt(std::optional<Session> session);

    ApiClient &m_client;
    std::shared_ptr<TokenStore> m_tokens;
    Device m_device;
    std::shared_ptr<NativeGoogleAuthGateway> m_gateway;
    SessionAccessTokenProvider &m_provider;
    std::optional<Session> m_session;
    // Raised by every sign-out, so a refresh that was running drops its answer.
    std::uint64_t m_epoch = 0;
    LifeToken m_life;
};

} // namespace vel
