/*
 * Keeps the artists a profile follows and builds the follows feed and list from the sample
 * catalog. The follows live among the favorites of the active profile, or in a list in memory when
 * there is no preferences store. Reads go through followedArtistIds(), so the feed, the ids and
 * the pages agree on where the follows are.
 */
#include "features/follows/demo_follows_repository.h"

#include "core/data/demo_catalog.h"
#include "core/network/active_profile.h"
#include "core/storage/preferences_store.h"
#include "features/library/favorites.h"
#include "features/library/library_store.h"

#include <QSet>

namespace vel {

namespace {
// The liked list of a profile also carries its follows, as "artist:" + id.
const QString kFollowPrefix = QStringLiteral("artist:");
} // namespace

DemoFollowsRepository::DemoFollowsRepository(PreferencesStore *preferences, Preferences source)
    : m_preferences(preferences), m_source(source) {}

// Asked anew at each call, so a store that appears or goes away later changes where follows are
// read and written; nothing moves between the two places.
PreferencesStore *DemoFollowsRepository::store() const {
    return m_source == Preferences::Library ? libraryPreferences() : m_preferences.data();
}

QStringList DemoFollowsRepository::followedArtistIds() const {
    PreferencesStore *preferences = store();
    if (!preferences) return m_inMemory;
    QStringList ids;
    // Other favorites share this list and lack the prefix; "artist:a1" yields "a1".
    for (const QString &id : FavoritesService(preferences).ids(activeProfileId().value()))
        if (id.startsWith(kFollowPrefix)) ids.push_back(id.mid(kFollowPrefix.size()));
    return ids;
}

FollowsFeed DemoFollowsRepository::feed() const {
    const QStringList followedList = followedArtistIds();
    FollowsFeed feed;
    if (followedList.isEmpty()) return feed;
    const QSet<QString> followed(followedList.cbegin(), followedList.cend());
    for (const MediaItem &item : allCatalogItems()) {
        if (feed.items.size() >= kFeedLimit) break;
        // Leaves out the artist entries themselves, so the feed holds only works whose artist is
        // followed.
        if (item.kind() == MediaKind::Artist || !item.artistId() || !followed.contains(*item.artistId())) continue;
        feed.items.push_back(item);
    }
    return feed;
}

QCoro::Task<QStringList> DemoFollowsRepository::ids() { co_return followedArtistIds(); }

// The list in memory needs its own check for duplicates, or an artist followed twice would be
// listed twice.
QCoro::Task<> DemoFollowsRepository::follow(QString artistId) {
    if (PreferencesStore *preferences = store())
        FavoritesService(preferences).add(activeProfileId().value(), FavoritesService::followId(artistId));
    else if (!m_inMemory.contains(artistId))
        m_inMemory.push_back(artistId);
    co_return;
}

QCoro::Task<> DemoFollowsRepository::unfollow(QString artistId) {
    if (PreferencesStore *preferences = store())
        FavoritesService(preferences).remove(activeProfileId().value(), FavoritesService::followId(artistId));
    else
        m_inMemory.removeAll(artistId);
    co_return;
}

QCoro::Task<FollowsPage> DemoFollowsRepository::list(qint64 page) {
    QStringList ids = followedArtistIds();
    // New follows are appended to the list in memory, so reversing it puts the latest first.
    std::reverse(ids.begin(), ids.end());
    QList<FollowedArtist> artists;
    for (const QString &id : ids) {
        FollowedArtist artist;
        artist.id = id;
        // The id stands in as the name when the catalog has no such artist, so the follow still
        // shows and can be removed.
        artist.name = id;
        for (const MediaItem &item : allCatalogItems()) {
            if (item.kind() != MediaKind::Artist || item.id() != id) continue;
            artist.name = item.title();
            artist.imageUrl = item.artworkUrl();
            break;
        }
        artists.push_back(artist);
    }
    const qint64 count = artists.size();
    // Clamping keeps both ends inside the list. With 45 artists and a page size of 20, say, page 3
    // covers 40 to 45, page 4 is empty, and page 0 gives the first page.
    const qint64 start = std::clamp<qint64>((page - 1) * FollowsPage::kPageSize, 0, count);
    const qint64 end = std::clamp<qint64>(start + FollowsPage::kPageSize, 0, count);
    FollowsPage result;
    result.artists = artists.mid(start, end - start);
    result.total = count;
    result.page = page;
    result.pageSize = FollowsPage::kPageSize;
    co_return result;
}

} // namespace vel
