#pragma once
// What follows the signed-in account and the viewing profile beyond the
// pages: the players close when the session that authorised the stream ends
// or the account changes, and when the profile switched to may not play what
// is shown; the viewing profile in use always belongs to the account signed
// in, and a guest's to the guest alone, so nobody reads the local playlists,
// history or likes another left under its profile id.

#include "features/library/playlists.h"
#include "core/utils/shared_future.h"

#include <QCoro/QCoroTask>
#include <QMetaObject>
#include <QString>

#include <functional>

namespace vel {

class AuthRepository;
class ActiveProfileId;
class PreferencesStore;
class PlaybackController;
class PlayerOverlaySwitch;
class ProfileRepository;

// Stops playback and closes the full and the mini player for whoever comes
// next; the queue saved for the one who was watching stays theirs.
// A null overlay: the installed one.
void closePlayers(PlaybackController &playback, PlayerOverlaySwitch *overlay);

// The viewing profile id of a guest. A guest starts on the initial id and
// keeps it, with all it holds, until an account that has a profile of that id
// is seen on it; that id's local data is then the account's, and from then on
// a guest uses an id of its own that no account's profile has.
QString guestProfileId(const PreferencesStore &preferences);

// Start-up, once the stored session is restored: nobody signed in, the
// guest's own id is the one in use.
void startOnGuestProfile(AuthRepository &auth, PreferencesStore &preferences, ActiveProfileId &active);

// Start-up, once the stored session is restored and before anything reads
// what a profile holds: a guest on the guest's id; a restored account at once
// on the profile it last used on this device (an id of its own when it has
// none here yet), then, once the service lists its profiles, on that one if
// it is still the account's, else its first. The answer ends when the listing
// has been answered or has failed; the wiring bounds how long it is awaited.
SharedFuture<void> startOnOwnProfile(AuthRepository &auth, ProfileRepository &profiles, PreferencesStore &preferences,
                                     ActiveProfileId &active);

// Remembers, per account, the viewing profile a signed-in account is put on or
// switches to, for its next start. Lasts as long as `auth` (or until
// disconnected).
QMetaObject::Connection rememberAccountProfiles(AuthRepository &auth, PreferencesStore &preferences,
                                                ActiveProfileId &active);

// Start-up, before the stored session is restored: where each identity
// starts when its account comes (see IdentityChange): the guest on the
// guest's id, an account on the one it last used here, else an id of its own.
void installStartingProfiles(PreferencesStore &preferences);

// What moved from an account's private id to its listed profile: the likes
// and playlists still to be sent under that profile.
struct MovedFromUnlisted {
    quint64 generation = 0; // of the change that moved it
    QStringList likes;
    QList<Playlist> playlists;
};
MovedFromUnlisted moveUnlistedMade(PreferencesStore &preferences, const QString &from, const QString &to);

// Sends what an account made under its private id and has just moved to its
// listed profile, as its likes and playlists are sent, once the library's
// services are installed; start-up calls it again once it has installed them.
void sendWhatMovedFromUnlisted();

struct SessionFollowDeps {
    AuthRepository *auth = nullptr;           // null: appAuthRepository()
    ProfileRepository *profiles = nullptr;    // null: appProfileRepository()
    ActiveProfileId *active = nullptr;        // null: activeProfileId()
    PreferencesStore *preferences = nullptr;  // null: appPreferences()
    PlayerOverlaySwitch *overlay = nullptr;   // null: the installed one
    // After the viewing profile was settled for a new account (tests).
    std::function<void()> settled;
};

// Registers with every change of identity for as long as the answer lives (a
// child of the sign-in source; delete it to stop): the players' views close
// at every change, and an account that comes is on the profile it last used
// here (an id of its own when it has none here yet), which a listing that
// fails leaves it on, then, once the service lists its profiles, on that one
// while still its own, else the one in use when it came if its own, else its
// first.
QObject *followSignedInAccount(SessionFollowDeps deps = {});

// After a profile switch, once the restriction cache knows the new profile:
// closes the players when the item shown may not play on it (the verdict
// every play goes through).
QCoro::Task<> closePlayersBlockedForProfile(PlaybackController *playback = nullptr,
                                            PlayerOverlaySwitch *overlay = nullptr);

} // namespace vel
