/*
 * Drives the profile screens: resolving the profile being watched as, listing, editing, switching,
 * the active name and the account hub. User actions start coroutines through fireAndForget, which
 * fill a status and copied profile data and then emit changed. Each coroutine takes a LifeWatch
 * before its first wait and checks it before touching members again, because the model may be
 * destroyed meanwhile. Switching is split in two: the switcher obtains a switch pass and
 * navigates, and PlaybackProfileModel consumes the pass and sets the active profile. The active
 * profile id, the passes and the stored PIN are shared by the models.
 */
#include "features/profiles/profile_screens.h"

#include "core/l10n/l10n_support.h"
#include "core/navigation/history_service.h"
#include "core/navigation/navigation.h"
#include "core/navigation/router.h"
#include "core/network/active_profile.h"
#include "core/network/api_errors.h"
#include "core/utils/async.h"
#include "features/auth/auth_controller.h"
#include "features/auth/auth_support.h"
#include "features/profiles/maturity.h"
#include "features/profiles/profile_pin.h"
#include "features/profiles/profile_prompts.h"

#include <QUrl>
#include <QVariantMap>

#include "app_localizations.h"

namespace vel {

namespace profile_screens_detail {
const QString kPrefix = QStringLiteral("[profiles] ");

void goOrReplaceTo(const QString &location) { goOrReplace(appRouter(), location, appHistory()); }

// Any exception becomes an empty optional, so callers can tell a failed listing from a successful
// one with no profiles in it.
QCoro::Task<std::optional<QList<Profile>>> listProfiles() {
    std::optional<QList<Profile>> out;
    try {
        out = co_await appProfileRepository().list();
    } catch (...) {
    }
    co_return out;
}
} // namespace profile_screens_detail

using namespace profile_screens_detail;

// A level other than kids or teen is labelled adult, the same fallback the editor uses when it
// loads a profile.
QString profileLevelLabel(const QString &maturityLevel) {
    const AppLocalizations &t = currentLocalizations();
    if (maturityLevel == QLatin1String("kids")) return t.profileLevelKids();
    if (maturityLevel == QLatin1String("teen")) return t.profileLevelTeen();
    return t.profileLevelAdult();
}

// Indexes run from 0 to 9; a stored value outside moves to the nearer end, so 12 gives 9 and -1
// gives 0.
int clampedAvatarIndex(int index) { return std::clamp(index, 0, 9); }

// The clamp comes first, so equal pictures get equal seeds: index 3 gives 3 * 37 + 101 = 212,
// while 9 and 12 both give 434.
qint64 avatarArtSeed(int index) { return qint64(clampedAvatarIndex(index)) * 37 + 101; }

// ---- "Watching as" -------------------------------------------------------

PlaybackProfileModel::PlaybackProfileModel(QObject *parent) : QObject(parent) {}
// Coroutines still waiting hold a watch on m_life; ending it makes them leave instead of writing
// to a destroyed model. The other models' destructors do the same.
PlaybackProfileModel::~PlaybackProfileModel() { m_life.end(); }

void PlaybackProfileModel::setState(QString status, std::optional<Profile> profile) {
    m_status = std::move(status);
    m_profile = std::move(profile);
    emit changed();
}

void PlaybackProfileModel::setProfileId(const QString &id) {
    // The generation test lets the first call through even when the id equals the initial m_id, so
    // that a lookup starts at all; later calls with the same id are ignored.
    if (id == m_id && m_generation > 0) return;
    m_id = id;
    setState(QStringLiteral("loading"), std::nullopt);
    // Each lookup carries its own number. If the id changes from A to B while A is loading, A
    // returns with 1, finds m_generation at 2 and drops its result.
    fireAndForget(resolve(id, ++m_generation), kPrefix);
}

QCoro::Task<> PlaybackProfileModel::resolve(QString id, quint64 generation) {
    const LifeWatch alive = m_life.watch();
    const auto profiles = co_await listProfiles();
    if (!alive || generation != m_generation) co_return;
    if (!profiles) {
        setState(QStringLiteral("error"), std::nullopt);
        co_return;
    }
    std::optional<Profile> target;
    for (const Profile &p : *profiles)
        if (p.id == id) {
            target = p;
            break;
        }
    const QString active = activeProfileId().value();
    // An unknown profile and the one already active need no lock check, because neither leads to a
    // switch.
    if (!target || target->id == active) {
        if (target) activeProfileId().setValue(target->id);
        setState(target ? QStringLiteral("found") : QStringLiteral("notFound"), target);
        co_return;
    }
    // The order matters: the pass is consumed first, so an arrival spends it even where no lock is
    // crossed. Tested last, it would be skipped whenever another rule had already allowed the
    // switch, and would stay usable for the rest of its 120 s.
    const bool allowed = profileLockPasses().consumeSwitch(id) || !switchCrossesProfileLock(active, profiles, id)
                         || !hasProfileSwitchPin();
    if (allowed) activeProfileId().setValue(id);
    // A locked profile is still handed to the view, which can show it and offer unlock(), while
    // the active profile stays as it was.
    setState(allowed ? QStringLiteral("found") : QStringLiteral("locked"), target);
}

void PlaybackProfileModel::unlock() {
    // Dereferencing passes a copy, so the coroutine keeps the profile the PIN was asked for even
    // if m_profile changes.
    if (m_profile) fireAndForget(runUnlock(*m_profile), kPrefix);
}

QCoro::Task<> PlaybackProfileModel::runUnlock(Profile shown) {
    const LifeWatch alive = m_life.watch();
    auto asking = ProfilePinSheet::verify(QString(), QString(), alive);
    const bool ok = co_await std::move(asking);
    // The id may have been changed while the prompt was open; a PIN entered for one profile must
    // not activate another.
    if (!ok || !alive || !m_profile || m_profile->id != shown.id) co_return;
    activeProfileId().setValue(shown.id);
    setState(QStringLiteral("found"), shown);
}

// ---- Management ----------------------------------------------------------

ProfileManagementModel::ProfileManagementModel(QObject *parent) : QObject(parent) {
    // The active mark is worked out whenever profiles() is read, so a change of the active profile
    // needs only the signal and no new listing.
    connect(&activeProfileId(), &ActiveProfileId::valueChanged, this, &ProfileManagementModel::changed);
    reload();
}
ProfileManagementModel::~ProfileManagementModel() { m_life.end(); }

QVariantList ProfileManagementModel::profiles() const {
    const AppLocalizations &t = currentLocalizations();
    const QString active = activeProfileId().value();
    QVariantList out;
    for (const Profile &p : m_profiles) {
        const QString label = profileLevelLabel(p.maturityLevel);
        const bool isActive = p.id == active;
        QString accessible = t.profileRowLabel(p.name, label);
        if (isActive) accessible += QStringLiteral(", ") + t.profileActive();
        out.push_back(QVariantMap{{QStringLiteral("id"), p.id},
                                  {QStringLiteral("name"), p.name},
                                  {QStringLiteral("avatarIndex"), clampedAvatarIndex(p.avatarIndex)},
                                  {QStringLiteral("avatarSeed"), avatarArtSeed(p.avatarIndex)},
                                  {QStringLiteral("levelLabel"), label},
                                  {QStringLiteral("restricted"), isRestrictedProfile(p)},
                                  {QStringLiteral("active"), isActive},
                                  {QStringLiteral("accessibleLabel"), accessible}});
    }
    return out;
}

// The previous list stays in m_profiles while the status reads loading; load() replaces it when it
// finishes.
void ProfileManagementModel::reload() {
    m_status = QStringLiteral("loading");
    emit changed();
    fireAndForget(load(++m_generation), kPrefix);
}

// Calls the repository directly instead of listProfiles(), because it needs the exception to tell
// a missing sign-in from other failures.
QCoro::Task<> ProfileManagementModel::load(quint64 generation) {
    const LifeWatch alive = m_life.watch();
    std::optional<QList<Profile>> profiles;
    bool needsSignIn = false;
    try {
        profiles = co_await appProfileRepository().list();
    } catch (...) {
        // A guest has no profiles to list.
        needsSignIn = failureNeedsSignIn(std::current_exception());
    }
    // A load overtaken by a newer reload() stops here, without touching the list or emitting
    // reloadFinished.
    if (!alive || generation != m_generation) co_return;
    // An empty list that loaded well still counts as ready. A failure also clears the earlier list
    // in the next line.
    m_status = profiles ? QStringLiteral("ready") : needsSignIn ? QStringLiteral("signIn") : QStringLiteral("error");
    m_profiles = profiles.value_or(QList<Profile>());
    emit changed();
    emit reloadFinished();
}

void ProfileManagementModel::signIn() { goSignInFromHere(); }

void ProfileManagementModel::open(const QString &profileId) { fireAndForget(runOpen(profileId), kPrefix); }

QCoro::Task<> ProfileManagementModel::runOpen(QString profileId) {
    const LifeWatch alive = m_life.watch();
    // The active profile's own editor opens without a PIN, and runSave asks later if the level
    // changes. An empty id means a new profile and needs the admin unlock, like any other profile.
    if (profileId.isEmpty() || profileId != activeProfileId().value()) {
        auto unlocking = unlockProfileAdmin(alive);
        const bool ok = co_await std::move(unlocking);
        if (!ok || !alive) co_return;
    }
    // Encoding keeps an id with a slash or similar character within a single path segment.
    goOrReplaceTo(profileId.isEmpty() ? QStringLiteral("/profiles/new")
                                      : QStringLiteral("/profiles/") + Router::encodeSegment(profileId)
                                            + QStringLiteral("/edit"));
}

// ---- Editor --------------------------------------------------------------

ProfileEditorModel::ProfileEditorModel(QObject *parent) : QObject(parent) {}
ProfileEditorModel::~ProfileEditorModel() { m_life.end(); }

void ProfileEditorModel::setProfileId(const QString &id) {
    // Once start() has run the id is fixed, because the loaded fields belong to it and saving or
    // deleting uses it.
    if (m_started) return;
    m_id = id.isEmpty() ? std::nullopt : std::optional(id);
    emit changed();
}

// The name is cut before it is compared, so typing past the limit changes nothing and emits
// nothing. A real change also clears the error of the last save attempt.
void ProfileEditorModel::setName(const QString &name) {
    const QString capped = name.left(kMaxNameLength);
    if (capped == m_name) return;
    m_name = capped;
    m_nameError.clear();
    emit changed();
}

void ProfileEditorModel::setAvatarIndex(int index) {
    index = clampedAvatarIndex(index);
    if (index == m_avatarIndex) return;
    m_avatarIndex = index;
    emit changed();
}

void ProfileEditorModel::setLevel(const QString &level) {
    static const QStringList levels{QStringLiteral("kids"), QStringLiteral("teen"), QStringLiteral("adult")};
    if (!levels.contains(level) || level == m_level) return;
    m_level = level;
    emit changed();
}

void ProfileEditorModel::start() {
    if (m_started) return;
    m_started = true;
    fireAndForget(load(), kPrefix);
}

QCoro::Task<> ProfileEditorModel::load() {
    const LifeWatch alive = m_life.watch();
    m_pinStored = hasProfileSwitchPin();
    // Without an id there is nothing to fetch: a new profile starts from the model's initial field
    // values.
    if (!m_id) {
        m_status = QStringLiteral("ready");
        emit changed();
        co_return;
    }
    const auto profiles = co_await listProfiles();
    if (!alive) co_return;
    if (!profiles) {
        m_status = QStringLiteral("error");
        emit changed();
        co_return;
    }
    // Stands unless the loop finds the id, which then overwrites it with ready.
    m_status = QStringLiteral("notFound");
    for (const Profile &p : *profiles) {
        if (p.id != *m_id) continue;
        m_name = p.name;
        m_avatarIndex = clampedAvatarIndex(p.avatarIndex);
        static const QStringList levels{QStringLiteral("kids"), QStringLiteral("teen"), QStringLiteral("adult")};
        // An unknown level is edited as adult. m_loadedLevel takes the converted value too, so
        // saving without touching the level still counts as keeping it.
        m_level = levels.contains(p.maturityLevel) ? p.maturityLevel : QStringLiteral("adult");
        m_loadedLevel = m_level;
        m_status = QStringLiteral("ready");
        break;
    }
    emit changed();
}

void ProfileEditorModel::save() {
    if (m_busy) return;
    fireAndForget(runSave(), kPrefix);
}

QCoro::Task<> ProfileEditorModel::runSave() {
    const LifeWatch alive = m_life.watch();
    const QString trimmed = m_name.trimmed();
    // A name made only of spaces is refused here, before any PIN is asked for.
    if (trimmed.isEmpty()) {
        m_nameError = currentLocalizations().profileNameRequired();
        emit changed();
        co_return;
    }
    m_nameError.clear();
    emit changed();
    // The active profile may change its own name and avatar without a PIN as long as its level
    // stays. A new profile, another profile or a changed level goes through the admin unlock; a
    // teen profile raising itself to adult is such a case.
    const bool selfKeepingLevel = m_id && *m_id == activeProfileId().value() && m_loadedLevel == m_level;
    if (!selfKeepingLevel) {
        auto unlocking = unlockProfileAdmin(alive);
        const bool ok = co_await std::move(unlocking);
        if (!ok || !alive) co_return;
    }
    if (!alive) co_return;
    m_busy = true;
    m_saveFailed = false;
    emit changed();
    // Derived from the level, so the flag and the level sent together cannot disagree.
    const bool isKids = m_level == QLatin1String("kids");
    try {
        if (m_id) {
            auto updating = appProfileRepository().update(*m_id, m_avatarIndex, isKids, m_level, trimmed);
            const Profile saved = co_await std::move(updating);
            // Runs before the check of alive: the profile has been saved whether or not the editor
            // is still open, and the cache does not belong to the editor.
            appActiveProfileCache().noteSaved(saved);
        } else {
            auto creating = appProfileRepository().create(m_avatarIndex, isKids, m_level, trimmed);
            const Profile saved = co_await std::move(creating);
            appActiveProfileCache().noteSaved(saved);
        }
    } catch (...) {
        // The failure is shown only if the editor still exists; its fields keep what was typed, so
        // the user can try again.
        if (alive) {
            m_busy = false;
            m_saveFailed = true;
            emit changed();
        }
        co_return;
    }
    if (!alive) co_return;
    m_busy = false;
    emit changed();
    goOrReplaceTo(QStringLiteral("/profiles"));
}

void ProfileEditorModel::deleteProfile() {
    if (m_busy || !m_id) return;
    fireAndForget(runDelete(), kPrefix);
}

QCoro::Task<> ProfileEditorModel::runDelete() {
    const LifeWatch alive = m_life.watch();
    const AppLocalizations &t = currentLocalizations();
    // Copied before the first wait, because the id is needed after the deletion, when the model
    // may no longer exist.
    const QString id = *m_id;
    auto unlocking = unlockProfileAdmin(alive);
    if (!co_await std::move(unlocking) || !alive) co_return;
    const QString name = m_name.trimmed();
    const QString message = name.isEmpty() ? t.profileDeleteUnnamed() : t.profileDeleteNamed(name);
    // Asked after the unlock, so nobody confirms a deletion they are not allowed to make. The
    // final argument marks the action as destructive.
    auto confirming = profilePrompts().confirm(t.profileDeleteTitle(), message, t.profileDeleteAction(), true);
    const bool yes = co_await std::move(confirming);
    if (!yes || !alive) co_return;
    m_busy = true;
    m_saveFailed = false;
    emit changed();
    try {
        auto deleting = appProfileRepository().del(id);
        co_await std::move(deleting);
    } catch (const ProfileException &e) {
        if (!alive) co_return;
        m_busy = false;
        emit changed();
        // The refusal to delete the last profile can arrive in two forms: this message key, or
        // status 422 in the next handler. Both get the same text, and other failures get the
        // general one.
        emit toastRequested(e.messageKey() == QLatin1String(ProfileException::kLastProfile) ? t.profileDeleteLast()
                                                                                            : t.profileDeleteFailed(),
                            true);
        co_return;
    } catch (const ApiException &e) {
        if (!alive) co_return;
        m_busy = false;
        emit changed();
        emit toastRequested(e.statusCode() == 422 ? t.profileDeleteLast() : t.profileDeleteFailed(), true);
        co_return;
    } catch (...) {
        if (!alive) co_return;
        m_busy = false;
        emit changed();
        emit toastRequested(t.profileDeleteFailed(), true);
        co_return;
    }
    // Deleting the active profile moves the active id to the first one left. This comes before the
    // check of alive because the id is shared by the whole application and must not keep naming
    // the deleted profile just because the editor was closed.
    if (id == activeProfileId().value()) {
        const auto rest = co_await listProfiles();
        if (rest && !rest->isEmpty()) activeProfileId().setValue(rest->first().id);
    }
    if (!alive) co_return;
    m_busy = false;
    emit changed();
    goOrReplaceTo(QStringLiteral("/profiles"));
}

void ProfileEditorModel::setOrChangePin() { fireAndForget(runSetPin(), kPrefix); }

QCoro::Task<> ProfileEditorModel::runSetPin() {
    const LifeWatch alive = m_life.watch();
    const AppLocalizations &t = currentLocalizations();
    // A stored PIN has to be entered before it can be replaced; without one the flow goes straight
    // to setup.
    if (hasProfileSwitchPin()) {
        auto asking = ProfilePinSheet::verify(t.profileConfirmCurrentPin(), t.profilePinToChange(), alive);
        if (!co_await std::move(asking)) co_return;
    }
    // setup() takes no caller to watch, so a closed editor has to be caught here before the prompt
    // opens.
    if (!alive) co_return;
    auto setting = ProfilePinSheet::setup();
    const bool stored = co_await std::move(setting);
    if (stored && alive) {
        // Read back from the store instead of assumed, so the view shows what is really kept.
        m_pinStored = hasProfileSwitchPin();
        emit changed();
    }
}

void ProfileEditorModel::removePin() { fireAndForget(runRemovePin(), kPrefix); }

// Three steps in order: the current PIN, a confirmation, then the removal. A no at either question
// leaves the PIN in place.
QCoro::Task<> ProfileEditorModel::runRemovePin() {
    const LifeWatch alive = m_life.watch();
    const AppLocalizations &t = currentLocalizations();
    auto asking = ProfilePinSheet::verify(t.profileConfirmCurrentPin(), t.profilePinToRemove(), alive);
    if (!co_await std::move(asking) || !alive) co_return;
    auto confirming =
        profilePrompts().confirm(t.profileDeletePinTitle(), t.profileDeletePinMessage(), t.profileDeleteAction(), true);
    if (!co_await std::move(confirming) || !alive) co_return;
    try {
        auto clearing = clearProfileSwitchPin();
        co_await std::move(clearing);
    } catch (...) {
        // After a failure the flow carries on below, where m_pinStored is read again and so still
        // shows a PIN that was not removed.
        if (alive) emit toastRequested(t.profilePinSubmitFailed(), true);
    }
    if (!alive) co_return;
    m_pinStored = hasProfileSwitchPin();
    emit changed();
}

// ---- Switcher ------------------------------------------------------------

ProfileSwitcherModel::ProfileSwitcherModel(QObject *parent) : QObject(parent) {
    connect(&activeProfileId(), &ActiveProfileId::valueChanged, this, &ProfileSwitcherModel::changed);
    fireAndForget(load(), kPrefix);
}
ProfileSwitcherModel::~ProfileSwitcherModel() { m_life.end(); }

QCoro::Task<> ProfileSwitcherModel::load() {
    const LifeWatch alive = m_life.watch();
    const auto profiles = co_await listProfiles();
    if (!alive) co_return;
    m_status = profiles ? QStringLiteral("ready") : QStringLiteral("error");
    m_profiles = profiles.value_or(QList<Profile>());
    emit changed();
}

QVariantList ProfileSwitcherModel::profiles() const {
    const QString active = activeProfileId().value();
    QVariantList out;
    for (const Profile &p : m_profiles)
        out.push_back(QVariantMap{{QStringLiteral("id"), p.id},
                                  {QStringLiteral("name"), p.name},
                                  {QStringLiteral("avatarSeed"), avatarArtSeed(p.avatarIndex)},
                                  {QStringLiteral("active"), p.id == active}});
    return out;
}

// Hiding is final for this model: it ends m_life, and setting shown to true does not bring it
// back. A switch still waiting then finds its caller gone, so it opens no prompt and does not
// navigate.
void ProfileSwitcherModel::setShown(bool shown) {
    if (shown || m_life.ended()) return;
    m_life.end();
    emit changed();
}

void ProfileSwitcherModel::select(const QString &profileId) {
    if (shown()) fireAndForget(runSelect(profileId), kPrefix);
}

// The active profile is not changed here. A yes leaves a switch pass for the id, and the
// navigation below leads to that profile's route.
QCoro::Task<> ProfileSwitcherModel::runSelect(QString profileId) {
    const LifeWatch alive = m_life.watch();
    auto confirming = confirmProfileSwitch(profileId, alive);
    const bool ok = co_await std::move(confirming);
    if (!ok || !alive) co_return;
    // The host may close the switcher in response, which can end the model's life; the navigation
    // after it uses only the coroutine's own profileId.
    emit closeRequested();
    goOrReplaceTo(QStringLiteral("/profile/") + Router::encodeSegment(profileId));
}

// Asks for no PIN: the list itself may be seen, and ProfileManagementModel::open asks when a
// profile is to be changed or created.
void ProfileSwitcherModel::manage() {
    emit closeRequested();
    goOrReplaceTo(QStringLiteral("/profiles"));
}

// ---- Active profile name -------------------------------------------------

ActiveProfileNameModel::ActiveProfileNameModel(QObject *parent) : QObject(parent) {
    connect(&activeProfileId(), &ActiveProfileId::valueChanged, this, &ActiveProfileNameModel::changed);
    fireAndForget(load(), kPrefix);
}
ActiveProfileNameModel::~ActiveProfileNameModel() { m_life.end(); }

QCoro::Task<> ActiveProfileNameModel::load() {
    const LifeWatch alive = m_life.watch();
    const auto profiles = co_await listProfiles();
    if (!alive) co_return;
    // Kept as an optional: after a failed listing it stays empty and name() gives an empty string.
    m_profiles = profiles;
    emit changed();
}

// Looked up on each read in the list fetched at construction, so switching profiles changes the
// name without another request. An id that is not in the list gives an empty name.
QString ActiveProfileNameModel::name() const {
    if (!m_profiles) return {};
    for (const Profile &p : *m_profiles)
        if (p.id == activeProfileId().value()) return p.name;
    return {};
}

// ---- Hub -----------------------------------------------------------------

AccountHubModel::AccountHubModel(QObject *parent) : QObject(parent) {}
AccountHubModel::~AccountHubModel() { m_life.end(); }

void AccountHubModel::signOut(bool allDevices) { fireAndForget(runSignOut(allDevices), kPrefix); }

QCoro::Task<> AccountHubModel::runSignOut(bool allDevices) {
    const LifeWatch alive = m_life.watch();
    // If logout throws, the coroutine ends here and the user stays on the current page.
    co_await demoAuthController().logout(allDevices);
    // Home with a history of its own: back never leads into the pages of
    // whoever was signed in.
    if (alive) startAfresh(appRouter(), appHistory(), QStringLiteral("/"));
}

void AccountHubModel::openHub() {
    // Going to the page already shown is skipped.
    if (appRouter().path() != QLatin1String("/auth")) appRouter().go(QStringLiteral("/auth"));
}

void AccountHubModel::openSettings() {
    // The current location is percent-encoded whole, so its own query cannot mix with this one:
    // "/profiles/a?x=1" is passed as "%2Fprofiles%2Fa%3Fx%3D1".
    goOrReplaceTo(QStringLiteral("/settings?from=")
                  + QString::fromLatin1(QUrl::toPercentEncoding(appRouter().location())));
}

bool AccountHubModel::isProfileFamily(const QString &path) {
    for (const char *root : {"/auth", "/profile", "/profiles"}) {
        const QString r = QString::fromLatin1(root);
        // The added slash limits the match to whole segments: "/profiles/new" belongs to the
        // family, "/profilesx" does not. It is also why "/profile" and "/profiles" are listed
        // separately.
        if (path == r || path.startsWith(r + QLatin1Char('/'))) return true;
    }
    return false;
}

void AccountHubModel::goAuthRoute(const QString &target) {
    goAuth(appRouter(), appHistory(), target, appRouter().location());
}

} // namespace vel
