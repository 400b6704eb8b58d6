/*
 * Keeps the signed-in session in step in three places: m_session, the access token provider and
 * the token store. Sign-ins and refreshes post to the account service and pass the answer to
 * setSession, which adopts it in memory, writes it to the store and then announces it;
 * clearSession runs the same path for a sign-out. The methods are coroutines that may resume after
 * the repository is gone or the session has ended, so they check a life watch, and a refresh also
 * checks the session epoch.
 */
#include "features/auth/remote_auth_repository.h"

#include "core/network/access_token_provider.h"
#include "core/network/api_client.h"
#include "core/network/identity_change.h"
#include "core/utils/async.h"
#include "core/utils/logging.h"

namespace vel {

namespace {

const QString kRemotePrefix = QStringLiteral("[auth] ");

// Builds a flat object of string fields; a key given twice keeps its last value.
Json textBody(std::initializer_list<std::pair<std::string, QString>> fields) {
    Json body = Json::object();
    for (const auto &[key, value] : fields) body[key] = json::toStd(value);
    return body;
}

} // namespace

RemoteAuthRepository::RemoteAuthRepository(ApiClient &client, std::shared_ptr<TokenStore> tokens, Device device,
                                           std::shared_ptr<NativeGoogleAuthGateway> gateway,
                                           SessionAccessTokenProvider &provider, QObject *parent)
    : AuthRepository(parent), m_client(client), m_tokens(std::move(tokens)), m_device(std::move(device)),
      m_gateway(std::move(gateway)), m_provider(provider) {
    // This closes a loop: the provider asks for a refresh here, and refreshSession hands the new
    // tokens back to it through setSession, adopt and publishToProvider.
    m_provider.setRefresher([this] { return refreshSession(); });
}

Json RemoteAuthRepository::withDevice(Json body) const {
    body["device_id"] = json::toStd(m_device.id);
    body["device_name"] = json::toStd(m_device.name);
    body["platform"] = json::toStd(m_device.platform);
    return body;
}

// Access token, expiry and refresh token go over in one call, so the provider does not mix the
// tokens of two sessions. With no session it is emptied.
void RemoteAuthRepository::publishToProvider() {
    if (m_session) m_provider.update(m_session->accessToken, expiryOnThisClock(*m_session), m_session->refreshToken);
    else m_provider.clear();
}

// Reads m_session rather than the parsed answer, so the caller gets the session that stands now.
// Call it only after setSession has finished and the life watch has been checked.
Session RemoteAuthRepository::sessionJustSet() const {
    // Ended again while its tokens were being stored (a sign-out, or the
    // service refusing it): the sign-in did not stand.
    if (!m_session) throw NetworkException(QStringLiteral("the session ended while it was being signed in"));
    return *m_session;
}

// m_session is assigned only through here, so the session and the provider's tokens change
// together. An empty optional ends the session and clears the provider.
void RemoteAuthRepository::adopt(std::optional<Session> session) {
    // Whoever comes is the app's identity before any request carries its
    // token; a refreshed token of the same account changes nobody.
    const std::optional<QString> account = session ? std::optional(session->userId) : std::nullopt;
    identityChange().changeAccount(account, [this, session = std::move(session)] {
        m_session = session;
        publishToProvider();
    });
}

// Shared end of every sign-in and refresh. An answer that cannot be read throws before adopt, so
// the current session and the store stay untouched.
QCoro::Task<> RemoteAuthRepository::setSession(Json answer, SignInMethod method, bool restoreOnFailure) {
    // The repository can be destroyed while the write below is suspended. The watch must be taken
    // before that co_await, and the code goes on to publish only if it still holds.
    const LifeWatch alive = m_life.watch();
    if (!answer.is_object()) throw JsonError(JsonError::Kind::WrongType, "session", "session is not an object");
    if (auto wire = signInMethod::wire(method)) answer["sign_in_method"] = *wire;
    // The token's lifetime counts from its arrival, whatever this computer's
    // clock says: the service's Date tells how far apart the clocks are.
    const std::string aheadKey(kServerClockAheadKey);
    // The offset goes into the JSON that is both parsed and stored, so a restored session carries
    // it too. When nothing was measured the key is erased, so a value that came with the answer is
    // not mistaken for a measurement.
    if (const std::optional<Millis> ahead = m_client.serverClockAhead()) answer[aheadKey] = ahead->count();
    else answer.erase(aheadKey);
    const Session next = sessionFromJson(answer);
    // Must be copied before adopt overwrites m_session, or there would be nothing to go back to
    // when the write fails.
    const std::optional<Session> previous = m_session;
    adopt(next);
    std::exception_ptr failure;
    try {
        co_await m_tokens->writeSessionJson(answer);
        if (!alive) co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // A sign-in that cannot be kept leaves the previous session in place.
        if (restoreOnFailure) adopt(previous);
        std::rethrow_exception(failure);
    }
    publish(AuthEvent::Authenticated);
}

QCoro::Task<> RemoteAuthRepository::clearSession() {
    const LifeWatch alive = m_life.watch();
    // Raised before the first co_await, so a refresh in flight notices the sign-out even while the
    // store is still being cleared. A refresh that began at epoch 4 finds 5 when its answer
    // arrives and drops the new tokens.
    ++m_epoch;
    adopt(std::nullopt);
    co_await m_tokens->clear();
    if (!alive) co_return;
    publish(AuthEvent::Unauthenticated);
}

// Brings back the stored session at start without asking the service. With nothing stored it
// returns quietly and publishes no event.
QCoro::Task<> RemoteAuthRepository::restore() {
    const LifeWatch alive = m_life.watch();
    const std::optional<Json> stored = co_await m_tokens->readSessionJson();
    if (!alive) co_return;
    if (!stored) co_return;
    std::optional<Session> restored;
    try {
        restored = sessionFromJson(*stored);
    } catch (const JsonError &) {
    }
    // A co_await may not stand inside a catch handler, so the parse failure is carried out of it
    // as an empty optional and the store is cleared here.
    if (!restored) {
        printWithPrefix(kRemotePrefix, QStringLiteral("stored session is unreadable; removing it"));
        co_await m_tokens->clear();
        co_return;
    }
    adopt(restored);
    publish(AuthEvent::Authenticated);
}

// The strings are taken by value because the coroutine outlives the call expression; references
// could dangle after the first suspension.
QCoro::Task<Session> RemoteAuthRepository::login(QString email, QString password) {
    const LifeWatch alive = m_life.watch();
    Json body = withDevice(textBody({{"email", email}, {"password", password}}));
    Json answer = co_await m_client.post(QStringLiteral("/auth/login"), std::move(body), false);
    if (!alive) throw NetworkException(QStringLiteral("the account service was closed"));
    co_await setSession(std::move(answer), SignInMethod::Password, true);
    // setSession returns normally when the repository has gone, so this second check is needed
    // before sessionJustSet reads m_session.
    if (!alive) throw NetworkException(QStringLiteral("the account service was closed"));
    co_return sessionJustSet();
}

QCoro::Task<Session> RemoteAuthRepository::registerAccount(QString displayName, QString email, QString password) {
    const LifeWatch alive = m_life.watch();
    Json body = withDevice(textBody({{"email", email}, {"password", password}, {"display_name", displayName}}));
    Json answer = co_await m_client.post(QStringLiteral("/auth/register"), std::move(body), false);
    if (!alive) throw NetworkException(QStringLiteral("the account service was closed"));
    co_await setSession(std::move(answer), SignInMethod::Password, true);
    if (!alive) throw NetworkException(QStringLiteral("the account service was closed"));
    co_return sessionJustSet();
}

QCoro::Task<Session> RemoteAuthRepository::completeGoogleSignIn(std::optional<QString> name, QString idToken,
                                                                QString nonce) {
    const LifeWatch alive = m_life.watch();
    Json body = textBody({{"id_token", idToken}, {"nonce", nonce}});
    if (name) body["name"] = json::toStd(*name);
    body = withDevice(std::move(body));
    Json answer = co_await m_client.post(QStringLiteral("/auth/social/google"), std::move(body), false);
    if (!alive) throw NetworkException(QStringLiteral("the account service was closed"));
    co_await setSession(std::move(answer), SignInMethod::Google, true);
    if (!alive) throw NetworkException(QStringLiteral("the account service was closed"));
    co_return sessionJustSet();
}

// An empty result means the user cancelled or denied, or the repository went away; real failures
// arrive as exceptions.
QCoro::Task<std::optional<Session>> RemoteAuthRepository::signInWithSocial() {
    const LifeWatch alive = m_life.watch();
    if (!m_gateway) throw AuthException(QStringLiteral("auth.error.googleUnavailable"));
    std::optional<GoogleAuthResult> result = co_await m_gateway->signIn();
    if (!alive) co_return std::optional<Session>{};
    if (!result) co_return std::nullopt;
    Session session = co_await completeGoogleSignIn(result->name, result->idToken, result->nonce);
    if (!alive) co_return std::optional<Session>{};
    co_return session;
}

void RemoteAuthRepository::cancelSocialSignIn() {
    if (m_gateway) m_gateway->cancelSignIn();
}

QCoro::Task<RefreshOutcome> RemoteAuthRepository::refreshSession() {
    const LifeWatch alive = m_life.watch();
    std::optional<QString> token = m_provider.refreshToken();
    // The provider's token is preferred, and the store is read only when it has none. If both are
    // empty there is nothing to refresh with, which counts as Rejected.
    if (!token || token->isEmpty()) token = co_await m_tokens->refreshToken();
    if (!alive) co_return RefreshOutcome::Unavailable;
    if (!token || token->isEmpty()) co_return RefreshOutcome::Rejected;
    // Remembered before the request, to be compared once the answer is in.
    const std::uint64_t epoch = m_epoch;
    Json answer;
    try {
        Json body = withDevice(textBody({{"refresh_token", *token}}));
        answer = co_await m_client.post(QStringLiteral("/auth/refresh"), std::move(body), false);
        if (!alive) co_return RefreshOutcome::Unavailable;
    } catch (const ApiException &e) {
        const int s = e.statusCode();
        // Rejected means the service refused the token itself; any other status says nothing about
        // the token. A 401 gives Rejected, while a 500 or 429 gives Unavailable and leaves the
        // session as it is.
        if (e.code() == QLatin1String("INVALID_REFRESH_TOKEN") || s == 401 || s == 403 || s == 422)
            co_return RefreshOutcome::Rejected;
        co_return RefreshOutcome::Unavailable;
    } catch (const NetworkException &) {
        co_return RefreshOutcome::Unavailable;
    } catch (const JsonError &) {
        co_return RefreshOutcome::Unavailable;
    }
    // Signed out while the refresh ran: the new tokens belong to nobody now.
    if (epoch != m_epoch) co_return RefreshOutcome::Rejected;
    // A refresh is not a new sign-in, so the method of the current session is carried over into
    // the new one.
    const SignInMethod method = m_session ? m_session->signInMethod : SignInMethod::Unknown;
    try {
        co_await setSession(std::move(answer), method, false);
        if (!alive) co_return RefreshOutcome::Unavailable;
    } catch (const std::exception &) {
        co_return RefreshOutcome::Unavailable;
    }
    co_return RefreshOutcome::Refreshed;
}

void RemoteAuthRepository::handleAuthFailure() {
    fireAndForget(clearSession(), kRemotePrefix + QStringLiteral("sign-out after a dead session failed: "));
}

QCoro::Task<> RemoteAuthRepository::sendPasswordReset(QString email) {
    Json body = textBody({{"email", email}});
    co_await m_client.post(QStringLiteral("/auth/forgot-password"), std::move(body), false);
}

QCoro::Task<> RemoteAuthRepository::resetPassword(QString email, QString newPassword, QString token) {
    Json body = textBody(
        {{"email", email}, {"token", token}, {"password", newPassword}, {"password_confirmation", newPassword}});
    co_await m_client.post(QStringLiteral("/auth/reset-password"), std::move(body), false);
}

QCoro::Task<> RemoteAuthRepository::logout(bool allDevices) {
    const LifeWatch alive = m_life.watch();
    Json body = Json::object();
    body["all_devices"] = allDevices;
    try {
        // The service is told first, while the provider still holds the session's tokens;
        // clearSession empties it.
        co_await m_client.postNoContent(QStringLiteral("/auth/logout"), std::move(body), true);
        if (!alive) co_return;
    } catch (const std::exception &) {
        // The local session ends whatever the service says.
    }
    co_await clearSession();
}

QCoro::Task<> RemoteAuthRepository::deleteAccount(std::optional<QString> confirmation, std::optional<QString> password) {
    const LifeWatch alive = m_life.watch();
    Json body = Json::object();
    // A confirmation wins over a password. With neither given, an empty password is sent.
    if (confirmation) body["confirmation"] = json::toStd(*confirmation);
    else body["password"] = json::toStd(password.value_or(QString()));
    // An error from the service leaves through here, so the local session ends only after the
    // account was really deleted.
    co_await m_client.del(QStringLiteral("/account"), std::move(body));
    if (!alive) co_return;
    co_await clearSession();
}

// Applies a local change to the session; without one, the change function is not called.
void RemoteAuthRepository::updateSession(SessionChange change) {
    if (!m_session) return;
    Session next = change(*m_session);
    // A change that leaves the method Unknown must not wipe out the known one.
    if (next.signInMethod == SignInMethod::Unknown) next.signInMethod = m_session->signInMethod;
    adopt(next);
    // The write is not awaited: the new session is already in use and announced, and a failed
    // write leaves it so in memory.
    fireAndForget(m_tokens->writeSessionJson(sessionToJson(next)), kRemotePrefix + QStringLiteral("session write failed: "));
    publish(AuthEvent::Authenticated);
}

} // namespace vel
