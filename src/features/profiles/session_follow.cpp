#include "features/profiles/session_follow.h"

#include "core/network/active_profile.h"
#include "core/playback/control/playback_controller.h"
#include "core/playback/control/pending_play.h"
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

// The viewing profile of the account now signed in: its own one stays,
// otherwise its first. A listing that fails leaves the id as it is.
QCoro::Task<> adoptAccountProfile(ProfileRepository *profiles, QPointer<ActiveProfileId> active,
                                  std::function<void()> settled) {
    QList<Profile> list;
    try {
        list = co_await profiles->list();
    } catch (...) {
        if (settled) settled();
        co_return;
    }
    if (!active) co_return;
    const QString inUse = active->value();
    const bool own = std::any_of(list.begin(), list.end(), [&](const Profile &p) { return p.id == inUse; });
    if (!own && !list.isEmpty()) active->setValue(list.first().id);
    if (settled) settled();
}

} // namespace

void closePlayers(PlaybackController &playback, PlayerOverlaySwitch *overlay) {
    playback.closeSession();
    if (!overlay) overlay = installedPlayerOverlay();
    if (overlay) overlay->close();
}

QMetaObject::Connection followSignedInAccount(SessionFollowDeps deps) {
    AuthRepository &auth = deps.auth ? *deps.auth : appAuthRepository();
    if (!deps.profiles) deps.profiles = &appProfileRepository();
    if (!deps.active) deps.active = &activeProfileId();
    if (!deps.playback) deps.playback = &demoPlayback();
    const auto accountOf = [&auth]() -> std::optional<QString> {
        const auto session = auth.currentSession();
        return session ? std::optional(session->userId) : std::nullopt;
    };
    auto remembered = std::make_shared<std::optional<QString>>(accountOf());
    return QObject::connect(&auth, &AuthRepository::authState, &auth, [deps, accountOf, remembered](AuthEvent) {
        const std::optional<QString> now = accountOf();
        if (now == *remembered) return;
        const bool hadAccount = remembered->has_value();
        *remembered = now;
        // The stream was authorised by the session that just ended.
        if (hadAccount) closePlayers(*deps.playback, deps.overlay);
        if (!now) {
            deps.active->setValue(QString::fromLatin1(ActiveProfileId::kInitialId));
            if (deps.settled) deps.settled();
            return;
        }
        fireAndForget(adoptAccountProfile(deps.profiles, QPointer<ActiveProfileId>(deps.active), deps.settled),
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
