/*
 * Holds the current session and runs the account flows against the AuthRepository. A flow sets
 * busy, awaits the repository, turns a failure into an error key and ends with changed; logout
 * differs by rethrowing its failure. Both kinds of sign-in end a session still open, note the
 * guest's profile id, sign in, and then let postAuth copy the guest's local data to the account.
 * Repository events update the same session from outside the flows. Completed resets, deletions
 * and account switches are kept as flags that the consume methods read and clear.
 */
#include "features/auth/auth_controller.h"

#include "core/analytics/analytics_service.h"
#include "core/network/secure_store.h"

#include "core/platform/platform_capabilities.h"
#include "core/history/watch_history.h"
#include "core/network/active_profile.h"
#include "core/notifications/push_client.h"
#include "core/playback/queue/queue_store.h"
#include "core/utils/async.h"
#include "core/utils/clock.h"
#include "core/utils/logging.h"

#include <QQmlEngine>

#include <algorithm>
#include <utility>
#include <QPointer>

namespace vel {

namespace {

const QString kControllerPrefix = QStringLiteral("[auth] ");

} // namespace

AuthController::AuthController(AuthRepository &repository, PendingIntent &pendingIntent, Deps deps, QObject *parent)
    : QObject(parent), m_repository(repository), m_pendingIntent(pendingIntent), m_deps(deps),
      m_session(repository.currentSession()) {
    connect(&m_repository, &AuthRepository::authState, this, &AuthController::onAuthEvent);
    // A session already present at start counts as the last account, so a later sign-in by someone
    // else is seen as a switch.
    if (m_session) m_lastAccount = m_session->userId;
}

// The last id survives a sign-out: A, signed out, then B sets the flag, while A, signed out, then
// A does not. Flows and repository events may both report one sign-in; the second call finds equal
// ids and changes nothing.
void AuthController::noteAccount() {
    if (!m_session) return;
    if (m_lastAccount && *m_lastAccount != m_session->userId) m_accountSwitched = true;
    m_lastAccount = m_session->userId;
}

// Emits no changed, unlike the other consume methods that clear a flag, because no property
// exposes this one.
bool AuthController::consumeAccountSwitch() { return std::exchange(m_accountSwitched, false); }

QString AuthController::signInMethodName() const {
    if (!m_session) return {};
    return QString::fromStdString(signInMethod::wire(m_session->signInMethod).value_or("unknown"));
}

void AuthController::onAuthEvent(AuthEvent event) {
    // On Unauthenticated the session is dropped without asking the repository; any other event
    // reads it afresh.
    m_session = event == AuthEvent::Unauthenticated ? std::nullopt : m_repository.currentSession();
    noteAccount();
    emit changed();
}

// Clears the previous attempt's texts before the wait, so an old error is not shown beside a
// running request.
void AuthController::begin() {
    m_busy = true;
    m_errorKey.reset();
    m_serverMessage.reset();
    emit changed();
}

// The two codes handled first have texts of their own and set no server message. Others keep the
// caller's fallback key and add the service's words if there are any: for VALIDATION_ERROR the
// first detail, else the general message unless it is empty.
void AuthController::mapApiFailure(const ApiException &e, const QString &fallbackKey) {
    if (e.code() == QLatin1String("INVALID_CREDENTIALS")) {
        m_errorKey = QStringLiteral("auth.error.wrongCredentials");
        return;
    }
    if (e.code() == QLatin1String("ACCOUNT_DEACTIVATED")) {
        m_errorKey = QStringLiteral("auth.error.accountDeactivated");
        return;
    }
    std::optional<QString> message;
    if (e.code() == QLatin1String("VALIDATION_ERROR")) message = e.firstDetailMessage();
    if (!message && e.message() && !e.message()->isEmpty()) message = e.message();
    m_serverMessage = message;
    m_errorKey = fallbackKey;
}

QCoro::Task<bool> AuthController::login(QString email, QString password) {
    return runFlow(Flow::Login, std::move(email), std::move(password), QString());
}

QCoro::Task<bool> AuthController::registerAccount(QString displayName, QString email, QString password) {
    return runFlow(Flow::Register, std::move(displayName), std::move(email), std::move(password));
}

// The meaning of the strings depends on the flow: a login passes email, password and an empty
// string, a registration display name, email and password. They are taken by value because the
// coroutine may still need them after the caller's own strings are gone.
QCoro::Task<bool> AuthController::runFlow(Flow flow, QString a, QString b, QString c) {
    const QPointer<AuthController> self(this);
    const QString fallbackKey = flow == Flow::Login ? QStringLiteral("auth.error.loginFailed")
                                                    : QStringLiteral("auth.error.registerFailed");
    begin();
    QString guestProfile;
    std::exception_ptr failure;
    try {
        co_await endSessionInPlace();
        if (!self) co_return false;
        // Read after the old session has ended and before the new one begins. Read later, it could
        // already be the account's own id, and migrateLocalData would then copy nothing.
        guestProfile = activeProfileId().value();
        // One co_await per statement: GCC 12 miscompiles co_await inside a conditional expression.
        std::optional<Session> session;
        // Names and emails are trimmed; passwords go out exactly as typed, since a space can be
        // part of one.
        if (flow == Flow::Login) session = co_await m_repository.login(a.trimmed(), b);
        else session = co_await m_repository.registerAccount(a.trimmed(), b.trimmed(), c);
        // The controller may have been destroyed during the wait; returning here keeps the lines
        // below off its members.
        if (!self) co_return false;
        m_session = session;
        noteAccount();
        co_await postAuth(*session, guestProfile, AuthTelemetry::email());
        if (!self) co_return false;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const AuthException &e) {
            m_errorKey = e.key();
        } catch (const SecureStoreError &) {
            // The service accepted the sign-in; the keyring refused to keep it
            // (a cancelled or denied prompt).
            m_errorKey = QStringLiteral("auth.error.sessionNotStored");
        } catch (const ApiException &e) {
            mapApiFailure(e, fallbackKey);
        } catch (...) {
            m_errorKey = fallbackKey;
        }
    }
    m_busy = false;
    emit changed();
    co_return !failure;
}

