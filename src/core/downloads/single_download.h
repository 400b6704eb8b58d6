#pragma once
// One item's download started by a person on a detail page or in the player:
// the download gate, the method and quality choices, the store or an outside
// program, and the toast and fly-to-downloads feedback. Also whether an item
// is downloaded and the record of a series episode.

#include "core/downloads/download_store.h"
#include "core/models/media_item.h"
#include "core/settings/settings_enums.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointF>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace vel {

class AppLocalizations;
class DownloadGate;
class Episode;
class ExternalDownloadDispatcher;
class PlaybackService;
class SettingsService;

enum class ItemDownloadState { none, inProgress, downloaded };
enum class SingleDownloadOutcome { enqueued, external, cancelled, failed };

// A done record wins wherever it stands; otherwise any live record (resolving,
// queued, downloading, paused) makes the item in progress.
ItemDownloadState itemDownloadStateFor(const QString &mediaId, const DownloadSnapshot &downloads);

// "E3 — Title" (Persian "قسمت ۳ — Title") under the series' title, kind and art.
MediaItem episodeDownloadMediaItem(const MediaItem &seriesItem, const Episode &episode, const AppLocalizations &texts);

// One offered file of the quality picker.
struct DownloadQuality {
    QString label;
    QString url;
    std::optional<std::int64_t> sizeBytes;
    bool operator==(const DownloadQuality &) const = default;
};

struct DownloadMethodChoice {
    DownloadMethod method = DownloadMethod::builtIn;
    bool remember = false;
};

// What a download needs of the view that started it. Every member may be
// left empty: no sheet answers as dismissed, no `mounted` as still shown.
struct DownloadPrompts {
    std::function<bool()> mounted;
    // The "Download with" sheet (built-in downloader or browser); none when
    // dismissed.
    std::function<QCoro::Task<std::optional<DownloadMethodChoice>>()> chooseMethod;
    // The quality sheet; `beforeClose` runs with the pick before the sheet
    // closes. None when dismissed.
    std::function<QCoro::Task<std::optional<DownloadQuality>>(
        QList<DownloadQuality> options, std::function<void(const DownloadQuality &)> beforeClose)>
        pickQuality;
    std::function<void(const QString &text, bool isError)> toast;
    // Takes (and forgets) the last tapped control of the fly-to-downloads dot.
    std::function<std::optional<QPointF>()> takeOrigin;
    std::function<void(std::optional<QPointF> origin)> fireBulb;

    bool isMounted() const { return !mounted || mounted(); }
};

// The services a single download reaches; null members take the app's own.
struct SingleDownloadDeps {
    DownloadStore *store = nullptr;
    SettingsService *settings = nullptr;
    PlaybackService *service = nullptr; // none: the item's own source
    ExternalDownloadDispatcher *dispatcher = nullptr;
    DownloadGate *gate = nullptr;
    const AppLocalizations *texts = nullptr;
};

struct SingleDownloadRequest {
    // Runs before the gate sends a signed-out user to sign in (the player
    // closes itself).
    std::function<void()> beforeRedirect;
    std::optional<QString> seriesId;
    std::optional<int> seasonNumber;
    std::optional<int> episodeNumber;
    bool forceMethodChoice = false;
};

// None when the gate refused (it has told the user already).
QCoro::Task<std::optional<SingleDownloadOutcome>> startItemDownload(DownloadPrompts prompts, MediaItem item,
                                                                    SingleDownloadDeps deps,
                                                                    SingleDownloadRequest request = {});

// Runs `run` and tells the user how it went: a toast and the dot for a
// queued item, an error toast for a failure, nothing otherwise.
QCoro::Task<SingleDownloadOutcome> runSingleDownload(DownloadPrompts prompts,
                                                     std::function<QCoro::Task<SingleDownloadOutcome>()> run,
                                                     QString title, const AppLocalizations *texts = nullptr);

// The method and quality choices and the hand-over; failures of the manifest
// fetch other than its two refusals reach the caller.
QCoro::Task<SingleDownloadOutcome> pickQualityAndEnqueueDownload(DownloadPrompts prompts, MediaItem item,
                                                                 SingleDownloadDeps deps,
                                                                 SingleDownloadRequest request = {});

// A browser hand-off that could hold a tab opened while the user's gesture
// still allows it. This platform opens no tab in advance, so only the flag
// remains.
class BrowserHandoff {
public:
    void open() { m_opened = true; }
    void closeUnused() { m_opened = false; }
    bool isOpened() const { return m_opened; }

private:
    bool m_opened = false;
};

} // namespace vel
