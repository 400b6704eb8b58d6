/*
 * Takes a play request through its checks in a fixed order: the active profile's verdict on the
 * item that plays first, the play method for a film or series, then an external player or the
 * playback gate. One PendingPlay is carried through the waits. After the verdict and after the
 * method choice the flow checks again that the controller, the settings, the request and the
 * calling view still stand, because any of them may have gone meanwhile. Refusals are told to the
 * user by toast, a dismissed choice ends quietly.
 */
#include "features/profiles/profile_play.h"

#include "core/l10n/l10n_support.h"
#include "core/playback/control/playback_controller.h"
#include "core/playback/session/external_player.h"
#include "core/settings/settings_service.h"
#include "features/profiles/maturity.h"
#include "features/profiles/profile_prompts.h"

#include "app_localizations.h"

#include <QPointer>

namespace vel {

namespace profile_play_detail {
bool isFilmOrSeries(const MediaItem &item) {
    return item.kind() == MediaKind::Movie || item.kind() == MediaKind::Series;
}

// The context's own toast handler comes first; without one the message goes out as a signal of the
// controller, so the controller must still exist when this is called.
void toastTop(const PlayGateContext &context, PlaybackController &playback, const QString &text) {
    if (context.showToast) context.showToast(text, true);
    else emit playback.toastRequested(text, true);
}

// The stored method answers without a prompt unless force is set or it is askEveryTime. No value
// means the prompt was dismissed or the settings went away while it was open, and the caller
// treats both as a cancelled play.
QCoro::Task<std::optional<PlayMethod>> resolvePlayMethod(SettingsService *settings, bool force) {
    std::optional<PlayMethod> method;
    if (!force && settings->playMethod() != PlayMethod::askEveryTime) {
        method = settings->playMethod();
        co_return method;
    }
    // The settings object belongs to the caller and may be destroyed while the prompt is open; the
    // QPointer then reads null and the write below is skipped.
    const QPointer<SettingsService> alive(settings);
    auto asking = profilePrompts().choosePlayMethod();
    const auto chosen = co_await std::move(asking);
    if (!chosen || !alive) co_return method;
    if (chosen->second) settings->setPlayMethod(chosen->first);
    method = chosen->first;
    co_return method;
}

ExternalPlayerApp externalAppFor(PlayMethod method) {
    switch (method) {
    case PlayMethod::mxPlayer: return ExternalPlayerApp::mxPlayer;
    case PlayMethod::kmPlayer: return ExternalPlayerApp::kmPlayer;
    default: return ExternalPlayerApp::vlc;
    }
}
} // namespace profile_play_detail

using namespace profile_play_detail;

bool opensPlayerOnTap(const MediaItem &item, const PlaybackController &, const SettingsService &settings,
                      bool forcePlayMethodChoice, bool) {
    // Only the item's kind, the force flag and the stored method decide; the two unnamed
    // parameters have no influence.
    if (isFilmOrSeries(item) && (forcePlayMethodChoice || settings.playMethod() != PlayMethod::builtIn)) return false;
    return true;
}

QCoro::Task<> playGatedForProfile(PlayGateContext context, QList<MediaItem> items, ProfilePlayOptions options) {
    if (items.isEmpty()) {
        // A request the caller has already begun must be settled even though there is nothing to
        // play.
        if (options.pendingPlay) options.pendingPlay->abandon();
        co_return;
    }
    PlaybackController &playback = options.playback ? *options.playback : demoPlayback();
    SettingsService *settings = options.settings ? options.settings : &demoSettings();
    // With three items a startIndex of 7 becomes 2 and -1 becomes 0. The empty list has to be
    // turned away first, since std::clamp needs an upper bound not below the lower one.
    const int index = std::clamp(options.startIndex, 0, int(items.size()) - 1);
    const MediaItem first = items.at(index);
    // A request begun by the caller is carried on; otherwise one begins here, before the first
    // wait.
    const PendingPlay pending =
        options.pendingPlay
            ? *options.pendingPlay
            : PendingPlay::begin(playback, installedPlayerOverlay(), first,
                                 opensPlayerOnTap(first, playback, *settings, options.forcePlayMethodChoice,
                                                  options.isTrailer));
    const auto mounted = [&context] { return !context.isMounted || context.isMounted(); };
    // Both belong to whoever started the play and may go while a prompt or
    // the profile check waits; a request whose controller stands is settled.
    const QPointer<PlaybackController> playbackAlive(&playback);
    const QPointer<SettingsService> settingsAlive(settings);
    // The controller is tested first: once it is gone the request is left untouched, while lost
    // settings alone still abandon it.
    const auto gone = [&] {
        if (!playbackAlive) return true;
        if (settingsAlive) return false;
        pending.abandon();
        return true;
    };

    auto judging = resolveProfileGateVerdict(first);
    const ProfileGateVerdict verdict = co_await std::move(judging);
    if (gone()) co_return;
    if (!pending.isCurrent()) co_return;
    if (!mounted()) {
        pending.abandon();
        co_return;
    }
    const AppLocalizations &t = currentLocalizations();
    if (verdict == ProfileGateVerdict::Unverified) {
        pending.abandon();
        toastTop(context, playback, t.profileUnverifiedToast());
        co_return;
    }
    if (verdict == ProfileGateVerdict::Blocked) {
        pending.abandon();
        toastTop(context, playback, t.profileBlockedToast());
        co_return;
    }
    if (isFilmOrSeries(first)) {
        auto choosing = resolvePlayMethod(settings, options.forcePlayMethodChoice);
        const std::optional<PlayMethod> method = co_await std::move(choosing);
        if (gone()) co_return;
        if (!pending.isCurrent()) co_return;
        if (!mounted() || !method) {
            pending.abandon();
            co_return;
        }
        if (*method != PlayMethod::builtIn) {
            // The built-in player will not play this item, so its request ends before the handoff
            // starts.
            pending.abandon();
            auto handing = externalPlayerHandoff().openInExternalPlayer(first.id(), externalAppFor(*method));
            const ExternalHandoffOutcome outcome = co_await std::move(handing);
            if (outcome == ExternalHandoffOutcome::ageRestricted && mounted() && !gone())
                toastTop(context, playback, t.profileBlockedToast());
            co_return;
        }
    }
    PlayGateOptions gate;
    gate.advisories = options.advisories;
    gate.isTrailer = options.isTrailer;
    gate.pendingPlay = pending;
    gate.playback = &playback;
    gate.shuffle = options.shuffle;
    gate.startAt = options.startAt;
    // The clamped index, so that the gate starts at the very item the verdict was given for.
    gate.startIndex = index;
    gate.settings = settings;
    auto playing = playGated(context, items, gate);
    co_await std::move(playing);
}

} // namespace vel
