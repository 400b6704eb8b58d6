#pragma once
// A downloads page over a store with a fake engine, filled with an item in
// every state, for Qt Quick tests and scenes (QML type DownloadsSceneRig in
// the module VelnoriaTest).

#include "features/downloads/downloads_controller.h"
#include "support/fake_download_engine.h"

#include <QObject>

#include <memory>
#include <optional>

namespace vel::test {

class DownloadsSceneRig : public QObject {
    Q_OBJECT
    Q_PROPERTY(vel::DownloadsController *controller READ controller CONSTANT)
    // -1 unknown network type, 0 another network, 1 Wi-Fi.
    Q_PROPERTY(int wifi READ wifi WRITE setWifi NOTIFY wifiChanged)
    Q_PROPERTY(bool withOffline MEMBER m_withOffline)
public:
    explicit DownloadsSceneRig(QObject *parent = nullptr);
    ~DownloadsSceneRig() override;

    DownloadsController *controller();
    int wifi() const { return m_wifi; }
    void setWifi(int value);

    // Items in every state: a series and an album group, loose items, and
    // (with withOffline) two catalog items kept offline.
    Q_INVOKABLE void populate();
    Q_INVOKABLE void progress(const QString &id, qint64 received, qint64 total);
    Q_INVOKABLE QStringList canceled() const { return m_engine.canceled; }
    Q_INVOKABLE QStringList deleted() const { return m_engine.deleted; }

    FakeDownloadEngine &engine() { return m_engine; }
    DownloadStore &store() { return *m_store; }

signals:
    void wifiChanged();

private:
    FakeDownloadEngine m_engine;
    std::unique_ptr<DownloadStore> m_store;
    std::unique_ptr<DownloadsController> m_controller;
    int m_wifi = -1;
    bool m_withOffline = true;
    bool m_populated = false;
};

void registerDownloadsSceneRig();

} // namespace vel::test
