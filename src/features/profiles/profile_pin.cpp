/*
 * Stores a four-digit exit PIN as a salted PBKDF2 hash, checks attempts with growing lockouts, and
 * decides when a profile change or profile administration must ask for it. Hash, salt, iteration
 * count, failure count and lock time live in the preferences store; repositories are short-lived
 * views of it, and a process-wide queue runs their attempts one after another. The redirect
 * functions answer at once where passes, ids or a missing PIN settle the matter, and otherwise
 * return a pending coroutine that lists the profiles. Where that listing fails or a profile is
 * unknown, the decision falls on the side of asking for the PIN. Passes are held in memory and
 * expire.
 */
#include "features/profiles/profile_pin.h"

#include "core/bootstrap/app_preferences.h"
#include "core/network/active_profile.h"
#include "core/storage/preferences_store.h"
#include "features/profiles/maturity.h"

#include <QCoro/QCoroFuture>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <coroutine>
#include <deque>
#include <stdexcept>

namespace vel {

namespace profile_pin_detail {

// Lets one attempt finish (verify, count, lock) before the next one reads the
// counter; otherwise two quick wrong PINs could both store the same count.
class AttemptQueue {
public:
    // Awaiting this takes the turn without suspending when the queue is free; otherwise the
    // coroutine is parked in arrival order.
    struct Awaiter {
        AttemptQueue &queue;
        bool await_ready() {
            if (queue.m_busy) return false;
            queue.m_busy = true;
            return true;
        }
        // m_busy is already true here and stays so, because release() hands the turn over without
        // clearing it.
        void await_suspend(std::coroutine_handle<> handle) { queue.m_waiting.push_back(handle); }
        void await_resume() const noexcept {}
    };
    Awaiter acquire() { return Awaiter{*this}; }
    void release() {
        if (m_waiting.empty()) {
            m_busy = false;
            return;
        }
        // Ownership passes straight to the next waiter.
        const auto next = m_waiting.front();
        // Removed before resuming: the resumed attempt may run to its end inside resume() and call
        // release() again, which must find the next waiter and not this one.
        m_waiting.pop_front();
        next.resume();
    }

private:
    // Neither member is guarded by a mutex, so attempts must start and finish on the same thread.
    bool m_busy = false;
    std::deque<std::coroutine_handle<>> m_waiting;
};

AttemptQueue &attemptQueue() {
    static AttemptQueue queue;
    return queue;
}

// Gives the turn back when the holder's scope ends, whether by co_return or by an exception.
struct Release {
    ~Release() { attemptQueue().release(); }
};

// Returns a reference to the pointer so that useProfilePinEnvironment() can assign it; null
// selects the application's own preferences.
PreferencesStore *&preferencesOverride() {
    static PreferencesStore *p = nullptr;
    return p;
}
Clock *&clockOverride() {
    static Clock *c = nullptr;
    return c;
}

qint64 nowMs(const Clock &clock) { return clock.now().toMSecsSinceEpoch(); }

} // namespace profile_pin_detail

using namespace profile_pin_detail;

// Accepts exactly four ASCII digits, such as 0042. Persian digits do not match, so they would have
// to be converted before they get here.
bool isValidProfilePin(const QString &text) {
    // Anchored at both ends: "$" alone would also accept a trailing newline.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{4}")));
    return pattern.match(text).hasMatch();
}

// Derives 32 bytes with PBKDF2-HMAC-SHA256 and returns them as 64 hex characters. The salt enters
// as the UTF-8 bytes of its stored text, without base64 decoding; changing that would make
// existing hashes fail to match. It uses only its arguments, which lets it run on a worker thread.
QString ProfilePinRepository::derive(const QString &pin, const QString &salt, int iterations) {
    const QByteArray password = pin.toUtf8();
    const QByteArray saltBytes = salt.toUtf8();
    unsigned char out[32];
    if (PKCS5_PBKDF2_HMAC(password.constData(), static_cast<int>(password.size()),
                          reinterpret_cast<const unsigned char *>(saltBytes.constData()),
                          static_cast<int>(saltBytes.size()), iterations, EVP_sha256(), sizeof out, out)
        != 1)
        throw std::runtime_error("PIN key derivation failed");
    const QString hex = QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(out), sizeof out).toHex());
    OPENSSL_cleanse(out, sizeof out);
    return hex;
}

std::optional<Millis> ProfilePinRepository::lockoutFor(qint64 failures) {
    if (failures < 5) return std::nullopt;
    // Four failures are free, the fifth locks for 30 s, and each further one doubles that: 60,
    // 120, 240, then 480 s. The shift stops at 4, so a large count cannot overflow, and
    // kMaxLockout caps the result.
    const qint64 shift = std::min<qint64>(failures - 5, 4);
    return std::min(Millis(30000LL << shift), kMaxLockout);
}

