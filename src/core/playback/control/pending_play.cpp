/*
 * Takes one play tap through the checks that come before playback and then hands the list to the
 * controller's playAll. playGated fills in the defaults, adopts or begins a PendingPlay and runs
 * runGate, which tries a downloaded file, then the address the item already carries, then a
 * manifest. The request number held by the controller steers it all: after a wait the gate goes on
 * only while its request is the newest. PendingPlay ties that request to the player overlay, so
 * giving up the request also closes a player it opened. The default overlay is one process-wide
 * pointer and must be installed before the play that needs it.
 */
#include "pending_play.h"

#include "app_localizations.h"
#include "manifest_resolution.h"
#include "playback_controller.h"

#include "core/format/copy_tables.h"
#include "core/perf/perf_marks.h"
#include "core/settings/settings_service.h"
#include "core/utils/async.h"
#include "core/utils/logging.h"

#include <QPointer>

#include <algorithm>

namespace vel {

namespace {

// Returns the pointer by reference, so the getter and the installer below share one static.
// Nothing here owns the overlay.
PlayerOverlaySwitch *&overlaySlot() {
    static PlayerOverlaySwitch *overlay = nullptr;
    return overlay;
}

// Asked on the two streaming paths, where it overrides the caller's position with zero. The
// offline path passes startAt on unchanged.
bool startsFromZero(const MediaItem &item) {
    return item.kind() == MediaKind::Song || item.kind() == MediaKind::Album;
}

// What runGate needs, held by value so it lasts across the waits. The pointers are borrowed;
// service may be null, and index must already lie inside items.
struct Gate {
    PlayGateContext context;
    QList<MediaItem> items;
    PlayGateOptions options;
    PlaybackController *playback;
    PlaybackService *service;
    SettingsService *settings;
    qsizetype index;

