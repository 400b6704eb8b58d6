#pragma once
// The one client of the service's JSON API. Every remote data source sends its
// requests through it: it adds the service's headers and a sortable request id,
// shares identical GETs that are in flight (a GET asked after a write ended
// never takes the answer of one begun before it), retries GETs on transport failures
// and overload answers, refreshes the session once after a 401, and turns each
// answer into a JSON object or an ApiException / NetworkException. An answer
// is read only up to a limit (AnswerTooLargeException past it).

#include "core/network/api_errors.h"
#include "core/network/refresh_gate.h"
#include "core/utils/clock.h"
#include "core/utils/json.h"
#include "core/utils/lifetime.h"
#include "core/utils/shared_future.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QNetworkAccessManager>
#include <QObject>
#include <QSslConfiguration>

#include <functional>
#include <memory>
#include <optional>
#include <random>

namespace vel {

class ApiClient : public QObject {
    Q_OBJECT
public:
    using AccessTokenFn = std::function<QCoro::Task<std::optional<QString>>()>;
    using SessionScopeFn = std::function<std::optional<QString>()>;
    using ProfileIdFn = std::function<QString()>;

    static constexpr Millis kDefaultTimeout{10000};
    static constexpr int kMaxGetAttempts = 3;
    // The most an answer may hold. A page of a list (at most 100 items) or a
    // detail answer is well under 1 MiB; 8 MiB leaves room to grow while a
    // broken or hostile server cannot make the client hold more, nor the
    // parsed JSON (several times the text) grow past a few tens of MiB.
    static constexpr qint64 kDefaultMaxAnswerBytes = qint64(8) << 20;
    // For the few answers that list everything at once with no paging (the
    // whole download registry, a podcast with every episode).
    static constexpr qint64 kLargeMaxAnswerBytes = qint64(32) << 20;
    // An answer at least this long is decoded and parsed on a worker thread:
    // a few MiB of JSON take a good part of a second to build, which the
    // interface would otherwise spend not drawing.
    static constexpr qint64 kWorkerDecodeBytes = qint64(256) << 10;
    // The most header fields Qt reads of an answer; it drops all of a longer block.
    static constexpr int kMaxAnswerHeaderFields = 100;

    ApiClient(AccessTokenFn accessToken, const QString &baseUrl, std::function<void()> onUnauthorized,
              SessionScopeFn sessionScope, ProfileIdFn viewingProfileId, QObject *parent = nullptr);
    ~ApiClient() override;

    QString baseUrl() const { return m_baseUrl; }

    // The authentication data source installs its refresh here. Without one,
    // a 401 is final.
    void setRefresher(RefreshGate::Refresher refresher);
    // Shares one refresh with the token provider (see RefreshGate).
    void useRefreshGate(std::shared_ptr<RefreshGate> gate);
    void setTimeSource(Clock &clock, Scheduler &scheduler);
    // TLS settings for every request (the local build trusts the emulator's CA).
    void setSslConfiguration(const QSslConfiguration &config) { m_ssl = config; }
    // A number raised by every change of who uses the app: a request asked
    // for under one number is never sent with the token of a later one, whose
    // profile id it does not carry.
    void setIdentityGeneration(std::function<quint64()> generation) { m_identityGeneration = std::move(generation); }
    // A number raised only when the account changes: a 401 to the token of
    // an account that has left says nothing of the one in use, while one
    // across a profile switch of the same account is still its own.
    void setAccountGeneration(std::function<quint64()> generation) { m_accountGeneration = std::move(generation); }

    // Paths begin with "/" and may carry a query; they are appended to the base
    // address as they are, so ids must be encoded with encodePathSegment().
    // An answer longer than the call's limit (kDefaultMaxAnswerBytes unless a
    // GET names another) fails with AnswerTooLargeException, never retried.
    QCoro::Task<Json> get(QString path, bool auth = true, std::optional<Millis> timeout = std::nullopt,
                          qint64 maxAnswerBytes = kDefaultMaxAnswerBytes);
    QCoro::Task<Json> post(QString path, std::optional<Json> body = std::nullopt, bool auth = false);
    QCoro::Task<Json> postNoContent(QString path, Json body, bool auth = true);
    QCoro::Task<Json> put(QString path, Json body);
    QCoro::Task<Json> patch(QString path, Json body);
    // DELETE (a C++ keyword, hence the name).
    QCoro::Task<Json> del(QString path, std::optional<Json> body = std::nullopt);