bool ProfilePinRepository::hasPin() const { return m_prefs->contains(QString::fromLatin1(kHashKey)); }

// Forgets both the failure count and the lock. It does not flush; setPin() and clearPin() call it
// first so that one flush covers all their edits.
void ProfilePinRepository::resetThrottle() {
    m_prefs->remove(QString::fromLatin1(kAttemptsKey));
    m_prefs->remove(QString::fromLatin1(kLockUntilKey));
}

void ProfilePinRepository::flushOrThrow(const char *what) {
    // Turns a failed write into an exception, so callers do not report a PIN as saved or removed
    // when it was not.
    if (!m_prefs->flush()) throw std::runtime_error(what);
}

QCoro::Task<> ProfilePinRepository::setPin(QString pin) {
    const LifeWatch alive = m_life.watch();
    if (!isValidProfilePin(pin)) throw std::invalid_argument("pin: must be a 4-digit numeric PIN");
    unsigned char raw[16];
    if (RAND_bytes(raw, sizeof raw) != 1) throw std::runtime_error("no random bytes for the PIN salt");
    // The 16 random bytes become 24 characters of text, which can be kept as a string preference.
    const QString salt = QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(raw), sizeof raw).toBase64(QByteArray::Base64UrlEncoding));
    const int iterations = kIterations;
    // Named first: GCC 12 may destroy a temporary inside co_await twice.
    QFuture<QString> derivation = QtConcurrent::run([pin, salt, iterations] { return derive(pin, salt, iterations); });
    if (!alive) co_return;
    const QString hash = co_await derivation;
    // The repository may have gone during the derivation, and m_prefs is a member. Nothing has
    // been written up to here, so an abandoned or failed derivation leaves the old PIN in force.
    if (!alive) co_return;
    m_prefs->setString(QString::fromLatin1(kSaltKey), salt);
    // Storing the count beside the hash lets kIterations change later without breaking PINs that
    // were set before.
    m_prefs->setInt(QString::fromLatin1(kKdfKey), iterations);
    m_prefs->setString(QString::fromLatin1(kHashKey), hash);
    // A new PIN starts with no failures and ends any running lock.
    resetThrottle();
    flushOrThrow("the exit PIN could not be stored");
}

QCoro::Task<bool> ProfilePinRepository::verifyPin(QString pin) const {
    const LifeWatch alive = m_life.watch();
    const auto hash = m_prefs->getString(QString::fromLatin1(kHashKey));
    const auto salt = m_prefs->getString(QString::fromLatin1(kSaltKey));
    // Without both hash and salt nothing can match, so the answer is false and not an error.
    if (!hash || !salt) co_return false;
    const qint64 iterations = m_prefs->getInt(QString::fromLatin1(kKdfKey)).value_or(kIterations);
    // The value comes from storage, so it is bounded before use: PBKDF2 needs a positive count,
    // the cast to int must not overflow, and a huge number would keep the worker busy for very
    // long.
    if (iterations < 1 || iterations > 100'000'000) co_return false;
    const QString stored = *salt;
    QFuture<QString> derivation =
        QtConcurrent::run([pin, stored, iterations] { return derive(pin, stored, static_cast<int>(iterations)); });
    const QString computed = co_await derivation;
    if (!alive) co_return false;
    const QByteArray a = computed.toLatin1();
    const QByteArray b = hash->toLatin1();
    // CRYPTO_memcmp takes the same time wherever the first difference lies. It reads a.size()
    // bytes from both sides, so the lengths have to be compared first.
    const bool same = a.size() == b.size() && CRYPTO_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
    co_return same;
}

// The lock is stored as an absolute time in milliseconds since the epoch. A time that has passed
// counts as no lock, although the key remains.
std::optional<Millis> ProfilePinRepository::lockRemaining() const {
    const auto until = m_prefs->getInt(QString::fromLatin1(kLockUntilKey));
    if (!until) return std::nullopt;
    const qint64 left = *until - nowMs(*m_clock);
    if (left <= 0) return std::nullopt;
    // Capped because the wall clock may have been set back since the lock was stored, which would
    // otherwise show an overlong wait.
    return std::min(Millis(left), kMaxLockout);
}

