#pragma once
// Playing a finished download from its file, without any network call, and
// the gate every download action passes first.

#include "core/models/media_item.h"
#include "core/playback/data/playback_manifest.h"
#include "core/downloads/download_item.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QUrl>

#include <functional>
#include <optional>
#include <variant>

namespace vel {

class DownloadStore;

struct OfflinePlayable {
    // The item with its source pointing at the local file.
    MediaItem item;
    // No variants, the downloaded subtitles, no download qualities, not downloadable.
    PlaybackManifestPtr manifest;
};

struct OfflineUnavailable {
    bool operator==(const OfflineUnavailable &) const = default;
};

using OfflinePlaybackDecision = std::variant<OfflinePlayable, OfflineUnavailable>;

QUrl localFileUri(const QString &path);
// Whether the player may open `address`. The service hands out http(s)
// addresses with a host; a local file (a file URL or an absolute path) plays
// only when `isLocalPlayable` accepts its normalised path, as it does for the
// files of finished downloads. Any other address (another scheme, a relative
// path) is refused.
bool isPlayableAddress(const QUrl &address, const std::function<bool(const QString &path)> &isLocalPlayable);
// Whether the normalised `path` is a file of a finished download of `store`:
// its media file or one of its subtitle files.
bool isDownloadedFile(const DownloadStore &store, const QString &path);
// Whether a regular file exists at `path` (a folder cannot be played).
bool offlineFileExists(const QString &path);
// One subtitle per language (compared without case), the first recorded
// unless a later one is WebVTT and the kept one is not; in the order the
// languages first appear, each with its language as first written.
QList<ManifestSubtitle> offlineSubtitleSources(const DownloadItem &record);

class OfflinePlayback {
public:
    using RecordsProvider = std::function<QList<DownloadItem>()>;
    using FileExists = std::function<bool(const QString &path)>;

    OfflinePlayback(RecordsProvider records, FileExists fileExists);

    // Reads the records afresh on every call. A missing or moved file gives
    // OfflineUnavailable, never a failure, so the caller goes to the network.
    OfflinePlaybackDecision resolveNow(const MediaItem &item) const;
    // The same as a task, for the asynchronous play paths.
    QCoro::Task<OfflinePlaybackDecision> resolve(MediaItem item) const;

private:
    RecordsProvider m_records;
    FileExists m_fileExists;
};

// Over the download store's records and the file system.
OfflinePlayback createOfflinePlayback();

enum class DownloadBlockReason { unauthenticated };

// Whether the user may download. The pieces it needs of the session, the
// router and the toast layer are hooks that start-up wires; a hook left unset
// does nothing (and no session hook means nobody is signed in).
class DownloadGate {
public:
    struct Hooks {
        std::function<bool()> isSignedIn;
        std::function<QString()> currentLocation;
        // Remembers where to come back to after signing in.
        std::function<void(const QString &location)> setResumeLocation;
        // An information toast at the top of the screen.
        std::function<void(const QString &text)> showInfoToast;
        std::function<void(const QString &location)> navigate;
    };

    static constexpr const char *kSignInLocation = "/auth";

    DownloadGate() = default;
    explicit DownloadGate(Hooks hooks) : m_hooks(std::move(hooks)) {}
    void setHooks(Hooks hooks) { m_hooks = std::move(hooks); }

    std::optional<DownloadBlockReason> downloadBlockReasonFor(const MediaItem &item) const;
    // True when the download may go ahead. Otherwise sends the user to sign
    // in, to come back here afterwards, and tells them why.
    bool canDownload(const MediaItem &item) const;

private:
    Hooks m_hooks;
};

// The process-wide gate that download actions use.
DownloadGate &downloadGate();

} // namespace vel
