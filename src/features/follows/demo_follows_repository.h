#pragma once
// The sample follows source: new items by the artists the active profile
// follows, taken from the sample catalog. Its follows live in the profile's
// local liked list, so the sample home feed and the follows pages agree.

#include "core/models/media_item.h"
#include "features/follows/follows_repository.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QStringList>

namespace vel {

class PreferencesStore;

struct FollowsFeed {
    QList<MediaItem> items;

    bool operator==(const FollowsFeed &) const = default;
};

class DemoFollowsRepository final : public FollowsRepository {
public:
    static constexpr int kFeedLimit = 20;
    // Where the liked list is read: the given store, or the library's
    // preferences as they are at each use.
    enum class Preferences { Given, Library };

    // `preferences` may be null when the platform has none; the follows then
    // live in memory for the life of this object.
    explicit DemoFollowsRepository(PreferencesStore *preferences, Preferences source = Preferences::Given);

    // The first kFeedLimit items of allCatalogItems, artists excluded, whose
    // artist is followed by the active profile; no items when none is followed.
    FollowsFeed feed() const;

    QCoro::Task<QStringList> ids() override;
    QCoro::Task<> follow(QString artistId) override;
    QCoro::Task<> unfollow(QString artistId) override;
    // The latest follow first, 50 a page.
    QCoro::Task<FollowsPage> list(qint64 page = 1) override;

private:
    PreferencesStore *store() const;
    QStringList followedArtistIds() const;

    QPointer<PreferencesStore> m_preferences;
    Preferences m_source;
    QStringList m_inMemory;
};

} // namespace vel
