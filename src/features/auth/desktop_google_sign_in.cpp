/*
 * Signs in with Google through the system browser, using the OAuth authorization-code flow with
 * PKCE and a loopback redirect. The gateway calls DesktopGoogleSignIn::signIn(), which keeps one
 * Run at a time; flow() opens the browser, waits for the redirect and has exchange() trade the
 * code for an ID token. Each wait is on a Decision that the first of result, timeout or cancel
 * settles, and run->onCancel points at the current one. An empty result means cancelled, denied or
 * already running; failures are thrown as an AuthException by the gateway.
 */
#include "features/auth/desktop_google_sign_in.h"

#include "core/utils/async.h"
#include "core/utils/json.h"
#include "features/auth/auth_repository.h"

#include <QCoro/QCoroNetworkReply>
#include <QCryptographicHash>
#include <QHostAddress>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <coroutine>
#include <vector>

namespace vel {

namespace {

// Both texts go into the markup unescaped, so pass only fixed text, nothing taken from a request.
QByteArray page(const char *english, const char *persian) {
    return QByteArrayLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
                             "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">"
                             "<title>VELNORIA</title><style>body{font-family:system-ui,sans-serif;margin:15vh 1.5rem;"
                             "text-align:center;color:#222}</style></head><body><p>") +
           QByteArray(english) + QByteArrayLiteral("</p><p dir=\"rtl\">") + QByteArray(persian) +
           QByteArrayLiteral("</p></body></html>");
}

const QByteArray &successPage() {
    static const QByteArray p = page("You can close this tab and return to VELNORIA.",
                                     "می‌توانید این زبانه را ببندید و به VELNORIA برگردید.");
    return p;
}

const QByteArray &invalidPage() {
    static const QByteArray p = page("This sign-in link is not valid. Return to VELNORIA and try again.",
                                     "این پیوند ورود معتبر نیست. به VELNORIA برگردید و دوباره تلاش کنید.");
    return p;
}

class IoLoopbackRequest final : public LoopbackRequest {
public:
    // Holds references to the server's objects, so a wrapper is valid only during the handler call
    // that made it and must not be kept.
    IoLoopbackRequest(const QHttpServerRequest &request, QHttpServerResponder &responder)
        : m_request(request), m_responder(responder) {}
    QUrl uri() const override { return m_request.url(); }
    void respond(int status, const QByteArray &html) override {
        // The first answer wins. A second status line and body would corrupt the response, and the
        // flag also tells the listener whether it still has to answer.
        if (m_answered) return;
        m_answered = true;
        m_responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(status));
        m_responder.writeHeader("Content-Type", "text/html; charset=utf-8");
        // The address of this page carries the authorization code and the state, so it is kept out
        // of caches and out of the Referer header.
        m_responder.writeHeader("Cache-Control", "no-store");
        m_responder.writeHeader("Referrer-Policy", "no-referrer");
        m_responder.writeHeader("Content-Security-Policy",
                                "default-src 'none'; style-src 'unsafe-inline'; frame-ancestors 'none'");
        m_responder.writeHeader("X-Frame-Options", "DENY");
        m_responder.writeHeader("X-Content-Type-Options", "nosniff");
        // The size in bytes, not characters: the Persian text takes more than one byte per letter
        // in UTF-8.
        m_responder.writeHeader("Content-Length", QByteArray::number(html.size()));
        m_responder.writeBody(html);
    }
    bool answered() const { return m_answered; }

private:
    const QHttpServerRequest &m_request;
    QHttpServerResponder &m_responder;
    bool m_answered = false;
};

class IoLoopbackListener final : public LoopbackListener {
public:
    bool bind() {
        m_server = std::make_unique<QHttpServer>();
        // Every request reaches the one handler; the flow answers it by its table.
        m_server->setMissingHandler([this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
            // The wrapper lives on the stack and the signal is delivered directly, so a slot has
            // to respond before it returns. A request nobody answered gets the 400 page instead of
            // leaving the browser waiting.
            IoLoopbackRequest wrapped(request, responder);
            emit requested(&wrapped);
            if (!wrapped.answered()) wrapped.respond(400, invalidPage());
        });
        // Port 0 lets the system choose a free port, and the loopback address keeps other machines
        // from connecting. A result of 0 means that listening failed.
        m_port = m_server->listen(QHostAddress::LocalHost, 0);
        return m_port != 0;
    }
    quint16 port() const override { return m_port; }
    QCoro::Task<> close(Scheduler &scheduler) override {
        if (!m_server) co_return;
        // Destroying the server drops its sockets, which could cut off the page the browser is
        // still receiving. The wait polls every 20 ms and gives up after 100 rounds, about two
        // seconds, so a stalled browser cannot block the sign-in.
        for (int waited = 0; waited < 2000; waited += 20) {
            bool pending = false;
            for (QTcpSocket *socket : m_server->findChildren<QTcpSocket *>())
                if (socket->bytesToWrite() > 0) pending = true;
            if (!pending) break;
            co_await delay(scheduler, Millis(20));
        }
        m_server.reset();
    }

private:
    std::unique_ptr<QHttpServer> m_server;
    quint16 m_port = 0;
};

