#pragma once
// The authentication data source: owns the current session, signs in,
// registers, refreshes and signs out, and announces every change of the
// signed-in state. A REST implementation is installed at start-up; until then
// an in-memory demonstration answers.

#include "features/auth/session.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vel {

class PreferencesStore;
class SecureStore;

enum class AuthEvent { Authenticated, Unauthenticated };

// A failure that carries one message key ("auth.error.…") and nothing else,
// so no secret can travel in it.
class AuthException : public std::exception {
public:
    explicit AuthException(QString key) : m_key(std::move(key)), m_text("AuthException(" + m_key.toStdString() + ")") {}
    const QString &key() const { return m_key; }
    const char *what() const noexcept override { return m_text.c_str(); }

private:
    QString m_key;
    std::string m_text;
};

class AuthRepository : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    using SessionChange = std::function<Session(const Session &)>;

    virtual std::optional<Session> currentSession() const = 0;
    virtual QCoro::Task<Session> login(QString email, QString password) = 0;
    // `register` is a keyword in C++.
    virtual QCoro::Task<Session> registerAccount(QString displayName, QString email, QString password) = 0;
    // Nothing when the user gave up.
    virtual QCoro::Task<std::optional<Session>> signInWithSocial() = 0;
    virtual void cancelSocialSignIn() = 0;
    virtual QCoro::Task<> sendPasswordReset(QString email) = 0;
    virtual QCoro::Task<> resetPassword(QString email, QString newPassword, QString token) = 0;
    virtual QCoro::Task<> logout(bool allDevices) = 0;
    virtual QCoro::Task<> deleteAccount(std::optional<QString> confirmation, std::optional<QString> password) = 0;
    virtual void updateSession(SessionChange change) = 0;

signals:
    // Delivered on a later event-loop turn, in publishing order; a listener
    // reads currentSession() when it handles one.
    void authState(vel::AuthEvent event);

protected:
    void publish(AuthEvent event);
};

// In memory only: the session is never mirrored to preferences, so nothing
// that looks like a token is kept outside the secure store.
class DemoAuthRepository final : public AuthRepository {
    Q_OBJECT
public:
    using AuthRepository::AuthRepository;
    static constexpr const char *kGoogleEmail = "google.user@example.com";

    std::optional<Session> currentSession() const override { return m_session; }
    QCoro::Task<Session> login(QString email, QString password) override;
    QCoro::Task<Session> registerAccount(QString displayName, QString email, QString password) override;
    QCoro::Task<std::optional<Session>> signInWithSocial() override;
    void cancelSocialSignIn() override {}
    QCoro::Task<> sendPasswordReset(QString email) override;
    QCoro::Task<> resetPassword(QString email, QString newPassword, QString token) override;
    QCoro::Task<> logout(bool allDevices) override;
    QCoro::Task<> deleteAccount(std::optional<QString> confirmation, std::optional<QString> password) override;
    void updateSession(SessionChange change) override;

    static Session demoSession(const QString &email, std::optional<QString> displayName,
                               SignInMethod method = SignInMethod::Password);

private:
    void setSession(std::optional<Session> session);
    std::optional<Session> m_session;
};

class RemoteAuthRepository;

DemoAuthRepository &demoAuthRepository();
// The installed REST repository, else the demonstration one.
AuthRepository &appAuthRepository();
RemoteAuthRepository *installedRemoteAuthRepository();

// Start-up: creates the REST repository over appApiClient() once, fills the
// API client's auth-failure and user-id hooks, makes its refresh the one the
// token provider and client share, awaits restore() and only then installs it.
// Every auth event also drops the playback manifests.
QCoro::Task<> initAppAuthRepository(PreferencesStore &preferences, std::shared_ptr<SecureStore> secureStore);

// The preferences the start-up wiring handed over (guest-data copy); null before.
PreferencesStore *authPreferences();

} // namespace vel
