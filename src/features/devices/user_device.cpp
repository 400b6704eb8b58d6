/*
 * Turns the service's JSON into device records and holds the one repository the app uses for them.
 * list() unwraps the answer and passes the array on to the parsers, whose errors go up through the
 * coroutine to its caller. The slot owns the repository; others get a plain pointer.
 */
#include "features/devices/user_device.h"

#include "core/network/api_client.h"
#include "core/network/api_config.h"

#include <memory>

namespace vel {

namespace {

std::optional<QString> text(const Json &object, std::string_view key) {
    const auto value = json::optional<std::string>(object, key);
    if (!value) return std::nullopt;
    return json::toQString(*value);
}

// A missing or non-string date gives no value here, without an error.
std::optional<QDateTime> dateTime(const Json &object, std::string_view key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return json::parseDateTime(it->get_ref<const std::string &>());
}

} // namespace

UserDevice userDeviceFromJson(const Json &object) {
    UserDevice d;
    d.id = json::required<std::int64_t>(object, "id");
    d.deviceId = text(object, "device_id").value_or(QString());
    d.deviceName = text(object, "device_name");
    d.platform = text(object, "platform");
    d.ipAddress = text(object, "ip_address");
    d.lastActiveAt = dateTime(object, "last_active_at");
    (void)dateTime(object, "created_at");
    // Without the flag a record counts as another device, which the page may then sign out.
    d.isCurrent = json::optional<bool>(object, "is_current").value_or(false);
    return d;
}

// [{"id": 1}, 5] gives one device, but one object without an id fails the whole list.
QList<UserDevice> userDeviceListFromJson(const Json &value) {
    QList<UserDevice> out;
    if (value.is_null()) return out;
    if (!value.is_array()) throw JsonError(JsonError::Kind::WrongType, "data", "the device list is not a list");
    for (const Json &element : value)
        if (element.is_object()) out.append(userDeviceFromJson(element));
    return out;
}

QCoro::Task<QList<UserDevice>> RemoteDeviceRepository::list() {
    const Json answer = co_await m_client.get(QStringLiteral("/devices"));
    const auto data = answer.find("data");
    // An empty "data" list is an answer in itself; "items" is tried only when "data" is missing or
    // null. With neither, the null value gives an empty list.
    if (data != answer.end() && !data->is_null()) co_return userDeviceListFromJson(*data);
    const auto items = answer.find("items");
    co_return userDeviceListFromJson(items != answer.end() ? *items : Json());
}

QCoro::Task<> RemoteDeviceRepository::revoke(qint64 id) {
    (void)co_await m_client.del(QStringLiteral("/devices/") + QString::number(id));
}

namespace {
std::unique_ptr<RemoteDeviceRepository> &deviceSlot() {
    static std::unique_ptr<RemoteDeviceRepository> slot;
    return slot;
}
} // namespace

RemoteDeviceRepository *appDeviceRepository() { return deviceSlot().get(); }

// Destroys the repository held before. A DevicesController keeps the pointer it was built with, so
// swap only while none stands.
void installAppDeviceRepository(std::unique_ptr<RemoteDeviceRepository> repository) {
    deviceSlot() = std::move(repository);
}

QCoro::Task<> initAppDeviceRepository() {
    // A repository already in the slot is kept, so a second call changes nothing.
    if (!deviceSlot()) deviceSlot() = std::make_unique<RemoteDeviceRepository>(appApiClient());
    co_return;
}

} // namespace vel