QCoro::Task<PinAttemptResult> ProfilePinRepository::attemptPin(QString pin) {
    const LifeWatch alive = m_life.watch();
    auto turn = attemptQueue().acquire();
    co_await turn;
    if (!alive) co_return PinAttemptResult{};
    // Created only once the turn is held, so the destructor gives up this attempt's own turn on
    // the returns below.
    Release release;
    // During a lock the PIN is not checked at all: a correct one is refused too, and the attempt
    // does not add to the count.
    if (const auto left = lockRemaining()) {
        PinAttemptResult locked{PinAttemptStatus::LockedOut, *left};
        co_return locked;
    }
    bool correct = false;
    try {
        auto checking = verifyPin(pin);
        correct = co_await std::move(checking);
        if (!alive) co_return PinAttemptResult{};
    } catch (const std::exception &) {
        correct = false; // a failing check is a failed attempt, never a pass
    }
    if (correct) {
        resetThrottle();
        PinAttemptResult success{PinAttemptStatus::Success, std::nullopt};
        co_return success;
    }
    // With 4 failures stored, a wrong PIN makes 5 and locks for 30 s. The count outlives the lock,
    // so the next wrong PIN after it locks for 60 s; a correct one clears it.
    const qint64 failures = m_prefs->getInt(QString::fromLatin1(kAttemptsKey)).value_or(0) + 1;
    m_prefs->setInt(QString::fromLatin1(kAttemptsKey), failures);
    const auto lockout = lockoutFor(failures);
    if (!lockout) {
        PinAttemptResult wrong{PinAttemptStatus::Incorrect, std::nullopt};
        co_return wrong;
    }
    m_prefs->setInt(QString::fromLatin1(kLockUntilKey), nowMs(*m_clock) + lockout->count());
    PinAttemptResult locked{PinAttemptStatus::LockedOut, *lockout};
    co_return locked;
}

QCoro::Task<> ProfilePinRepository::clearPin() {
    // hasPin() looks at the hash alone, so removing it is what switches the PIN off. The current
    // PIN is not asked for here.
    m_prefs->remove(QString::fromLatin1(kHashKey));
    m_prefs->remove(QString::fromLatin1(kSaltKey));
    m_prefs->remove(QString::fromLatin1(kKdfKey));
    resetThrottle();
    flushOrThrow("the exit PIN could not be removed");
    co_return;
}

// Builds a new object for each call. That works because counts and locks are in the store and the
// attempt queue is shared, so separate objects see the same state.
ProfilePinRepository profilePinRepository() {
    return ProfilePinRepository(preferencesOverride() ? *preferencesOverride() : appPreferences(),
                                clockOverride() ? *clockOverride() : systemClock());
}

void useProfilePinEnvironment(PreferencesStore *preferences, Clock *clock) {
    // The pointers are kept as given and must stay valid until they are replaced; null returns to
    // the application's default.
    preferencesOverride() = preferences;
    clockOverride() = clock;
}

bool hasProfileSwitchPin() { return profilePinRepository().hasPin(); }

QCoro::Task<> setProfileSwitchPin(QString pin) {
    // The repository lives in this coroutine's frame until the inner task is done. Returning the
    // inner task directly would destroy the repository, and end its life token, while the work is
    // still running.
    ProfilePinRepository repository = profilePinRepository();
    auto setting = repository.setPin(std::move(pin));
    co_await std::move(setting);
}

QCoro::Task<PinAttemptResult> attemptProfileSwitchPin(QString pin) {
    ProfilePinRepository repository = profilePinRepository();
    auto attempting = repository.attemptPin(std::move(pin));
    PinAttemptResult result = co_await std::move(attempting);
    co_return result;
}

std::optional<Millis> profileSwitchPinLockRemaining() { return profilePinRepository().lockRemaining(); }

QCoro::Task<> clearProfileSwitchPin() {
    ProfilePinRepository repository = profilePinRepository();
    co_await repository.clearPin();
}

// True only for a move from a restricted profile to an unrestricted one; the opposite direction
// and moves between profiles of the same kind are free.
bool switchCrossesProfileLock(const QString &fromId, const std::optional<QList<Profile>> &profiles,
                              const QString &toId) {
    if (fromId == toId) return false;
    if (!profiles) return true;
    const auto find = [&](const QString &id) -> const Profile * {
        for (const Profile &p : *profiles)
            if (p.id == id) return &p;
        return nullptr;
    };
    const Profile *from = find(fromId);
    const Profile *to = find(toId);
    // An id missing from the list is taken as the case that needs the PIN: an unknown origin
    // counts as restricted, an unknown target as unrestricted.
    const bool fromRestricted = !from || isRestrictedProfile(*from);
    const bool toUnrestricted = !to || !isRestrictedProfile(*to);
    return fromRestricted && toUnrestricted;
}

namespace profile_pin_detail {
// Returns nullopt when listing throws, which keeps a failure distinct from a list that is really
// empty.
QCoro::Task<std::optional<QList<Profile>>> listOrNone(ProfileRepository *repository) {
    ProfileRepository &source = repository ? *repository : appProfileRepository();
    try {
        std::optional<QList<Profile>> profiles = co_await source.list();
        co_return profiles;
    } catch (...) {
    }
    std::optional<QList<Profile>> none;
    co_return none;
}
} // namespace profile_pin_detail

