#pragma once
// Desktop notifications of finished and failed downloads, and the route a
// tapped push message about downloads leads to.

#include "core/downloads/download_store.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace vel {

// The desktop's notification service; a fake in tests.
class DesktopNotifications {
public:
    virtual ~DesktopNotifications() = default;
    virtual bool available() = 0;
    virtual void notify(const QString &title, const QString &body) = 0;
};

// org.freedesktop.Notifications on the session bus. Without a bus or a
// service it is unavailable, said once on the console.
class FreedesktopNotifications final : public DesktopNotifications {
public:
    bool available() override;
    void notify(const QString &title, const QString &body) override;

private:
    std::optional<bool> m_available;
};

struct DownloadDeepLink {
    QString location;
    bool operator==(const DownloadDeepLink &) const = default;
};

class DownloadNotifier : public QObject {
    Q_OBJECT
public:
    DownloadNotifier(DownloadStore &store, std::shared_ptr<DesktopNotifications> desktop, QObject *parent = nullptr);

    // The process-wide notifier over the process-wide store.
    static DownloadNotifier &instance();

    // "{filename}" in a body stands for the task's file name.
    void configureLocalNotifications(const QString &completeTitle, const QString &failedTitle);
    static std::optional<DownloadDeepLink> parseFcmPayload(const QVariantMap &data);

private:
    void onSnapshot(const DownloadSnapshot &items);

    DownloadStore &m_store;
    std::shared_ptr<DesktopNotifications> m_desktop;
    QString m_completeTitle;
    QString m_failedTitle;
    bool m_configured = false;
    QHash<QString, DownloadItemStatus> m_last;
};

} // namespace vel
