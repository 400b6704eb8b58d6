#pragma once
// The devices signed in to the account, as the service reports them, and the
// data source that lists them and signs one out remotely.

#include "core/utils/json.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace vel {

class ApiClient;

struct UserDevice {
    qint64 id = 0;
    QString deviceId;
    std::optional<QString> deviceName;
    std::optional<QString> platform;
    std::optional<QString> ipAddress;
    std::optional<QDateTime> lastActiveAt;
    bool isCurrent = false;
    bool operator==(const UserDevice &) const = default;
};

// One record; throws JsonError for a missing or non-integer "id" and for a
// field of the wrong JSON type.
UserDevice userDeviceFromJson(const Json &object);
// A missing (or null) list gives an empty one; a value that is not a list
// throws; elements that are not objects are skipped.
QList<UserDevice> userDeviceListFromJson(const Json &value);

class RemoteDeviceRepository {
public:
    explicit RemoteDeviceRepository(ApiClient &client) : m_client(client) {}
    virtual ~RemoteDeviceRepository() = default;
    // GET /devices; the ApiClient's failures and JsonError reach the caller.
    virtual QCoro::Task<QList<UserDevice>> list();
    // DELETE /devices/{id}; the answer is not read.
    virtual QCoro::Task<> revoke(qint64 id);

private:
    ApiClient &m_client;
};

// The process-wide slot: empty until initAppDeviceRepository() fills it.
RemoteDeviceRepository *appDeviceRepository();
QCoro::Task<> initAppDeviceRepository();
// Tests: a repository of their own in the slot (none empties it).
void installAppDeviceRepository(std::unique_ptr<RemoteDeviceRepository> repository);

} // namespace vel
