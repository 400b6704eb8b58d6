#pragma once
// The crash channel that is live on this platform: small, scrubbed JSON
// reports to the service's "/client-errors", at most ten distinct ones per
// process, duplicates suppressed, and a back-off after the service answers 429.
// It sends no credentials and never fails into the reporter.

#include "core/utils/clock.h"
#include "core/utils/lifetime.h"
#include "core/utils/secret_scrub.h"

#include <QCoro/QCoroTask>
#include <QSet>
#include <QSslConfiguration>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace vel {

// What a report carries besides the error; every field is optional and is
// sent only when it has the expected shape.
struct CrashReportContext {
    std::optional<QString> routeTemplate;
    std::optional<QString> requestId;
    std::optional<QString> sessionId;
    std::optional<QString> locale;
};
using CrashContextProvider = std::function<CrashReportContext()>;

// An error the UI framework caught and rendered itself.
struct FrameworkErrorReport {
    QString exceptionType;
    QString rendered;
    std::optional<QString> stack;
};

// The type name and text of an error as reports show them.
struct DescribedError {
    QString typeName;
    QString message;
};
DescribedError describeError(const std::exception_ptr &error);

// At most `limit` UTF-16 code units, never splitting a surrogate pair.
QString truncateClientErrorText(const QString &text, qsizetype limit);

class ClientErrorHttpSink {
public:
    static constexpr int kMaxReports = 10;
    static constexpr Millis kRequestTimeout{5000};

    ClientErrorHttpSink(std::optional<QString> appVersion, QString apiBaseUrl, CrashContextProvider contextProvider,
                        QString platform, Clock &clock = systemClock(), Scheduler &scheduler = systemScheduler());
    ~ClientErrorHttpSink();

    QCoro::Task<> recordError(std::exception_ptr error, std::optional<QString> stack, bool fatal);
    QCoro::Task<> recordFrameworkError(FrameworkErrorReport report);

    void setSslConfiguration(const QSslConfiguration &ssl) { m_ssl = ssl; }
    // Tests: the HTTP client of every later sink; none restores a plain new one.
    static void setClientOverride(std::function<QNetworkAccessManager *()> client);

    int countedReports() const { return m_counted; }
    std::optional<QDateTime> backOffUntil() const { return m_backOffUntil; }

private:
    QCoro::Task<> post(QString kind, std::function<QString()> message, std::optional<QString> stack, bool fatal);
    void backOff(const QByteArray &retryAfter);

    std::optional<QString> m_appVersion;
    QString m_apiBaseUrl;
    CrashContextProvider m_contextProvider;
    QString m_platform;
    Clock &m_clock;
    Scheduler &m_scheduler;
    QNetworkAccessManager *m_client = nullptr;
    std::unique_ptr<QNetworkAccessManager> m_ownedClient;
    QSslConfiguration m_ssl;
    QSet<QString> m_sent;
    int m_counted = 0;
    int m_consecutive429 = 0;
    std::optional<QDateTime> m_backOffUntil;
    LifeToken m_life;
};

} // namespace vel
