#include "core/network/api_client.h"

#include "core/utils/async.h"
#include "core/utils/logging.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroNetworkReply>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QTimeZone>
#include <QLocale>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

namespace vel {

namespace {
// An answer that arrives after its client was closed has nobody to reach: the
// call fails as a network fault, without touching the closed client.
NetworkException clientClosed() { return NetworkException(QStringLiteral("the API client was closed")); }
} // namespace

namespace {

QString &lastFailedId() {
    static QString id;
    return id;
}

const char kCrockford[] = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";

// A header value for an error text: printable ASCII only, and short.
QString printableHeader(const QByteArray &value) {
    QString out;
    for (const char c : value.left(64)) out += (c >= 0x20 && c < 0x7f) ? QLatin1Char(c) : QLatin1Char('?');
    return out;
}

// Qt's network thread reads at most this far ahead of the answer's consumer.
constexpr qint64 kReadBufferBytes = qint64(1) << 20;

// An HTTP date in the one form servers send today, "Sun, 06 Nov 1994 08:49:37 GMT".
// Date and time are read apart: read together they would be a local time,
// which a daylight-saving gap can make invalid.
std::optional<QDateTime> httpDate(const QByteArray &value) {
    const QList<QByteArray> parts = value.simplified().split(' ');
    if (parts.size() != 6 || parts[5] != "GMT") return std::nullopt;
    const QDate date = QLocale::c().toDate(QString::fromLatin1(parts.mid(0, 4).join(' ')),
                                           QStringLiteral("ddd, dd MMM yyyy"));
    const QTime time = QTime::fromString(QString::fromLatin1(parts[4]), QStringLiteral("HH:mm:ss"));
    if (!date.isValid() || !time.isValid()) return std::nullopt;
    return QDateTime(date, time, QTimeZone::utc());
}

bool isRetryableStatus(int status) {
    return status == 502 || status == 503 || status == 504;
}

struct DeleteLater {
    void operator()(QObject *o) const {
        if (o) o->deleteLater();
    }
};

} // namespace

ApiClient::ApiClient(AccessTokenFn accessToken, const QString &baseUrl, std::function<void()> onUnauthorized,
                     SessionScopeFn sessionScope, ProfileIdFn viewingProfileId, QObject *parent)
    : QObject(parent), m_accessToken(std::move(accessToken)), m_onUnauthorized(std::move(onUnauthorized)),
      m_sessionScope(std::move(sessionScope)), m_viewingProfileId(std::move(viewingProfileId)),
      m_refreshGate(std::make_shared<RefreshGate>()), m_random(QRandomGenerator::global()->generate64()),
      m_clock(&systemClock()), m_scheduler(&systemScheduler()) {
    m_baseUrl = baseUrl;
    while (m_baseUrl.endsWith(QLatin1Char('/'))) m_baseUrl.chop(1);
    // A bearer token must never follow a redirect to another host.
    m_network.setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
}

ApiClient::~ApiClient() {
    // The manager deletes its replies without their `finished`, which would
    // leave every caller waiting for good: end the client's life first, so
    // the requests that wake up fail as closed without touching it, then
    // abort them.
    m_life.end();
    const auto replies = m_network.findChildren<QNetworkReply *>(Qt::FindDirectChildrenOnly);
    for (QNetworkReply *reply : replies)
        if (reply->isRunning()) reply->abort();
}

void ApiClient::setRefresher(RefreshGate::Refresher refresher) {
    m_refreshGate->setRefresher(std::move(refresher));
}

void ApiClient::useRefreshGate(std::shared_ptr<RefreshGate> gate) {
    m_refreshGate = std::move(gate);
}

void ApiClient::setTimeSource(Clock &clock, Scheduler &scheduler) {
    m_clock = &clock;
    m_scheduler = &scheduler;
}

QString ApiClient::lastFailedRequestId() {
    return lastFailedId();
}

QString ApiClient::makeRequestId() {
    QString id(26, QLatin1Char('0'));
    quint64 ms = static_cast<quint64>(m_clock->now().toMSecsSinceEpoch()) & ((quint64(1) << 50) - 1);
    for (int i = 9; i >= 0; --i) {
        id[i] = QLatin1Char(kCrockford[ms & 31]);
        ms >>= 5;
    }
    std::uniform_int_distribution<int> pick(0, 31);
    for (int i = 10; i < 26; ++i) id[i] = QLatin1Char(kCrockford[pick(m_random)]);
    return id;
}

Millis ApiClient::jitteredDelay(int attempt) {
    const double base = 500.0 * std::pow(2.0, attempt);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    return Millis(static_cast<Millis::rep>(std::llround(base / 2 + unit(m_random) * base / 2)));
}

QCoro::Task<Json> ApiClient::get(QString path, bool auth, std::optional<Millis> timeout, qint64 maxAnswerBytes) {
    QString profileId;
    QString scope;
    if (auth) {
        profileId = m_viewingProfileId ? m_viewingProfileId() : QString();
        if (m_sessionScope) scope = m_sessionScope().value_or(QString());
    }
    QString key = (auth ? QStringLiteral("auth") : QStringLiteral("anon")) + QLatin1Char('|') + scope +
                  QLatin1Char('|') + profileId + QLatin1Char('|') + path;
    // A call that expects a larger answer never shares the smaller limit of another.
    if (maxAnswerBytes != kDefaultMaxAnswerBytes) key += QLatin1Char('|') + QString::number(maxAnswerBytes);
    // A read begun before a write that has ended since may hold the state
    // from before it (a like sent while the network was down, taken once it
    // came back, then read again): such a read is no longer shared.
    if (auto it = m_inFlightGets.constFind(key); it != m_inFlightGets.cend() && it->writes == m_writesEnded) {
        const SharedGet joined = *it;
        co_return co_await awaitShared(joined);
    }
    const quint64 writes = m_writesEnded;
    auto run = [](ApiClient *self, LifeWatch alive, QString key, QString path, bool auth, QString profileId,
                  Limits limits, quint64 writes) -> QCoro::Task<std::shared_ptr<Json>> {
        std::exception_ptr error;
        Json result;
        try {
            result = co_await self->send("GET", path, auth, std::nullopt, profileId, limits);
        } catch (...) {
            error = std::current_exception();
        }
        if (!alive) throw clientClosed();
        // A later read of the same path may have taken the slot meanwhile.
        if (auto it = self->m_inFlightGets.constFind(key); it != self->m_inFlightGets.cend() && it->writes == writes)
            self->m_inFlightGets.erase(it);
        if (error) std::rethrow_exception(error);
        co_return std::make_shared<Json>(std::move(result));
    };
    const Limits limits{timeout.value_or(kDefaultTimeout), maxAnswerBytes};
    const SharedGet started{
        SharedFuture<std::shared_ptr<Json>>::start(run(this, m_life.watch(), key, path, auth, profileId, limits, writes)),
        std::make_shared<int>(0), writes};
    if (!started.result.isDone()) m_inFlightGets.insert(key, started);
    co_return co_await awaitShared(started);
}

QCoro::Task<Json> ApiClient::awaitShared(SharedGet get) {
    ++*get.waiting;
    std::shared_ptr<Json> answer;
    try {
        answer = co_await get.result;
    } catch (...) {
        --*get.waiting;
        throw;
    }
    // Every caller joined while the call was in flight; the last to resume
    // is the last to read it.
    if (--*get.waiting == 0) co_return std::move(*answer);
    Json copy = *answer;
    co_return copy;
}

QCoro::Task<Json> ApiClient::post(QString path, std::optional<Json> body, bool auth) {
    const Limits limits{};
    co_return co_await send("POST", std::move(path), auth, std::move(body), std::nullopt, limits);
}

QCoro::Task<Json> ApiClient::postNoContent(QString path, Json body, bool auth) {
    const Limits limits{};
    co_return co_await send("POST", std::move(path), auth, std::move(body), std::nullopt, limits);
}

QCoro::Task<Json> ApiClient::put(QString path, Json body) {
    const Limits limits{};
    co_return co_await send("PUT", std::move(path), true, std::move(body), std::nullopt, limits);
}

QCoro::Task<Json> ApiClient::patch(QString path, Json body) {
    const Limits limits{};
    co_return co_await send("PATCH", std::move(path), true, std::move(body), std::nullopt, limits);
}

QCoro::Task<Json> ApiClient::del(QString path, std::optional<Json> body) {
    const Limits limits{};
    co_return co_await send("DELETE", std::move(path), true, std::move(body), std::nullopt, limits);
}

QCoro::Task<Json> ApiClient::send(QByteArray method, QString path, bool auth, std::optional<Json> body,
                                  std::optional<QString> profileId, Limits limits) {
    const LifeWatch self = m_life.watch();
    // QUrl turns "%2E" back into "." and the request would then climb out of
    // the API's path with the bearer token: a segment of only dots is refused
    // before anything is sent, whoever built the path, and never retried.
    const QString pathOnly = path.section(QLatin1Char('?'), 0, 0);
    for (const QString &segment : pathOnly.split(QLatin1Char('/'))) {
        const QString decoded = QUrl::fromPercentEncoding(segment.toLatin1());
        if (decoded == QLatin1String(".") || decoded == QLatin1String(".."))
            throw NetworkException(QStringLiteral("refused a path segment of only dots in ") + pathOnly);
    }
    const QString requestId = makeRequestId();
    const QString profile =
        profileId ? *profileId : (auth && m_viewingProfileId ? m_viewingProfileId() : QString());
    const std::optional<quint64> identity =
        auth && m_identityGeneration ? std::optional(m_identityGeneration()) : std::nullopt;
    const std::optional<quint64> account =
        auth && m_accountGeneration ? std::optional(m_accountGeneration()) : std::nullopt;
    const int attempts = method == "GET" ? kMaxGetAttempts : 1;
    // However a write ends (answered, refused, lost), the reads in flight
    // from before its end stop being shared.
    struct WriteEnd {
        ApiClient *client;
        LifeWatch alive;
        ~WriteEnd() {
            if (client && alive) ++client->m_writesEnded;
        }
    };
    const WriteEnd writeEnd{method == "GET" ? nullptr : this, self};

    for (int i = 0;; ++i) {
        bool last = i + 1 >= attempts;
        std::optional<Answer> answer;
        std::optional<NetworkException> failure;
        try {
            answer = co_await attempt(method, path, auth, body, profile, requestId, limits, false, identity, account);
        } catch (const BrokenAnswerException &) {
            // The same request would bring the same answer: final at once.
            lastFailedId() = requestId;
            throw;
        } catch (const NetworkException &e) {
            failure = e;
        }
        if (!self) throw clientClosed();
        // Nothing is asked again for an identity that has left.
        if (identity && m_identityGeneration() != *identity) last = true;

        std::optional<Millis> wait;
        QString reason;
        if (!last) {
            if (failure) {
                wait = jitteredDelay(i);
                reason = QString::fromUtf8(failure->what());
            } else if (isRetryableStatus(answer->status)) {
                wait = jitteredDelay(i);
                reason = QStringLiteral("HTTP %1").arg(answer->status);
            } else if (answer->status == 429) {
                bool ok = false;
                const qint64 seconds = answer->retryAfter.trimmed().toLongLong(&ok);
                if (ok && seconds >= 0 && seconds <= 5) wait = Millis(seconds * 1000);
                else if (!ok || seconds < 0) wait = jitteredDelay(i);
                // above 5 s the 429 is final
                reason = QStringLiteral("HTTP 429");
            }
        }
        if (wait) {
            qCInfo(lcApi).noquote() << QStringLiteral("retry %1/%2 %3 %4 after %5 ms (%6) request_id=%7")
                                           .arg(i + 1)
                                           .arg(kMaxGetAttempts - 1)
                                           .arg(QString::fromLatin1(method), path)
                                           .arg(wait->count())
                                           .arg(reason, requestId);
            co_await delay(*m_scheduler, *wait);
            if (!self) throw clientClosed();
            continue;
        }
        if (failure) {
            lastFailedId() = requestId;
            throw *failure;
        }
        if (answer->status < 200 || answer->status > 299) lastFailedId() = requestId;
        co_return co_await decodeAnswer(std::move(*answer));
    }
}

QCoro::Task<ApiClient::Answer> ApiClient::attempt(QByteArray method, QString path, bool auth, std::optional<Json> body,
                                                  QString profileId, QString requestId, Limits limits,
                                                  bool refreshed, std::optional<quint64> identity,
                                                  std::optional<quint64> account) {
    const LifeWatch self = m_life.watch();
    std::optional<QString> token;
    if (auth && m_accessToken) {
        std::optional<QString> provided = co_await m_accessToken();
        if (!self) throw clientClosed();
        if (provided && !provided->isEmpty()) token = std::move(provided);
    }
    // The token is the identity's now in use; the request is of the one that left.
    if (identity && m_identityGeneration && m_identityGeneration() != *identity)
        throw NetworkException(QStringLiteral("the identity that asked has changed"));
    Answer answer = co_await exchange(method, path, auth, token, body, profileId, requestId, limits);
    if (!self) throw clientClosed();
    if (answer.status != 401 || !auth) co_return answer;
    // The token of an account that has left, refused now: neither a refresh
    // nor a sign-out may touch the session of whoever came since.
    const auto accountLeft = [this, account] {
        return account && m_accountGeneration && m_accountGeneration() != *account;
    };
    if (accountLeft()) co_return answer;

    if (!refreshed && m_refreshGate->hasRefresher()) {
        const RefreshOutcome outcome = co_await m_refreshGate->refreshOnce();
        if (!self) throw clientClosed();
        if (outcome == RefreshOutcome::Unavailable) throw NetworkException(QStringLiteral("session refresh unavailable"));
        if (outcome == RefreshOutcome::Refreshed) {
            Answer again = co_await attempt(method, path, auth, body, profileId, requestId, limits, true, identity, account);
            if (!self) throw clientClosed();
            co_return again;
        }
    }
    if (token && m_onUnauthorized && !accountLeft()) {
        try {
            m_onUnauthorized();
        } catch (...) {
            printWithPrefix(QStringLiteral("[api] sign-out after 401 failed: "), describeException(std::current_exception()));
        }
    }
    co_return answer;
}

QCoro::Task<ApiClient::Answer> ApiClient::exchange(QByteArray method, QString path, bool auth,
                                                   std::optional<QString> token, std::optional<Json> body,
                                                   QString profileId, QString requestId, Limits limits) {
    const LifeWatch self = m_life.watch();
    const QUrl url(m_baseUrl + path);
    if (!url.isValid() || url.host().isEmpty()) throw NetworkException(QStringLiteral("invalid address for ") + path);
    QNetworkRequest request(url);
    if (m_ssl) request.setSslConfiguration(*m_ssl);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setRawHeader("Accept", "application/json");
    request.setRawHeader("X-Request-Id", requestId.toLatin1());
    QByteArray payload;
    if (body) {
        request.setRawHeader("Content-Type", "application/json");
        payload = json::dumpBytes(*body);
    }
    if (auth && token) request.setRawHeader("Authorization", "Bearer " + token->toUtf8());
    if (auth && !profileId.isEmpty()) request.setRawHeader("X-Viewing-Profile-Id", profileId.toUtf8());

    QNetworkReply *raw = nullptr;
    if (method == "GET" && !body) raw = m_network.get(request);
    else if (method == "POST") raw = m_network.post(request, payload);
    else if (method == "PUT") raw = m_network.put(request, payload);
    else raw = m_network.sendCustomRequest(request, method, payload);
    std::unique_ptr<QNetworkReply, DeleteLater> reply(raw);

    // Our own timer over the whole exchange: Qt's transfer time-out only
    // measures silence, so a server that drips a byte a second never trips it.
    bool timedOut = false;
    QPointer<QNetworkReply> guard(raw);
    TimerHandle timer = m_scheduler->singleShot(limits.timeout, [guard, &timedOut] {
        if (guard && guard->isRunning()) {
            timedOut = true;
            guard->abort();
        }
    });
    // The answer is taken as it arrives, so one past the limit is dropped
    // with about the limit in memory: a declared length over it ends the
    // request at the head, a body without one (chunked, or up to the close)
    // once the bytes received pass it. The bounded read buffer keeps Qt's
    // network thread from reading far ahead of that check.
    struct Received {
        QByteArray body;
        bool tooLarge = false;
        // Why the answer can never be used as it stands; empty while it can.
        QString broken;
    };
    const auto received = std::make_shared<Received>();
    const qint64 maxBytes = limits.maxAnswerBytes;
    raw->setReadBufferSize(std::min(maxBytes + 1, kReadBufferBytes));
    const auto giveUp = [guard, received] {
        received->tooLarge = true;
        received->body.clear();
        if (guard) guard->abort();
    };
    const auto refuse = [guard, received](QString why) {
        received->broken = std::move(why);
        received->body.clear();
        if (guard) guard->abort();
    };
    QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, [guard, received, maxBytes, giveUp, refuse] {
        if (!guard || received->tooLarge || !received->broken.isEmpty()) return;
        // Qt drops every field of a header block past its limits (more than
        // 100 fields, an over-long field or block) without a word, and then,
        // knowing no length, waits for the connection to close: the call
        // would sit out its whole time-out. Every answer of the service has
        // fields; one with a body and none was refused.
        const int status = guard->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (guard->rawHeaderList().isEmpty() && status != 204 && status != 304) {
            refuse(QStringLiteral("the answer's header could not be read (more than %1 fields, or too long)")
                       .arg(kMaxAnswerHeaderFields));
            return;
        }
        bool declared = false;
        const qint64 length = guard->header(QNetworkRequest::ContentLengthHeader).toLongLong(&declared);
        if (declared && length > maxBytes) giveUp();
    });
    // A redirect back to an address already asked is a loop: it ends here
    // rather than after Qt's fifty redirects.
    auto visited = std::make_shared<QList<QUrl>>(QList<QUrl>{url});
    QObject::connect(raw, &QNetworkReply::redirected, raw, [guard, received, visited, refuse](const QUrl &to) {
        if (!guard || !received->broken.isEmpty()) return;
        if (visited->contains(to)) {
            refuse(QStringLiteral("the answer redirects in a loop"));
            return;
        }
        visited->append(to);
    });
    QObject::connect(raw, &QIODevice::readyRead, raw, [guard, received, maxBytes, giveUp] {
        if (!guard || received->tooLarge) return;
        received->body += guard->readAll();
        if (received->body.size() > maxBytes) giveUp();
    });
    if (raw->isRunning()) co_await raw;
    if (!self) {
        // Woken by the closing client's abort, inside its destructor: the
        // callers hear of it on a later turn, once their owner is through.
        timer.cancel();
        reply.release()->deleteLater();
        co_await NextTurn{};
        throw clientClosed();
    }
    timer.cancel();

