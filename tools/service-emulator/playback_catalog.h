#pragma once
// The items the emulator's playback endpoints know, and their manifests. Each
// variant points at a generated rendition under the emulator's own /media/
// folder with a signed-looking query ("expires" in epoch seconds and a
// "signature"), as the service's stream addresses carry.

#include "core/utils/json.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace vel::emulator {

struct PlaybackRendition {
    QString file;    // relative to the media folder
    QString quality; // "sd", "hd", "fhd", or another label
    QString mimeType;
    int width = 0;   // 0: not sent
    int height = 0;
    int bitrateKbps = 0;
    QString videoCodec; // empty: audio only
    int videoBitDepth = 0;
    QString audioCodec;
};

struct PlaybackSample {
    QString id;
    QList<PlaybackRendition> variants;
    QList<PlaybackRendition> downloads;
    QStringList subtitleLanguages; // served by the emulator at /subtitles/<id>.<language>.vtt
    bool downloadable = false;
    std::optional<qint64> resumeFromMs;
    std::optional<int> validSeconds; // nothing: the manifest has no "expires_at"
};

// Every sample: "mv1" (the sample film in three qualities with "en" and "fa"
// subtitles), "mv-missing" (its stream answers 404), "m1" (a film in 480p, 720p, 1080p and HLS, subtitles, downloads,
// resume at 2 min, valid 1 h), "m2" (valid 10 min), "short-1" (valid 4 min),
// "noexp-1" (no expiry), "hls-1" (HLS only), "song-1" (audio) and "odd/id ?#%"
// (an id that needs percent-encoding). "short-1", "noexp-1", "hls-1" and
// "odd/id ?#%" offer no download.
const QList<PlaybackSample> &playbackSamples();
// One of those, else a playable item of the sample catalog (the ids the detail
// endpoints answer) with its own media file as the one rendition, offered for
// download too.
const PlaybackSample *findPlaybackSample(const QString &id);

// `origin` is "http://127.0.0.1:PORT" of the listener that was asked;
// `mediaDir` gives the download sizes.
Json playbackManifestJson(const PlaybackSample &sample, const QString &origin, const QString &mediaDir,
                          const QDateTime &now);
// origin + "/media/" + file + "?expires=…&signature=…"
QString signedMediaUrl(const QString &origin, const QString &file, const QDateTime &expiresAt);
// The cues of a sample subtitle: one every 5 s for four minutes.
inline constexpr int kSubtitleCues = 48;
// A WebVTT file for the sample subtitle names, else nothing.
std::optional<QByteArray> sampleSubtitle(const QString &name);

} // namespace vel::emulator
