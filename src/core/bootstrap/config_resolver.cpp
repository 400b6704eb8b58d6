/*
 * Looks for a signed configuration by asking hosts in turn and answers with the first that passes
 * the checks. For each attempt resolve() runs fetch(), decodes and verifies the text, compares its
 * serial with the highest accepted one and saves it. A failed attempt is classified for the events
 * and repeated after a delay, up to a limit per host. When no host delivers, the answer carries
 * the cached configuration, if there is one. Cancellation ends the walk as an ordinary result, not
 * as an exception. ClientOwningResolver runs one such walk over a network client made for that
 * call.
 */
#include "config_resolver.h"

#include "core/network/api_config.h"
#include "core/utils/shared_future.h"

#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QStringDecoder>

namespace vel {
namespace {

using Type = BootstrapFailureType;

bool isCancellation(const std::exception_ptr &failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const BootstrapCancelled &) {
        return true;
    } catch (...) {
        return false;
    }
}

// Process-wide and empty until set; while it is empty, ClientOwningResolver::resolve() creates a
// plain QNetworkAccessManager.
ClientOwningResolver::ClientFactory &clientFactoryOverride() {
    static ClientOwningResolver::ClientFactory factory;
    return factory;
}

} // namespace

BootstrapConfigResolver::BootstrapConfigResolver(QNetworkAccessManager &client, BootstrapConfigStore store,
                                                 SignedConfigVerifier verifier, BufferedBootstrapEventSink &events,
                                                 const ConfigDomainSequence &domains, Clock &clock,
                                                 Scheduler &scheduler, QSslConfiguration ssl)
    : m_client(client), m_store(std::move(store)), m_verifier(std::move(verifier)), m_events(events),
      m_domains(domains), m_clock(clock), m_scheduler(scheduler), m_ssl(std::move(ssl)) {}

QSslConfiguration BootstrapConfigResolver::defaultSslConfiguration() {
    return serviceSslConfiguration();
}

void BootstrapConfigResolver::setTiming(Timing timing) {
    // With zero attempts the loop in resolve() would skip each host and report it as failed
    // without sending a request.
    timing.attemptsPerHost = std::max(1, timing.attemptsPerHost);
    m_timing = timing;
}

void BootstrapConfigResolver::safeEmit(const QString &name, const BootstrapEventFields &fields) {
    try {
        m_events.emitEvent(name, fields);
    } catch (...) {
    }
}

BootstrapFailureType BootstrapConfigResolver::classify(const std::exception_ptr &failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const ConfigValidationException &e) {
        return e.type();
    } catch (const HttpStatusFailure &e) {
        // A 404 becomes http4xx and a 503 http5xx. Redirects are not followed, so a 302 also
        // arrives here and, being below 500, counts as http4xx.
        return e.statusCode() < 500 ? Type::http4xx : Type::http5xx;
    } catch (const BootstrapRequestTimeout &) {
        return Type::timeout;
    } catch (const ConfigFormatError &) {
        return Type::malformedJson;
    } catch (const BootstrapNetworkFailure &e) {
        switch (e.error()) {
        case QNetworkReply::SslHandshakeFailedError: return Type::tls;
        case QNetworkReply::HostNotFoundError: return Type::dns;
        case QNetworkReply::ConnectionRefusedError: return Type::connectionRefused;
        default: return Type::noNetwork;
        }
    } catch (...) {
        return Type::unknown;
    }
}

