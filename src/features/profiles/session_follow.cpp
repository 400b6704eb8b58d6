#include "features/profiles/session_follow.h"

#include "core/bootstrap/app_preferences.h"
#include "core/focus/section_focus_registry.h"
#include "core/network/active_profile.h"
#include "core/network/identity_change.h"
#include "core/playback/control/playback_controller.h"
#include "core/playback/control/pending_play.h"
#include "core/storage/preferences_store.h"
#include "core/utils/async.h"
#include "core/utils/logging.h"
#include "features/auth/auth_repository.h"
#include "features/profiles/maturity.h"
#include "features/profiles/profile.h"
#include "features/profiles/profile_pin.h"
#include "features/library/favorites.h"
#include "features/library/library_store.h"
#include "features/library/playlists.h"
#include "features/library/watchlist.h"
#include "core/playback/queue/queue_store.h"

#include <QCoreApplication>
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

// What moved from an account's private id to its listed profile, to reach the
// service as a like or a playlist made there does, with that profile's id.
// What was sent from the private id went under that id, which the service
// never lists again.
std::optional<MovedFromUnlisted> &movedToSend() {
    static std::optional<MovedFromUnlisted> moved;
    return moved;
}

QCoro::Task<> sendMoved(MovedFromUnlisted moved) {
    // Once the identity changes again, a request would carry another's id.
    const auto stillOurs = [generation = moved.generation] { return identityChange().generation() == generation; };
    for (const QString &id : moved.likes) {
        if (!stillOurs()) co_return;
        // The local list keeps no kind: read as the save toggle reads one it
        // was not told.
        (void)co_await syncFavoriteToggleRemote(FavoriteMediaType::Song, id, true);
    }
    RemotePlaylistService *remote = remotePlaylistService();
    if (!remote) co_return;
    const LifeWatch alive = remote->life();
    for (const Playlist &playlist : moved.playlists) {
        try {
            if (!stillOurs() || !alive) co_return;
            const QString remoteId = co_await ensureRemotePlaylistId(remote, playlist);
            for (const QString &item : playlist.itemIds) {
                if (!stillOurs() || !alive) co_return;
                (void)co_await remote->addItem(remoteId, item);
            }
        } catch (...) {
            printWithPrefix(QStringLiteral("[profiles] unlisted playlist: "),
                            describeException(std::current_exception()));
        }
    }
}

} // namespace

// What an account made here while its profiles could not be listed (its
// likes, list, playlists, history and queue under its private id) becomes the
// listed profile's it settles on; the private keys go. Where that profile
// already holds playlists or history here, the private ones are kept as they
// are; its own saved queue wins over the private one. The mirrors the
// private id recorded are the private id's on the service: they go, so the
// listed profile makes its own.
MovedFromUnlisted moveUnlistedMade(PreferencesStore &preferences, const QString &from, const QString &to) {
    MovedFromUnlisted moved;
    for (const QString &prefix : {FavoritesService::kKeyPrefix, WatchlistService::kKeyPrefix}) {
        ProfileIdList list(&preferences, prefix);
        for (const QString &id : list.ids(from)) {
            list.add(to, id);
            if (prefix == FavoritesService::kKeyPrefix && !FavoritesService::isFollowId(id)) moved.likes << id;
        }
    }
    bool playlistsMoved = false;
    bool playlistsKept = false;
    for (const QString &prefix : {FavoritesService::kKeyPrefix, WatchlistService::kKeyPrefix,
                                  PlaylistService::kKeyPrefix, QStringLiteral("history."), QueueStore::keyFor(QString())}) {
        const std::optional<QString> made = preferences.getString(prefix + from);
        const bool merged = prefix == FavoritesService::kKeyPrefix || prefix == WatchlistService::kKeyPrefix;
        if (made && !merged && preferences.contains(prefix + to) && prefix != QueueStore::keyFor(QString())) {
            // Playlists and history of both cannot be joined record by record
            // here: the private ones stay where they are rather than be lost.
            playlistsKept = playlistsKept || prefix == PlaylistService::kKeyPrefix;
            continue;
        }
        if (made && !merged && !preferences.contains(prefix + to)) {
            preferences.setString(prefix + to, *made);
            playlistsMoved = playlistsMoved || prefix == PlaylistService::kKeyPrefix;
        }
        preferences.remove(prefix + from);
    }
    if (!playlistsKept) preferences.remove(QStringLiteral("playlist_remote_ids.") + from);
    if (playlistsMoved) {
        PlaylistService reader;
        reader.hydrate(&preferences, to);
        moved.playlists = reader.playlists();
    }
    return moved;
}

