/*
 * Delivers the auth events, implements the in-memory demonstration account and wires up the REST
 * repository at start-up. Each demonstration step that changes the account goes through
 * setSession(), which swaps the session inside an identity change and then publishes.
 * initAppAuthRepository() fills the API hooks, builds and restores the REST repository and
 * installs it last; appAuthRepository() answers with the demonstration one until then.
 */
#include "features/auth/auth_repository.h"

#include "core/network/access_token_provider.h"
#include "core/network/api_client.h"
#include "core/network/api_config.h"
#include "core/network/device_identity.h"
#include "core/network/identity_change.h"
#include "core/network/token_store.h"
#include "core/utils/text_hash.h"
#include "core/playback/data/playback_service.h"
#include "features/auth/remote_auth_repository.h"
#include "features/auth/google_sign_in_factory.h"

#include <QDateTime>
#include <QTimer>

#include <cstdlib>

namespace vel {

// The event is fixed when published, but the session is read on delivery: after a quick sign-in
// and sign-out, a listener can receive Authenticated when currentSession() is already empty.
// Events still waiting when this object is destroyed are dropped.
void AuthRepository::publish(AuthEvent event) {
    // Listeners run after the publishing step has finished; a zero timer on
    // this object keeps the publishing order.
    QTimer::singleShot(0, this, [this, event] { emit authState(event); });
}

Session DemoAuthRepository::demoSession(const QString &email, std::optional<QString> displayName, SignInMethod method) {
    Session s;
    // The id depends only on the email, so signing in again with the same address gives the same
    // user. The hash can be negative, hence the absolute value.
    s.artSeed = std::llabs(stableTextHash(email));
    s.userId = QStringLiteral("user-") + QString::number(s.artSeed);
    // The time makes the access token differ between sign-ins, while the refresh token stays the
    // same for a user.
    s.accessToken = QStringLiteral("demo-access-") + s.userId + QLatin1Char('-') +
                    QString::number(QDateTime::currentMSecsSinceEpoch() * 1000);
    s.refreshToken = QStringLiteral("demo-refresh-") + s.userId;
    s.email = email;
    s.displayName = displayName.value_or(email.section(QLatin1Char('@'), 0, 0));
    s.signInMethod = method;
    return s;
}

void DemoAuthRepository::setSession(std::optional<Session> session) {
    const std::optional<QString> account = session ? std::optional(session->userId) : std::nullopt;
    // The new session is stored by the callback, inside the identity change. The publish() below
    // and the callers that read *m_session right afterwards rely on the callback having run by the
    // time changeAccount() returns.
    identityChange().changeAccount(account, [this, session = std::move(session)] { m_session = session; });
    publish(m_session ? AuthEvent::Authenticated : AuthEvent::Unauthenticated);
}

QCoro::Task<Session> DemoAuthRepository::login(QString email, QString password) {
    // Any non-empty pair signs in. The exception reaches the caller when it awaits the task.
    if (email.isEmpty() || password.isEmpty()) throw AuthException(QStringLiteral("auth.error.invalidCredentials"));
    setSession(demoSession(email, std::nullopt));
    Session s = *m_session;
    co_return s;
}

QCoro::Task<Session> DemoAuthRepository::registerAccount(QString displayName, QString email, QString password) {
    if (displayName.isEmpty() || email.isEmpty() || password.isEmpty())
        throw AuthException(QStringLiteral("auth.error.invalidRegistration"));
    setSession(demoSession(email, displayName));
    Session s = *m_session;
    co_return s;
}

QCoro::Task<std::optional<Session>> DemoAuthRepository::signInWithSocial() {
    // A fixed address, so each social sign-in lands on the same demonstration user.
    setSession(demoSession(QString::fromLatin1(kGoogleEmail), QStringLiteral("Google User"), SignInMethod::Google));
    std::optional<Session> s = m_session;
    co_return s;
}

QCoro::Task<> DemoAuthRepository::sendPasswordReset(QString) {
    co_return;
}

QCoro::Task<> DemoAuthRepository::resetPassword(QString, QString, QString) {
    co_return;
}

QCoro::Task<> DemoAuthRepository::logout(bool) {
    setSession(std::nullopt);
    co_return;
}

QCoro::Task<> DemoAuthRepository::deleteAccount(std::optional<QString> confirmation, std::optional<QString> password) {
    // A confirmation, when given, decides alone and must be exactly "DELETE"; the password is
    // looked at only without one.
    if (confirmation) {
        if (*confirmation != QLatin1String("DELETE")) throw AuthException(QStringLiteral("auth.error.wrongConfirmation"));
    } else if (!password || password->isEmpty()) {
        throw AuthException(QStringLiteral("auth.error.wrongPassword"));
    }
    setSession(std::nullopt);
    co_return;
}

void DemoAuthRepository::updateSession(SessionChange change) {
    if (!m_session) return;
    Session next = change(*m_session);
    // A change that builds its session without a sign-in method must not lose the known one.
    // setSession() then publishes Authenticated again, although the user was already signed in.
    if (next.signInMethod == SignInMethod::Unknown) next.signInMethod = m_session->signInMethod;
    setSession(next);
}

namespace {

RemoteAuthRepository *&installed() {
    static RemoteAuthRepository *repository = nullptr;
    return repository;
}

PreferencesStore *&preferencesSlot() {
    static PreferencesStore *preferences = nullptr;
    return preferences;
}

// True while initAppAuthRepository() is suspended in restore(), when installed() is still null and
// could not stop a second start.
bool &installing() {
    static bool value = false;
    return value;
}

} // namespace

DemoAuthRepository &demoAuthRepository() {
    static auto *repository = new DemoAuthRepository();
    return *repository;
}

// The answer changes once start-up finishes, so a reference kept from before goes on pointing at
// the demonstration repository.
AuthRepository &appAuthRepository() {
    if (RemoteAuthRepository *r = installed()) return *r;
    return demoAuthRepository();
}

RemoteAuthRepository *installedRemoteAuthRepository() {
    return installed();
}

PreferencesStore *authPreferences() {
    return preferencesSlot();
}

QCoro::Task<> initAppAuthRepository(PreferencesStore &preferences, std::shared_ptr<SecureStore> secureStore) {
    // A second call returns at once and does not wait for the first, so its completion does not
    // mean that the repository is installed.
    if (installed() || installing()) co_return;
    installing() = true;
    // Only the address is kept, so the preferences must outlive every use of authPreferences().
    preferencesSlot() = &preferences;
    auto tokens = std::make_shared<TokenStore>(std::move(secureStore));
    // The hooks read the repository being built through this slot, so they
    // answer nothing until it exists.
    static RemoteAuthRepository *building = nullptr;
    setApiAuthFailureHook([] {
        if (building) building->handleAuthFailure();
    });
    setApiUserIdHook([]() -> std::optional<QString> {
        if (!building) return std::nullopt;
        if (auto s = building->currentSession()) return s->userId;
        return std::nullopt;
    });
    DeviceIdentity identity(preferences);
    RemoteAuthRepository::Device device{identity.id(), DeviceIdentity::name(), DeviceIdentity::platform()};
    building = new RemoteAuthRepository(appApiClient(), tokens, device, createGoogleAuthGateway(),
                                        appAccessTokenProvider());
    // The playback service is looked up at each event, because it may not be installed yet when
    // this connection is made.
    QObject::connect(building, &AuthRepository::authState, building, [](AuthEvent) {
        if (PlaybackService *playback = installedPlaybackService()) playback->invalidateManifests();
    });
    co_await building->restore();
    // Installed only after restore(), so callers of appAuthRepository() do not meet a session that
    // is half restored. The hooks above already reach the repository during the restore.
    installed() = building;
    installing() = false;
}

} // namespace vel
