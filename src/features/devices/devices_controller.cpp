/*
 * Keeps the devices page's state and turns it into rows for QML. Loading and signing out are
 * coroutines that change members, emit changed() and then wait for the repository, so each checks
 * after the wait that the controller still exists. The QML entry points start these coroutines
 * without waiting for them. Rows are built from the current state on each read, so changed() is
 * all that refreshes the page.
 */
#include "features/devices/devices_controller.h"

#include "app_localizations.h"
#include "core/format/bidi.h"
#include "core/format/localized.h"
#include "core/l10n/l10n_support.h"
#include "core/utils/async.h"
#include "core/widgets/chrome/chrome_ports.h"
#include "features/auth/auth_support.h"

#include <QLocale>
#include <QPointer>

namespace vel {

DevicesController::DevicesController(QObject *parent) : DevicesController(appDeviceRepository(), parent) {}

DevicesController::DevicesController(RemoteDeviceRepository *repository, QObject *parent)
    : QObject(parent), m_repository(repository) {
    fireAndForget(load(), QStringLiteral("[devices] "));
}

QCoro::Task<> DevicesController::load() {
    if (!m_repository) co_return;
    // Numbers this load. If load 2 starts while load 1 waits, load 1 resumes with 1 against 2 and
    // leaves without touching the list or the loading flag, which now belong to load 2.
    const quint64 generation = ++m_generation;
    m_loading = true;
    m_failed = false;
    m_needsSignIn = false;
    emit changed();
    QPointer<DevicesController> self(this);
    std::optional<QList<UserDevice>> result;
    bool needsSignIn = false;
    try {
        result = co_await m_repository->list();
    } catch (...) {
        needsSignIn = failureNeedsSignIn(std::current_exception());
    }
    // The pointer is tested first, because m_generation is itself a member of the object that may
    // be gone.
    if (!self || generation != m_generation) co_return;
    // Only a successful load replaces the list; after a failure the devices loaded before remain.
    if (result) m_devices = std::move(*result);
    else if (needsSignIn) m_needsSignIn = true;
    else m_failed = true;
    m_loading = false;
    emit changed();
}

// Takes the device by value: the list it came from may be replaced by a load during the wait. A
// failure is caught and returned as false, so the id always leaves m_revoking while the controller
// lives, and the row stays for another try.
QCoro::Task<bool> DevicesController::revoke(UserDevice device) {
    if (!m_repository) co_return false;
    m_revoking.insert(device.id);
    emit changed();
    QPointer<DevicesController> self(this);
    bool ok = true;
    try {
        co_await m_repository->revoke(device.id);
    } catch (...) {
        ok = false;
    }
    if (!self) co_return ok;
    if (ok) m_devices.removeIf([&](const UserDevice &d) { return d.id == device.id; });
    m_revoking.remove(device.id);
    emit changed();
    co_return ok;
}

void DevicesController::reload() { fireAndForget(load(), QStringLiteral("[devices] ")); }

void DevicesController::signIn() { goSignInFromHere(); }

void DevicesController::confirmRevoke(qint64 id) {
    const auto it = std::find_if(m_devices.cbegin(), m_devices.cend(), [id](const UserDevice &d) { return d.id == id; });
    // An id no longer listed, the current device and a sign-out already under way are ignored
    // without a message.
    if (it == m_devices.cend() || it->isCurrent || m_revoking.contains(id)) return;
    // Captures nothing and takes its data as parameters. Those are copied into the coroutine's
    // frame, whereas captures would stay in the lambda object, which is gone once this method
    // returns.
    auto run = [](QPointer<DevicesController> self, UserDevice device) -> QCoro::Task<> {
        const bool ok = co_await self->revoke(device);
        if (!ok && self) chrome::ChromeToasts::instance().show(currentLocalizations().devicesRevokeFailed());
    };
    fireAndForget(run(QPointer(this), *it), QStringLiteral("[devices] "));
}

// An empty name is treated like a missing one.
QString DevicesController::titleOf(const UserDevice &device) {
    if (device.deviceName && !device.deviceName->isEmpty()) return *device.deviceName;
    return currentLocalizations().devicesUnknown();
}

QString DevicesController::subtitleOf(const UserDevice &device) {
    const AppLocalizations &texts = currentLocalizations();
    // The platform and the address are Latin runs set left to right in their
    // own isolates, and the line takes the interface's direction: in Persian
    // the day stays beside its month and the parts read from the right.
    QStringList parts;
    if (device.platform && !device.platform->isEmpty()) parts << ltrIsolate(*device.platform);
    if (device.ipAddress && !device.ipAddress->isEmpty()) parts << ltrIsolate(*device.ipAddress);
    // The moment is shown in the user's time zone, so the date and the time must both come from
    // the converted value.
    if (device.lastActiveAt) {
        // The date as every other date of the app reads: Jalali in Persian.
        const bool persian = texts.localeName().startsWith(QLatin1String("fa"));
        const QLocale locale = persian ? QLocale(QLocale::Persian, QLocale::Iran) : QLocale(QLocale::English, QLocale::UnitedStates);
        const QDateTime local = device.lastActiveAt->toLocalTime();
        const QString time = locale.toString(local.time(), QLocale::ShortFormat);
        // Digits are converted after date and time are joined, so both use the same numerals.
        parts << localizeDigits(formatReleaseDate(local.date(), texts) + QLatin1Char(' ') + time, texts);
    }
    return joinIsolated(parts, QStringLiteral(" • "), texts.localeName());
}

// Matches regardless of case: "iOS" becomes "ios" and gives "phone". A missing or unlisted
// platform gives "devices".
QString DevicesController::platformIcon(const std::optional<QString> &platform) {
    const QString p = platform.value_or(QString()).toLower();
    if (p == QLatin1String("ios")) return QStringLiteral("phone");
    if (p == QLatin1String("android")) return QStringLiteral("android");
    if (p == QLatin1String("macos")) return QStringLiteral("desktop");
    if (p == QLatin1String("windows") || p == QLatin1String("linux")) return QStringLiteral("computer");
    if (p == QLatin1String("web")) return QStringLiteral("globe");
    return QStringLiteral("devices");
}

QVariantList DevicesController::rows() const {
    QVariantList out;
    for (const UserDevice &d : m_devices) {
        const QString title = titleOf(d);
        // The label is built from the same title the row shows, including the fallback for a
        // nameless device.
        out.append(QVariantMap{{QStringLiteral("id"), d.id},
                               {QStringLiteral("title"), title},
                               {QStringLiteral("subtitle"), subtitleOf(d)},
                               {QStringLiteral("icon"), platformIcon(d.platform)},
                               {QStringLiteral("isCurrent"), d.isCurrent},
                               {QStringLiteral("revoking"), m_revoking.contains(d.id)},
                               {QStringLiteral("signOutLabel"), currentLocalizations().devicesSignOutLabel(title)}});
    }
    return out;
}

} // namespace vel
