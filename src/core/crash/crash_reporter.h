#pragma once
// The one place uncaught errors go. From the first moment of the process a
// pre-init reporter buffers the newest reports; the service wiring installs
// the real reporter, which replays them and sends through the client error
// sink while the user's diagnostics opt-in is on.

#include "client_error_sink.h"

#include "core/utils/clock.h"
#include "core/utils/lifetime.h"
#include "core/utils/shared_future.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>

#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace vel {

class CrashReporter;

// The crash backend's interface. On this platform no backend is configured,
// so no sink is ever attached; the chain that drives one is kept for builds
// that have it.
class CrashlyticsSink {
public:
    virtual ~CrashlyticsSink() = default;
    virtual QCoro::Task<> recordError(DescribedError error, std::optional<QString> stack) = 0;
    virtual QCoro::Task<> recordFrameworkError(FrameworkErrorReport report) = 0;
    virtual QCoro::Task<> setCustomKey(QString key, QString value) = 0;
    virtual QCoro::Task<> setCollectionEnabled(bool enabled) = 0;
};

class CrashBackendGateway {
public:
    virtual ~CrashBackendGateway() = default;
    // Starts the backend and answers its sink; throws when it cannot.
    virtual QCoro::Task<std::shared_ptr<CrashlyticsSink>> initialise() = 0;
    // The backend's running instance, if any.
    virtual std::shared_ptr<CrashlyticsSink> existingInstance() = 0;
};

// This platform's gateway: no backend project exists for it.
class UnavailableCrashBackendGateway final : public CrashBackendGateway {
public:
    QCoro::Task<std::shared_ptr<CrashlyticsSink>> initialise() override;
    std::shared_ptr<CrashlyticsSink> existingInstance() override { return nullptr; }
};

class PreInitCrashBuffer {
public:
    static constexpr int kCapacity = 20;
    struct ErrorReport {
        std::exception_ptr error;
        std::optional<QString> stack;
        bool fatal = false;
    };
    using Report = std::variant<ErrorReport, FrameworkErrorReport>;

    // Ignored once replayed; beyond the capacity the oldest report goes.
    void add(Report report);
    // Once: hands every queued report to `reporter`, oldest first.
    QCoro::Task<> replayInto(std::shared_ptr<CrashReporter> reporter);
    int size() const { return int(m_reports.size()); }
    bool replayed() const { return m_replayed; }

private:
    std::deque<Report> m_reports;
    bool m_replayed = false;
};

class CrashReporter : public std::enable_shared_from_this<CrashReporter> {
public:
    static constexpr Millis kOptOutRetryPeriod{5000};

    struct Parts {
        bool supported = false;
        bool optIn = false;
        std::shared_ptr<ClientErrorHttpSink> httpSink;
        std::shared_ptr<PreInitCrashBuffer> preInitBuffer;
        std::shared_ptr<CrashBackendGateway> gateway;
        Scheduler *scheduler = nullptr;
    };
    explicit CrashReporter(Parts parts);
    ~CrashReporter();

    // Buffers only: not supported, opted out, no HTTP sink.
    static std::shared_ptr<CrashReporter> preInit();
    // The real reporter over the HTTP sink. The base address is the API base
    // of the remote configuration, else the built-in default.
    static QCoro::Task<std::shared_ptr<CrashReporter>> init(CrashContextProvider contextProvider, bool optIn);

    QCoro::Task<> recordError(std::exception_ptr error, std::optional<QString> stack, bool fatal);
    QCoro::Task<> recordFrameworkError(FrameworkErrorReport report);
    void setCustomKey(const QString &key, const QString &value);
    QCoro::Task<> setOptIn(bool optIn);

    bool supported() const { return m_parts.supported; }
    bool optIn() const { return m_parts.optIn; }
    int generation() const { return m_generation; }
    const QHash<QString, QString> &customKeys() const { return m_customKeys; }
    std::shared_ptr<PreInitCrashBuffer> preInitBuffer() const { return m_parts.preInitBuffer; }
    bool hasBackendSink() const { return static_cast<bool>(m_sink); }
    bool hasHttpSink() const { return static_cast<bool>(m_parts.httpSink); }
    bool optOutConfirmed() const { return m_optOutConfirmed; }
    // Settles once every backend step queued so far has run.
    SharedFuture<void> operationChain() const { return m_chain; }

private:
    void append(std::function<QCoro::Task<>()> step);
    QCoro::Task<> enable(int generation);
    void optOut();
    void armOptOutWatch();
    void checkOptOut();

    Parts m_parts;
    int m_generation = 0;
    bool m_optOutConfirmed = false;
    std::shared_ptr<CrashlyticsSink> m_sink;
    TimerHandle m_optOutWatch;
    SharedFuture<void> m_chain;
    QHash<QString, QString> m_customKeys;
    LifeToken m_life;
};

// The process-wide reporter: a pre-init one until the wiring installs the real
// one, whose install replays the pre-init buffer into it.
CrashReporter &crashReporter();
std::shared_ptr<CrashReporter> crashReporterPtr();
void setCrashReporter(std::shared_ptr<CrashReporter> reporter);

// 12 random bytes as URL-safe base64 (16 characters), fixed for the process.
QString telemetrySessionId();

// The calling thread's stack as text, one frame a line (backtrace(3)).
QString captureStackTrace();

} // namespace vel
