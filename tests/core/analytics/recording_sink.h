/*
 * Lets a test compare what the analytics service sent to its backend as plain text. The service
 * built by supportedAnalytics gets its sink through the gateway, and the test reads the same
 * object through the gateway's own pointer. Each sink call appends its line before it can wait or
 * throw, so the list keeps the order in which calls began, not the order in which they finished.
 */
#pragma once
// A backend that writes down every call as one line, and a gateway that hands
// it out. An enable can be held open to look at what queues behind it.

#include "core/analytics/analytics_service.h"
#include "core/utils/shared_future.h"

#include <QStringList>

namespace vel::test {

// Quotes tell the text "7" from the number 7. Any value that is not a string goes through
// toLongLong, so a fraction is lost and a value that cannot convert reads as 0.
inline QString analyticsValueText(const QVariant &value) {
    return value.typeId() == QMetaType::QString ? QLatin1Char('"') + value.toString() + QLatin1Char('"')
                                                : QString::number(value.toLongLong());
}

class RecordingAnalyticsSink final : public AnalyticsSink {
public:
    QStringList calls;
    std::optional<SharedFuture<void>> holdEnable;
    bool failDisable = false;

    QCoro::Task<> setCollectionEnabled(bool enabled) override {
        calls << QStringLiteral("collection %1").arg(enabled ? "on" : "off");
        // Only an enable waits here, and its line is already in the list, so a test can see that
        // it began while it is still held.
        if (enabled && holdEnable) co_await *holdEnable;
        if (!enabled && failDisable) throw std::runtime_error("backend refused");
    }
    QCoro::Task<> recordEvent(QString name, AnalyticsParams params, QList<AnalyticsItem> items) override {
        QStringList parts;
        for (const auto &[key, value] : params) parts << key + QLatin1Char('=') + analyticsValueText(value);
        for (const AnalyticsItem &item : items) parts << QStringLiteral("item(%1,%2)").arg(item.id, item.type);
        // Parameters come before items; with neither, the line still ends in a space.
        calls << name + QLatin1Char(' ') + parts.join(QLatin1Char(' '));
        co_return;
    }
    QCoro::Task<> setUserId(std::optional<QString> id) override {
        calls << QStringLiteral("user ") + id.value_or(QStringLiteral("<none>"));
        co_return;
    }
    QCoro::Task<> setUserProperty(QString name, QString value) override {
        calls << QStringLiteral("property %1=%2").arg(name, value);
        co_return;
    }
};

class RecordingAnalyticsGateway final : public AnalyticsGateway {
public:
    std::shared_ptr<RecordingAnalyticsSink> sink = std::make_shared<RecordingAnalyticsSink>();
    bool available = true;
    bool appRunning = false;
    int sinkRequests = 0;

    QCoro::Task<std::shared_ptr<AnalyticsSink>> obtainSink() override {
        ++sinkRequests;
        // The request is counted even when the answer is a null sink.
        co_return available ? std::shared_ptr<AnalyticsSink>(sink) : std::shared_ptr<AnalyticsSink>();
    }
    QCoro::Task<bool> hasInitializedApp() override { co_return appRunning; }
    QCoro::Task<std::shared_ptr<AnalyticsSink>> existingAppSink() override {
        ++sinkRequests;
        co_return appRunning ? std::shared_ptr<AnalyticsSink>(sink) : std::shared_ptr<AnalyticsSink>();
    }
};

// A service with analytics supported, over `gateway`.
inline std::shared_ptr<AnalyticsService> supportedAnalytics(bool optedIn, std::shared_ptr<AnalyticsGateway> gateway,
                                                            Scheduler &scheduler) {
    AnalyticsService::Dependencies deps;
    deps.capabilities.hasAnalytics = true;
    deps.capabilities.hasPush = true;
    deps.gateway = std::move(gateway);
    // Passed by address, so the caller's scheduler has to outlive the service's use of it.
    deps.scheduler = &scheduler;
    return AnalyticsService::init(optedIn, std::move(deps));
}

} // namespace vel::test
