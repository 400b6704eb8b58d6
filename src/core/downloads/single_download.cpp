/*
 * Takes one item from a tap to a queued transfer or an external hand-off, and tells the user how
 * it went. startItemDownload asks the gate, then runs pickQualityAndEnqueueDownload inside
 * runSingleDownload, which turns the outcome into a toast. The inner flow settles the download
 * method, fetches the manifest, picks a quality and then either enqueues in the store or
 * dispatches the address. Because it waits at several points, it checks again after them that the
 * page, the store and the settings still exist. A built-in download that was accepted is also
 * watched for a later failure.
 */
#include "core/downloads/single_download.h"

#include "core/downloads/download_actions.h"
#include "core/downloads/download_source.h"
#include "core/downloads/external_download.h"
#include "core/format/copy_tables.h"
#include "core/format/localized.h"
#include "core/l10n/l10n_support.h"
#include "core/models/series_models.h"
#include "core/platform/platform_ports.h"
#include "core/playback/data/playback_service.h"
#include "core/playback/queue/offline_playback.h"
#include "core/settings/settings_service.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace vel {
namespace {

// The app's own services in place of the members left null.
struct ResolvedDeps {
    // The references do not keep anything alive, so callers check the store and settings again
    // after a wait. Only the service may stay null, and that selects the path without a manifest.
    DownloadStore &store;
    SettingsService &settings;
    PlaybackService *service;
    ExternalDownloadDispatcher &dispatcher;
};

// Built on the first call and kept for the whole process, since callers hold it by reference.
ExternalDownloadDispatcher &appDispatcher() {
    static ExternalDownloadDispatcher dispatcher(externalLinkPort());
    return dispatcher;
}

ResolvedDeps resolve(const SingleDownloadDeps &deps) {
    return {deps.store ? *deps.store : downloadStore(), deps.settings ? *deps.settings : demoSettings(), deps.service,
            deps.dispatcher ? *deps.dispatcher : appDispatcher()};
}

// A transfer that the store took and that fails later (the origin refuses
// it, every attempt runs dry) is told where it was started, as a refusal at
// the start would be: once, and only while the page is still there. The
// watch ends with that, or when the download finishes, is cancelled or goes.
void tellWhenTransferFails(DownloadStore &store, const QString &id, const QString &title, DownloadPrompts prompts,
                           const AppLocalizations *texts) {
    // Without a toast there is nobody to tell, so no watch is set up.
    if (!prompts.toast) return;
    // The watch is a child of the store and the context of both the connection and the timer, so
    // deleting it ends both, and it cannot outlive the store.
    auto *watch = new QObject(&store);
    // The flag is shared because the connection and the timer each hold their own copy of the
    // check. It also silences calls that arrive before deleteLater takes effect, which keeps the
    // toast to one.
    auto over = std::make_shared<bool>(false);
    // Each published state in turn, so a failure after a cancel is not
    // mistaken for the cancelled download failing.
    const auto check = [watch, over, id, title, prompts, texts](const DownloadSnapshot &items) {
        if (*over) return;
        const auto found = std::find_if(items.begin(), items.end(),
                                        [&](const DownloadItemPtr &item) { return item && item->id == id; });
        // A record that is gone counts as cancelled, which ends the watch without a word.
        const DownloadItemStatus status = found != items.end() ? (*found)->status : DownloadItemStatus::canceled;
        if (status == DownloadItemStatus::failed || status == DownloadItemStatus::integrityFailed) {
            if (prompts.isMounted()) {
                const AppLocalizations &t = texts ? *texts : currentLocalizations();
                prompts.toast(t.singleDownloadFailed(title), true);
            }
        } else if (status != DownloadItemStatus::done && status != DownloadItemStatus::canceled) {
            // Still waiting, running or paused: the watch stays for the next snapshot.
            return;
        }
        *over = true;
        watch->deleteLater();
    };
    QObject::connect(&store, &DownloadStore::snapshots, watch, check);
    // An engine that refused the task at once has failed it already: judged
    // on the state of now, told after the start's own toast, not under it.
    QTimer::singleShot(0, watch, [check, now = store.items()] { check(now); });
}

// Maps the hand-off to an outcome: a missing or empty address fails before anything opens, and a
// browser launch can fail too. The manager's launch result is ignored, so that case reports
// external.
SingleDownloadOutcome dispatchExternalDownload(DownloadMethod method, const std::optional<QString> &url,
                                               ExternalDownloadDispatcher &dispatcher, BrowserHandoff &handoff) {
    if (!url || url->isEmpty()) return SingleDownloadOutcome::failed;
    switch (method) {
    case DownloadMethod::browser:
        // Whatever was opened early for the browser is closed before the dispatcher opens the real
        // address.
        handoff.closeUnused();
        return dispatcher.launchBrowser(*url) == ExternalDownloadOutcome::failed ? SingleDownloadOutcome::failed
                                                                                 : SingleDownloadOutcome::external;
    case DownloadMethod::adm:
        (void)dispatcher.launchAdm(*url);
        return SingleDownloadOutcome::external;
    default:
        return SingleDownloadOutcome::external;
    }
}

// Gives the stored method unless a choice is forced or the setting is to ask each time. An empty
// result means no chooser was available, the user dismissed it, or the settings went away
// meanwhile; the caller treats all three as cancelled.
QCoro::Task<std::optional<DownloadMethod>> resolveDownloadMethod(DownloadPrompts prompts, bool force,
                                                                 SettingsService *settings) {
    const DownloadMethod setting = settings->downloadMethod();
    if (!force && setting != DownloadMethod::askEveryTime) co_return setting;
    if (!prompts.chooseMethod) co_return std::nullopt;
    const QPointer<SettingsService> alive(settings);
    const std::optional<DownloadMethodChoice> choice = co_await prompts.chooseMethod();
    if (!choice || !alive) co_return std::nullopt;
    // Only a choice the user asked to remember changes the setting; otherwise it holds for this
    // download alone.
    if (choice->remember) settings->setDownloadMethod(choice->method);
    const std::optional<DownloadMethod> chosen = choice->method;
    co_return chosen;
}

QCoro::Task<SingleDownloadOutcome> pickQualityAndEnqueue(DownloadPrompts prompts, MediaItem item,
                                                         SingleDownloadDeps deps, SingleDownloadRequest request,
                                                         BrowserHandoff *handoff) {
    // These references are used across every wait below, so each use after one must follow a
    // liveness check.
    ResolvedDeps services = resolve(deps);
    // The page's own liveness is `prompts.isMounted`; the store and the
    // settings are checked here, since the page's answer says nothing of them.
    const QPointer<DownloadStore> storeAlive(&services.store);
    const QPointer<SettingsService> settingsAlive(&services.settings);
    const auto alive = [&] { return storeAlive && settingsAlive; };
    const std::optional<DownloadMethod> method =
        co_await resolveDownloadMethod(prompts, request.forceMethodChoice, &services.settings);
    if (!alive() || !method || !prompts.isMounted()) co_return SingleDownloadOutcome::cancelled;
    // When the method came from the chooser, this is the first point at which the browser is known
    // to be wanted.
    if (*method == DownloadMethod::browser) handoff->open();

    // With no playback service there is no list of qualities to offer, so the quality from the
    // settings is resolved directly and the picker is skipped.
    if (!services.service) {
        if (*method == DownloadMethod::builtIn) {
            const bool queued = co_await resolveAndEnqueueDownload(
                services.store, item, services.settings.downloadQuality(), nullptr, services.settings,
                {request.seriesId, request.seasonNumber, request.episodeNumber});
            if (queued && storeAlive) tellWhenTransferFails(services.store, item.id(), item.title(), prompts, deps.texts);
            co_return queued ? SingleDownloadOutcome::enqueued : SingleDownloadOutcome::failed;
        }
        const ResolvedDownloadSource source =
            co_await resolveDownloadSource(item, services.settings.downloadQuality(), nullptr);
        if (!alive()) co_return SingleDownloadOutcome::cancelled;
        co_return dispatchExternalDownload(*method, source.url, services.dispatcher, *handoff);
    }

    // The stream limit and age restriction leave the manifest null, which later leads to a failed
    // outcome. Any other exception passes up to the caller, which closes the hand-off and
    // rethrows.
    PlaybackManifestPtr manifest;
    try {
        manifest = co_await services.service->manifest(item.id(), false);
    } catch (const PlaybackStreamLimitExceeded &) {
    } catch (const PlaybackAgeRestricted &) {
    }
    if (!alive()) co_return SingleDownloadOutcome::cancelled;
    const QList<ManifestDownloadQuality> qualities = manifest ? manifest->downloadQualities : QList<ManifestDownloadQuality>{};

    std::optional<ManifestDownloadQuality> chosen;
    // Nothing to ask with fewer than two qualities or with audio: the best match for the setting
    // is taken, or else the first one listed. An empty list may leave nothing chosen.
    if (qualities.size() < 2 || (manifest && manifest->isAudio())) {
        if (manifest) chosen = manifest->bestDownloadFor(services.settings.downloadQuality());
        if (!chosen && !qualities.isEmpty()) chosen = qualities.first();
    } else {
        if (!prompts.isMounted()) co_return SingleDownloadOutcome::cancelled;
        const bool browser = *method == DownloadMethod::browser;
        // The early hand-off is closed while the picker is up and opened again from beforeClose,
        // once the user has picked.
        if (browser) handoff->closeUnused();
        QList<DownloadQuality> options;
        for (const ManifestDownloadQuality &q : qualities)
            options.append({qualityLabel(q.quality), q.url.toString(), q.sizeBytes});
        std::function<void(const DownloadQuality &)> beforeClose;
        if (browser) beforeClose = [handoff](const DownloadQuality &) { handoff->open(); };
        // Stays empty when the user dismisses the picker or there is none, and both end as
        // cancelled.
        std::optional<DownloadQuality> picked;
        if (prompts.pickQuality) picked = co_await prompts.pickQuality(options, beforeClose);
        if (!alive() || !picked) co_return SingleDownloadOutcome::cancelled;
        // The picker returns only its own option type, so the manifest entry is found again by
        // address. If two entries share an address the first wins, and if none matches the first
        // quality stands.
        chosen = qualities.first();
        for (const ManifestDownloadQuality &q : qualities) {
            if (q.url.toString() == picked->url) {
                chosen = q;
                break;
            }
        }
    }

    if (*method != DownloadMethod::builtIn) {
        // With no quality chosen the address stays empty, and the dispatch reports a failure.
        const std::optional<QString> url = chosen ? std::optional(chosen->url.toString()) : std::nullopt;
        co_return dispatchExternalDownload(*method, url, services.dispatcher, *handoff);
    }

    DownloadItemOptions options;
    options.seriesId = request.seriesId;
    options.seasonNumber = request.seasonNumber;
    options.episodeNumber = request.episodeNumber;
    // An unknown size is passed on as 0.
    options.expectedBytes = chosen ? chosen->sizeBytes.value_or(0) : 0;
    options.quality = coarseQualityBucket(chosen ? chosen->quality : QString());
    QList<SubtitleTrack> subtitles;
    if (manifest) {
        for (const ManifestSubtitle &s : manifest->subtitles)
            subtitles.append({s.url.toString(), s.format, s.language});
    }
    const DownloadItem built = mediaItemToDownloadItem(item, options);
    // Without a file the store keeps the item as failed for lack of an
    // address, where a retry asks the service again; the error toast is the
    // only word the user gets of it.
    const QString url = chosen ? chosen->url.toString() : QString();
    co_await services.store.enqueue(built, services.settings.wifiOnlyDownloads(), subtitles, url);
    // The failure is returned only after the enqueue, so the record exists for a later retry. No
    // watch is started, because the failed outcome already brings its own toast.
    if (!chosen) co_return SingleDownloadOutcome::failed;
    if (storeAlive) tellWhenTransferFails(services.store, built.id, item.title(), prompts, deps.texts);
    co_return SingleDownloadOutcome::enqueued;
}

} // namespace