QCoro::Task<bool> profileSwitchNeedsPin(QString targetId, ProfileRepository *repository) {
    const QString active = activeProfileId().value();
    if (targetId == active) co_return false;
    // Tested before listing, so that without a PIN no request is made.
    if (!hasProfileSwitchPin()) co_return false;
    const auto profiles = co_await listOrNone(repository);
    // The active id is read again because it may have changed while the list was loading; if it is
    // now the target, no PIN is needed.
    co_return switchCrossesProfileLock(activeProfileId().value(), profiles, targetId);
}

// With a PIN set, it is asked for if the active profile is restricted, is not in the list, or the
// list cannot be loaded.
QCoro::Task<bool> profileAdminNeedsPin(ProfileRepository *repository) {
    if (!hasProfileSwitchPin()) co_return false;
    const auto profiles = co_await listOrNone(repository);
    if (!profiles) co_return true;
    const QString active = activeProfileId().value();
    for (const Profile &p : *profiles)
        if (p.id == active) co_return isRestrictedProfile(p);
    co_return true;
}

namespace profile_pin_detail {
// Takes the id by value: the coroutine goes on after profileSwitchRedirect() has returned, when a
// reference might no longer be valid.
QCoro::Task<std::optional<QString>> switchGuard(QString targetId) {
    auto checking = profileSwitchNeedsPin(targetId);
    const bool needs = co_await std::move(checking);
    std::optional<QString> target;
    if (needs) target = QStringLiteral("/auth");
    co_return target;
}
QCoro::Task<std::optional<QString>> adminGuard() {
    auto checking = profileAdminNeedsPin(nullptr);
    const bool needs = co_await std::move(checking);
    std::optional<QString> target;
    if (needs) target = QStringLiteral("/profiles");
    co_return target;
}
} // namespace profile_pin_detail

// An empty answer means the matter is settled without a redirect; otherwise pending holds the
// check that may yield "/auth". The pass is only looked at here and is used up by consumeSwitch().
ProfileGuardAnswer profileSwitchRedirect(const QString &targetId) {
    if (targetId == activeProfileId().value() || profileLockPasses().hasSwitch(targetId)) return {};
    // Without a PIN nothing is asked, and nothing need be listed.
    if (!hasProfileSwitchPin()) return {};
    ProfileGuardAnswer answer;
    answer.pending.emplace(switchGuard(targetId));
    return answer;
}

ProfileGuardAnswer profileAdminRedirect(const std::optional<QString> &editingId) {
    // Editing the active profile itself needs no PIN. Without an editing id the remaining checks
    // apply.
    if (editingId && *editingId == activeProfileId().value()) return {};
    if (profileLockPasses().hasAdmin() || !hasProfileSwitchPin()) return {};
    ProfileGuardAnswer answer;
    answer.pending.emplace(adminGuard());
    return answer;
}

Micros ProfileLockPasses::nowMicros() const {
    // The clock is read in milliseconds, so the result moves in steps of 1000 microseconds.
    return Micros(m_clock->now().toMSecsSinceEpoch() * 1000);
}

void ProfileLockPasses::grantAdmin() { m_adminExpiry = nowMicros() + kLifetime; }

// The comparison is strict, so a pass has already ended at its exact expiry time.
bool ProfileLockPasses::hasAdmin() const { return m_adminExpiry && nowMicros() < *m_adminExpiry; }

// There is one switch pass at a time: granting it for p2 replaces one held for p1, and granting it
// again restarts its lifetime.
void ProfileLockPasses::grantSwitch(const QString &profileId) {
    m_switchProfile = profileId;
    m_switchExpiry = nowMicros() + kLifetime;
}

bool ProfileLockPasses::hasSwitch(const QString &profileId) const {
    return m_switchProfile && *m_switchProfile == profileId && m_switchExpiry && nowMicros() < *m_switchExpiry;
}

// Makes the pass good for one switch. A call for another profile returns false and leaves the held
// pass in place.
bool ProfileLockPasses::consumeSwitch(const QString &profileId) {
    const bool live = hasSwitch(profileId);
    if (live) {
        m_switchProfile.reset();
        m_switchExpiry.reset();
    }
    return live;
}

void ProfileLockPasses::clear() {
    m_switchProfile.reset();
    m_switchExpiry.reset();
    m_adminExpiry.reset();
}

// One instance for the whole process, held in memory only, so passes do not survive a restart.
ProfileLockPasses &profileLockPasses() {
    static ProfileLockPasses passes;
    return passes;
}

} // namespace vel
