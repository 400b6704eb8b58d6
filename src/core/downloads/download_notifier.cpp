/*
 * Turns status changes between two snapshots of the download store into desktop notifications. The
 * constructor records the current status of the store's items and then subscribes; each snapshot
 * is compared with that record, which it then replaces. An item that moves into done or into a
 * failure is announced by file name, provided titles have been configured and a desktop object was
 * passed in. Delivery goes over D-Bus, and whether the service exists is looked up once per
 * FreedesktopNotifications object.
 */
#include "core/downloads/download_notifier.h"

#include "core/utils/logging.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace vel {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

QString notifiedFileName(const DownloadItem &item) {
    if (item.filePath) {
        const QString &path = *item.filePath;
        // Cuts after the last separator of either style. For "/a/b/x.mp3" the last slash is at 4,
        // so mid(5) gives "x.mp3"; with no separator both searches give -1 and the whole text is
        // kept.
        return path.mid(std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\'))) + 1);
    }
    return downloadFilename(item.id, QString());
}

bool isNotifiedFailure(DownloadItemStatus status) {
    return status == DownloadItemStatus::failed || status == DownloadItemStatus::integrityFailed;
}

} // namespace

bool FreedesktopNotifications::available() {
    // Either answer is remembered, a negative one too, so the bus is not asked again.
    if (m_available) return *m_available;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bool ok = bus.isConnected() && bus.interface();
    if (ok) {
        const auto registered = bus.interface()->isServiceRegistered(kService);
        ok = registered.isValid() && registered.value();
        // A service that starts on demand is not registered yet.
        if (!ok) {
            const auto activatable = bus.interface()->activatableServiceNames();
            ok = activatable.isValid() && activatable.value().contains(kService);
        }
    }
    if (!ok) printWithPrefix(QStringLiteral("notifications: "), QStringLiteral("no desktop notification service"));
    m_available = ok;
    return ok;
}

void FreedesktopNotifications::notify(const QString &title, const QString &body) {
    if (!available()) return;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
    // The body may carry markup on some servers: the file name is text.
    const QString escaped = body.toHtmlEscaped();
    // The order and the exact integer types form the D-Bus signature of Notify: 0 replaces no
    // earlier notification, and -1 leaves the display time to the server.
    call << QStringLiteral("Velnoria") << uint(0) << QStringLiteral("velnoria") << title << escaped << QStringList()
         << QVariantMap() << int(-1);
    // Does not wait for a reply, so the caller is not held up and a refused notification goes
    // unnoticed.
    QDBusConnection::sessionBus().call(call, QDBus::NoBlock);
}

DownloadNotifier::DownloadNotifier(DownloadStore &store, std::shared_ptr<DesktopNotifications> desktop,
                                   QObject *parent)
    : QObject(parent), m_store(store), m_desktop(std::move(desktop)) {
    // Without this baseline, an item already downloading now and done in the first snapshot would
    // look new and go unannounced.
    for (const auto &item : m_store.items()) m_last.insert(item->id, item->status);
    connect(&m_store, &DownloadStore::snapshots, this, &DownloadNotifier::onSnapshot);
}

DownloadNotifier &DownloadNotifier::instance() {
    static auto *notifier = new DownloadNotifier(downloadStore(), std::make_shared<FreedesktopNotifications>());
    return *notifier;
}

void DownloadNotifier::configureLocalNotifications(const QString &completeTitle, const QString &failedTitle) {
    m_completeTitle = completeTitle;
    m_failedTitle = failedTitle;
    m_configured = true;
}

void DownloadNotifier::onSnapshot(const DownloadSnapshot &items) {
    QHash<QString, DownloadItemStatus> next;
    for (const auto &item : items) {
        next.insert(item->id, item->status);
        const auto before = m_last.constFind(item->id);
        // Only a change seen here counts: restored and backfilled items
        // arrive already finished and announce nothing.
        if (before == m_last.constEnd() || *before == item->status || !m_configured || !m_desktop) continue;
        const QString body = QStringLiteral("{filename}");
        if (item->status == DownloadItemStatus::done) {
            m_desktop->notify(m_completeTitle, QString(body).replace(QStringLiteral("{filename}"), notifiedFileName(*item)));
        } else if (isNotifiedFailure(item->status) && !isNotifiedFailure(*before)) {
            m_desktop->notify(m_failedTitle, QString(body).replace(QStringLiteral("{filename}"), notifiedFileName(*item)));
        }
    }
    // Replaced even while titles are unset, so changes seen before configuration are not announced
    // later. Ids missing from the snapshot are forgotten.
    m_last = next;
}

std::optional<DownloadDeepLink> DownloadNotifier::parseFcmPayload(const QVariantMap &data) {
    const QVariant type = data.value(QStringLiteral("type"));
    if (type.typeId() != QMetaType::QString) return std::nullopt;
    const QString text = type.toString();
    if (text == QLatin1String("download_complete") || text == QLatin1String("download_expiring")) {
        return DownloadDeepLink{QStringLiteral("/downloads")};
    }
    return std::nullopt;
}

} // namespace vel