    // How far the service's clock runs ahead of ours (negative: behind), by
    // the Date of the latest answer that had one, against the injected clock
    // when it arrived; nothing before the first. A token's expiry is judged
    // by it, so a computer whose clock is off neither refreshes before every
    // request nor trusts a token the service has already let go.
    std::optional<Millis> serverClockAhead() const { return m_serverClockAhead; }

    // The request id of the latest call that failed in transport or with an
    // error status, for client error reports. Never cleared.
    static QString lastFailedRequestId();

    // 26 characters of Crockford base 32: ten of the time in milliseconds, then
    // sixteen random ones, so ids sort by creation time.
    QString makeRequestId();

private:
    struct Answer {
        int status = 0;
        QByteArray reason;
        QByteArray body;
        QByteArray contentType;
        QByteArray contentEncoding;
        QByteArray retryAfter;
        // Why the body could not be read although an answer arrived (a
        // compressed body that does not decompress); empty when it could.
        QString contentFailure;
    };

    // The limits of one call: the whole exchange's time and the answer's size.
    struct Limits {
        Millis timeout = kDefaultTimeout;
        qint64 maxAnswerBytes = kDefaultMaxAnswerBytes;
    };

    QCoro::Task<Json> send(QByteArray method, QString path, bool auth, std::optional<Json> body,
                           std::optional<QString> profileId, Limits limits);
    QCoro::Task<Answer> attempt(QByteArray method, QString path, bool auth, std::optional<Json> body, QString profileId,
                                QString requestId, Limits limits, bool refreshed, std::optional<quint64> identity,
                                std::optional<quint64> account);
    QCoro::Task<Answer> exchange(QByteArray method, QString path, bool auth, std::optional<QString> token,
                                 std::optional<Json> body, QString profileId, QString requestId, Limits limits);
    Millis jitteredDelay(int attempt);

    // decode(), on a worker for a long answer; resumes on this thread.
    QCoro::Task<Json> decodeAnswer(Answer answer);
    // A GET in flight and how many callers wait for it: each but the last
    // gets a copy of the answer, the last one takes it (a large answer is
    // not copied on the interface thread for nobody).
    struct SharedGet {
        SharedFuture<std::shared_ptr<Json>> result;
        std::shared_ptr<int> waiting;
        // The writes ended before it began: a caller who saw a later write
        // end must not take an answer the service may have given before it.
        quint64 writes = 0;
    };
    static QCoro::Task<Json> awaitShared(SharedGet get);
    static Json decode(const Answer &answer);
    static ApiException asApiException(const Answer &answer);

    AccessTokenFn m_accessToken;
    QString m_baseUrl;
    std::function<void()> m_onUnauthorized;
    SessionScopeFn m_sessionScope;
    ProfileIdFn m_viewingProfileId;
    std::function<quint64()> m_identityGeneration;
    std::function<quint64()> m_accountGeneration;
    std::shared_ptr<RefreshGate> m_refreshGate;
    QHash<QString, SharedGet> m_inFlightGets;
    // Writes (every method but GET) ended so far, answered or failed.
    quint64 m_writesEnded = 0;
    QNetworkAccessManager m_network;
    std::optional<QSslConfiguration> m_ssl;
    std::mt19937_64 m_random;
    Clock *m_clock;
    Scheduler *m_scheduler;
    std::optional<Millis> m_serverClockAhead;
    // Ended first on destruction; requests in flight check it after each wait.
    LifeToken m_life;
};

// Percent-encodes `id` as one path segment: everything but the unreserved
// characters, and the dots of a segment made only of dots, so an id can never
// change which resource a path names.
QString encodePathSegment(const QString &id);

} // namespace vel