QCoro::Task<> AuthController::endSessionInPlace() {
    // A sign-in over another account's session ends that session first, on
    // the service too, as a sign-out does: only the guest's own data is ever
    // carried into the account that comes.
    if (!m_repository.currentSession()) co_return;
    // If this fails, the new sign-in is not attempted: the exception reaches the calling flow,
    // which reports it as its own error key.
    co_await m_repository.logout(false);
}

QCoro::Task<bool> AuthController::signInWithSocial() {
    const QPointer<AuthController> self(this);
    // Returns before begin(), so a call made while another flow is busy leaves that flow's state
    // and error texts alone and emits nothing.
    if (m_busy) co_return false;
    m_socialInProgress = true;
    begin();
    QString guestProfile;
    bool signedIn = false;
    std::exception_ptr failure;
    try {
        co_await endSessionInPlace();
        if (!self) co_return false;
        guestProfile = activeProfileId().value();
        std::optional<Session> session = co_await m_repository.signInWithSocial();
        if (!self) co_return false;
        // An empty result is not a failure: the flow ends with false and no error key. That is why
        // success is tracked in signedIn and not derived from the absence of an exception.
        if (session) {
            m_session = session;
            noteAccount();
            co_await postAuth(*session, guestProfile, AuthTelemetry::google());
            if (!self) co_return false;
            signedIn = true;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const AuthException &e) {
            m_errorKey = e.key();
        } catch (const SecureStoreError &) {
            m_errorKey = QStringLiteral("auth.error.sessionNotStored");
        } catch (...) {
            // Service errors are not told apart here, and serverMessage stays empty.
            m_errorKey = QStringLiteral("auth.error.socialFailed");
        }
    }
    m_socialInProgress = false;
    m_busy = false;
    emit changed();
    co_return signedIn;
}

void AuthController::cancelSocialSignIn() {
    // Only asks the repository to stop. The flags are cleared by signInWithSocial itself when its
    // wait ends.
    if (m_socialInProgress) m_repository.cancelSocialSignIn();
}