    const QString call = QString::fromLatin1(method) + QLatin1Char(' ') + path;
    if (received->tooLarge) throw AnswerTooLargeException(maxBytes, call);
    if (!received->broken.isEmpty()) throw BrokenAnswerException(received->broken + QStringLiteral(" (") + call + u')');
    if (timedOut) throw NetworkException(QStringLiteral("timed out: ") + call);
    // Redirects that can never lead anywhere: the same request would meet them again.
    if (raw->error() == QNetworkReply::TooManyRedirectsError)
        throw BrokenAnswerException(QStringLiteral("too many redirects (") + call + u')');
    if (raw->error() == QNetworkReply::InsecureRedirectError)
        throw BrokenAnswerException(QStringLiteral("refused a redirect to another origin (") + call + u')');
    if (const std::optional<QDateTime> serverNow = httpDate(raw->rawHeader("Date")))
        m_serverClockAhead = Millis(m_clock->now().msecsTo(*serverNow));
    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Qt numbers transport failures below 100; above are HTTP answers it also
    // flags as errors. A connection lost mid-body is a transport failure even
    // though a status line arrived.
    if (!status.isValid() || (raw->error() != QNetworkReply::NoError && raw->error() < 100)) {
        throw NetworkException(QStringLiteral("%1 (%2 %3)")
                                   .arg(raw->errorString(), QString::fromLatin1(method), path));
    }
    Answer answer;
    answer.status = status.toInt();
    answer.reason = raw->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
    answer.contentType = raw->rawHeader("Content-Type");
    answer.contentEncoding = raw->rawHeader("Content-Encoding");
    answer.retryAfter = raw->rawHeader("Retry-After");
    // An answer whose status arrived but whose body Qt could not decode (a
    // compressed body that is not what its encoding says) is no empty answer.
    if (raw->error() != QNetworkReply::NoError && answer.status >= 200 && answer.status <= 299) {
        answer.contentFailure = answer.contentEncoding.isEmpty()
                                    ? QStringLiteral("its body could not be read (%1)").arg(int(raw->error()))
                                    : QStringLiteral("its body did not decode as its content encoding \"%1\"")
                                          .arg(printableHeader(answer.contentEncoding));
    }
    answer.body = std::move(received->body);
    answer.body += raw->readAll();
    if (answer.body.size() > maxBytes) throw AnswerTooLargeException(maxBytes, call);
    co_return answer;
}

