#pragma once
// The application's three caches. What lives where, and the C++ type each
// value is stored as (the disk mirror reads and writes these types):
//   home     "home"                                         HomeFeed
//   details  "track:" / "album:" / "series:" / "podcast:" / "artist:" + id
//                                                           the detail bundles
//            "movie:" + id                                  MediaItem
//            "audioRelated:" … "audioFansAlsoLike:" + id    QList<MediaItem>
//            (the REST source puts "<scope>|" in front of each key)
//   explore  "page:…" ExplorePage, "search:…" / "trending#…" QList<MediaItem>,
//            "categories" QStringList, "years" QList<int>, "rails#…" rails

#include "core/cache/async_cache.h"

#include <QMetaObject>
#include <QString>

namespace vel {

class ActiveProfileId;

class AppCache {
public:
    static constexpr int kHomeEntries = 4;
    static constexpr int kDetailEntries = 64;
    static constexpr int kExploreEntries = 32;

    explicit AppCache(Clock &clock = systemClock());
    AppCache(const AppCache &) = delete;
    AppCache &operator=(const AppCache &) = delete;

    AnyCache &home() { return m_home; }
    AnyCache &details() { return m_details; }
    AnyCache &explore() { return m_explore; }
    const AnyCache &home() const { return m_home; }
    const AnyCache &details() const { return m_details; }
    const AnyCache &explore() const { return m_explore; }

    // The cache behind a mirror bucket name ("home", "details", "explore");
    // nullptr for any other name.
    AnyCache *bucket(const QString &name);

    // The home feed belongs to the profile that loaded it. Details and explore
    // stay: the REST detail source keys its entries by user and profile, and
    // explore clears itself when it invalidates.
    void onProfileSwitch();

private:
    AnyCache m_home;
    AnyCache m_details;
    AnyCache m_explore;
};

// The process-wide caches, created on first use and never destroyed.
AppCache &appCache();

// Calls cache.onProfileSwitch() on every change of the active profile id.
QMetaObject::Connection followProfileSwitches(AppCache &cache, ActiveProfileId &profile);

} // namespace vel