QCoro::Task<bool> AuthController::sendForgotPassword(QString email) {
    const QPointer<AuthController> self(this);
    begin();
    bool ok = true;
    try {
        co_await m_repository.sendPasswordReset(email.trimmed());
        if (!self) co_return false;
    } catch (...) {
        ok = false;
        m_errorKey = QStringLiteral("auth.error.forgotPasswordFailed");
    }
    m_busy = false;
    emit changed();
    co_return ok;
}

QCoro::Task<bool> AuthController::resetPassword(QString email, QString newPassword, QString token) {
    const QPointer<AuthController> self(this);
    begin();
    bool ok = true;
    try {
        // The token is trimmed, as pasted text often brings spaces along; the new password is not.
        co_await m_repository.resetPassword(email.trimmed(), newPassword, token.trimmed());
        if (!self) co_return false;
    } catch (...) {
        ok = false;
        m_errorKey = QStringLiteral("auth.error.resetPasswordFailed");
    }
    // Set before the signal, so a listener sees the completed reset and busy off together.
    if (ok) m_passwordResetCompleted = true;
    m_busy = false;
    emit changed();
    co_return ok;
}

QCoro::Task<bool> AuthController::deleteAccount(std::optional<QString> confirmation, std::optional<QString> password) {
    const QPointer<AuthController> self(this);
    begin();
    std::exception_ptr failure;
    try {
        // A confirmation wins: if both values are given, the password is withheld. A password is
        // sent only when there is no confirmation.
        co_await m_repository.deleteAccount(confirmation, confirmation ? std::nullopt : password);
        if (!self) co_return false;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const AuthException &e) {
            m_errorKey = e.key();
        } catch (const ApiException &e) {
            if (e.code() == QLatin1String("INVALID_CONFIRMATION")) m_errorKey = QStringLiteral("auth.error.wrongConfirmation");
            else if (e.code() == QLatin1String("INVALID_PASSWORD"))
                m_errorKey = confirmation ? QStringLiteral("auth.error.deleteNeedsPassword")
                                          : QStringLiteral("auth.error.wrongPassword");
            else mapApiFailure(e, QStringLiteral("auth.error.generic"));
        } catch (...) {
            m_errorKey = QStringLiteral("auth.error.generic");
        }
    } else {
        // m_lastAccount is left as it is, so signing in with another account after a deletion
        // still counts as a switch.
        m_session.reset();
        m_accountDeletionCompleted = true;
    }
    m_busy = false;
    emit changed();
    co_return !failure;
}

