#pragma once
// Keeps the cached sample home feed current. A feed that is merely stale is
// replaced silently in the background; a feed of another catalog version is
// held back and announced, and only replaces the cached one when the user
// accepts it, so the home page never changes under the user's eyes.

#include "core/models/home_feed.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class QQmlEngine;
class QJSEngine;

namespace vel {

class AppCache;
class ConnectivityStatus;

// The version of the sample catalog. Nothing changes it; it is what a cached
// home feed's version is compared with.
class MutableRemoteCatalog : public QObject {
    Q_OBJECT
    Q_PROPERTY(int version READ version NOTIFY changed)
public:
    static constexpr int kVersion = 1;

    int version() const { return m_version; }

signals:
    void changed();

private:
    friend MutableRemoteCatalog &demoRemoteCatalog();
    MutableRemoteCatalog() = default;
    int m_version = kVersion;
};

MutableRemoteCatalog &demoRemoteCatalog();

// Each left empty is the process-wide one: appCache(), demoRemoteCatalog(),
// demoConnectivity() and the sample source's fetchHomeFeedRaw.
struct SyncServiceDependencies {
    using Loader = std::function<QCoro::Task<HomeFeed>()>;
    AppCache *cache = nullptr;
    MutableRemoteCatalog *catalog = nullptr;
    ConnectivityStatus *connectivity = nullptr;
    Loader loader;
};

class SyncService : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool hasPending READ hasPending NOTIFY changed)
    Q_PROPERTY(int appliedCount READ appliedCount NOTIFY changed)
public:
    static constexpr const char *kHomeKey = "home";

    using Loader = SyncServiceDependencies::Loader;
    using Dependencies = SyncServiceDependencies;

    // No default for the dependencies: a default-constructible singleton would
    // make QML build its own instance instead of calling create().
    explicit SyncService(Dependencies dependencies, QObject *parent = nullptr);

    // Refreshes the cached home feed when it is stale or of another catalog
    // version; nothing while offline, while a refresh runs, or when no feed
    // is cached. Never fails.
    QCoro::Task<> revalidateHomeFeed();

    // Stores the pending feed as the cached one and counts it; nothing without one.
    Q_INVOKABLE void applyPending();

    bool hasPending() const { return m_pending.has_value(); }
    const std::optional<HomeFeed> &pendingFeed() const { return m_pending; }
    int pendingVersion() const { return m_pendingVersion; }
    bool isBusy() const { return m_busy; }
    int appliedCount() const { return m_appliedCount; }

    static SyncService *create(QQmlEngine *, QJSEngine *);

signals:
    // A feed became pending, or a pending feed was applied.
    void changed();

private:
    AppCache &m_cache;
    MutableRemoteCatalog &m_catalog;
    ConnectivityStatus &m_connectivity;
    Loader m_loader;
    std::optional<HomeFeed> m_pending;
    int m_pendingVersion = 0;
    bool m_busy = false;
    int m_appliedCount = 0;
};

// The process-wide service, created on first use and never destroyed.
SyncService &demoSync();

} // namespace vel
