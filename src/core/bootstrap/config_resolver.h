#pragma once
// The walk over the configuration mirrors: each host three times with a pause
// between attempts, every answer verified and checked against the highest
// serial ever accepted, the winner persisted, every step reported as an event,
// and the cached or built-in configuration as the fallback when all fail.

#include "cancellation.h"
#include "config_store.h"
#include "domain_sequence.h"
#include "event_sink.h"
#include "signed_config.h"

#include "core/utils/clock.h"

#include <QCoro/QCoroTask>
#include <QNetworkReply>
#include <QSslConfiguration>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

class QNetworkAccessManager;

namespace vel {

struct BootstrapResolved {
    RemoteConfig config;
    int domainIndex = 0;
};
struct BootstrapExhausted {
    std::optional<RemoteConfig> cachedConfig;
};
struct BootstrapResolutionCancelled {};
using BootstrapResolution = std::variant<BootstrapResolved, BootstrapExhausted, BootstrapResolutionCancelled>;

// A mirror answered outside 200 to 299 (a redirect included: none is followed).
class HttpStatusFailure : public std::exception {
public:
    explicit HttpStatusFailure(int statusCode) : m_statusCode(statusCode) {}
    int statusCode() const { return m_statusCode; }
    const char *what() const noexcept override { return "HttpStatusFailure"; }

private:
    int m_statusCode;
};

// The attempt's own time-out fired (connection, head and body together).
class BootstrapRequestTimeout : public std::exception {
public:
    const char *what() const noexcept override { return "bootstrap config request timed out after 10 s"; }
};

// The body is not UTF-8.
class ConfigFormatError : public std::exception {
public:
    const char *what() const noexcept override { return "configuration body is not UTF-8"; }
};

// The transport failed before any HTTP answer.
class BootstrapNetworkFailure : public std::exception {
public:
    explicit BootstrapNetworkFailure(QNetworkReply::NetworkError error) : m_error(error) {}
    QNetworkReply::NetworkError error() const { return m_error; }
    const char *what() const noexcept override { return "BootstrapNetworkFailure"; }

private:
    QNetworkReply::NetworkError m_error;
};

class BootstrapConfigResolver {
public:
    struct Timing {
        int attemptsPerHost = 3;
        Millis retryDelay{15000};
        Millis requestTimeout{10000};
    };

    BootstrapConfigResolver(QNetworkAccessManager &client, BootstrapConfigStore store, SignedConfigVerifier verifier,
                            BufferedBootstrapEventSink &events, const ConfigDomainSequence &domains = ConfigDomainSequence::builtIn(),
                            Clock &clock = systemClock(), Scheduler &scheduler = systemScheduler(),
                            QSslConfiguration ssl = defaultSslConfiguration());

    static QSslConfiguration defaultSslConfiguration();
    void setTiming(Timing timing);

    // Never fails: every outcome is one of the three resolutions.
    QCoro::Task<BootstrapResolution> resolve(std::function<void(int)> onDomainFailed, CancellationTokenPtr token);

    static BootstrapFailureType classify(const std::exception_ptr &failure);

private:
    QCoro::Task<QByteArray> fetch(QUrl url, CancellationTokenPtr token);
    void safeEmit(const QString &name, const BootstrapEventFields &fields = {});

    QNetworkAccessManager &m_client;
    BootstrapConfigStore m_store;
    SignedConfigVerifier m_verifier;
    BufferedBootstrapEventSink &m_events;
    const ConfigDomainSequence &m_domains;
    Clock &m_clock;
    Scheduler &m_scheduler;
    QSslConfiguration m_ssl;
    Timing m_timing;
};

// Gives each walk an HTTP client of its own and deletes it when the walk ends,
// so nothing of a walk (connections, late answers) outlives it.
class ClientOwningResolver {
public:
    using Builder = std::function<std::unique_ptr<BootstrapConfigResolver>(QNetworkAccessManager &client)>;
    using ClientFactory = std::function<std::unique_ptr<QNetworkAccessManager>()>;

    explicit ClientOwningResolver(Builder builder) : m_builder(std::move(builder)) {}

    QCoro::Task<BootstrapResolution> resolve(std::function<void(int)> onDomainFailed, CancellationTokenPtr token);

    // Tests: where the next walks get their client; an empty factory restores
    // a plain new QNetworkAccessManager.
    static void setClientFactoryOverride(ClientFactory factory);

private:
    Builder m_builder;
};

} // namespace vel
