#include "features/profiles/session_follow.h"

#include "core/bootstrap/app_preferences.h"
#include "core/focus/section_focus_registry.h"
#include "core/network/active_profile.h"
#include "core/playback/control/playback_controller.h"
#include "core/playback/control/pending_play.h"
#include "core/storage/preferences_store.h"
#include "core/utils/async.h"
#include "features/auth/auth_repository.h"
#include "features/profiles/maturity.h"
#include "features/profiles/profile.h"

#include <QPointer>

#include <algorithm>
#include <memory>
#include <optional>

namespace vel {

namespace {

const QString kFollowPrefix = QStringLiteral("[profiles] account: ");

std::optional<MediaItem> shownItem(const PlaybackController &playback) {
    if (auto pending = playback.phase().pendingItem()) return *pending;
    const MediaItem &current = playback.currentItem();
    return current.id().isEmpty() ? std::nullopt : std::optional(current);
}

// Where the guest's id is kept once it is no longer the initial one.
const QString kGuestIdKey = QStringLiteral("guest_profile_id");
// No account's profile has it: the service's ids are its own.
const QString kGuestOwnId = QStringLiteral("guest");

// The guest's id now holds an account's data: the guest moves to its own.
void giveUpGuestId(PreferencesStore &preferences) { preferences.setString(kGuestIdKey, kGuestOwnId); }

// The profile an account last used on this device, kept per account so a
// start without the service still knows which of its own to open.
const QString kLastProfilePrefix = QStringLiteral("last_profile_id.");

std::optional<QString> lastUsedProfile(const PreferencesStore &preferences, const QString &userId) {
    const std::optional<QString> kept = preferences.getString(kLastProfilePrefix + userId);
    if (!kept || kept->isEmpty()) return std::nullopt;
    return kept;
}

void rememberProfile(PreferencesStore &preferences, const QString &userId, const QString &profileId) {
    if (profileId.isEmpty() || ActiveProfileId::isUnlisted(profileId)) return;
    if (preferences.getString(kLastProfilePrefix + userId) != profileId)
        preferences.setString(kLastProfilePrefix + userId, profileId);
}

// Where an account works until the service lists its profiles: its own from
// this device, never the id it found in use, which is another's or the guest's.
QString profileUntilListed(const PreferencesStore &preferences, const QString &userId) {
    return lastUsedProfile(preferences, userId).value_or(ActiveProfileId::unlistedIdFor(userId));
}

// Puts the account on one of its listed profiles: the one it last used here
// while that is still its own, else `inUse` (the one in use when the account
// came) when it is its own, else its first. An empty listing leaves the id as
// it is.
void settleOnListedProfile(const QList<Profile> &list, const QString &userId, const QString &inUse,
                           ActiveProfileId &active, PreferencesStore &preferences) {
    const auto owns = [&list](const QString &id) {
        return std::any_of(list.begin(), list.end(), [&](const Profile &p) { return p.id == id; });
    };
    if (owns(guestProfileId(preferences))) giveUpGuestId(preferences);
    if (list.isEmpty()) return;
    const std::optional<QString> last = lastUsedProfile(preferences, userId);
    if (last && owns(*last)) active.setValue(*last);
    else if (owns(inUse)) active.setValue(inUse);
    else if (!owns(active.value())) active.setValue(list.first().id);
    rememberProfile(preferences, userId, active.value());
}

// Raised by every change of account, so a listing answered after the account
// changed again decides nothing.
struct FollowState {
    std::optional<QString> account;
    quint64 generation = 0;
};

// The viewing profile of the account now signed in (see
// settleOnListedProfile), which meanwhile works under profileUntilListed. A
// listing that fails leaves it there. A guest's id among the account's
// profiles (or a listing that cannot tell) is the guest's no more.
QCoro::Task<> adoptAccountProfile(ProfileRepository *profiles, QPointer<ActiveProfileId> active,
                                  QPointer<PreferencesStore> preferences, std::shared_ptr<FollowState> state,
                                  QString inUse, std::function<void()> settled) {
    const quint64 generation = state->generation;
    QList<Profile> list;
    bool listed = true;
    try {
        list = co_await profiles->list();
    } catch (...) {
        listed = false;
    }
    if (!active || !preferences || state->generation != generation) co_return;
    if (!listed) giveUpGuestId(*preferences);
    else if (state->account) settleOnListedProfile(list, *state->account, inUse, *active, *preferences);
    if (settled) settled();
}

// The restored session's profiles, once the service lists them. Decides
// nothing once the account has changed: the follower settles the next one.
QCoro::Task<> settleRestoredProfile(QPointer<AuthRepository> auth, ProfileRepository *profiles,
                                    QPointer<ActiveProfileId> active, QPointer<PreferencesStore> preferences,
                                    QString userId) {
    QList<Profile> list;
    try {
        list = co_await profiles->list();
    } catch (...) {
        co_return; // offline or refused: the profile it last used here stays
    }
    if (!auth || !active || !preferences) co_return;
    const std::optional<Session> now = auth->currentSession();
    if (!now || now->userId != userId) co_return;
    settleOnListedProfile(list, userId, active->value(), *active, *preferences);
}

} // namespace

void closePlayers(PlaybackController &playback, PlayerOverlaySwitch *overlay) {
    playback.closeSessionKeepingSaved();
    if (!overlay) overlay = installedPlayerOverlay();
    if (overlay) overlay->close();
}

QString guestProfileId(const PreferencesStore &preferences) {
    const std::optional<QString> kept = preferences.getString(kGuestIdKey);
    if (!kept) return QString::fromLatin1(ActiveProfileId::kInitialId);
    return kept->isEmpty() ? kGuestOwnId : *kept;
}

void startOnGuestProfile(AuthRepository &auth, PreferencesStore &preferences, ActiveProfileId &active) {
    if (!auth.currentSession()) active.setValue(guestProfileId(preferences));
}

SharedFuture<void> startOnOwnProfile(AuthRepository &auth, ProfileRepository &profiles, PreferencesStore &preferences,
                                     ActiveProfileId &active) {
    const std::optional<Session> session = auth.currentSession();
    if (!session) {
        active.setValue(guestProfileId(preferences));
        SharedFuture<void> done;
        done.setValue();
        return done;
    }
    active.setValue(profileUntilListed(preferences, session->userId));
    return SharedFuture<void>::start(settleRestoredProfile(QPointer<AuthRepository>(&auth), &profiles,
                                                           QPointer<ActiveProfileId>(&active),
                                                           QPointer<PreferencesStore>(&preferences), session->userId));
}

QMetaObject::Connection rememberAccountProfiles(AuthRepository &auth, PreferencesStore &preferences,
                                                ActiveProfileId &active) {
    const QPointer<AuthRepository> source(&auth);
    const QPointer<PreferencesStore> store(&preferences);
    return QObject::connect(&active, &ActiveProfileId::valueChanged, &auth, [source, store](const QString &id) {
        if (!source || !store) return;
        if (const std::optional<Session> session = source->currentSession())
            rememberProfile(*store, session->userId, id);
    });
}

QMetaObject::Connection followSignedInAccount(SessionFollowDeps deps) {
    AuthRepository &auth = deps.auth ? *deps.auth : appAuthRepository();
    if (!deps.profiles) deps.profiles = &appProfileRepository();
    if (!deps.active) deps.active = &activeProfileId();
    if (!deps.playback) deps.playback = &demoPlayback();
    if (!deps.preferences) deps.preferences = &appPreferences();
    const auto accountOf = [&auth]() -> std::optional<QString> {
        const auto session = auth.currentSession();
        return session ? std::optional(session->userId) : std::nullopt;
    };
    auto state = std::make_shared<FollowState>();
    state->account = accountOf();
    // A session restored on the guest's id has written its data there.
    if (state->account && deps.active->value() == guestProfileId(*deps.preferences))
        giveUpGuestId(*deps.preferences);
    return QObject::connect(&auth, &AuthRepository::authState, &auth, [deps, accountOf, state](AuthEvent) {
        const std::optional<QString> now = accountOf();
        if (now == state->account) return;
        const bool hadAccount = state->account.has_value();
        state->account = now;
        ++state->generation;
        if (hadAccount) {
            // The stream was authorised by the session that just ended, and
            // where it left the focus is its own.
            closePlayers(*deps.playback, deps.overlay);
            SectionFocusRegistry::instance().forget();
        }
        if (!now) {
            // The account leaving from the guest's id has left its data there.
            if (hadAccount && deps.active->value() == guestProfileId(*deps.preferences))
                giveUpGuestId(*deps.preferences);
            deps.active->setValue(guestProfileId(*deps.preferences));
            if (deps.settled) deps.settled();
            return;
        }
        const QString inUse = deps.active->value();
        deps.active->setValue(profileUntilListed(*deps.preferences, *now));
        fireAndForget(adoptAccountProfile(deps.profiles, QPointer<ActiveProfileId>(deps.active),
                                          QPointer<PreferencesStore>(deps.preferences), state, inUse, deps.settled),
                      kFollowPrefix);
    });
}

QCoro::Task<> closePlayersBlockedForProfile(PlaybackController *playback, PlayerOverlaySwitch *overlay) {
    PlaybackController &controller = playback ? *playback : demoPlayback();
    const QPointer<PlaybackController> alive(&controller);
    const std::optional<MediaItem> item = shownItem(controller);
    if (!item) co_return;
    const ProfileGateVerdict verdict = co_await resolveProfileGateVerdict(*item);
    if (!alive || verdict == ProfileGateVerdict::Allowed) co_return;
    // Only if it is still what the player shows.
    const std::optional<MediaItem> still = shownItem(controller);
    if (!still || still->id() != item->id()) co_return;
    closePlayers(controller, overlay);
}

} // namespace vel