QString base64Url(const QByteArray &bytes) {
    // The result uses only letters, digits, "-" and "_", so it needs no escaping in a URL. 32
    // bytes give 43 characters and 64 bytes give 86, within the 43 to 128 that PKCE allows for a
    // verifier.
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// HTML-form encoding: UTF-8, every byte but the unreserved ones escaped, space as "+".
QByteArray formEncode(const QList<std::pair<QString, QString>> &fields) {
    QByteArray out;
    for (const auto &[key, value] : fields) {
        if (!out.isEmpty()) out += '&';
        // The space is exempted from escaping and then turned into "+". A real plus has already
        // become %2B, so the two stay distinct: "a b+c" gives "a+b%2Bc".
        out += QUrl::toPercentEncoding(key, " ").replace(' ', '+');
        out += '=';
        out += QUrl::toPercentEncoding(value, " ").replace(' ', '+');
    }
    return out;
}

// Equal texts compared in time that does not depend on where they differ.
bool sameSecret(const QString &a, const QString &b) {
    const QByteArray x = a.toUtf8();
    const QByteArray y = b.toUtf8();
    // CRYPTO_memcmp needs equal lengths. Leaving early reveals only the length, which is the same
    // for every state.
    if (x.size() != y.size()) return false;
    return CRYPTO_memcmp(x.constData(), y.constData(), static_cast<size_t>(x.size())) == 0;
}

// A value decided once; awaiting it suspends until then.
template<typename T>
class Decision : public std::enable_shared_from_this<Decision<T>> {
public:
    bool decided() const { return m_value.has_value(); }
    void decide(T value) {
        // The first decision stands and later ones are ignored, so redirect, timeout and cancel
        // may all fire without coordinating.
        if (m_value) return;
        m_value = std::move(value);
        auto waiters = std::move(m_waiters);
        // Waiters resume from the event loop, not inside decide(). The caller may be a request
        // handler of the listener, and a flow resumed on the spot could go on to destroy that
        // listener while its handler is still on the stack.
        for (auto h : waiters) QTimer::singleShot(0, [h] { h.resume(); });
    }
    struct Awaiter {
        // Shared ownership keeps the decision alive while a coroutine is suspended on it.
        std::shared_ptr<Decision> decision;
        bool await_ready() const { return decision->decided(); }
        void await_suspend(std::coroutine_handle<> h) { decision->m_waiters.push_back(h); }
        T await_resume() { return *decision->m_value; }
    };
    // Needs a decision created with std::make_shared; shared_from_this() throws for any other.
    Awaiter wait() { return Awaiter{this->shared_from_this()}; }

private:
    std::optional<T> m_value;
    std::vector<std::coroutine_handle<>> m_waiters;
};

// How the wait for the browser ended. With no flag set and no code, Google reported an error other
// than a denial, which flow() turns into "auth.error.socialFailed".
struct Callback {
    std::optional<QString> code;
    bool denied = false;
    bool cancelled = false;
    bool timedOut = false;
};

// Exactly one of the three is set: the credential, the failure or the cancel mark.
struct Exchanged {
    std::optional<DesktopGoogleCredential> credential;
    std::exception_ptr failure;
    bool cancelled = false;
};

AuthException authError(const char *key) {
    return AuthException(QString::fromLatin1(key));
}

} // namespace

std::unique_ptr<LoopbackListener> bindLoopbackListener() {
    auto listener = std::make_unique<IoLoopbackListener>();
    if (!listener->bind()) return nullptr;
    return listener;
}

// The state of one attempt, shared by signIn() and flow(). The flag records a cancel at moments
// when nothing is waiting; onCancel wakes the wait that is in progress.
struct DesktopGoogleSignIn::Run {
    bool cancelled = false;
    std::function<void()> onCancel;
    std::unique_ptr<LoopbackListener> listener;
};

