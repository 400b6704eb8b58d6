/*
 * Decides whether an item may be shown or played for the active profile, and keeps that profile in
 * a process-wide cache. A lookup lists the profiles, picks the active one, and updates both the
 * cached profile and a stored map of which profiles were restricted. Synchronous checks read that
 * memory, while the coroutine checks first wait for a lookup when nothing is cached. With no
 * profile known, the stored map may vouch for a signed-in user; failing that, the strict rule
 * applies. Hydrating comes before the first lookup, so that the map can answer while the lookup
 * runs.
 */
#include "features/profiles/maturity.h"

#include "core/network/active_profile.h"
#include "core/playback/control/playback_defaults.h"
#include "core/playback/data/playback_service.h"
#include "core/storage/preferences_store.h"
#include "core/utils/async.h"
#include "features/auth/auth_repository.h"
#include "features/home/viewing_scope.h"

#include <QCoreApplication>

namespace vel {

bool isRestrictedProfile(const Profile &profile) {
    // The kids flag wins over the level, and a level other than exactly "adult", an empty one
    // included, counts as restricted.
    return profile.isKids || profile.maturityLevel != QLatin1String("adult");
}

// The order of the tests matters: adult-only or an age of 18 and up outranks the kids mark, which
// in turn outranks an advisory. A rating of 17 with an advisory is mature, without one it is not.
// The item's own explicit flag and advisories count only when there is no rating.
bool isMatureContent(const MediaItem &item, const std::optional<ContentRating> &rating) {
    if (!rating) return item.isExplicit() || !item.advisories().isEmpty();
    if (rating->isAdultOnly()) return true;
    if (rating->ageRating().value_or(0) >= 18) return true;
    if (rating->isForKids()) return false;
    return rating->contentAdvisory() && !rating->contentAdvisory()->isEmpty();
}

bool isBlockedForProfile(const MediaItem &item, const std::optional<Profile> &profile) {
    if (profile && !isRestrictedProfile(*profile)) return false;
    return isMatureContent(item, item.contentRating());
}

QList<MediaItem> filterItemsForProfile(const QList<MediaItem> &items, const std::optional<Profile> &profile) {
    QList<MediaItem> out;
    for (const MediaItem &item : items)
        if (!isBlockedForProfile(item, profile)) out.push_back(item);
    return out;
}

QList<HistoryEntry> filterHistoryForProfile(const QList<HistoryEntry> &entries, const std::optional<Profile> &profile) {
    QList<HistoryEntry> out;
    for (const HistoryEntry &entry : entries)
        if (!isBlockedForProfile(entry.item(), profile)) out.push_back(entry);
    return out;
}

QList<MediaSection> filterSectionsForProfile(const QList<MediaSection> &sections, const std::optional<Profile> &profile) {
    QList<MediaSection> out;
    for (const MediaSection &section : sections) {
        QList<MediaItem> items = filterItemsForProfile(section.items(), profile);
        if (!items.isEmpty()) out.push_back(MediaSection(section.id(), section.title(), std::move(items)));
    }
    return out;
}

QList<SliderItem> filterSlidersForProfile(const QList<SliderItem> &slides, const std::optional<Profile> &profile) {
    QList<SliderItem> out;
    for (const SliderItem &slide : slides)
        if (!slide.item() || !isBlockedForProfile(*slide.item(), profile)) out.push_back(slide);
    return out;
}

// A missing key, broken JSON or a non-object gives an empty map, and non-boolean values are
// skipped. Such profiles are simply unknown, which never relaxes a check.
QHash<QString, bool> ProfileMaturitySnapshotStore::readAll() const {
    QHash<QString, bool> out;
    const auto text = m_prefs->getString(QString::fromLatin1(kKey));
    if (!text) return out;
    const auto parsed = json::tryParse(text->toStdString());
    if (!parsed || !parsed->is_object()) return out;
    for (auto it = parsed->begin(); it != parsed->end(); ++it)
        if (it.value().is_boolean()) out.insert(QString::fromStdString(it.key()), it.value().get<bool>());
    return out;
}

QCoro::Task<> ProfileMaturitySnapshotStore::write(QString profileId, bool restricted) {
    // The whole map is read, changed and stored again, so other profiles keep their entries.
    // Nothing suspends in between, so two writes on one thread cannot interleave and lose an
    // entry.
    QHash<QString, bool> all = readAll();
    all.insert(profileId, restricted);
    Json object = Json::object();
    QStringList ids = all.keys();
    ids.sort();
    for (const QString &id : ids) object[id.toStdString()] = all.value(id);
    m_prefs->setString(QString::fromLatin1(kKey), QString::fromStdString(json::dump(object)));
    co_return;
}

bool ambientGuestTest() {
    if (!installedRemoteProfileRepository()) return false;
    return !appAuthRepository().currentSession().has_value();
}

ActiveProfileMaturityCache::ActiveProfileMaturityCache(GuestTest isGuest, Clock *clock)
    : m_isGuest(isGuest ? std::move(isGuest) : GuestTest(&ambientGuestTest)), m_clock(clock ? clock : &systemClock()) {}

void ActiveProfileMaturityCache::setGuestTest(GuestTest isGuest) {
    m_isGuest = isGuest ? std::move(isGuest) : GuestTest(&ambientGuestTest);
}

// m_nextId keeps counting: if lookup 3 is still running here, the next one is 4, and the end of 3
// cannot clear the slot that 4 holds.
void ActiveProfileMaturityCache::reset() {
    m_cached.reset();
    m_inFlight.reset();
    m_inFlightId = 0;
    m_lastSaved.reset();
    m_savedAfterLookup = 0;
    m_lastLookup.reset();
    m_snapshot.clear();
    m_store.reset();
}

std::optional<Profile> ActiveProfileMaturityCache::profile() const {
    // Comparing ids on each read makes a profile switch count at once: the old profile stops being
    // returned before a refresh has run.
    if (m_cached && m_cached->id == activeProfileId().value() && !m_isGuest()) return m_cached;
    return std::nullopt;
}

bool ActiveProfileMaturityCache::snapshotAllowsActive() const {
    const auto it = m_snapshot.constFind(activeProfileId().value());
    return it != m_snapshot.constEnd() && !it.value();
}

QCoro::Task<std::optional<Profile>> lookupActiveProfile() {
    std::optional<Profile> found;
    try {
        const QList<Profile> profiles = co_await appProfileRepository().list();
        // Read after the listing has arrived, so a switch made during the wait picks the new
        // profile.
        const QString active = activeProfileId().value();
        for (const Profile &p : profiles) {
            if (p.id != active) continue;
            found = p;
            break;
        }
    } catch (...) {
        // A failed listing is never reported: the lookup just finds nobody.
    }
    co_return found;
}

SharedFuture<std::optional<Profile>> ActiveProfileMaturityCache::startLookup(bool keepOnFailure) {
    const quint64 id = ++m_nextId;
    // Set before the start, since runLookup may finish inside start() and must find its own id
    // here to clear the slot.
    m_inFlightId = id;
    auto future = SharedFuture<std::optional<Profile>>::start(runLookup(keepOnFailure, id));
    // A source that answers at once has already finished (and cleared the slot).
    if (!future.isDone() && m_inFlightId == id) m_inFlight = future;
    return future;
}

QCoro::Task<std::optional<Profile>> ActiveProfileMaturityCache::runLookup(bool keepOnFailure, quint64 id) {
    // Taken before the first suspension; if the cache is destroyed during the wait, no member may
    // be touched afterwards.
    const LifeWatch alive = m_life.watch();
    std::optional<Profile> found = co_await lookupActiveProfile();
    if (!alive) co_return std::optional<Profile>{};
    // A listing read before a save would put the old level back, and a profile
    // just made "kids" would play mature titles until the next lookup.
    if (found && id <= m_savedAfterLookup && m_lastSaved && m_lastSaved->id == found->id) found = m_lastSaved;
    std::optional<Profile> result;
    // Finding nobody covers both a failed listing and a missing profile. A revalidation then keeps
    // the cached profile; other lookups clear it. Neither sets m_lastLookup, so a failure does not
    // start a new waiting interval.
    if (!found && keepOnFailure) {
        result = profile();
    } else {
        m_cached = found;
        if (found) {
            m_lastLookup = m_clock->monotonic();
            const bool restricted = isRestrictedProfile(*found);
            m_snapshot.insert(found->id, restricted);
            if (m_store) fireAndForget(m_store->write(found->id, restricted), QStringLiteral("[profiles] snapshot: "));
        }
        result = found;
    }
    // Only the lookup that holds the slot frees it; an older one ending late leaves its
    // successor's in place.
    if (m_inFlightId == id) {
        m_inFlightId = 0;
        m_inFlight.reset();
    }
    co_return result;
}

QCoro::Task<std::optional<Profile>> ActiveProfileMaturityCache::resolve() {
    const LifeWatch alive = m_life.watch();
    std::optional<Profile> cached = m_isGuest() ? std::nullopt : profile();
    if (m_isGuest() || cached) co_return cached;
    // Callers arriving during a lookup share it. The future is copied because runLookup empties
    // m_inFlight before this wait ends.
    const SharedFuture<std::optional<Profile>> lookup = m_inFlight ? *m_inFlight : startLookup(false);
    std::optional<Profile> result = co_await lookup;
    if (!alive) co_return std::optional<Profile>{};
    co_return result;
}

QCoro::Task<> ActiveProfileMaturityCache::revalidate(bool force) {
    if (m_isGuest() || m_inFlight) co_return;
    // The interval is five minutes from the last lookup that found a profile: four minutes after
    // it an unforced call does nothing, six minutes after it a lookup starts.
    if (!force && m_lastLookup && m_clock->monotonic() - *m_lastLookup < kRevalidateInterval) co_return;
    const auto lookup = startLookup(true);
    (void)co_await lookup;
}

QCoro::Task<> ActiveProfileMaturityCache::refresh() {
    // Dropped before the guest test, so signing out leaves no profile behind. Until the new lookup
    // ends, isBlocked() has only the snapshot to go by.
    m_cached.reset();
    m_lastLookup.reset();
    if (m_isGuest()) co_return;
    const auto lookup = startLookup(false);
    (void)co_await lookup;
}

void ActiveProfileMaturityCache::hydrate(PreferencesStore &preferences) {
    m_store.emplace(preferences);
    // Replaces the map in memory, so entries noted before this call and not stored are lost from
    // it.
    m_snapshot = m_store->readAll();
}

void ActiveProfileMaturityCache::noteSaved(const Profile &saved) {
    m_lastSaved = saved;
    m_savedAfterLookup = m_nextId;
    if (m_cached && m_cached->id == saved.id) m_cached = saved;
    const bool restricted = isRestrictedProfile(saved);
    m_snapshot.insert(saved.id, restricted);
    if (m_store) fireAndForget(m_store->write(saved.id, restricted), QStringLiteral("[profiles] snapshot: "));
}

bool ActiveProfileMaturityCache::isBlocked(const MediaItem &item) const {
    // A known profile settles the matter, even when the snapshot disagrees. With none, an entry of
    // false for the active id allows everything, while true or no entry blocks mature items only.
    if (const auto p = profile()) return isBlockedForProfile(item, p);
    // Only a signed-in user's snapshot may relax the rule (a guest's never).
    if (!m_isGuest() && snapshotAllowsActive()) return false;
    return isBlockedForProfile(item, std::nullopt);
}

ActiveProfileMaturityCache &appActiveProfileCache() {
    // Never deleted, so coroutines and hooks that still refer to the cache at exit do not outlive
    // it.
    static ActiveProfileMaturityCache *cache = new ActiveProfileMaturityCache();
    return *cache;
}

QCoro::Task<std::optional<Profile>> resolveActiveProfile() {
    std::optional<Profile> p = co_await appActiveProfileCache().resolve();
    co_return p;
}

// The item is taken by value because it must survive the suspension. Unlike the gate verdict
// below, this answer does not consult the snapshot.
QCoro::Task<bool> isBlockedForActiveProfile(MediaItem item) {
    const std::optional<Profile> p = co_await resolveActiveProfile();
    co_return isBlockedForProfile(item, p);
}

QCoro::Task<ProfileGateVerdict> resolveProfileGateVerdict(MediaItem item) {
    ActiveProfileMaturityCache &cache = appActiveProfileCache();
    const std::optional<Profile> p = co_await cache.resolve();
    ProfileGateVerdict verdict = ProfileGateVerdict::Allowed;
    // Blocked needs a resolved profile. Without one, and without a snapshot that allows it, a
    // mature item is Unverified and any other item stays Allowed.
    if (p) verdict = isBlockedForProfile(item, p) ? ProfileGateVerdict::Blocked : ProfileGateVerdict::Allowed;
    else if (!cache.isGuest() && cache.snapshotAllowsActive()) verdict = ProfileGateVerdict::Allowed;
    else if (isMatureContent(item, item.contentRating())) verdict = ProfileGateVerdict::Unverified;
    co_return verdict;
}

namespace maturity_wiring {
// The pages' list filter over the cache: an unresolved profile stays
// restricted, unless a signed-in user's snapshot says it was not, the rule the
// playback gate follows too. Without a network the profile never resolves,
// and the lists would hide what that profile may play (its own history).
class CacheListFilter final : public ProfileListFilter {
public:
    QCoro::Task<std::optional<ViewingProfile>> resolveActiveProfile() override {
        ActiveProfileMaturityCache &cache = appActiveProfileCache();
        const std::optional<Profile> p = co_await cache.resolve();
        std::optional<ViewingProfile> viewing;
        if (p) viewing = ViewingProfile{p->id, isRestrictedProfile(*p)};
        else if (!cache.isGuest() && cache.snapshotAllowsActive())
            viewing = ViewingProfile{activeProfileId().value(), false};
        co_return viewing;
    }
};

QCoro::Task<> refreshThen(ActiveProfileMaturityCache *cache, std::function<void()> done) {
    try {
        co_await cache->refresh();
    } catch (...) {
        // Not reported: a failed refresh leaves the cache without a profile.
    }
    // Outside the try block, so an exception thrown by `done` itself is not swallowed.
    if (done) done();
}
} // namespace maturity_wiring

QMetaObject::Connection refreshOnIdentityChange(ActiveProfileMaturityCache &cache, AuthRepository &repository,
                                                std::function<void()> onChanged) {
    const auto userOf = [&repository]() -> std::optional<QString> {
        const auto session = repository.currentSession();
        return session ? std::optional(session->userId) : std::nullopt;
    };
    auto remembered = std::make_shared<std::optional<QString>>(userOf());
    return QObject::connect(&repository, &AuthRepository::authState, &repository,
                            [&cache, userOf, remembered, onChanged = std::move(onChanged)](AuthEvent) {
                                const auto now = userOf();
                                // Events that leave the user id unchanged start no refresh. Going
                                // from no session to a user, from one user to another, or back to
                                // none does.
                                if (now == *remembered) return;
                                *remembered = now;
                                fireAndForget(maturity_wiring::refreshThen(&cache, onChanged),
                                              QStringLiteral("[profiles] identity: "));
                            });
}

void wireProfileMaturityCheck() {
    wireMaturityCheck([](const MediaItem &item) { return appActiveProfileCache().isBlocked(item); });
}

SharedFuture<void> startProfileMaturity(PreferencesStore &preferences) {
    ActiveProfileMaturityCache &cache = appActiveProfileCache();
    cache.hydrate(preferences);
    // Static because only its address is handed over.
    static maturity_wiring::CacheListFilter filter;
    installProfileListFilter(&filter);
    // The service refusing an item is the strongest sign the cache is stale.
    setPlaybackForbiddenHook([] {
        // Forced, so the five-minute interval does not hold it back; a lookup already running
        // still does.
        fireAndForget(appActiveProfileCache().revalidate(true), QStringLiteral("[profiles] revalidate: "));
    });
    return SharedFuture<void>::start(maturity_wiring::refreshThen(&cache, {}));
}

void refreshProfileMaturity(std::function<void()> done) {
    fireAndForget(maturity_wiring::refreshThen(&appActiveProfileCache(), std::move(done)),
                  QStringLiteral("[profiles] refresh: "));
}

void profileMaturityOnResume() {
    // Unforced, so frequent resumes do not each list the profiles again.
    fireAndForget(appActiveProfileCache().revalidate(false), QStringLiteral("[profiles] revalidate: "));
}

} // namespace vel
