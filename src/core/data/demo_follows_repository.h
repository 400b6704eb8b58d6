#pragma once
// The sample follows source: new items by the artists the active profile
// follows, taken from the sample catalog. Its follows live in the profile's
// local liked list, so the sample home feed and the follows pages agree.

#include "core/models/media_item.h"

#include <QList>
#include <QPointer>
#include <QStringList>

namespace vel {

class PreferencesStore;

struct FollowsFeed {
    QList<MediaItem> items;

    bool operator==(const FollowsFeed &) const = default;
};

class DemoFollowsRepository {
public:
    static constexpr int kFeedLimit = 20;

    // `preferences` may be null when the platform has none; nothing is
    // followed then.
    explicit DemoFollowsRepository(PreferencesStore *preferences);

    // The first kFeedLimit items of allCatalogItems, artists excluded, whose
    // artist is followed by the active profile; no items when none is followed.
    FollowsFeed feed() const;

private:
    QStringList followedArtistIds() const;

    QPointer<PreferencesStore> m_preferences;
};

} // namespace vel