// A finished record settles the answer at once, while an active one is only remembered in case a
// finished one follows. Failed and cancelled records change nothing: paused then failed gives
// inProgress, and paused then done gives downloaded.
ItemDownloadState itemDownloadStateFor(const QString &mediaId, const DownloadSnapshot &downloads) {
    ItemDownloadState state = ItemDownloadState::none;
    for (const DownloadItemPtr &record : downloads) {
        if (!record || record->mediaId != mediaId) continue;
        switch (record->status) {
        case DownloadItemStatus::done:
            return ItemDownloadState::downloaded;
        case DownloadItemStatus::resolving:
        case DownloadItemStatus::queued:
        case DownloadItemStatus::downloading:
        case DownloadItemStatus::paused:
            state = ItemDownloadState::inProgress;
            break;
        default:
            break;
        }
    }
    return state;
}

// Builds an item that has the episode's id, title and source but the series' title and kind. The
// art seed is shifted by the episode number, so a series seed of 40 gives episode 3 the seed 43.
MediaItem episodeDownloadMediaItem(const MediaItem &seriesItem, const Episode &episode, const AppLocalizations &texts) {
    const QString number = localizeDigits(QString::number(episode.episodeNumber()), texts);
    MediaItem::Extras extras;
    extras.source = episode.source();
    return MediaItem(episode.id(), texts.episodeDownloadTitle(number, episode.title()), seriesItem.title(),
                     seriesItem.kind(), seriesItem.artSeed() + episode.episodeNumber(), std::move(extras));
}

