/*
 * Checks the cached home feed against the catalogue's version and fetches a new one when needed. A
 * feed of a newer version is held as pending until applyPending() puts it in the cache, so the
 * page does not change unasked.
 */
#include "features/home/sync_service.h"

#include "core/cache/app_cache.h"
#include "features/home/demo_catalog_repository.h"
#include "core/sync/connectivity.h"

#include <QQmlEngine>
#include <QPointer>

namespace vel {

MutableRemoteCatalog &demoRemoteCatalog() {
    // Allocated once and never deleted, so references to it stay valid until the process ends.
    static MutableRemoteCatalog *instance = new MutableRemoteCatalog();
    return *instance;
}

namespace {
SyncService::Loader sampleLoader() {
    return [] { return sampleCatalogRepository().fetchHomeFeedRaw(); };
}
} // namespace

SyncService::SyncService(Dependencies d, QObject *parent)
    : QObject(parent), m_cache(d.cache ? *d.cache : appCache()),
      m_catalog(d.catalog ? *d.catalog : demoRemoteCatalog()),
      m_connectivity(d.connectivity ? *d.connectivity : demoConnectivity()),
      m_loader(d.loader ? std::move(d.loader) : sampleLoader()) {}

QCoro::Task<> SyncService::revalidateHomeFeed() {
    const QPointer<SyncService> self(this);
    if (m_busy || !m_connectivity.isOnline()) co_return;
    const QString key = QString::fromLatin1(kHomeKey);
    const auto entry = m_cache.home().peek(key);
    if (!entry) co_return;
    // With version 3 cached and 3 in the catalogue, a fresh entry ends here and a stale one is
    // replaced quietly. With 4 in the catalogue, the feed is fetched however fresh the entry is.
    const bool current = entry->version == m_catalog.version();
    if (current && m_cache.home().isFresh(key)) co_return;

    m_busy = true;
    try {
        HomeFeed feed = co_await m_loader();
        if (!self) co_return;
        if (current) {
            m_cache.home().put(key, std::any(std::move(feed)), m_catalog.version());
        } else {
            m_pending = std::move(feed);
            m_pendingVersion = m_catalog.version();
            emit changed();
        }
    } catch (...) {
        // The cached feed stays; the next opening of the home page tries again.
    }
    m_busy = false;
}

void SyncService::applyPending() {
    if (!m_pending) return;
    m_cache.home().put(QString::fromLatin1(kHomeKey), std::any(*m_pending), m_pendingVersion);
    m_pending.reset();
    // Raised before the signal, since listeners compare the count to tell an applied feed from a
    // waiting one.
    ++m_appliedCount;
    emit changed();
}

SyncService *SyncService::create(QQmlEngine *, QJSEngine *) {
    SyncService *instance = &demoSync();
    // Without this the QML engine would own the shared instance and delete it on shutdown, while
    // C++ code still uses it.
    QQmlEngine::setObjectOwnership(instance, QQmlEngine::CppOwnership);
    return instance;
}

SyncService &demoSync() {
    static SyncService *instance = new SyncService(SyncService::Dependencies{});
    return *instance;
}

} // namespace vel

static_assert(!std::is_default_constructible_v<vel::SyncService>, "QML would bypass create()");