// Sends one GET and settles `outcome` once, by whichever comes first: the timer, a cancellation, a
// refusing status, an oversized body or the end of the transfer. The callbacks test isDone()
// first, so the later ones change nothing.
QCoro::Task<QByteArray> BootstrapConfigResolver::fetch(QUrl url, CancellationTokenPtr token) {
    if (token->isCancelled()) throw BootstrapCancelled();
    QNetworkRequest request(url);
    request.setRawHeader("Accept", "application/json");
    // The header asks caches along the way for a fresh answer; the AlwaysNetwork attribute below
    // does the same for Qt's own cache.
    request.setRawHeader("Cache-Control", "no-cache");
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setSslConfiguration(m_ssl);

    QNetworkReply *reply = m_client.get(request);
    SharedFuture<QByteArray> outcome;
    auto body = std::make_shared<QByteArray>();
    auto fail = [outcome, reply](std::exception_ptr error) mutable {
        if (outcome.isDone()) return;
        // Set before abort(), which emits finished() at once: that handler would otherwise find
        // the outcome open and report a plain network failure instead of this error.
        outcome.setError(std::move(error));
        reply->abort();
    };
    auto status = [reply] { return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute); };
    // Until the response head has arrived there is no valid code, and that counts as not
    // successful.
    auto successful = [status] {
        const QVariant code = status();
        return code.isValid() && code.toInt() >= 200 && code.toInt() <= 299;
    };
    // Reads what has arrived; past the limit the transfer stops at once.
    auto take = [reply, body, successful, fail]() mutable {
        const QByteArray chunk = reply->readAll();
        if (!successful()) return true; // a refusal's body is read and dropped
        body->append(chunk);
        // Counts the bytes that really arrived, not a declared length. A body of exactly
        // kMaxSignedConfigBytes still passes.
        if (body->size() > kMaxSignedConfigBytes) {
            fail(std::make_exception_ptr(ConfigValidationException(Type::invalidConfig, QString())));
            return false;
        }
        return true;
    };

    // Bounds the whole request; arriving data does not extend it.
    TimerHandle timer = m_scheduler.singleShot(m_timing.requestTimeout, [fail]() mutable {
        fail(std::make_exception_ptr(BootstrapRequestTimeout()));
    });
    const int listener = token->listen([fail]() mutable { fail(std::make_exception_ptr(BootstrapCancelled())); });
    // A refusal decides the attempt as soon as its head is in; its body is
    // not waited for (it may never come) and goes with the aborted request.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [outcome, status, successful]() mutable {
        if (outcome.isDone()) return;
        const QVariant code = status();
        if (code.isValid() && !successful()) outcome.setError(std::make_exception_ptr(HttpStatusFailure(code.toInt())));
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [outcome, take]() mutable {
        if (!outcome.isDone()) take();
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [outcome, reply, body, take, status, successful]() mutable {
        if (outcome.isDone()) return;
        // Picks up bytes that are still unread. False means they went past the limit and take()
        // has already set the failure.
        if (!take()) return;
        const QVariant code = status();
        // No status means that no HTTP response came at all, so the transport error is the only
        // cause to report.
        if (!code.isValid()) {
            outcome.setError(std::make_exception_ptr(BootstrapNetworkFailure(reply->error())));
            return;
        }
        if (!successful()) {
            outcome.setError(std::make_exception_ptr(HttpStatusFailure(code.toInt())));
            return;
        }
        // The head said 2xx but the transfer broke off (a connection closed
        // before the promised length, a reset): what arrived is a fragment,
        // and the attempt failed like any other transport failure.
        if (reply->error() != QNetworkReply::NoError) {
            outcome.setError(std::make_exception_ptr(BootstrapNetworkFailure(reply->error())));
            return;
        }
        // Stateless makes a sequence cut off at the end an error instead of keeping it for a next
        // chunk. The decoding only checks the text; the caller gets the raw bytes.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        (void)decoder.decode(*body);
        if (decoder.hasError()) {
            outcome.setError(std::make_exception_ptr(ConfigFormatError()));
            return;
        }
        outcome.setValue(*body);
    });

    std::exception_ptr failure;
    QByteArray text;
    try {
        text = co_await outcome;
    } catch (...) {
        failure = std::current_exception();
    }
    // Runs after success and failure alike. The timer and the listener hold the reply pointer, so
    // both must go before the reply does, and the handlers are disconnected so that abort() cannot
    // call them.
    timer.cancel();
    token->unlisten(listener);
    QObject::disconnect(reply, nullptr, nullptr, nullptr);
    if (reply->isRunning()) reply->abort();
    reply->deleteLater();
    if (failure) std::rethrow_exception(failure);
    co_return text;
}

