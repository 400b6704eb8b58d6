#pragma once
// The exit PIN: one four-digit PIN for the whole installation, kept as a
// salted PBKDF2 hash in the preferences with a throttle of failed attempts,
// the short passes that remember a correct entry, and the rules that decide
// when leaving a restricted profile or administering profiles needs it.
//
// Four digits only resist casual attempts (a child trying a few codes): the
// key stretching and the lockouts slow guessing down, they cannot stop an
// attacker who can read the preferences file.

#include "core/navigation/router.h"
#include "core/utils/clock.h"
#include "features/profiles/profile.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <optional>
#include "core/utils/lifetime.h"

namespace vel {

class PreferencesStore;

enum class PinAttemptStatus { Success, Incorrect, LockedOut };

struct PinAttemptResult {
    PinAttemptStatus status = PinAttemptStatus::Incorrect;
    std::optional<Millis> lockout; // only with LockedOut
    bool operator==(const PinAttemptResult &) const = default;
};

class ProfilePinRepository {
public:
    static constexpr const char *kHashKey = "auth.profile_switch_pin_hash";
    static constexpr const char *kSaltKey = "auth.profile_switch_pin_salt";
    static constexpr const char *kAttemptsKey = "auth.profile_switch_pin_attempts";
    static constexpr const char *kLockUntilKey = "auth.profile_switch_pin_lock_until";
    // The iteration count a hash was made with, so raising kIterations later
    // still verifies PINs stored before.
    static constexpr const char *kKdfKey = "auth.profile_switch_pin_kdf";
    // About 50-200 ms per check on a desktop CPU (see bench/).
    static constexpr int kIterations = 250000;
    static constexpr Millis kMaxLockout{300000};

    ProfilePinRepository(PreferencesStore &preferences, Clock &clock) : m_prefs(&preferences), m_clock(&clock) {}

    // A hash key that cannot be read still counts as a PIN: an unreadable
    // value must not open the lock.
    bool hasPin() const;
    // Throws std::invalid_argument for anything but four ASCII digits, and
    // std::runtime_error when the preferences refuse the write.
    QCoro::Task<> setPin(QString pin);
    // No throttle; the key stretching runs on a worker thread.
    QCoro::Task<bool> verifyPin(QString pin) const;
    // Throttled; attempts run one at a time so every failure is counted.
    QCoro::Task<PinAttemptResult> attemptPin(QString pin);
    // At most kMaxLockout, also when the stored end lies further ahead (a
    // clock set back, an edited value).
    std::optional<Millis> lockRemaining() const;
    QCoro::Task<> clearPin();

    // The lockout of the n-th failed attempt in a row (none below 5).
    static std::optional<Millis> lockoutFor(qint64 failures);
    // Lower-case hex of PBKDF2-HMAC-SHA256 of the PIN over the salt text.
    static QString derive(const QString &pin, const QString &salt, int iterations);

private:
    void resetThrottle();
    void flushOrThrow(const char *what);

    PreferencesStore *m_prefs;
    Clock *m_clock;
    LifeToken m_life;
};

bool isValidProfilePin(const QString &text);

// The store the screens use: over appPreferences() and the system clock unless
// a test put others in place (nullptr restores each default).
ProfilePinRepository profilePinRepository();
void useProfilePinEnvironment(PreferencesStore *preferences, Clock *clock);

bool hasProfileSwitchPin();
QCoro::Task<> setProfileSwitchPin(QString pin);
QCoro::Task<PinAttemptResult> attemptProfileSwitchPin(QString pin);
std::optional<Millis> profileSwitchPinLockRemaining();
QCoro::Task<> clearProfileSwitchPin();

// Lock rules. `profiles` none means the listing failed.
bool switchCrossesProfileLock(const QString &fromId, const std::optional<QList<Profile>> &profiles,
                              const QString &toId);
QCoro::Task<bool> profileSwitchNeedsPin(QString targetId, ProfileRepository *repository = nullptr);
QCoro::Task<bool> profileAdminNeedsPin(ProfileRepository *repository = nullptr);

// A guard's answer: at once (a location to go to, or none to stay), or after
// the profile list.
struct ProfileGuardAnswer {
    std::optional<QString> now;
    std::optional<QCoro::Task<std::optional<QString>>> pending;
};
ProfileGuardAnswer profileSwitchRedirect(const QString &targetId);
ProfileGuardAnswer profileAdminRedirect(const std::optional<QString> &editingId);

// Passes that remember a correct PIN for 120 s, in memory only.
class ProfileLockPasses {
public:
    static constexpr Millis kLifetime{120000};
    explicit ProfileLockPasses(Clock &clock = systemClock()) : m_clock(&clock) {}

    void grantAdmin();
    bool hasAdmin() const;
    void grantSwitch(const QString &profileId);
    bool hasSwitch(const QString &profileId) const;
    // Serves one arrival: clears the pass when it was live for the id.
    bool consumeSwitch(const QString &profileId);
    void setClock(Clock &clock) { m_clock = &clock; }
    void clear();

private:
    Micros nowMicros() const;
    Clock *m_clock;
    std::optional<QString> m_switchProfile;
    std::optional<Micros> m_switchExpiry;
    std::optional<Micros> m_adminExpiry;
};

ProfileLockPasses &profileLockPasses();

} // namespace vel