DesktopGoogleSignIn::DesktopGoogleSignIn(Config config, BrowserOpener opener, Scheduler &scheduler,
                                         ListenerFactory listenerFactory, RandomSource random)
    : m_config(std::move(config)), m_opener(std::move(opener)), m_scheduler(scheduler),
      m_listenerFactory(std::move(listenerFactory)), m_random(std::move(random)) {
    // RAND_bytes reports success with exactly 1; its other results count as failure.
    if (!m_random) m_random = [](unsigned char *buffer, int length) { return RAND_bytes(buffer, length) == 1; };
}

DesktopGoogleSignIn::~DesktopGoogleSignIn() = default;

QString DesktopGoogleSignIn::randomText(int bytes) {
    QByteArray buffer(bytes, Qt::Uninitialized);
    // The buffer starts uninitialized, so a failed source must end the sign-in instead of letting
    // its contents serve as a secret.
    if (!m_random(reinterpret_cast<unsigned char *>(buffer.data()), bytes)) throw authError("auth.error.socialFailed");
    return base64Url(buffer);
}

void DesktopGoogleSignIn::cancel() {
    if (!m_run || m_run->cancelled) return;
    // Set before the hook runs and also when there is none yet, so that flow() notices at its next
    // check.
    m_run->cancelled = true;
    if (m_run->onCancel) m_run->onCancel();
}

QCoro::Task<std::optional<DesktopGoogleCredential>> DesktopGoogleSignIn::signIn() {
    // A second call does not join the running attempt; it returns nothing at once. That lasts
    // until the listener below has closed, because m_run is cleared only afterwards.
    if (m_run) co_return std::nullopt;
    auto run = std::make_shared<Run>();
    m_run = run;
    std::optional<DesktopGoogleCredential> result;
    std::exception_ptr failure;
    try {
        result = co_await flow(run);
    } catch (...) {
        // A handler cannot contain co_await, so the failure is kept here, the listener is closed,
        // and only then is it thrown again.
        failure = std::current_exception();
    }
    // Closed in every case, success, none or failure.
    if (run->listener) co_await run->listener->close(m_scheduler);
    run->listener.reset();
    run->onCancel = nullptr;
    if (m_run == run) m_run.reset();
    if (failure) std::rethrow_exception(failure);
    co_return result;
}