namespace {

// Whether a body with this Content-Encoding reached us as it was sent. Qt
// asks for and decodes one coding of zstd, br, gzip or deflate itself; any
// other coding, or several stacked, arrive still encoded.
bool stillEncoded(const QByteArray &contentEncoding) {
    QList<QByteArray> codings;
    for (const QByteArray &part : contentEncoding.split(',')) {
        const QByteArray coding = part.trimmed().toLower();
        if (!coding.isEmpty() && coding != "identity") codings.append(coding);
    }
    if (codings.isEmpty()) return false;
    if (codings.size() > 1) return true;
    const QByteArray &only = codings.first();
    return only != "gzip" && only != "deflate" && only != "br" && only != "zstd";
}

// The answer's text as UTF-8 bytes, by the charset of its Content-Type; a JSON
// type without one is UTF-8, anything else without one is Latin-1.
QByteArray utf8Body(const QByteArray &body, const QByteArray &contentType) {
    QByteArray mime = contentType;
    QByteArray charset;
    const QList<QByteArray> parts = contentType.split(';');
    mime = parts.value(0).trimmed().toLower();
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray p = parts[i].trimmed();
        if (p.toLower().startsWith("charset=")) {
            charset = p.mid(8).trimmed();
            if (charset.startsWith('"') && charset.endsWith('"') && charset.size() >= 2) charset = charset.mid(1, charset.size() - 2);
        }
    }
    if (charset.isEmpty()) {
        const bool jsonType = mime == "application/json" || mime.endsWith("+json");
        charset = jsonType || mime.isEmpty() ? QByteArray("utf-8") : QByteArray("iso-8859-1");
    }
    QStringDecoder decoder(charset.constData(), QStringDecoder::Flag::Stateless);
    if (!decoder.isValid()) throw JsonError(JsonError::Kind::Malformed, {}, "unsupported charset " + charset.toStdString());
    const QString text = decoder.decode(body);
    if (decoder.hasError()) throw JsonError(JsonError::Kind::Malformed, {}, "answer is not valid " + charset.toStdString());
    return text.toUtf8();
}

} // namespace

