/*
 * Runs authentication coroutines to their end inside ordinary test functions and gives the tests a
 * side door to the emulator. AuthHarness wires client, token provider and repository together,
 * with the client reaching the repository through callbacks. EmulatorHooks sends its own requests
 * to reset the emulator, script failures and read the request log. Replies travel over a real
 * network connection, so waiting spins the event loop in real time while the code under test reads
 * the fake clock.
 */
#pragma once
// A REST authentication source over its own API client against the service
// emulator, with the secure store in memory and time on a fake clock.

#include "core/network/access_token_provider.h"
#include "core/network/api_client.h"
#include "core/network/secure_store.h"
#include "core/network/token_store.h"
#include "features/auth/remote_auth_repository.h"
#include "support/emulator.h"
#include "support/fake_clock.h"
#include "support/pending.h"
#include "support/wait.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QtTest/QtTest>

namespace vel::test {

inline constexpr int kAuthWaitMs = vel::test::kRealWaitMs;

// Spins the event loop until the task is done and returns false when the time runs out. Blocking
// the thread instead would keep the reply from ever arriving.
template<typename T>
bool finish(const std::shared_ptr<Pending<T>> &p) {
    return QTest::qWaitFor([&] { return p->done; }, kAuthWaitMs);
}

// Turns a coroutine into a plain call: the result is moved out, and an exception from the task is
// thrown again here, in the test. A timeout aborts the whole program, since there is no value to
// return.
template<typename T>
T await(QCoro::Task<T> task) {
    auto p = launch(std::move(task));
    if (!finish(p)) qFatal("task did not finish");
    if (p->error) std::rethrow_exception(p->error);
    // For void there is no value to move, so the return is compiled only for other types.
    if constexpr (!std::is_void_v<T>) return std::move(*p->value);
}

// Members are initialised in the order they are declared, and later ones build on earlier ones:
// the clock goes into scheduler and provider, and secure must exist before tokens takes it.
struct AuthHarness {
    FakeClock clock;
    FakeScheduler scheduler{clock};
    std::shared_ptr<MemorySecureStore> secure = std::make_shared<MemorySecureStore>();
    std::shared_ptr<TokenStore> tokens;
    SessionAccessTokenProvider provider{clock};
    std::unique_ptr<RemoteAuthRepository> repository;
    ApiClient client;
    QList<AuthEvent> events;

    // `store` replaces the in-memory secure store under the session.
    explicit AuthHarness(const Emulator &emulator, std::shared_ptr<NativeGoogleAuthGateway> gateway = nullptr,
                         std::shared_ptr<SecureStore> store = nullptr)
        : tokens(std::make_shared<TokenStore>(store ? std::move(store) : secure)),
          client([this] { return provider.accessToken(); }, emulator.apiBase(),
                 [this] {
                     // The client is constructed before the repository, so its callbacks look the
                     // repository up at each call and must cope with it still being null.
                     if (repository) repository->handleAuthFailure();
                 },
                 [this]() -> std::optional<QString> {
                     if (repository && repository->currentSession()) return repository->currentSession()->userId;
                     return std::nullopt;
                 },
                 [] { return QStringLiteral("p1"); }) {
        client.setTimeSource(clock, scheduler);
        client.useRefreshGate(provider.refreshGate());
        repository = std::make_unique<RemoteAuthRepository>(
            client, tokens, RemoteAuthRepository::Device{QStringLiteral("dev-1"), QStringLiteral("VELNORIA linux"),
                                                         QStringLiteral("linux")},
            std::move(gateway), provider);
        // The event is recorded during the emit itself, so the list keeps the order in which
        // events were sent.
        QObject::connect(repository.get(), &AuthRepository::authState, [this](AuthEvent e) { events << e; });
    }

    // Reads the in-memory store, so it reflects the session only if the constructor got no other
    // store. A missing key gives nullopt.
    std::optional<Json> stored() const {
        auto text = QCoro::waitFor(secure->read(QString::fromLatin1(TokenStore::kKey)));
        if (!text) return std::nullopt;
        return json::tryParse(text->toStdString());
    }
    // Lets queued auth events arrive.
    void settle() { QTest::qWait(1); QCoreApplication::processEvents(); }
};

// Test hooks and raw requests straight to the emulator, not through the code under test.
class EmulatorHooks {
public:
    // Keeps only a reference, so the emulator must outlive the hooks.
    explicit EmulatorHooks(const Emulator &emulator) : m_emulator(emulator) {}

    // Sends one request and waits for the answer. A null body is sent as no bytes at all, and HTTP
    // error codes are not treated as failures: a caller that cares passes status.
    QByteArray send(const QByteArray &verb, const QString &path, const Json &body = nullptr, int *status = nullptr,
                    const QByteArray &bearer = {}) {
        QNetworkRequest request(QUrl(m_emulator.apiBase() + path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        if (!bearer.isEmpty()) request.setRawHeader("Authorization", "Bearer " + bearer);
        QNetworkReply *reply =
            m_network.sendCustomRequest(request, verb, body.is_null() ? QByteArray() : json::dumpBytes(body));
        if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, kAuthWaitMs)) qFatal("emulator hook timed out");
        if (status) *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray answer = reply->readAll();
        // The reply is not freed by itself until its manager goes away. Status and body have been
        // copied out by now.
        reply->deleteLater();
        return answer;
    }
    void reset() { send("DELETE", QStringLiteral("/_test/auth")); }
    // Takes the failure by value because the path is added to it: {"status":500} for "account" is
    // sent as {"status":500,"path":"account"}.
    void failNext(const QString &path, Json failure) {
        failure["path"] = path.toStdString();
        send("PUT", QStringLiteral("/_test/auth/failures"), failure);
    }
    void setClock(const QDateTime &now) {
        send("PUT", QStringLiteral("/_test/auth/clock"), Json{{"now", json::formatDateTime(now)}});
    }
    // Paths of the requests the emulator saw, with the method in front ("POST /api/v1/auth/login").
    QStringList requestLines() {
        QStringList out;
        for (const Json &e : requestLog()) out << QString::fromStdString(e["method"].get<std::string>() + " " + e["path"].get<std::string>());
        return out;
    }
    Json requestLog() { return json::parse(send("GET", QStringLiteral("/_test/auth/requests")))["data"]; }
    // Returns the parsed answer whatever the status, so a refused login yields the error body.
    Json login(const QString &email, const QString &password) {
        Json body = Json::object();
        body["email"] = email.toStdString();
        body["password"] = password.toStdString();
        return json::parse(send("POST", QStringLiteral("/auth/login"), body));
    }

private:
    const Emulator &m_emulator;
    QNetworkAccessManager m_network;
};

inline const QString kListenerEmail = QStringLiteral("listener@example.com");
inline const QString kListenerPassword = QStringLiteral("listen-pass-1");

} // namespace vel::test