QCoro::Task<std::optional<DesktopGoogleCredential>> DesktopGoogleSignIn::flow(std::shared_ptr<Run> run) {
    // The state ties the redirect to this attempt, the verifier proves to the token endpoint that
    // the same client started it, and the nonce is returned with the credential so that the ID
    // token can be matched to this request.
    const QString state = randomText(32);
    const QString verifier = randomText(64);
    const QString nonce = randomText(32);

    // The listener comes before the URL, because the redirect address needs its port.
    run->listener = m_listenerFactory();
    if (!run->listener) {
        // A cancel takes precedence over the failure, so a user who gave up sees no error.
        if (run->cancelled) co_return std::nullopt;
        throw authError("auth.error.googleBrowserFailed");
    }
    if (run->cancelled) co_return std::nullopt;

    auto callback = std::make_shared<Decision<Callback>>();
    run->onCancel = [callback] { callback->decide(Callback{.cancelled = true}); };
    // The listener is also the context object, so the connection ends with it. The lambda holds
    // the decision and the state by value and does not depend on this coroutine's frame.
    QObject::connect(run->listener.get(), &LoopbackListener::requested, run->listener.get(),
                     [callback, state](LoopbackRequest *request) {
                         const QUrl uri = request->uri();
                         if (!uri.isValid()) return request->respond(400, invalidPage());
                         // Browsers ask for other things too, such as an icon; these get a 404 and
                         // do not touch the decision.
                         if (uri.path() != QLatin1String("/oauth2/callback")) return request->respond(404, invalidPage());
                         // Reloading the finished page repeats the redirect and must not be taken
                         // as a new result.
                         if (callback->decided()) return request->respond(400, invalidPage());
                         const QUrlQuery query(uri);
                         // Checked before "error" and "code", so a request without the right state
                         // can neither fail nor complete the attempt; the wait simply goes on.
                         if (!sameSecret(query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded), state))
                             return request->respond(400, invalidPage());
                         if (query.hasQueryItem(QStringLiteral("error"))) {
                             request->respond(200, invalidPage());
                             Callback result;
                             // Only "access_denied" means that the user declined, which flow()
                             // reports as an empty result and not as a failure.
                             result.denied = query.queryItemValue(QStringLiteral("error")) == QLatin1String("access_denied");
                             return callback->decide(result);
                         }
                         const QString code = query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
                         if (!code.isEmpty()) {
                             request->respond(200, successPage());
                             return callback->decide(Callback{.code = code});
                         }
                         request->respond(400, invalidPage());
                     });

    const QString redirectUri = QStringLiteral("http://127.0.0.1:%1/oauth2/callback").arg(run->listener->port());
    QUrl authorize = m_config.authorizeUrl;
    QUrlQuery query;
    // The S256 challenge is the base64url text of the SHA-256 of the verifier. Only this hash
    // passes through the browser; the verifier itself is first sent in exchange().
    const QByteArray challenge = QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256);
    // Values are escaped before they are added, because addQueryItem() expects encoded text: the
    // scope goes in as "openid%20email%20profile". setQuery() then replaces whatever query the
    // configured URL had.
    for (const auto &[k, v] : QList<std::pair<QString, QString>>{{QStringLiteral("client_id"), m_config.clientId},
                                                                 {QStringLiteral("redirect_uri"), redirectUri},
                                                                 {QStringLiteral("response_type"), QStringLiteral("code")},
                                                                 {QStringLiteral("scope"), QStringLiteral("openid email profile")},
                                                                 {QStringLiteral("state"), state},
                                                                 {QStringLiteral("nonce"), nonce},
                                                                 {QStringLiteral("code_challenge"), base64Url(challenge)},
                                                                 {QStringLiteral("code_challenge_method"), QStringLiteral("S256")},
                                                                 {QStringLiteral("prompt"), QStringLiteral("select_account")}})
        query.addQueryItem(k, QString::fromLatin1(QUrl::toPercentEncoding(v)));
    authorize.setQuery(query);

    bool opened = false;
    try {
        opened = m_opener(authorize.toString(QUrl::FullyEncoded));
    } catch (...) {
        // An opener that throws is treated like one that returns false.
        opened = false;
    }
    if (run->cancelled) co_return std::nullopt;
    if (!opened) throw authError("auth.error.googleBrowserFailed");

    TimerHandle timeout = m_scheduler.singleShot(kCallbackTimeout, [callback] {
        callback->decide(Callback{.timedOut = true});
    });
    const Callback got = co_await callback->wait();
    timeout.cancel();
    // The flag is checked as well as the decision: a cancel that arrives after the redirect, but
    // before this coroutine resumes, finds the decision already taken and leaves only the flag.
    if (got.cancelled || run->cancelled) co_return std::nullopt;
    if (got.timedOut) throw authError("auth.error.googleTimedOut");
    if (got.denied) co_return std::nullopt;
    if (!got.code) throw authError("auth.error.socialFailed");

    // The exchange races the cancel signal; a cancel that wins drops its outcome.
    auto exchanged = std::make_shared<Decision<Exchanged>>();
    // From here a cancel has to wake the second wait; the first decision is settled and would
    // ignore it.
    run->onCancel = [exchanged] { exchanged->decide(Exchanged{.cancelled = true}); };
    // The lambda captures nothing and takes everything as parameters, because a coroutine copies
    // its parameters into its frame, while captures would be gone with the lambda object after the
    // first suspension.
    auto runExchange = [](DesktopGoogleSignIn *self, std::shared_ptr<Decision<Exchanged>> out, QString code,
                          QString verifier, QString redirectUri, QString nonce) -> QCoro::Task<> {
        Exchanged result;
        try {
            result.credential = co_await self->exchange(code, verifier, redirectUri, nonce);
        } catch (...) {
            result.failure = std::current_exception();
        }
        out->decide(std::move(result));
    };
    // A cancel does not abort the request: it runs on until its reply or timeout, and its late
    // decide() has no effect. It uses this object until then, so the object must stay alive.
    fireAndForget(runExchange(this, exchanged, *got.code, verifier, redirectUri, nonce),
                  QStringLiteral("[auth] token exchange: "));
    const Exchanged outcome = co_await exchanged->wait();
    if (outcome.cancelled) co_return std::nullopt;
    if (outcome.failure) std::rethrow_exception(outcome.failure);
    co_return outcome.credential;
}