QCoro::Task<BootstrapResolution> BootstrapConfigResolver::resolve(std::function<void(int)> onDomainFailed,
                                                                  CancellationTokenPtr token) {
    const Micros started = m_clock.monotonic();
    auto durationMs = [this, started] {
        return qint64(std::chrono::duration_cast<Millis>(m_clock.monotonic() - started).count());
    };
    safeEmit(QStringLiteral("bootstrap_started"));
    try {
        // An unreadable store only costs the preference for the last working host.
        std::optional<int> lastSuccessful;
        try {
            lastSuccessful = m_store.lastSuccessfulIndex();
        } catch (...) {
        }
        const QList<int> order = ConfigDomainSequence::resolutionOrder(lastSuccessful, ConfigDomainSequence::kLastIndex);
        for (const int index : order) {
            const QString host = m_domains.hostFor(index);
            Type lastType = Type::unknown;
            for (int attempt = 1; attempt <= m_timing.attemptsPerHost; ++attempt) {
                if (token->isCancelled()) co_return BootstrapResolution(BootstrapResolutionCancelled{});
                const BootstrapEventFields attemptFields{{QStringLiteral("domain"), host},
                                                         {QStringLiteral("domain_index"), qint64(index)},
                                                         {QStringLiteral("attempt"), qint64(attempt)}};
                safeEmit(QStringLiteral("bootstrap_domain_attempt"), attemptFields);
                std::exception_ptr failure;
                try {
                    const QUrl url = m_domains.configUrlFor(index);
                    const QByteArray text = co_await fetch(url, token);
                    RemoteConfig config = decodeSignedConfig(text, m_verifier);
                    std::optional<qint64> highest;
                    try {
                        highest = m_store.highestAcceptedSerial();
                    } catch (...) {
                    }
                    // With 7 as the highest accepted serial, 6 is refused and 7 passes, so hosts
                    // can go on serving the current configuration.
                    if (highest && config.configSerial < *highest)
                        throw ConfigValidationException(Type::invalidConfig, QStringLiteral("config_serial"));
                    // The token may have been cancelled while the answer was on its way; a
                    // cancelled walk must not write to the store.
                    if (token->isCancelled()) co_return BootstrapResolution(BootstrapResolutionCancelled{});
                    try {
                        // The text is saved as received, not the decoded configuration. A store
                        // that refuses the write does not spoil this start, since the
                        // configuration is still returned.
                        m_store.saveSuccess(index, text, config.configSerial);
                    } catch (...) {
                    }
                    BootstrapEventFields selected = attemptFields;
                    selected.append({QStringLiteral("duration_ms"), durationMs()});
                    safeEmit(QStringLiteral("bootstrap_domain_selected"), selected);
                    BootstrapResolution resolved(BootstrapResolved{std::move(config), index});
                    co_return resolved;
                } catch (...) {
                    // Carried out of the handler because co_await is not allowed inside one, and
                    // the retry delay below has to be awaited.
                    failure = std::current_exception();
                }
                if (isCancellation(failure) || token->isCancelled())
                    co_return BootstrapResolution(BootstrapResolutionCancelled{});
                lastType = classify(failure);
                // Content failures are reported on each attempt, transport and status failures
                // only when another attempt follows. With two attempts that both time out, the
                // first emits bootstrap_retry, the second nothing, and bootstrap_domain_failed
                // then carries the timeout.
                QString event;
                if (lastType == Type::malformedJson || lastType == Type::invalidSchema || lastType == Type::invalidConfig)
                    event = QStringLiteral("bootstrap_config_invalid");
                else if (lastType == Type::invalidSignature)
                    event = QStringLiteral("bootstrap_signature_invalid");
                else if (attempt < m_timing.attemptsPerHost)
                    event = QStringLiteral("bootstrap_retry");
                if (!event.isEmpty()) {
                    BootstrapEventFields fields = attemptFields;
                    fields.append({QStringLiteral("error_type"), bootstrapFailureTypeName(lastType)});
                    safeEmit(event, fields);
                }
                // No delay follows the last attempt: the next host is tried at once.
                if (attempt < m_timing.attemptsPerHost) {
                    bool cancelled = false;
                    try {
                        co_await cancellableDelay(m_timing.retryDelay, token, m_scheduler);
                    } catch (...) {
                        cancelled = true;
                    }
                    if (cancelled) co_return BootstrapResolution(BootstrapResolutionCancelled{});
                }
            }
            safeEmit(QStringLiteral("bootstrap_domain_failed"),
                     {{QStringLiteral("domain"), host},
                      {QStringLiteral("domain_index"), qint64(index)},
                      {QStringLiteral("error_type"), bootstrapFailureTypeName(lastType)}});
            // Called after the host's last attempt, so the caller can react while the walk goes
            // on; a throwing callback must not end it.
            try {
                if (onDomainFailed) onDomainFailed(index);
            } catch (...) {
            }
        }
    } catch (...) {
        // Reached by failures outside a single attempt, such as looking up the host name. Unless
        // the walk was cancelled, they skip the remaining hosts and lead to the exhausted answer.
        if (isCancellation(std::current_exception()) || token->isCancelled())
            co_return BootstrapResolution(BootstrapResolutionCancelled{});
    }
    safeEmit(QStringLiteral("bootstrap_exhausted"), {{QStringLiteral("duration_ms"), durationMs()}});
    std::optional<RemoteConfig> cached;
    try {
        cached = m_store.loadCachedConfig(m_verifier);
    } catch (...) {
    }
    BootstrapResolution exhausted(BootstrapExhausted{std::move(cached)});
    co_return exhausted;
}

// Passing an empty factory restores the default client.
void ClientOwningResolver::setClientFactoryOverride(ClientFactory factory) {
    clientFactoryOverride() = std::move(factory);
}

QCoro::Task<BootstrapResolution> ClientOwningResolver::resolve(std::function<void(int)> onDomainFailed,
                                                               CancellationTokenPtr token) {
    const auto &factory = clientFactoryOverride();
    std::unique_ptr<QNetworkAccessManager> client =
        factory ? factory() : std::make_unique<QNetworkAccessManager>();
    std::unique_ptr<BootstrapConfigResolver> resolver = m_builder(*client);
    BootstrapResolution result = co_await resolver->resolve(std::move(onDomainFailed), std::move(token));
    // Both are released before the result is handed over, the resolver first because it was built
    // on the client.
    resolver.reset();
    client.reset();
    co_return result;
}

} // namespace vel
