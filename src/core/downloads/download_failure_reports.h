#pragma once
// Tells the service which downloads failed, at which stage and why: one small
// unauthenticated report per failure seen on its way into a failed state.

#include "core/downloads/download_store.h"
#include "core/utils/json.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace vel {

enum class DownloadFailureStage { auth, integrity, resolve, storage, transfer };
QString downloadFailureStageName(DownloadFailureStage stage);

DownloadFailureStage downloadFailureStage(const DownloadItem &item);
std::optional<QString> downloadFailureErrorCode(const DownloadItem &item, DownloadFailureStage stage);
std::optional<QString> downloadFailureKind(const DownloadItem &item);
// The platform label this build reports.
QString downloadFailurePlatform();

using DownloadFailureConsent = std::function<bool()>;
// The consent function when the analytics switch covers only error reports
// on this platform; none otherwise.
std::optional<DownloadFailureConsent> downloadFailureConsentGate(DownloadFailureConsent consent);

// The report body of a failed item, keys in the service's order.
Json downloadFailureReportBody(const DownloadItem &item, const std::optional<QString> &appVersion);

class DownloadFailureReporter : public QObject {
    Q_OBJECT
public:
    using Sender = std::function<QCoro::Task<>(Json body)>;
    DownloadFailureReporter(DownloadStore &store, Sender sender, std::optional<DownloadFailureConsent> consent,
                            QObject *parent = nullptr);

    void start();
    // The sender that posts to the service without a token.
    static Sender serviceSender();

private:
    void onSnapshot(const DownloadSnapshot &items);
    QCoro::Task<> report(DownloadItem item);

    DownloadStore &m_store;
    Sender m_sender;
    std::optional<DownloadFailureConsent> m_consent;
    QHash<QString, DownloadItemStatus> m_last;
    QSet<QString> m_reported;
    bool m_started = false;
};

// Creates and starts the process-wide reporter once.
void startAppDownloadFailureReporter(std::optional<DownloadFailureConsent> consent);

} // namespace vel