QCoro::Task<Json> ApiClient::decodeAnswer(Answer answer) {
    if (answer.body.size() < kWorkerDecodeBytes) co_return decode(answer);
    const LifeWatch self = m_life.watch();
    struct Decoded {
        Json value;
        std::exception_ptr error;
    };
    const auto taken = std::make_shared<const Answer>(std::move(answer));
    // Handed back by pointer: the future's result is read by copy.
    QFuture<std::shared_ptr<Decoded>> work = QtConcurrent::run([taken] {
        auto out = std::make_shared<Decoded>();
        try {
            out->value = decode(*taken);
        } catch (...) {
            out->error = std::current_exception();
        }
        return out;
    });
    const std::shared_ptr<Decoded> decoded = co_await work;
    if (!self) throw clientClosed();
    if (decoded->error) std::rethrow_exception(decoded->error);
    co_return std::move(decoded->value);
}

Json ApiClient::decode(const Answer &answer) {
    if (answer.status < 200 || answer.status > 299) throw asApiException(answer);
    if (!answer.contentFailure.isEmpty())
        throw JsonError(JsonError::Kind::Malformed, {}, "the answer arrived but " + answer.contentFailure.toStdString());
    if (stillEncoded(answer.contentEncoding)) {
        throw JsonError(JsonError::Kind::Malformed, {},
                        "the answer is compressed with the content encoding \"" +
                            printableHeader(answer.contentEncoding).toStdString() +
                            "\", which the client did not ask for (it accepts zstd, br, gzip and deflate)");
    }
    if (answer.body.isEmpty()) return Json::object();
    Json value = json::parse(utf8Body(answer.body, answer.contentType));
    if (value.is_object()) return value;
    Json wrapped = Json::object();
    wrapped["data"] = std::move(value);
    return wrapped;
}

