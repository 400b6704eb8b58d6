#include "playback_catalog.h"

#include "core/data/demo_catalog.h"
#include "core/playback/coordinators/series_navigation.h"
#include "core/models/series_models.h"

#include <QCryptographicHash>
#include <QFileInfo>

#include <map>

namespace vel::emulator {
namespace {

PlaybackRendition video(const QString &file, const QString &quality, int width, int height, int kbps) {
    return {file, quality, QStringLiteral("video/mp4"), width, height, kbps, QStringLiteral("h264"), 8,
            QStringLiteral("aac")};
}

PlaybackRendition hls(const QString &quality) {
    return {QStringLiteral("hls/index.m3u8"), quality, QStringLiteral("application/vnd.apple.mpegurl"), 854, 480, 3200,
            QStringLiteral("h264"), 8, QStringLiteral("aac")};
}

const PlaybackRendition kSd = video(QStringLiteral("video_480p.mp4"), QStringLiteral("sd"), 854, 480, 3200);
const PlaybackRendition kHd = video(QStringLiteral("video_720p.mp4"), QStringLiteral("hd"), 1280, 720, 6600);
const PlaybackRendition kFhd = video(QStringLiteral("video_1080p.mp4"), QStringLiteral("fhd"), 1920, 1080, 13800);
// The sample film's qualities: minutes long, as the catalogue's other films,
// so its quality and subtitle choices can be used while it plays.
const PlaybackRendition kFilmSd = video(QStringLiteral("film_480p.mp4"), QStringLiteral("sd"), 854, 480, 3200);
const PlaybackRendition kFilmHd = video(QStringLiteral("film_720p.mp4"), QStringLiteral("hd"), 1280, 720, 6600);
const PlaybackRendition kFilmFhd = video(QStringLiteral("film_1080p.mp4"), QStringLiteral("fhd"), 1920, 1080, 13800);

QString mediaPath(const QString &file) {
    return QStringLiteral("/media/") + file;
}

// A cue every 5 s across the longest sample (four minutes): "line" from
// 0.5 s, then "line 2", "line 3"… each shown for 4 s.
QByteArray sampleSubtitleText(const QByteArray &line) {
    const auto stamp = [](int ms) {
        return QStringLiteral("%1:%2:%3.%4")
            .arg(ms / 3600000, 2, 10, QLatin1Char('0'))
            .arg(ms / 60000 % 60, 2, 10, QLatin1Char('0'))
            .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
            .arg(ms % 1000, 3, 10, QLatin1Char('0'))
            .toLatin1();
    };
    QByteArray out("WEBVTT\n");
    for (int n = 1; n <= kSubtitleCues; ++n) {
        const int start = n == 1 ? 500 : (n - 1) * 5000;
        out += "\n" + stamp(start) + " --> " + stamp((n - 1) * 5000 + 4000) + "\n" + line +
               (n == 1 ? QByteArray() : " " + QByteArray::number(n)) + "\n";
    }
    return out;
}

} // namespace

const QList<PlaybackSample> &playbackSamples() {
    static const QList<PlaybackSample> samples{
        {QStringLiteral("m1"), {kSd, kHd, kFhd, hls(QStringLiteral("auto"))}, {kSd, kHd, kFhd},
         {QStringLiteral("en"), QStringLiteral("fa")}, true, 120000, 3600},
        {QStringLiteral("m2"), {kSd, kHd}, {kSd}, {}, true, std::nullopt, 600},
        // An id that only survives the trip as one percent-encoded segment.
        {QStringLiteral("odd/id ?#%"), {kSd}, {}, {}, false, 5000, 3600},
        {QStringLiteral("short-1"), {kSd, kHd}, {}, {}, false, std::nullopt, 240},
        {QStringLiteral("noexp-1"), {kSd}, {}, {}, false, std::nullopt, std::nullopt},
        {QStringLiteral("hls-1"), {hls(QStringLiteral("sd"))}, {}, {}, false, std::nullopt, 3600},
        // The sample film in three qualities with English and Persian subtitles.
        {QStringLiteral("mv1"), {kFilmSd, kFilmHd, kFilmFhd}, {kFilmSd}, {QStringLiteral("en"), QStringLiteral("fa")}, false,
         std::nullopt, 3600},
        // A film whose stream is missing: every request for it answers 404.
        {QStringLiteral("mv-missing"), {video(QStringLiteral("missing_stream.mp4"), QStringLiteral("sd"), 854, 480, 3200)},
         {}, {}, false, std::nullopt, 3600},
        {QStringLiteral("song-1"),
         {{QStringLiteral("track1.m4a"), QStringLiteral("fhd"), QStringLiteral("audio/mp4"), 0, 0, 256, {}, 0,
           QStringLiteral("aac")},
          {QStringLiteral("track4.mp3"), QStringLiteral("sd"), QStringLiteral("audio/mpeg"), 0, 0, 128, {}, 0,
           QStringLiteral("mp3")}},
         {{QStringLiteral("track1.m4a"), QStringLiteral("fhd"), {}, 0, 0, 0, {}, 0, {}}},
         {},
         true,
         std::nullopt,
         3600},
    };
    return samples;
}

const PlaybackSample *findPlaybackSample(const QString &id) {
    for (const PlaybackSample &sample : playbackSamples())
        if (sample.id == id) return &sample;
    // The sample catalog's playable items, whose detail answers this emulator
    // serves: one rendition, the item's own media file. Built on first ask and
    // kept in a map, whose elements never move.
    static std::map<QString, PlaybackSample> catalogSamples;
    if (auto it = catalogSamples.find(id); it != catalogSamples.end()) return &it->second;
    // Whatever plays can be downloaded, as the service offers it: films,
    // songs, podcast episodes and every series' episodes, with an English
    // subtitle for the episodes of "sr1".
    std::optional<MediaSource> source;
    QStringList subtitles;
    if (const auto item = demoCatalogById().constFind(id); item != demoCatalogById().cend() && item->source()) {
        source = *item->source();
    } else {
        // Held in a local: a range-for over a member of the temporary would
        // read the seasons after the temporary is gone.
        const SeriesDetail series = demoSeriesDetails().value(QStringLiteral("sr1"), SeriesDetail({}, {}));
        for (const Season &season : series.seasons()) {
            for (const Episode &episode : season.episodes()) {
                if (episode.id() != id) continue;
                source = episode.source();
                subtitles = {QStringLiteral("en")};
            }
        }
    }
    // The other sample series' episodes ("sr2-s1e2") play their own files too.
    if (!source) {
        if (const auto location = locateEpisode(id)) source = location->episode().source();
    }
    if (!source) return nullptr;
    const bool isVideo = source->videoUrl().has_value();
    const auto &url = isVideo ? source->videoUrl() : source->audioUrl();
    if (!url) return nullptr;
    const QString file = url->fileName();
    const PlaybackRendition rendition =
        isVideo ? video(file, QStringLiteral("sd"), 854, 480, 3200)
                : PlaybackRendition{file, QStringLiteral("fhd"),
                                    file.endsWith(QLatin1String(".mp3")) ? QStringLiteral("audio/mpeg")
                                                                          : QStringLiteral("audio/mp4"),
                                    0, 0, 256, {}, 0, QStringLiteral("aac")};
    PlaybackSample sample{id, {rendition}, {rendition}, subtitles, true, std::nullopt, 3600};
    return &catalogSamples.emplace(id, std::move(sample)).first->second;
}

QString signedMediaUrl(const QString &origin, const QString &file, const QDateTime &expiresAt) {
    const QByteArray expires = QByteArray::number(expiresAt.toSecsSinceEpoch());
    // Looks like a signature; the media route does not check it.
    const QByteArray signature =
        QCryptographicHash::hash(mediaPath(file).toUtf8() + '|' + expires + "|velnoria-emulator",
                                 QCryptographicHash::Sha256)
            .toHex()
            .left(32);
    return origin + mediaPath(file) + QStringLiteral("?expires=") + QString::fromLatin1(expires) +
           QStringLiteral("&signature=") + QString::fromLatin1(signature);
}

Json playbackManifestJson(const PlaybackSample &sample, const QString &origin, const QString &mediaDir,
                          const QDateTime &now) {
    // Addresses of a manifest without expiry still need one in their query.
    const QDateTime expiresAt = now.addSecs(sample.validSeconds.value_or(3600));
    Json variants = Json::array();
    for (const PlaybackRendition &r : sample.variants) {
        Json v = Json::object();
        v["url"] = signedMediaUrl(origin, r.file, expiresAt).toStdString();
        v["quality"] = r.quality.toStdString();
        v["mime_type"] = r.mimeType.toStdString();
        if (r.width > 0) v["width"] = r.width;
        if (r.height > 0) v["height"] = r.height;
        if (r.bitrateKbps > 0) v["bitrate_kbps"] = r.bitrateKbps;
        if (!r.videoCodec.isEmpty()) v["video_codec"] = r.videoCodec.toStdString();
        if (r.videoBitDepth > 0) v["video_bit_depth"] = r.videoBitDepth;
        if (!r.audioCodec.isEmpty()) v["audio_codec"] = r.audioCodec.toStdString();
        v["audio_channels"] = 2;
        variants.push_back(std::move(v));
    }
    Json subtitles = Json::array();
    for (const QString &language : sample.subtitleLanguages) {
        Json s = Json::object();
        s["url"] = (origin + QStringLiteral("/subtitles/") + sample.id + QLatin1Char('.') + language +
                    QStringLiteral(".vtt"))
                       .toStdString();
        s["language"] = language.toStdString();
        s["format"] = "vtt";
        subtitles.push_back(std::move(s));
    }
    Json qualities = Json::array();
    for (const PlaybackRendition &r : sample.downloads) {
        Json d = Json::object();
        d["url"] = signedMediaUrl(origin, r.file, expiresAt).toStdString();
        d["quality"] = r.quality.toStdString();
        const QFileInfo info(mediaDir + QLatin1Char('/') + r.file);
        if (info.isFile()) d["size_bytes"] = info.size();
        qualities.push_back(std::move(d));
    }
    Json download = Json::object();
    download["downloadable"] = sample.downloadable;
    download["qualities"] = std::move(qualities);

    Json manifest = Json::object();
    manifest["variants"] = std::move(variants);
    manifest["subtitles"] = std::move(subtitles);
    manifest["download"] = std::move(download);
    manifest["resume_from_ms"] = sample.resumeFromMs ? Json(*sample.resumeFromMs) : Json(nullptr);
    if (sample.validSeconds) manifest["expires_at"] = json::formatDateTime(expiresAt);
    return manifest;
}

std::optional<QByteArray> sampleSubtitle(const QString &name) {
    QList<const PlaybackSample *> candidates;
    for (const PlaybackSample &sample : playbackSamples()) candidates.append(&sample);
    // "<id>.<language>.vtt": a catalog item's own sample is made on demand.
    if (const qsizetype dot = name.lastIndexOf(QLatin1Char('.'), name.size() - 5); dot > 0) {
        if (const PlaybackSample *own = findPlaybackSample(name.left(dot))) candidates.append(own);
    }
    for (const PlaybackSample *candidate : candidates) {
        const PlaybackSample &sample = *candidate;
        for (const QString &language : sample.subtitleLanguages) {
            if (name != sample.id + QLatin1Char('.') + language + QStringLiteral(".vtt")) continue;
            const QByteArray line = language == QLatin1String("fa") ? QByteArray("زیرنویس نمونه")
                                                                    : QByteArray("Sample subtitle");
            return sampleSubtitleText(line);
        }
    }
    return std::nullopt;
}

} // namespace vel::emulator
