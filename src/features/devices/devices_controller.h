#pragma once
// The state of the devices page: the list as last loaded, whether a load runs
// or failed, and which remote sign-outs are under way. Loads may overlap; the
// one started last decides the list, so a slow earlier answer never
// overwrites a newer one.

#include "features/devices/user_device.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QSet>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace vel {

class DevicesController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool hasRepository READ hasRepository CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    // The service wants a signed-in user (a guest): a sign-in request, not a failure.
    Q_PROPERTY(bool needsSignIn READ needsSignIn NOTIFY changed)
    // [{id, title, subtitle, icon, isCurrent, revoking, signOutLabel}]
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
public:
    // Over the app's slot; starts one load.
    explicit DevicesController(QObject *parent = nullptr);
    // Over `repository` (none: no repository installed); starts one load.
    DevicesController(RemoteDeviceRepository *repository, QObject *parent);

    bool hasRepository() const { return m_repository != nullptr; }
    bool loading() const { return m_loading; }
    bool failed() const { return m_failed; }
    bool needsSignIn() const { return m_needsSignIn; }
    const QList<UserDevice> &devices() const { return m_devices; }
    const QSet<qint64> &revoking() const { return m_revoking; }
    QVariantList rows() const;

    QCoro::Task<> load();
    // True when the device was signed out.
    QCoro::Task<bool> revoke(UserDevice device);

    Q_INVOKABLE void reload();
    // The sign-in page, coming back here afterwards.
    Q_INVOKABLE void signIn();
    // After the page's confirmation: signs the record out, and shows the
    // failure toast while the page still stands.
    Q_INVOKABLE void confirmRevoke(qint64 id);

    // The subtitle of a row: platform, address and last activity joined by " • ".
    static QString subtitleOf(const UserDevice &device);
    static QString titleOf(const UserDevice &device);
    static QString platformIcon(const std::optional<QString> &platform);

signals:
    void changed();

private:
    RemoteDeviceRepository *m_repository = nullptr;
    QList<UserDevice> m_devices;
    bool m_loading = false;
    bool m_failed = false;
    bool m_needsSignIn = false;
    QSet<qint64> m_revoking;
    quint64 m_generation = 0;
};

} // namespace vel