    // A context without isMounted counts as mounted, which is how playList runs with an empty one.
    bool mounted() const { return !context.isMounted || context.isMounted(); }
    void toast(const QString &text, bool isError) const {
        if (context.showToast) context.showToast(text, isError);
        else emit playback->toastRequested(text, isError);
    }
};

QCoro::Task<> runGate(Gate gate, PendingPlay pending) {
    PlaybackController &playback = *gate.playback;
    // The controller and the settings belong to whoever started the play (the
    // app, or a test rig that may be gone by now): after each wait nothing is
    // touched once one of them has gone, and a request whose controller still
    // stands is settled.
    const QPointer<PlaybackController> playbackAlive(gate.playback);
    // A pending play handed in by the caller may belong to another controller than the gate's, so
    // both are watched.
    const QPointer<PlaybackController> requestAlive(&pending.playback());
    const QPointer<SettingsService> settingsAlive(gate.settings);
    // The controllers are tested first because abandon() goes through the request's controller;
    // only lost settings lead to it.
    const auto gone = [&] {
        if (!playbackAlive || !requestAlive) return true;
        if (settingsAlive) return false;
        pending.abandon();
        return true;
    };
    const MediaItem start = gate.items.at(gate.index);
    const bool isTrailer = gate.options.isTrailer;
    std::optional<Micros> startAt = gate.options.startAt;

    std::optional<OfflinePlayableSource> offline;
    if (!isTrailer && playback.offlinePlayback()) offline = co_await playback.offlinePlayback()(start);
    if (gone()) co_return;

    // A superseded request leaves without settling anything: the phase now belongs to the newer
    // one.
    if (!pending.isCurrent()) co_return;
    if (!gate.mounted()) {
        pending.abandon();
        co_return;
    }

    if (!isTrailer && !gate.options.advisories.isEmpty() && gate.settings->showContentWarnings()) {
        const QString language = gate.settings->languageCode() == QLatin1String("fa") ? QStringLiteral("fa")
                                                                                         : QStringLiteral("en");
        const QString labels = localizedAdvisories(language, gate.options.advisories).join(QStringLiteral(", "));
        gate.toast(playback.localizations()->playbackContentWarningToast(labels), false);
    }

    pending.preparing();

    if (offline) {
        QList<MediaItem> items = gate.items;
        // Only the chosen entry becomes the downloaded one; the rest of the list stays as given.
        items[gate.index] = offline->item;
        PlayAllOptions offlineOptions;
        offlineOptions.playsOffline = true;
        co_await playback.playAll(items, isTrailer, pending.request(), gate.options.shuffle, startAt,
                                  static_cast<int>(gate.index), offlineOptions);
        if (gone()) co_return;
        if (!pending.isCurrent()) co_return;
        // Installed after playAll, because _playCore drops the controller's manifest when it
        // starts. Settling inside playAll keeps the request number, so isCurrent() still holds
        // here unless a newer request came.
        playback.setManifest(offline->manifest);
        co_await pending.presentPlayer();
        co_return;
    }

    // Starts on the item's own address without waiting for a manifest. No manifest is set
    // afterwards, since _playCore fetches one in the background for such a start.
    if (gate.service && canStartOnEmbeddedSource(start, isTrailer, playback.clock().now(), startAt)) {
        if (startsFromZero(start)) startAt = Micros(0);
        PlayAllOptions embeddedOptions;
        embeddedOptions.startOnEmbedded = true;
        co_await playback.playAll(gate.items, isTrailer, pending.request(), gate.options.shuffle, startAt,
                                  static_cast<int>(gate.index), embeddedOptions);
        if (gone()) co_return;
        if (pending.isCurrent()) co_await pending.presentPlayer();
        co_return;
    }

    ManifestResolution resolution;
    bool streamLimit = false;
    bool ageRestricted = false;
    // The handlers only note the refusal, so that the gone() test runs before the controller is
    // touched again.
    try {
        resolution = co_await resolveManifestSource(start, gate.settings->streamingQuality(), gate.service,
                                                    playback.scheduler());
    } catch (const PlaybackStreamLimitExceeded &) {
        streamLimit = true;
    } catch (const PlaybackAgeRestricted &) {
        ageRestricted = true;
    }
    if (gone()) co_return;
    if (streamLimit || ageRestricted) {
        if (!pending.isCurrent()) co_return;
        // Settled before the page is asked about, so a closed page loses only the toast.
        pending.abandon();
        if (!gate.mounted()) co_return;
        const auto texts = playback.localizations();
        if (streamLimit) gate.toast(texts->playbackGateStreamLimitToast(), true);
        else gate.toast(texts->profileContentBlockedToast(), false);
        co_return;
    }
    if (resolution.manifest) perfMark(QStringLiteral("manifest_ok"));

    QList<MediaItem> items = gate.items;
    if (resolution.substituted) {
        items[gate.index] = resolution.item;
        // A substituted item may resume where its manifest says, but only when the caller named no
        // position. Without a usable one it starts at zero.
        if (!startAt) {
            const Micros total =
                resolution.item.source() ? resolution.item.source()->duration() : Micros(0);
            const auto resume = resolution.manifest ? resolution.manifest->resumePosition : std::nullopt;
            startAt = clampResumePosition(resume, total).value_or(Micros(0));
        }
    }
    if (!pending.isCurrent()) co_return;

    if (startsFromZero(start)) startAt = Micros(0);
    PlayAllOptions manifestOptions;
    manifestOptions.manifest = resolution.manifest;
    // Depends on the service and not on the manifest, so a lookup that found nothing differs from
    // one that had no service to ask.
    manifestOptions.manifestResolved = gate.service != nullptr;
    co_await playback.playAll(items, isTrailer, pending.request(), gate.options.shuffle, startAt,
                              static_cast<int>(gate.index), manifestOptions);
    if (gone()) co_return;
    if (!pending.isCurrent()) co_return;
    playback.setManifest(resolution.manifest);
    co_await pending.presentPlayer();
}

} // namespace

PlayerOverlaySwitch *installedPlayerOverlay() { return overlaySlot(); }

void installPlayerOverlay(PlayerOverlaySwitch *overlay) { overlaySlot() = overlay; }

PendingPlay PendingPlay::begin(PlaybackController &playback, PlayerOverlaySwitch *overlay, const MediaItem &item,
                               bool openPlayerNow) {
    // The request comes before the opening: while its phase stands, handleOverlayExpanded leaves
    // the old paused item alone.
    PlayRequestPtr request = playback.beginPlayRequest(item);
    // Stays false for a player that was already open, so abandon() will not close it.
    const bool opened = openPlayerNow && overlay && !overlay->isOpen();
    if (opened) fireAndForget(overlay->open(), QStringLiteral("opening the player failed: "));
    return PendingPlay(&playback, overlay, std::move(request), opened);
}

bool PendingPlay::isCurrent() const { return m_playback->isCurrentRequest(m_request); }

void PendingPlay::preparing() const { m_playback->markPlayRequestPreparing(m_request); }

QCoro::Task<> PendingPlay::presentPlayer() const {
    if (!m_overlay) co_return;
    // A player the user closed during the wait is not forced open again.
    if (m_openedOverlay && !m_overlay->isOpen()) co_return;
    co_await m_overlay->open();
}

void PendingPlay::abandon() const {
    if (!isCurrent()) return;
    m_playback->settlePlayRequest(m_request);
    if (m_openedOverlay && m_overlay) m_overlay->close();
}

QCoro::Task<> playGated(PlayGateContext context, QList<MediaItem> items, PlayGateOptions options) {
    if (items.isEmpty()) {
        // A request the caller has already begun would otherwise keep its phase on show.
        if (options.pendingPlay) options.pendingPlay->abandon();
        co_return;
    }
    PlaybackController *playback = options.playback ? options.playback : &demoPlayback();
    PlayerOverlaySwitch *overlay = options.overlay ? options.overlay : installedPlayerOverlay();
    // With three items, 7 becomes 2 and -1 becomes 0. The empty list was turned away above, so the
    // bounds are in order.
    const qsizetype index = std::clamp<qsizetype>(options.startIndex, 0, items.size() - 1);
    const PendingPlay pending = options.pendingPlay ? *options.pendingPlay
                                                    : PendingPlay::begin(*playback, overlay, items.at(index), false);
    // items moves out here, after the pending play has read its entry. A service given as null
    // stays null; only one not given falls back to the controller's.
    Gate gate{std::move(context),
              std::move(items),
              options,
              playback,
              options.service ? *options.service : playback->playbackService(),
              options.settings ? options.settings : &demoSettings(),
              index};

    const QPointer<PlaybackController> requestAlive(&pending.playback());
    std::exception_ptr failure;
    try {
        co_await runGate(std::move(gate), pending);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Never leave the phase at "preparing" for a request nobody finishes.
        if (requestAlive) pending.abandon();
        std::rethrow_exception(failure);
    }
}

// Checks the whole list before anything starts. Unlike playGated it refuses an index out of range,
// so an empty list fails for any index; true means started, not played.
bool PlaybackController::playList(const QVariantList &values, int startIndex) {
    QList<MediaItem> items;
    for (const QVariant &value : values) {
        if (value.metaType() != QMetaType::fromType<MediaItem>()) {
            qCWarning(lcPlayback) << "playList: an entry is not a media item";
            return false;
        }
        items.push_back(value.value<MediaItem>());
    }
    if (startIndex < 0 || startIndex >= items.size()) {
        qCWarning(lcPlayback) << "playList: no entry at" << startIndex;
        return false;
    }
    PlayGateOptions options;
    options.playback = this;
    options.startIndex = startIndex;
    fireAndForget(playGated({}, std::move(items), std::move(options)), QStringLiteral("play failed: "));
    return true;
}

} // namespace vel
