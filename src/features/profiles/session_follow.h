#pragma once
// What follows the signed-in account and the viewing profile beyond the
// pages: the players close when the session that authorised the stream ends
// or the account changes, and when the profile switched to may not play what
// is shown; the viewing profile in use always belongs to the account signed
// in (a guest goes back to the initial id), so no account reads the local
// playlists, history or likes another left under its profile id.

#include <QCoro/QCoroTask>
#include <QMetaObject>

#include <functional>

namespace vel {

class AuthRepository;
class ActiveProfileId;
class PlaybackController;
class PlayerOverlaySwitch;
class ProfileRepository;

// Stops playback, forgets the saved session and closes the full and the mini
// player.
// A null overlay: the installed one.
void closePlayers(PlaybackController &playback, PlayerOverlaySwitch *overlay);

struct SessionFollowDeps {
    AuthRepository *auth = nullptr;           // null: appAuthRepository()
    ProfileRepository *profiles = nullptr;    // null: appProfileRepository()
    ActiveProfileId *active = nullptr;        // null: activeProfileId()
    PlaybackController *playback = nullptr;   // null: demoPlayback()
    PlayerOverlaySwitch *overlay = nullptr;   // null: the installed one
    // After the viewing profile was settled for a new account (tests).
    std::function<void()> settled;
};

// Listens to the sign-in source for good (disconnect the answer to stop):
// whenever the signed-in account changes (a sign-out, another account) the
// players close; a guest gets the initial profile id, a signed-in account
// its first profile unless the one in use is already its own.
QMetaObject::Connection followSignedInAccount(SessionFollowDeps deps = {});

// After a profile switch, once the restriction cache knows the new profile:
// closes the players when the item shown may not play on it (the verdict
// every play goes through).
QCoro::Task<> closePlayersBlockedForProfile(PlaybackController *playback = nullptr,
                                            PlayerOverlaySwitch *overlay = nullptr);

} // namespace vel
