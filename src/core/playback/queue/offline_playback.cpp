/*
 * Decides whether a media item can play from a finished download, and whether a download may
 * start. The download store's records are copied into a snapshot, matched by item id and checked
 * against the disk; a hit becomes an item with a local source and a manifest of local subtitles.
 * Separate predicates judge which addresses may be opened, and the gate sends signed-out users to
 * sign in through its hooks.
 */
#include "core/playback/queue/offline_playback.h"

#include "app_localizations.h"
#include "core/downloads/download_store.h"
#include "core/l10n/l10n_support.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <memory>

namespace vel {

namespace {

QList<DownloadItem> recordsOf(const DownloadStore &store) {
    QList<DownloadItem> out;
    for (const auto &item : store.items()) out.append(*item);
    return out;
}

bool isVtt(const QString &path) { return path.toLower().endsWith(QStringLiteral(".vtt")); }

} // namespace

QUrl localFileUri(const QString &path) { return QUrl::fromLocalFile(path); }

// Web addresses need only a host. A file URL or a bare path must be absolute and accepted by the
// callback; without a callback, local paths are refused. Any other scheme leaves the path empty
// and is refused too.
bool isPlayableAddress(const QUrl &address, const std::function<bool(const QString &path)> &isLocalPlayable) {
    if (!address.isValid()) return false;
    const QString scheme = address.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) return !address.host().isEmpty();
    QString path;
    if (address.isLocalFile()) path = address.toLocalFile();
    else if (scheme.isEmpty() && address.host().isEmpty()) path = address.path();
    if (path.isEmpty() || !QDir::isAbsolutePath(path)) return false;
    // Cleaned before the callback sees it, so "/a/b/../c" is judged as "/a/c".
    return isLocalPlayable && isLocalPlayable(QDir::cleanPath(path));
}

// Expects `path` already cleaned, as isPlayableAddress passes it, because only the recorded paths
// are cleaned here. Files of downloads that are not done do not count.
bool isDownloadedFile(const DownloadStore &store, const QString &path) {
    for (const auto &item : store.items()) {
        if (item->status != DownloadItemStatus::done) continue;
        if (item->filePath && QDir::cleanPath(*item->filePath) == path) return true;
        for (const auto &[language, subtitle] : item->subtitlePaths)
            if (QDir::cleanPath(subtitle) == path) return true;
    }
    return false;
}

bool offlineFileExists(const QString &path) { return !path.isEmpty() && QFileInfo(path).isFile(); }

QList<ManifestSubtitle> offlineSubtitleSources(const DownloadItem &record) {
    struct Kept {
        QString key;
        QString language;
        QString path;
    };
    QList<Kept> kept;
    for (const auto &[language, path] : record.subtitlePaths) {
        const QString key = language.toLower();
        auto it = std::find_if(kept.begin(), kept.end(), [&](const Kept &k) { return k.key == key; });
        if (it == kept.end()) {
            kept.append({key, language, path});
        } else if (isVtt(path) && !isVtt(it->path)) {
            it->path = path;
        }
    }
    QList<ManifestSubtitle> out;
    out.reserve(kept.size());
    for (const auto &k : std::as_const(kept)) {
        // Whatever does not end in .vtt is labelled srt.
        out.append({localFileUri(k.path), k.language, isVtt(k.path) ? QStringLiteral("vtt") : QStringLiteral("srt")});
    }
    return out;
}

OfflinePlayback::OfflinePlayback(RecordsProvider records, FileExists fileExists)
    : m_records(std::move(records)), m_fileExists(std::move(fileExists)) {}

// Takes the first finished record with this id and a file path. If that file is gone the answer is
// unavailable, and later records are not tried.
OfflinePlaybackDecision OfflinePlayback::resolveNow(const MediaItem &item) const {
    // The list must outlive `record`, which is an iterator into it.
    const QList<DownloadItem> records = m_records ? m_records() : QList<DownloadItem>{};
    const auto record = std::find_if(records.cbegin(), records.cend(), [&](const DownloadItem &r) {
        return r.id == item.id() && r.status == DownloadItemStatus::done && r.filePath.has_value();
    });
    if (record == records.cend()) return OfflineUnavailable{};
    if (!m_fileExists || !m_fileExists(*record->filePath)) return OfflineUnavailable{};

    const QUrl local = localFileUri(*record->filePath);
    const auto duration = item.source() ? item.source()->duration() : Micros(0);
    // Only the Poster shape fills the video address; every other shape plays the file as audio.
    // Exactly one of the two is set.
    const bool video = item.shape() == MediaShape::Poster;
    MediaSource source(video ? std::nullopt : std::optional<QUrl>(local),
                       video ? std::optional<QUrl>(local) : std::nullopt, duration);

    auto manifest = std::make_shared<PlaybackManifest>();
    manifest->subtitles = offlineSubtitleSources(*record);
    manifest->downloadable = false;
    return OfflinePlayable{item.copyWith({.source = std::move(source)}), std::move(manifest)};
}

// Awaits nothing, so the record lookup and the file check run on the calling thread.
QCoro::Task<OfflinePlaybackDecision> OfflinePlayback::resolve(MediaItem item) const {
    OfflinePlaybackDecision decision = resolveNow(item);
    co_return decision;
}

OfflinePlayback createOfflinePlayback() {
    // Looks the store up at each read, so a store installed later is seen.
    return OfflinePlayback([] { return recordsOf(downloadStore()); }, &offlineFileExists);
}

// A missing isSignedIn hook counts as signed out, so a gate without hooks blocks every download.
std::optional<DownloadBlockReason> DownloadGate::downloadBlockReasonFor(const MediaItem &) const {
    if (m_hooks.isSignedIn && m_hooks.isSignedIn()) return std::nullopt;
    return DownloadBlockReason::unauthenticated;
}

// More than a query: a refusal also stores the location, shows a toast and navigates, so call it
// only when the user asks for a download. Hooks that are not set are skipped.
bool DownloadGate::canDownload(const MediaItem &item) const {
    const auto reason = downloadBlockReasonFor(item);
    if (!reason) return true;
    switch (*reason) {
    case DownloadBlockReason::unauthenticated:
        // Must come before navigate, or the location to resume at would be read after leaving the
        // page.
        if (m_hooks.setResumeLocation && m_hooks.currentLocation) m_hooks.setResumeLocation(m_hooks.currentLocation());
        if (m_hooks.showInfoToast) m_hooks.showInfoToast(currentLocalizations().downloadSignInRequired());
        if (m_hooks.navigate) m_hooks.navigate(QString::fromLatin1(kSignInLocation));
        break;
    }
    return false;
}

// One gate for the whole process, built on the first call; callers share its hooks.
DownloadGate &downloadGate() {
    static DownloadGate gate;
    return gate;
}

} // namespace vel