namespace {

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
    QString target = active.value();
    if (last && owns(*last)) target = *last;
    else if (owns(inUse)) target = inUse;
    else if (!owns(target)) target = list.first().id;
    // A profile the account was on here that the service lists no more counts
    // as restricted: it is left for an unrestricted one only through the exit
    // PIN, which nobody gives at a start. Until someone does, the account is on
    // a restricted profile of its own, else stays behind the lock where it is.
    const QString from = active.value();
    if (!ActiveProfileId::isUnlisted(from) && hasProfileSwitchPin() &&
        switchCrossesProfileLock(from, std::optional(list), target)) {
        const auto restricted =
            std::find_if(list.begin(), list.end(), [](const Profile &p) { return isRestrictedProfile(p); });
        target = restricted != list.end() ? restricted->id : from;
    }
    if (from == ActiveProfileId::unlistedIdFor(userId) && target != from) {
        // Moved once the id has, so nothing pending of the private id (the
        // queue a change writes when it leaves) is written back under it.
        const QPointer<PreferencesStore> store(&preferences);
        identityChange().switchProfile(target, [store, from, target] {
            if (!store) return;
            MovedFromUnlisted moved = moveUnlistedMade(*store, from, target);
            moved.generation = identityChange().generation();
            movedToSend() = std::move(moved);
            // Sent once the change has run whole.
            QMetaObject::invokeMethod(QCoreApplication::instance(), &sendWhatMovedFromUnlisted, Qt::QueuedConnection);
        });
    } else {
        active.setValue(target);
    }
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
    // Unlisted, the account works on an id of its own: the guest's stays the
    // guest's.
    if (listed && state->account) settleOnListedProfile(list, *state->account, inUse, *active, *preferences);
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

void sendWhatMovedFromUnlisted() {
    std::optional<MovedFromUnlisted> &moved = movedToSend();
    // Until start-up has installed the library's services, which then call this.
    if (!moved || (!remoteFavoritesService() && !remotePlaylistService())) return;
    MovedFromUnlisted taken = std::move(*moved);
    moved.reset();
    if (taken.generation != identityChange().generation()) return;
    fireAndForget(sendMoved(std::move(taken)), QStringLiteral("[profiles] unlisted: "));
}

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

void installStartingProfiles(PreferencesStore &preferences) {
    const QPointer<PreferencesStore> store(&preferences);
    identityChange().setStartingProfile([store](const IdentityMove &move) -> QString {
        if (!store) return move.fromProfile;
        if (!move.toAccount) {
            // The account leaving from the guest's id has left its data there.
            if (move.fromAccount && move.fromProfile == guestProfileId(*store)) giveUpGuestId(*store);
            return guestProfileId(*store);
        }
        return profileUntilListed(*store, *move.toAccount);
    });
}

QObject *followSignedInAccount(SessionFollowDeps deps) {
    AuthRepository &auth = deps.auth ? *deps.auth : appAuthRepository();
    if (!deps.profiles) deps.profiles = &appProfileRepository();
    if (!deps.active) deps.active = &activeProfileId();
    if (!deps.preferences) deps.preferences = &appPreferences();
    installStartingProfiles(*deps.preferences);
    auto state = std::make_shared<FollowState>();
    if (const auto session = auth.currentSession()) state->account = session->userId;
    // A session restored on the guest's id has written its data there.
    if (state->account && deps.active->value() == guestProfileId(*deps.preferences))
        giveUpGuestId(*deps.preferences);
    // The players and what they held are closed by the change itself; here the
    // account's own viewing profile is found once the service lists them.
    auto *following = new QObject(&auth);
    identityChange().hold(IdentityChange::Step::Stop, following, [deps](const IdentityMove &move) {
        // What they showed is unloaded.
        if (PlayerOverlaySwitch *overlay = deps.overlay ? deps.overlay : installedPlayerOverlay()) overlay->close();
        // Where an account that leaves left the focus is its own.
        if (move.accountChanges() && move.fromAccount) SectionFocusRegistry::instance().forget();
    });
    identityChange().hold(IdentityChange::Step::Enter, following, [deps, state](const IdentityMove &move) {
        if (!move.accountChanges()) return;
        state->account = move.toAccount;
        ++state->generation;
        if (!move.toAccount) {
            if (deps.settled) deps.settled();
            return;
        }
        fireAndForget(adoptAccountProfile(deps.profiles, QPointer<ActiveProfileId>(deps.active),
                                          QPointer<PreferencesStore>(deps.preferences), state, move.fromProfile,
                                          deps.settled),
                      kFollowPrefix);
    });
    return following;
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
