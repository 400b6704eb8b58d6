#pragma once
// Puts the real download start behind the detail pages' and the player's
// download slots: one item through startItemDownload with the app's sheets and
// toasts, a batch through resolveAndEnqueueBatch into the download store.

#include "core/downloads/single_download.h"

namespace vel {

class DetailRepository;

// The prompts of the running app: the method and quality sheets of the
// window's modal stack, the shell's toasts and the fly-to-downloads dot.
// Without a QML engine every sheet answers as dismissed. `shown` reads
// whether the page or player that asked is still there; none: always.
DownloadPrompts appDownloadPrompts(std::function<bool()> shown = {});

// What the app knows of the item of a download listed again from its file:
// its cached details, or the service's (through `repository`, by default
// the app's). Fails when it can reach neither.
QCoro::Task<std::optional<MediaItem>> lookUpFoundDownload(DownloadItem found, DetailRepository *repository = nullptr);
// Describes the app's store's downloads that know only their file, once the
// cached details are in; not awaited.
void describeFoundDownloadsOfApp();

// Replaces the default slots and wires the download gate to the session,
// the router and the toasts; calling it again does the same again.
void installDetailDownloadHooks();

} // namespace vel
