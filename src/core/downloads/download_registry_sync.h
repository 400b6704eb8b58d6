#pragma once
// The account's download registry on the service, shared by the user's
// devices: finished downloads are pushed to it, deleted and evicted ones are
// removed, and the other devices' downloads can be merged in as a history.
// Nothing here ever reaches the user: a push or removal that fails is written
// to an outbox, a failed read falls back to what is known locally.

#include "core/downloads/download_item.h"
#include "core/utils/json.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include "core/utils/lifetime.h"

namespace vel {

class ApiClient;
class AppKvStore;

// The status the registry stores for an item status.
QString downloadRegistryWireStatus(DownloadItemStatus status);

// One registry row as an item. With `preferRowId` the row's own id names the
// item (the registry addresses rows by it); otherwise the media id does.
DownloadItem downloadItemFromRegistryJson(const Json &row, bool preferRowId = false);

// The rows of a list answer: "data", else "items"; elements that are not
// objects are skipped. Throws JsonError when neither holds a list.
QList<DownloadItem> downloadItemsFromRegistryAnswer(const Json &answer, bool preferRowId);

class DownloadRegistryApi {
public:
    virtual ~DownloadRegistryApi() = default;
    virtual QCoro::Task<> push(DownloadItem item) = 0;
    virtual QCoro::Task<> remove(QString id, QString deviceId) = 0;
    virtual QCoro::Task<QList<DownloadItem>> fetchAll() = 0;
};

class RemoteDownloadRegistryApi final : public DownloadRegistryApi {
public:
    explicit RemoteDownloadRegistryApi(ApiClient &client) : m_client(client) {}

    // The body POST "/downloads" carries for an item.
    static Json pushBody(const DownloadItem &item);

    QCoro::Task<> push(DownloadItem item) override;
    QCoro::Task<> remove(QString id, QString deviceId) override;
    QCoro::Task<QList<DownloadItem>> fetchAll() override;

private:
    ApiClient &m_client;
};

class DownloadRegistrySync {
public:
    static constexpr int kOutboxLimit = 500;
    static inline const QString kOutboxStore = QStringLiteral("download_outbox");

    DownloadRegistrySync(std::shared_ptr<DownloadRegistryApi> api, AppKvStore &outbox, QString deviceId);

    const QString &deviceId() const { return m_deviceId; }

    // A transfer completed.
    QCoro::Task<> onCompleted(DownloadItem item);
    // An item was deleted or evicted; `deviceId` is this device's.
    QCoro::Task<> onDeleted(QString id, QString deviceId);
    // The local items followed by the remote ones that no local item covers
    // (same media id and quality); the local items alone when the registry
    // cannot be read.
    QCoro::Task<QList<DownloadItem>> crossDeviceView(QList<DownloadItem> localItems);

private:
    QCoro::Task<> writeOperation(QString op, Json payload);
    QCoro::Task<int> reserveSequence();

    std::shared_ptr<DownloadRegistryApi> m_api;
    AppKvStore &m_outbox;
    QString m_deviceId;
    std::optional<int> m_nextSeq;
    LifeToken m_life;
};

class RemoteDownloadHistoryRepository {
public:
    explicit RemoteDownloadHistoryRepository(ApiClient &client) : m_client(client) {}
    QCoro::Task<QList<DownloadItem>> list();

private:
    ApiClient &m_client;
};

// The process-wide registry sync and history repository; none until installed
// (the start-up wiring installs neither), and a test may install its own and
// uninstall it with nullptr.
DownloadRegistrySync *downloadRegistrySync();
void installDownloadRegistrySync(std::unique_ptr<DownloadRegistrySync> sync);
RemoteDownloadHistoryRepository *downloadHistoryRepository();
void installDownloadHistoryRepository(std::unique_ptr<RemoteDownloadHistoryRepository> repository);

// The account's download history; empty without an installed repository or
// when it cannot be read.
QCoro::Task<QList<DownloadItem>> loadDownloadHistory();

} // namespace vel
