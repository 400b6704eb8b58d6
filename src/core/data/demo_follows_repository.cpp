/*
 * Derives the follows feed on demand from two sources: the active profile's liked list in the
 * preferences and the sample catalog. Nothing is cached, so a changed list or profile shows in the
 * next feed() call.
 */
#include "core/data/demo_follows_repository.h"

#include "core/data/demo_catalog.h"
#include "core/network/active_profile.h"
#include "core/storage/preferences_store.h"

#include <QSet>

namespace vel {

namespace {
// The liked list of a profile also carries its follows, as "artist:" + id.
const QString kLikesKeyPrefix = QStringLiteral("favorites.");
const QString kFollowPrefix = QStringLiteral("artist:");
} // namespace

DemoFollowsRepository::DemoFollowsRepository(PreferencesStore *preferences) : m_preferences(preferences) {}

QStringList DemoFollowsRepository::followedArtistIds() const {
    // The QPointer also turns null when the store is destroyed, so this covers more than a null
    // constructor argument.
    if (!m_preferences) return {};
    const auto liked = m_preferences->getStringList(kLikesKeyPrefix + activeProfileId().value());
    QStringList ids;
    if (!liked) return ids;
    // Entries without the prefix are ordinary likes and are skipped; "artist:ar2" yields "ar2".
    for (const QString &id : *liked)
        if (id.startsWith(kFollowPrefix)) ids.push_back(id.mid(kFollowPrefix.size()));
    return ids;
}

FollowsFeed DemoFollowsRepository::feed() const {
    const QStringList followedList = followedArtistIds();
    FollowsFeed feed;
    if (followedList.isEmpty()) return feed;
    const QSet<QString> followed(followedList.cbegin(), followedList.cend());
    for (const MediaItem &item : allCatalogItems()) {
        // Stops at the limit, so catalog order decides which items are kept.
        if (feed.items.size() >= kFeedLimit) break;
        if (item.kind() == MediaKind::Artist || !item.artistId() || !followed.contains(*item.artistId())) continue;
        feed.items.push_back(item);
    }
    return feed;
}

} // namespace vel