QCoro::Task<> AuthController::logout(bool allDevices) {
    const QPointer<AuthController> self(this);
    // Does not go through begin(), so error texts from an earlier flow stay; this one reports
    // failure by exception instead of by key.
    m_busy = true;
    emit changed();
    std::exception_ptr failure;
    try {
        co_await m_repository.logout(allDevices);
        if (!self) co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    // A failed sign-out does not clear the session here.
    if (!failure) m_session.reset();
    m_busy = false;
    emit changed();
    // Rethrown last, once busy is off and announced, so the caller's error handling does not meet
    // a controller that still looks busy.
    if (failure) std::rethrow_exception(failure);
}

QString AuthController::consumeRedirectRoute(const QString &fallback) {
    return m_pendingIntent.consume().value_or(fallback);
}

bool AuthController::consumePasswordResetCompleted() {
    const bool value = m_passwordResetCompleted;
    m_passwordResetCompleted = false;
    // Emitted only if the flag was set, and after it is cleared, so listeners read false and a
    // second call causes no refresh.
    if (value) emit changed();
    return value;
}

bool AuthController::consumeAccountDeletionCompleted() {
    const bool value = m_accountDeletionCompleted;
    m_accountDeletionCompleted = false;
    if (value) emit changed();
    return value;
}

// The copy comes first, so whatever afterSignIn starts, or whoever watches loginEpoch, comes after
// the guest's data has been carried over. The epoch rises without a signal of its own; the calling
// flow's closing changed announces it.
QCoro::Task<> AuthController::postAuth(Session session, QString guestProfile, AuthTelemetry telemetry) {
    const QPointer<AuthController> self(this);
    co_await migrateLocalData(guestProfile, session.userId);
    if (!self) co_return;
    if (m_deps.afterSignIn) m_deps.afterSignIn();
    ++m_loginEpoch;
    const std::function<QCoro::Task<>(AnalyticsService &)> logLogin =
        [method = telemetry.method](AnalyticsService &analytics) { return analytics.logLogin(method); };
    withAnalytics(logLogin);
}

QCoro::Task<> AuthController::migrateLocalData(QString fromProfile, QString toProfile) {
    const QPointer<AuthController> self(this);
    // Equal ids would mean copying a profile onto itself.
    if (fromProfile == toProfile) co_return;
    const Clock &clock = m_deps.clock ? *m_deps.clock : systemClock();
    try {
        // Without a preferences store, history and queue are skipped, but the watchlist and
        // favorites below are still copied.
        if (m_deps.preferences) {
            WatchHistoryStore history(*m_deps.preferences, clock);
            QList<WatchHistoryEntry> entries = history.loadAll(fromProfile);
            // Each recording goes to the front, so the oldest goes first and
            // the copy lists the entries in the guest's order.
            std::reverse(entries.begin(), entries.end());
            // With a guest list of C, B, A, newest first, the recording order is A, B, C, and the
            // account again lists C, B, A.
            for (const WatchHistoryEntry &e : entries) {
                WatchHistoryStore::Progress progress{.duration = std::chrono::milliseconds(e.durationMs),
                                                     .kind = e.kind,
                                                     .mediaId = e.mediaId,
                                                     .position = std::chrono::milliseconds(e.positionMs),
                                                     .profileId = toProfile};
                co_await history.recordProgress(std::move(progress));
                if (!self) co_return;
            }
            QueueStore queues(*m_deps.preferences, clock);
            // A guest without a stored queue leaves the account's queue untouched.
            if (std::optional<QueueSnapshot> queue = queues.load(fromProfile)) queues.save(toProfile, *queue);
        }
        // These steps only add to the account; nothing is removed from the guest's profile. They
        // come last, so an exception during the history or queue copy skips them too.
        for (const QString &id : watchlistPort().ids(fromProfile)) watchlistPort().add(toProfile, id);
        for (const QString &id : favoritesPort().ids(fromProfile)) favoritesPort().add(toProfile, id);
    } catch (const std::exception &e) {
        // The sign-in stands; what was not copied stays with the guest.
        printWithPrefix(kControllerPrefix, QStringLiteral("guest data copy stopped: ") + QString::fromUtf8(e.what()));
    }
}

AuthController &demoAuthController() {
    // Built on the first call and never deleted, so references to it stay valid until the process
    // ends. The Deps values are positional and must follow the order of the struct's fields; the
    // null clock selects the system clock.
    static auto *controller = new AuthController(
        appAuthRepository(), demoPendingIntent(),
        AuthController::Deps{authPreferences(), nullptr, kPlatformCapabilities.canGoogleSignIn, [] {
                                 fireAndForget(pushNotificationClient().initAfterLogin(),
                                               QStringLiteral("push start failed: "));
                             }});
    return *controller;
}

AuthController *AuthController::create(QQmlEngine *, QJSEngine *) {
    AuthController *controller = &demoAuthController();
    // By default the QML engine would own a singleton returned from create() and delete it at its
    // own end. The object is shared with C++ callers, so ownership stays on this side.
    QQmlEngine::setObjectOwnership(controller, QQmlEngine::CppOwnership);
    return controller;
}

AuthSessionPort::AuthSessionPort(AuthController &controller, QObject *parent)
    : chrome::SessionPort(parent), m_controller(controller) {
    connect(&m_controller, &AuthController::changed, this, &chrome::SessionPort::changed);
}

QCoro::Task<> AuthSessionPort::logout(bool allDevices) {
    // A failure passes through to the caller, since the controller's logout rethrows it.
    co_await m_controller.logout(allDevices);
}

} // namespace vel