QCoro::Task<SingleDownloadOutcome> runSingleDownload(DownloadPrompts prompts,
                                                     std::function<QCoro::Task<SingleDownloadOutcome>()> run,
                                                     QString title, const AppLocalizations *texts) {
    // Taken before the run starts, because the bulb fires from this point only after the waits are
    // over.
    const std::optional<QPointF> origin = prompts.takeOrigin ? prompts.takeOrigin() : std::nullopt;
    const SingleDownloadOutcome outcome = co_await run();
    // The outcome is still returned when the page has gone; only the toast and the bulb are
    // dropped.
    if (!prompts.isMounted()) co_return outcome;
    const AppLocalizations &t = texts ? *texts : currentLocalizations();
    // Cancelled and external outcomes show nothing here.
    if (outcome == SingleDownloadOutcome::enqueued) {
        if (prompts.toast) prompts.toast(t.singleDownloadStarted(title), false);
        if (prompts.fireBulb) prompts.fireBulb(origin);
    } else if (outcome == SingleDownloadOutcome::failed) {
        if (prompts.toast) prompts.toast(t.singleDownloadFailed(title), true);
    }
    co_return outcome;
}

QCoro::Task<SingleDownloadOutcome> pickQualityAndEnqueueDownload(DownloadPrompts prompts, MediaItem item,
                                                                 SingleDownloadDeps deps,
                                                                 SingleDownloadRequest request) {
    // Lives in this coroutine's frame, which outlasts the awaited inner call, so the raw pointer
    // passed down stays valid, also inside beforeClose.
    BrowserHandoff handoff;
    SettingsService &settings = deps.settings ? *deps.settings : demoSettings();
    // Before the first wait, while the tap still counts as the user's gesture.
    if (!request.forceMethodChoice && settings.downloadMethod() == DownloadMethod::browser) handoff.open();
    try {
        const SingleDownloadOutcome outcome =
            co_await pickQualityAndEnqueue(std::move(prompts), std::move(item), deps, std::move(request), &handoff);
        // Run on the normal and the throwing path alike, so an early opening that was never used
        // does not stay behind after a cancel or an error.
        handoff.closeUnused();
        co_return outcome;
    } catch (...) {
        handoff.closeUnused();
        throw;
    }
}

// An empty result means the gate refused and nothing was started, which differs from a cancelled
// outcome after the flow began.
QCoro::Task<std::optional<SingleDownloadOutcome>> startItemDownload(DownloadPrompts prompts, MediaItem item,
                                                                    SingleDownloadDeps deps,
                                                                    SingleDownloadRequest request) {
    DownloadGate &gate = deps.gate ? *deps.gate : downloadGate();
    // The callback comes before canDownload is asked, and only when a missing sign-in is what
    // blocks the item.
    if (request.beforeRedirect && gate.downloadBlockReasonFor(item) == DownloadBlockReason::unauthenticated)
        request.beforeRedirect();
    if (!gate.canDownload(item)) co_return std::nullopt;
    const QString title = item.title();
    // The lambda is a plain function, not a coroutine: it copies its captures into the callee's
    // by-value parameters, so the task does not depend on the lambda afterwards.
    auto run = [prompts, item, deps, request]() {
        return pickQualityAndEnqueueDownload(prompts, item, deps, request);
    };
    const SingleDownloadOutcome outcome = co_await runSingleDownload(prompts, run, title, deps.texts);
    const std::optional<SingleDownloadOutcome> answer = outcome;
    co_return answer;
}

} // namespace vel
