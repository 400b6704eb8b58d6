#pragma once
// The one observable holder of the sign-in state. Pages read the signed-in
// user from it and drive sign-in, registration, password reset and sign-out
// through it; every failure ends as a message key. QML sees who is signed in,
// never a token.

#include "core/network/api_errors.h"
#include "core/widgets/chrome/chrome_ports.h"
#include "features/auth/auth_repository.h"
#include "features/auth/auth_support.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <exception>
#include <functional>
#include <optional>

class QQmlEngine;
class QJSEngine;

namespace vel {

class Clock;
class PreferencesStore;

// The method name a sign-in flow reports to analytics.
struct AuthTelemetry {
    QString method;
    static AuthTelemetry email() { return {QStringLiteral("email")}; }
    static AuthTelemetry google() { return {QStringLiteral("Google")}; }
};

class AuthController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool socialInProgress READ socialInProgress NOTIFY changed)
    Q_PROPERTY(QString errorKey READ errorKeyText NOTIFY changed)
    Q_PROPERTY(QString serverMessage READ serverMessageText NOTIFY changed)
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY changed)
    Q_PROPERTY(QString userId READ userId NOTIFY changed)
    Q_PROPERTY(QString displayName READ displayName NOTIFY changed)
    Q_PROPERTY(QString email READ email NOTIFY changed)
    Q_PROPERTY(QString username READ username NOTIFY changed)
    Q_PROPERTY(QString avatarUrl READ avatarUrl NOTIFY changed)
    Q_PROPERTY(qint64 artSeed READ artSeed NOTIFY changed)
    Q_PROPERTY(QString signInMethod READ signInMethodName NOTIFY changed)
    Q_PROPERTY(bool passwordResetCompleted READ passwordResetCompleted NOTIFY changed)
    Q_PROPERTY(bool accountDeletionCompleted READ accountDeletionCompleted NOTIFY changed)
    Q_PROPERTY(int loginEpoch READ loginEpoch NOTIFY changed)
    Q_PROPERTY(bool canGoogleSignIn READ canGoogleSignIn CONSTANT)
public:
    struct Deps {
        PreferencesStore *preferences = nullptr; // guest-data copy; none skips history and queue
        const Clock *clock = nullptr;            // null: the system clock
        bool canGoogleSignIn = false;
        // Started, not awaited, after each completed sign-in (the device's push
        // registration); empty: nothing to start.
        std::function<void()> afterSignIn;
    };

    // Reads the repository's current session and subscribes to its events for good.
    AuthController(AuthRepository &repository, PendingIntent &pendingIntent, Deps deps, QObject *parent = nullptr);

    const std::optional<Session> &session() const { return m_session; }
    bool busy() const { return m_busy; }
    bool socialInProgress() const { return m_socialInProgress; }
    const std::optional<QString> &errorKey() const { return m_errorKey; }
    const std::optional<QString> &serverMessage() const { return m_serverMessage; }
    QString errorKeyText() const { return m_errorKey.value_or(QString()); }
    QString serverMessageText() const { return m_serverMessage.value_or(QString()); }
    bool signedIn() const { return m_session.has_value(); }
    QString userId() const { return m_session ? m_session->userId : QString(); }
    QString displayName() const { return m_session ? m_session->displayName : QString(); }
    QString email() const { return m_session ? m_session->email : QString(); }
    QString username() const { return m_session ? m_session->username.value_or(QString()) : QString(); }
    QString avatarUrl() const { return m_session ? m_session->avatarUrl.value_or(QString()) : QString(); }
    qint64 artSeed() const { return m_session ? m_session->artSeed : 0; }
    QString signInMethodName() const;
    bool passwordResetCompleted() const { return m_passwordResetCompleted; }
    bool accountDeletionCompleted() const { return m_accountDeletionCompleted; }
    int loginEpoch() const { return m_loginEpoch; }
    bool canGoogleSignIn() const { return m_deps.canGoogleSignIn; }

    QCoro::Task<bool> login(QString email, QString password);
    QCoro::Task<bool> registerAccount(QString displayName, QString email, QString password);
    QCoro::Task<bool> signInWithSocial();
    QCoro::Task<bool> sendForgotPassword(QString email);
    QCoro::Task<bool> resetPassword(QString email, QString newPassword, QString token);
    QCoro::Task<bool> deleteAccount(std::optional<QString> confirmation, std::optional<QString> password);
    // Fails when the repository fails.
    QCoro::Task<> logout(bool allDevices);

    Q_INVOKABLE void cancelSocialSignIn();
    Q_INVOKABLE QString consumeRedirectRoute(const QString &fallback);
    Q_INVOKABLE bool consumePasswordResetCompleted();
    Q_INVOKABLE bool consumeAccountDeletionCompleted();
    // Whether a session of another account than the one signed in before
    // began since the last call (cleared by the call).
    Q_INVOKABLE bool consumeAccountSwitch();

    static AuthController *create(QQmlEngine *, QJSEngine *);

signals:
    void changed();

private:
    enum class Flow { Login, Register };
    QCoro::Task<bool> runFlow(Flow flow, QString a, QString b, QString c);
    QCoro::Task<> endSessionInPlace();
    QCoro::Task<> postAuth(Session session, QString guestProfile, AuthTelemetry telemetry);
    QCoro::Task<> migrateLocalData(QString fromProfile, QString toProfile);
    void begin();
    void mapApiFailure(const ApiException &e, const QString &fallbackKey);
    void onAuthEvent(AuthEvent event);
    void noteAccount();

    AuthRepository &m_repository;
    PendingIntent &m_pendingIntent;
    Deps m_deps;
    bool m_busy = false;
    bool m_socialInProgress = false;
    std::optional<QString> m_errorKey;
    std::optional<QString> m_serverMessage;
    std::optional<Session> m_session;
    bool m_passwordResetCompleted = false;
    bool m_accountDeletionCompleted = false;
    int m_loginEpoch = 0;
    // The account of the last session seen; kept across a sign-out.
    std::optional<QString> m_lastAccount;
    bool m_accountSwitched = false;
};

// The process-wide controller, bound to appAuthRepository() as it is on first use.
AuthController &demoAuthController();

// The shell's view of the session, over the controller.
class AuthSessionPort final : public chrome::SessionPort {
    Q_OBJECT
public:
    explicit AuthSessionPort(AuthController &controller, QObject *parent = nullptr);
    bool hasSession() const override { return m_controller.signedIn(); }
    std::optional<QString> userId() const override {
        return m_controller.signedIn() ? std::optional(m_controller.userId()) : std::nullopt;
    }
    QCoro::Task<> logout(bool allDevices) override;

private:
    AuthController &m_controller;
};

} // namespace vel