QCoro::Task<DesktopGoogleCredential> DesktopGoogleSignIn::exchange(QString code, QString verifier, QString redirectUri,
                                                                   QString nonce) {
    // An HTTP client of its own, closed with this exchange.
    auto network = std::make_unique<QNetworkAccessManager>();
    QNetworkRequest request(m_config.tokenUrl);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    // A redirect is not followed, so the code, verifier and client secret go only to the
    // configured address. A 3xx answer then fails the status check below.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // The redirect URI must be the very text sent in the authorize request, port included, or the
    // token endpoint refuses the code.
    const QByteArray body = formEncode({{QStringLiteral("client_id"), m_config.clientId},
                                        {QStringLiteral("client_secret"), m_config.clientSecret},
                                        {QStringLiteral("code"), code},
                                        {QStringLiteral("code_verifier"), verifier},
                                        {QStringLiteral("redirect_uri"), redirectUri},
                                        {QStringLiteral("grant_type"), QStringLiteral("authorization_code")}});
    QNetworkReply *reply = network->post(request, body);
    // Becomes null if the reply is deleted, so the timer cannot abort a dead object.
    QPointer<QNetworkReply> guard(reply);
    bool timedOut = false;
    TimerHandle timer = m_scheduler.singleShot(kExchangeTimeout, [guard, &timedOut] {
        timedOut = true;
        if (guard) guard->abort();
    });
    co_await qCoro(reply).waitForFinished();
    // Stopped as soon as the wait ends, because its callback writes to a local of this coroutine.
    timer.cancel();
    const QNetworkReply::NetworkError error = reply->error();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray answer = reply->readAll();
    reply->deleteLater();
    // Status 0 means that no HTTP answer came, as with a failed name lookup, and reads as
    // unavailable. An answer such as 400 for an expired code gets "auth.error.socialFailed"
    // instead.
    if (timedOut || (status == 0 && error != QNetworkReply::NoError)) throw authError("auth.error.googleUnavailable");
    if (status != 200) throw authError("auth.error.socialFailed");
    const std::optional<Json> parsed = json::tryParse(answer.toStdString());
    const std::optional<QString> idToken = parsed && parsed->is_object() ? json::lenient<QString>(*parsed, "id_token")
                                                                         : std::nullopt;
    if (!idToken || idToken->isEmpty()) throw authError("auth.error.socialFailed");
    co_return DesktopGoogleCredential{*idToken, nonce, idTokenNameClaim(*idToken)};
}

std::optional<QString> idTokenNameClaim(const QString &idToken) {
    const QStringList parts = idToken.split(QLatin1Char('.'));
    // A signed token has the form header.payload.signature, and the claims are in the middle part.
    // The signature is not checked here, so the name is for display and proves nothing about who
    // signed in.
    if (parts.size() != 3) return std::nullopt;
    // Without the abort option, invalid characters would be skipped and the rest decoded into
    // something else; with it, a damaged payload gives no name.
    const auto decoded = QByteArray::fromBase64Encoding(parts[1].toLatin1(), QByteArray::Base64UrlEncoding |
                                                                                 QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    const std::optional<Json> claims = json::tryParse(decoded.decoded.toStdString());
    if (!claims || !claims->is_object()) return std::nullopt;
    std::optional<QString> name = json::lenient<QString>(*claims, "name");
    if (!name || name->isEmpty()) return std::nullopt;
    return name;
}

QCoro::Task<std::optional<GoogleAuthResult>> DesktopGoogleAuthGateway::signIn() {
    // A gateway built without a sign-in object reports Google as unavailable.
    if (!m_signIn) throw authError("auth.error.googleUnavailable");
    std::optional<DesktopGoogleCredential> credential;
    std::exception_ptr failure;
    try {
        credential = co_await m_signIn->signIn();
    } catch (const AuthException &) {
        // An AuthException keeps its own message key. Anything else is replaced by
        // "auth.error.socialFailed", so callers handle a single exception type.
        failure = std::current_exception();
    } catch (...) {
        failure = std::make_exception_ptr(authError("auth.error.socialFailed"));
    }
    if (failure) std::rethrow_exception(failure);
    if (!credential) co_return std::nullopt;
    co_return GoogleAuthResult{credential->idToken, credential->nonce, credential->name};
}

void DesktopGoogleAuthGateway::cancelSignIn() {
    if (m_signIn) m_signIn->cancel();
}

} // namespace vel
