#pragma once
// The one door to usage analytics. Callers anywhere read appAnalytics() and
// skip their event while it is empty; no call here throws or blocks.
//
// The backend sits behind AnalyticsSink, obtained through AnalyticsGateway.
// This desktop build has no analytics backend: the service is created
// unsupported, asks for no sink and drops everything, which is also what a
// withdrawn consent must look like.

#include "core/platform/platform_capabilities.h"
#include "core/utils/clock.h"
#include "core/utils/shared_future.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace vel {

struct AnalyticsItem {
    QString id;
    QString type; // the content kind's name
    friend bool operator==(const AnalyticsItem &, const AnalyticsItem &) = default;
};
size_t qHash(const AnalyticsItem &item, size_t seed = 0) noexcept;

// In the order they were built; values are QString or qint64 (never bool:
// the backend keeps numbers, "cold" is 1 or 0).
using AnalyticsParams = QList<std::pair<QString, QVariant>>;

class AnalyticsSink {
public:
    virtual ~AnalyticsSink() = default;
    virtual QCoro::Task<> setCollectionEnabled(bool enabled) = 0;
    virtual QCoro::Task<> recordEvent(QString name, AnalyticsParams params, QList<AnalyticsItem> items) = 0;
    virtual QCoro::Task<> setUserId(std::optional<QString> id) = 0;
    virtual QCoro::Task<> setUserProperty(QString name, QString value) = 0;
};

class AnalyticsGateway {
public:
    virtual ~AnalyticsGateway() = default;
    // Initialises the backend for this platform; none when it cannot.
    virtual QCoro::Task<std::shared_ptr<AnalyticsSink>> obtainSink() = 0;
    virtual QCoro::Task<bool> hasInitializedApp() = 0;
    virtual QCoro::Task<std::shared_ptr<AnalyticsSink>> existingAppSink() = 0;
};

// No backend project exists for this platform: every answer is "none".
class UnavailableAnalyticsGateway final : public AnalyticsGateway {
public:
    QCoro::Task<std::shared_ptr<AnalyticsSink>> obtainSink() override;
    QCoro::Task<bool> hasInitializedApp() override;
    QCoro::Task<std::shared_ptr<AnalyticsSink>> existingAppSink() override;
};

enum class LibraryChangeList { Likes, WatchList, Follows };
enum class DownloadAnalyticsAction { Start, Complete, Fail, Delete };

QString libraryChangeEventName(bool added, LibraryChangeList list);
QString downloadEventName(DownloadAnalyticsAction action);
// First non-empty segment of the template; "home" for "/", "unmatched" for
// a segment starting with ":".
QString screenClassOf(const QString &routeTemplate);

class AnalyticsService : public QObject {
    Q_OBJECT
public:
    static constexpr Millis kOptOutWatchPeriod{5000};

    struct Dependencies {
        PlatformCapabilities capabilities = kPlatformCapabilities;
        std::shared_ptr<AnalyticsGateway> gateway; // default: unavailable
        Scheduler *scheduler = nullptr; // default: the system scheduler
    };

    // Ready at once: creation asks the backend for nothing it must wait for.
    static std::shared_ptr<AnalyticsService> init(bool optedIn, Dependencies dependencies);
    static std::shared_ptr<AnalyticsService> init(bool optedIn);

    bool supported() const { return m_supported; }
    bool optedIn() const { return m_optedIn; }
    bool holdsSink() const { return static_cast<bool>(m_sink); }
    bool disabledOnBackend() const { return m_disabledOnBackend; }
    bool optOutWatchRunning() const { return m_watch.isActive(); }

    QCoro::Task<> setOptIn(bool value);

    // Each completes without failing once the event was handed on or dropped.
    QCoro::Task<> logViewItem(QString id, QString kind);
    QCoro::Task<> logSearch(QString tab, int length);
    QCoro::Task<> logSearchResultSelected(QString kind, int position, QString tab);
    QCoro::Task<> logLogin(QString method);
    QCoro::Task<> logLibraryChange(bool added, QString id, QString kind, LibraryChangeList list);
    QCoro::Task<> logScreenView(QString routeTemplate);
    QCoro::Task<> logNavigationError(QString routeTemplate);
    QCoro::Task<> logAppReady(bool cold, qint64 elapsedMs);
    QCoro::Task<> logPlaybackStarted(bool cold, QString id, QString kind, qint64 latencyMs);
    QCoro::Task<> logPlaybackFailed(QString code, QString id, QString kind);
    QCoro::Task<> logMediaImpression(QString kind, int position, QString railId);
    QCoro::Task<> logDownload(DownloadAnalyticsAction action, std::optional<QString> code, QString kind);
    QCoro::Task<> logBootstrapEvent(QString name, AnalyticsParams params);

    QCoro::Task<> setUserId(std::optional<QString> id);
    QCoro::Task<> setUserProperty(QString name, QString value);

private:
    using SinkOp = std::function<QCoro::Task<>(AnalyticsSink &)>;

    AnalyticsService(bool optedIn, bool supported, Dependencies dependencies);

    QCoro::Task<> log(QString name, AnalyticsParams params, QList<AnalyticsItem> items = {});
    QCoro::Task<> emitOp(SinkOp op);
    SharedFuture<void> enqueue(std::function<QCoro::Task<>()> op);
    SharedFuture<void> enableCollection(int generation);
    QCoro::Task<> enableCollectionOp(int generation);
    QCoro::Task<> disableSuperseded(std::shared_ptr<AnalyticsSink> sink);
    void armOptOutWatch();
    void stopOptOutWatch();
    QCoro::Task<> tickOptOut();

    std::shared_ptr<AnalyticsGateway> m_gateway;
    Scheduler &m_scheduler;
    bool m_supported = false;
    bool m_optedIn = true;
    int m_generation = 0;
    bool m_disabledOnBackend = false;
    std::shared_ptr<AnalyticsSink> m_sink;
    TimerHandle m_watch;
    SharedFuture<void> m_tail;
    int m_pendingEnables = 0;
};

// The process-wide slot: empty until the start-up wiring fills it once.
std::shared_ptr<AnalyticsService> appAnalytics();
void setAppAnalytics(std::shared_ptr<AnalyticsService> service);

// Runs `call` on the service when there is one; never throws, never waits.
void withAnalytics(const std::function<QCoro::Task<>(AnalyticsService &)> &call);

} // namespace vel
