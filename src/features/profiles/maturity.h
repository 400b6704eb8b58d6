#pragma once
// The one definition of what kids and teen profiles may see and play: which
// profiles are restricted, which items are mature, the list filters every
// list page applies, the per-item verdict asked before playback, and the
// process-wide cache of the active profile with a snapshot, kept across
// restarts, of whether each profile was restricted.

#include "core/models/home_feed.h"
#include "core/models/media_item.h"
#include "core/models/media_section.h"
#include "core/utils/clock.h"
#include "core/utils/shared_future.h"
#include "features/profiles/profile.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QMetaObject>

#include <functional>
#include <optional>
#include "core/utils/lifetime.h"

namespace vel {

class AuthRepository;
class PreferencesStore;

enum class ProfileGateVerdict { Allowed, Blocked, Unverified };

bool isRestrictedProfile(const Profile &profile);
// `rating` is the item's own content rating.
bool isMatureContent(const MediaItem &item, const std::optional<ContentRating> &rating);
// No profile counts as restricted.
bool isBlockedForProfile(const MediaItem &item, const std::optional<Profile> &profile);
QList<MediaItem> filterItemsForProfile(const QList<MediaItem> &items, const std::optional<Profile> &profile);
QList<HistoryEntry> filterHistoryForProfile(const QList<HistoryEntry> &entries, const std::optional<Profile> &profile);
// A section left without items is dropped.
QList<MediaSection> filterSectionsForProfile(const QList<MediaSection> &sections, const std::optional<Profile> &profile);
// A slide without an item stays.
QList<SliderItem> filterSlidersForProfile(const QList<SliderItem> &slides, const std::optional<Profile> &profile);

// Whether each profile id was restricted when last seen, under
// "profile_maturity_snapshot_v1" as a JSON object of booleans.
class ProfileMaturitySnapshotStore {
public:
    static constexpr const char *kKey = "profile_maturity_snapshot_v1";
    explicit ProfileMaturitySnapshotStore(PreferencesStore &preferences) : m_prefs(&preferences) {}
    QHash<QString, bool> readAll() const;
    QCoro::Task<> write(QString profileId, bool restricted);

private:
    PreferencesStore *m_prefs;
};

class ActiveProfileMaturityCache {
public:
    using GuestTest = std::function<bool()>;
    static constexpr Millis kRevalidateInterval{300000};

    // Defaults: the ambient guest test below and the system clock.
    explicit ActiveProfileMaturityCache(GuestTest isGuest = {}, Clock *clock = nullptr);

    // The cached profile while it is the active one and someone is signed in.
    std::optional<Profile> profile() const;
    QCoro::Task<std::optional<Profile>> resolve();
    QCoro::Task<> revalidate(bool force = false);
    QCoro::Task<> refresh();
    void hydrate(PreferencesStore &preferences);
    // A profile the service has just stored (the editor's save): its level
    // counts at once, for the cached profile and the snapshot, rather than
    // after the next lookup. Otherwise a profile just made "kids" would go on
    // playing mature titles until a switch, a sign-in change or a restart.
    void noteSaved(const Profile &saved);
    // Synchronous, from memory: the playback controller's check.
    bool isBlocked(const MediaItem &item) const;

    bool isGuest() const { return m_isGuest(); }
    // Whether the snapshot says the active profile was unrestricted.
    bool snapshotAllowsActive() const;
    const QHash<QString, bool> &snapshot() const { return m_snapshot; }
    bool lookupInFlight() const { return m_inFlight.has_value(); }

    void setGuestTest(GuestTest isGuest);
    void setClock(Clock &clock) { m_clock = &clock; }
    // Forgets everything, the snapshot store included (tests).
    void reset();

private:
    SharedFuture<std::optional<Profile>> startLookup(bool keepOnFailure);
    QCoro::Task<std::optional<Profile>> runLookup(bool keepOnFailure, quint64 id);

    GuestTest m_isGuest;
    Clock *m_clock;
    std::optional<Profile> m_cached;
    std::optional<SharedFuture<std::optional<Profile>>> m_inFlight;
    quint64 m_inFlightId = 0;
    quint64 m_nextId = 0;
    // The last profile saved here, and the newest lookup that began before
    // that save: such a lookup read the service's old copy.
    std::optional<Profile> m_lastSaved;
    quint64 m_savedAfterLookup = 0;
    std::optional<Micros> m_lastLookup;
    QHash<QString, bool> m_snapshot;
    std::optional<ProfileMaturitySnapshotStore> m_store;
    LifeToken m_life;
};

// Nobody is a guest while no REST profile source is installed; otherwise
// whoever the installed sign-in source has no session for.
bool ambientGuestTest();

ActiveProfileMaturityCache &appActiveProfileCache();

// The active profile looked up in appProfileRepository(); none when it is
// missing or the listing fails.
QCoro::Task<std::optional<Profile>> lookupActiveProfile();
QCoro::Task<std::optional<Profile>> resolveActiveProfile();
QCoro::Task<bool> isBlockedForActiveProfile(MediaItem item);
QCoro::Task<ProfileGateVerdict> resolveProfileGateVerdict(MediaItem item);

// Refreshes the cache whenever the signed-in user changes, then calls
// `onChanged`. Disconnect the answer to stop.
QMetaObject::Connection refreshOnIdentityChange(ActiveProfileMaturityCache &cache, AuthRepository &repository,
                                                std::function<void()> onChanged);

// Start-up wiring, in this order: wireProfileMaturityCheck() before the
// playback controller is first used; after the data sources,
// startProfileMaturity(), which hydrates the cache, installs the list filter
// of the pages, hooks the service's 403 to a forced revalidation and starts
// the first refresh, answering when it has ended (a failure ends it too and
// is not reported); on every resume, profileMaturityOnResume(). The wiring
// refreshes the cache on profile switches (refreshProfileMaturity) and
// sign-in changes (refreshOnIdentityChange).
void wireProfileMaturityCheck();
SharedFuture<void> startProfileMaturity(PreferencesStore &preferences);
// Refreshes the cache, then runs `done` (when given) whether it succeeded or not.
void refreshProfileMaturity(std::function<void()> done = {});
void profileMaturityOnResume();

} // namespace vel
