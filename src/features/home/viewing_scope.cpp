/*
 * Builds the key that ties kept lists to a user and profile, and decides which items a viewing
 * profile may see. The key is put together anew at each call from the session and the active
 * profile. Filtering goes through one process-wide filter, which a pointer slot can swap at run
 * time.
 */
#include "features/home/viewing_scope.h"

#include "core/network/active_profile.h"
#include "core/widgets/chrome/chrome_ports.h"

namespace vel {

std::optional<QString> currentUserId() {
    return chrome::sessionPort().userId();
}

bool isSignedIn() {
    return chrome::sessionPort().hasSession();
}

// A user id counts only while a session exists: "u7" on profile "p1" gives "u7:p1", and without a
// session the key is "guest:p1".
QString viewingScopeKey() {
    return viewingScopeKeyOf(isSignedIn() ? currentUserId() : std::nullopt, activeProfileId().value());
}

QString viewingScopeKeyOf(const std::optional<QString> &user, const QString &profileId) {
    return user.value_or(QStringLiteral("guest")) + QLatin1Char(':') + profileId;
}

bool isMatureContent(const MediaItem &item) {
    const auto &rating = item.contentRating();
    if (!rating) return item.isExplicit() || !item.advisories().isEmpty();
    // From here the first match decides: adult-only or an age of 18 beats the kids flag, and the
    // kids flag beats an advisory. A missing age counts as 0.
    if (rating->isAdultOnly()) return true;
    if (rating->ageRating().value_or(0) >= 18) return true;
    if (rating->isForKids()) return false;
    return rating->contentAdvisory() && !rating->contentAdvisory()->isEmpty();
}

QCoro::Task<std::optional<ViewingProfile>> ProfileListFilter::resolveActiveProfile() {
    co_return std::nullopt;
}

QList<MediaItem> ProfileListFilter::filterItemsForProfile(const QList<MediaItem> &items,
                                                          const std::optional<ViewingProfile> &profile) const {
    if (profile && !profile->restricted) return items;
    QList<MediaItem> out;
    for (const MediaItem &item : items)
        if (!isMatureContent(item)) out.push_back(item);
    return out;
}

namespace {
ProfileListFilter *&installedFilter() {
    static ProfileListFilter *filter = nullptr;
    return filter;
}
} // namespace

ProfileListFilter &profileListFilter() {
    static ProfileListFilter fallback;
    return installedFilter() ? *installedFilter() : fallback;
}

void installProfileListFilter(ProfileListFilter *filter) {
    installedFilter() = filter;
}

} // namespace vel
