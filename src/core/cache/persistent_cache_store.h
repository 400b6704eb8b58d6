#pragma once
// A copy of the application's caches in preferences, so the home feed, detail
// pages and explore pages seen in an earlier run show at once, and offline,
// after a restart. Entries come back with the stamps they were saved with, so
// they count as stale and are refreshed by the next read while online.
//
// Preferences layout: "cache.<bucket>.<cache key>" holds {"t", "ver", "v"} (the
// stamp in epoch milliseconds, the version, the encoded value); the manifest
// "cache.manifest.v1" lists the mirrored [bucket, cache key] pairs, oldest
// save first, at most 48 of them across the three buckets.

#include "core/cache/app_cache.h"
#include "core/cache/cache_codecs.h"
#include "core/utils/lifetime.h"

#include <QList>
#include <QString>

#include <memory>
#include <utility>

namespace vel {

class PreferencesStore;

class PersistentCacheStore {
public:
    static constexpr int kMaxEntries = 48;
    static constexpr const char *kManifestKey = "cache.manifest.v1";

    using Pair = std::pair<QString, QString>; // bucket, cache key

    explicit PersistentCacheStore(PreferencesStore &preferences,
                                  CacheCodecTable codecs = CacheCodecTable::standard());
    PersistentCacheStore(const PersistentCacheStore &) = delete;
    PersistentCacheStore &operator=(const PersistentCacheStore &) = delete;

    // Puts every mirrored entry back into its cache, oldest first. An entry
    // that cannot be read is removed from preferences and dropped from the
    // manifest; the others are restored. Preferences are read from their
    // in-memory copy, so this completes before it returns.
    void hydrate(AppCache &cache);

    // From now on every put() into home, details or explore is mirrored. Each
    // save runs on a later event-loop turn, so put() stays cheap; saves run one
    // at a time in the order of the puts.
    void attach(AppCache &cache);

    // One save now: the entry, then the manifest. Failures are swallowed; the
    // in-memory cache does not depend on the mirror.
    void save(const QString &bucket, const QString &cacheKey, const CacheEntry<std::any> &entry);

    // The manifest as stored; empty when it is absent or damaged.
    QList<Pair> manifest() const;

    static QString entryKey(const QString &bucket, const QString &cacheKey);

private:
    void writeManifest(const QList<Pair> &pairs);

    PreferencesStore &m_preferences;
    CacheCodecTable m_codecs;
    // Saves queued by attach() are dropped once this store is gone.
    LifeToken m_life;
};

} // namespace vel
