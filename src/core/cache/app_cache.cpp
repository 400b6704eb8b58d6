/*
 * Builds the three caches on one shared clock, finds them by mirror bucket name and empties the
 * home cache when the profile changes.
 */
#include "core/cache/app_cache.h"

#include "core/network/active_profile.h"

namespace vel {

AppCache::AppCache(Clock &clock)
    : m_home(kHomeEntries, clock), m_details(kDetailEntries, clock), m_explore(kExploreEntries, clock) {}

AnyCache *AppCache::bucket(const QString &name) {
    if (name == QLatin1String("home")) return &m_home;
    if (name == QLatin1String("details")) return &m_details;
    if (name == QLatin1String("explore")) return &m_explore;
    return nullptr;
}

void AppCache::onProfileSwitch() {
    // clear() also forgets running loads, so a feed requested for the previous profile cannot be
    // stored after the switch.
    m_home.clear();
}

AppCache &appCache() {
    static AppCache *instance = new AppCache();
    return *instance;
}

QMetaObject::Connection followProfileSwitches(AppCache &cache, ActiveProfileId &profile) {
    // The profile is the context object too, so the connection ends with it; the captured cache
    // must outlive the connection.
    return QObject::connect(&profile, &ActiveProfileId::valueChanged, &profile,
                            [&cache](const QString &) { cache.onProfileSwitch(); });
}

} // namespace vel