ApiException ApiClient::asApiException(const Answer &answer) {
    QString code = QStringLiteral("HTTP_%1").arg(answer.status);
    std::optional<QString> message;
    if (!answer.reason.isEmpty()) message = QString::fromLatin1(answer.reason);
    std::optional<ApiErrorDetails> details;
    std::optional<Json> body;
    std::optional<Json> parsed;
    try {
        parsed = json::tryParse(std::string_view(utf8Body(answer.body, answer.contentType).toStdString()));
    } catch (const JsonError &) {
        parsed.reset();
    }
    if (parsed && parsed->is_object()) {
        body = *parsed;
        // A code or message of another type than text is ignored in favour of the fallback.
        if (auto c = json::lenient<QString>(*parsed, "code")) code = *c;
        if (auto m = json::lenient<QString>(*parsed, "message")) message = *m;
        auto it = parsed->find("details");
        if (it != parsed->end() && it->is_object()) {
            ApiErrorDetails out;
            for (auto entry = it->begin(); entry != it->end(); ++entry) {
                if (!entry.value().is_array()) continue;
                QStringList texts;
                for (const auto &e : entry.value())
                    if (e.is_string()) texts << json::toQString(e.get<std::string>());
                out.emplace_back(json::toQString(entry.key()), texts);
            }
            if (!out.empty()) details = std::move(out);
        }
    }
    return ApiException(answer.status, code, message, std::move(details), std::move(body));
}

QString encodePathSegment(const QString &id) {
    bool onlyDots = !id.isEmpty();
    for (QChar c : id)
        if (c != QLatin1Char('.')) onlyDots = false;
    if (onlyDots) return QStringLiteral("%2E").repeated(id.size());
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

} // namespace vel
