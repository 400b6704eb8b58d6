#pragma once
// Who the lists are for: the signed-in user (or a guest) and the active
// viewing profile. Home and explore key what they keep by it and filter what
// they show for the profile.

#include "core/models/media_item.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace vel {

// "guest" or the user id, ":", the active profile id.
QString viewingScopeKey();
// The same key for `user` (none: the guest) on `profileId`.
QString viewingScopeKeyOf(const std::optional<QString> &user, const QString &profileId);
// The user id of the current session; none for a guest.
std::optional<QString> currentUserId();
bool isSignedIn();

// What the list filters need to know of a viewing profile.
struct ViewingProfile {
    QString id;
    bool restricted = true;
};

// Resolves the active profile and drops the items it may not see. The
// installed default resolves no profile, and no profile counts as restricted:
// mature items are dropped until the real profile source is installed.
class ProfileListFilter {
public:
    virtual ~ProfileListFilter() = default;
    virtual QCoro::Task<std::optional<ViewingProfile>> resolveActiveProfile();
    virtual QList<MediaItem> filterItemsForProfile(const QList<MediaItem> &items,
                                                   const std::optional<ViewingProfile> &profile) const;
};

// Mature by the item's own rating, or without one by its explicit flag and
// advisories.
bool isMatureContent(const MediaItem &item);

ProfileListFilter &profileListFilter();
// nullptr goes back to the default; the filter must outlive its use.
void installProfileListFilter(ProfileListFilter *filter);

} // namespace vel
