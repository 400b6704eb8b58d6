/*
 * Checks how a playback manifest is read from JSON and how a stream is then chosen from it. Most
 * tests are tables: a data slot lists rows, and its partner builds a manifest from each row,
 * either from JSON text or from a compact row notation, and compares one answer. The parsing tests
 * separate three outcomes: a value read, an entry or field quietly dropped, and a manifest
 * rejected as a whole. The later tests cover choice by label and decode class, expiry, resume
 * position and the selection state, which is the only object here that carries state from one call
 * to the next.
 */
#include "core/models/media_item.h"
#include "core/playback/data/native_decode_capability.h"
#include "core/playback/data/playback_manifest.h"
#include "support/test_env.h"

#include <QTimeZone>
#include <QtTest/QtTest>

#include <climits>

using namespace vel;
using namespace std::chrono_literals;

// Lets Playability be used as a column type in decodeClasses_data. The macro has to stand outside
// any namespace, hence its place above the anonymous one.
Q_DECLARE_METATYPE(vel::Playability)

namespace {

// Lets a JsonError pass through to the caller, which wrongTypesMakeTheManifestMalformed depends
// on.
PlaybackManifest parse(const QByteArray &text) {
    return PlaybackManifest::fromJson(json::parse(text));
}

// A manifest of variants written as "label url [height] [codec] [depth]"
// ("-" for an absent label, height or depth).
PlaybackManifest variants(const QStringList &rows) {
    PlaybackManifest m;
    for (const QString &row : rows) {
        const QStringList f = row.split(QLatin1Char(' '));
        PlaybackVariant v;
        // value() returns an empty string past the end of the list, whereas operator[] requires a
        // valid index; that is why the optional fields below check the size first.
        v.quality = f.value(0) == QLatin1String("-") ? QString() : f.value(0);
        v.url = QUrl(f.value(1));
        if (f.size() > 2 && f[2] != QLatin1String("-")) v.height = f[2].toInt();
        // A dash is not special here: it would be stored as the codec name. A row that needs a
        // depth therefore has to name a codec as well.
        if (f.size() > 3) v.videoCodec = f[3];
        if (f.size() > 4 && f[4] != QLatin1String("-")) v.videoBitDepth = f[4].toInt();
        m.variants << v;
    }
    return m;
}

// Builds a capability that reports the given class keys as avoided. The list is captured by value,
// so the result may outlive the caller's list.
NativeDecodeCapability avoiding(const QStringList &keys) {
    return NativeDecodeCapability([keys](const QString &key) { return keys.contains(key); });
}

// Turns a missing variant into the text "none", so that one string column can express both a
// chosen address and no choice.
QString urlOf(const std::optional<PlaybackVariant> &v) {
    return v ? v->url.toString() : QStringLiteral("none");
}

// Renders an optional as text, with "absent" for an empty one. The branch has to be if constexpr,
// because QString::number has no overload for a QString and both branches would otherwise be
// compiled.
template<typename T>
QString text(const std::optional<T> &value) {
    if (!value) return QStringLiteral("absent");
    if constexpr (std::is_same_v<T, QString>) return *value;
    else return QString::number(*value);
}

// Maps a column name to the parsed field, so one table can cover fields of different types. An
// unknown name yields "?", which makes a mistyped row fail instead of passing.
QString fieldOf(const PlaybackVariant &v, const QString &field) {
    if (field == QLatin1String("quality")) return v.quality;
    if (field == QLatin1String("mime")) return v.mimeType;
    if (field == QLatin1String("width")) return text(v.width);
    if (field == QLatin1String("height")) return text(v.height);
    if (field == QLatin1String("depth")) return text(v.videoBitDepth);
    if (field == QLatin1String("bitrate")) return text(v.bitrateKbps);
    if (field == QLatin1String("codec")) return text(v.videoCodec);
    return QStringLiteral("?");
}

// Micros counts microseconds, so 125000 ms becomes 125000000.
constexpr Micros ms(qint64 n) {
    return Micros(n * 1000);
}

// A fixed instant keeps the expiry tests independent of the real clock. The 13:00 UTC expiry used
// in several manifests lies 3600 s after it.
const QDateTime kNow(QDate(2026, 1, 1), QTime(12, 0), QTimeZone::utc());

} // namespace

// Qt Test runs the private slots as tests. Before a slot it calls the one of the same name with
// _data appended, then runs the test once for each row, so the two names have to stay in step.
class TestPlaybackManifest : public QObject {
    Q_OBJECT
private slots:
    void variantFields_data();
    void variantFields();
    void unusableEntriesAreSkipped();
    void wrongTypesMakeTheManifestMalformed_data();
    void wrongTypesMakeTheManifestMalformed();
    void downloadBlock_data();
    void downloadBlock();
    void resumeAndExpiry_data();
    void resumeAndExpiry();
    void isAudio_data();
    void isAudio();
    void bestFor_data();
    void bestFor();
    void lighterThan_data();
    void lighterThan();
    void bestDownloadFor_data();
    void bestDownloadFor();
    void distinctVariantsKeepTheFirstOfEachLabel();
    void isStale_data();
    void isStale();
    void withExpiresAtSharesTheLists();
    void clampResumePosition_data();
    void clampResumePosition();
    void decodeClasses_data();
    void decodeClasses();
    void qualitySelectionKeepsAPickUntilItemOrManifestChanges();
    void cellularPreferenceNeedsANetworkAnswer();
};

void TestPlaybackManifest::variantFields_data() {
    QTest::addColumn<QByteArray>("entry"); // merged into {"url": "http://h/v.mp4"}
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");
    QTest::newRow("quality") << QByteArray(R"({"quality":"hd"})") << "quality" << "hd";
    // Null and absent both fall back to the label. A quality of the wrong type does not: the
    // numeric row below expects an empty label although "hd" is on offer.
    QTest::newRow("null quality falls back to label") << QByteArray(R"({"quality":null,"label":"hd"})") << "quality" << "hd";
    QTest::newRow("absent quality falls back to label") << QByteArray(R"({"label":"sd"})") << "quality" << "sd";
    QTest::newRow("numeric quality is empty") << QByteArray(R"({"quality":720,"label":"hd"})") << "quality" << "";
    QTest::newRow("no label at all") << QByteArray("{}") << "quality" << "";
    QTest::newRow("mime type") << QByteArray(R"({"mime_type":"video/mp4"})") << "mime" << "video/mp4";
    QTest::newRow("mime type not text") << QByteArray(R"({"mime_type":4})") << "mime" << "";
    QTest::newRow("width integer") << QByteArray(R"({"width":1280})") << "width" << "1280";
    // Pixel sizes accept a real number if it is whole, so 1280.0 reads as 1280 while 1280.5 is
    // dropped. Zero and negative sizes are dropped too.
    QTest::newRow("width whole real") << QByteArray(R"({"width":1280.0})") << "width" << "1280";
    QTest::newRow("width fraction") << QByteArray(R"({"width":1280.5})") << "width" << "absent";
    QTest::newRow("width zero") << QByteArray(R"({"width":0})") << "width" << "absent";
    QTest::newRow("width negative") << QByteArray(R"({"width":-720})") << "width" << "absent";
    QTest::newRow("width text") << QByteArray(R"({"width":"1280"})") << "width" << "absent";
    QTest::newRow("height") << QByteArray(R"({"height":720})") << "height" << "720";
    QTest::newRow("bit depth") << QByteArray(R"({"video_bit_depth":10.0})") << "depth" << "10";
    QTest::newRow("bit depth zero") << QByteArray(R"({"video_bit_depth":0.0})") << "depth" << "absent";
    QTest::newRow("bitrate integer") << QByteArray(R"({"bitrate_kbps":128})") << "bitrate" << "128";
    // Unlike sizes, bitrates are rounded, with halves going away from zero: 127.5 gives 128,
    // -127.5 gives -128 and 127.49 gives 127. A negative value is kept.
    QTest::newRow("bitrate half rounds up") << QByteArray(R"({"bitrate_kbps":127.5})") << "bitrate" << "128";
    QTest::newRow("bitrate negative half rounds away") << QByteArray(R"({"bitrate_kbps":-127.5})") << "bitrate" << "-128";
    QTest::newRow("bitrate below half") << QByteArray(R"({"bitrate_kbps":127.49})") << "bitrate" << "127";
    QTest::newRow("bitrate text") << QByteArray(R"({"bitrate_kbps":"128"})") << "bitrate" << "absent";
    // Codec names are normalised here because they become part of the decode class key, which is
    // matched as text. A name that is blank after trimming counts as absent.
    QTest::newRow("codec trimmed, lower-cased") << QByteArray(R"({"video_codec":"  HEVC "})") << "codec" << "hevc";
    QTest::newRow("codec empty") << QByteArray(R"({"video_codec":""})") << "codec" << "absent";
    QTest::newRow("codec blank") << QByteArray(R"({"video_codec":"   "})") << "codec" << "absent";
    QTest::newRow("codec not text") << QByteArray(R"({"video_codec":264})") << "codec" << "absent";
    QTest::newRow("audio keys accepted") << QByteArray(R"({"audio_codec":"aac","audio_channels":2,"quality":"fhd"})")
                                         << "quality" << "fhd";
}

void TestPlaybackManifest::variantFields() {
    QFETCH(QByteArray, entry);
    QFETCH(QString, field);
    QFETCH(QString, expected);
    Json variant = json::parse(entry);
    // An entry without an address is skipped, so each row gets one here. Without it the variant
    // list would be empty.
    variant["url"] = "http://h/v.mp4";
    Json manifest = Json::object();
    manifest["variants"] = Json::array({variant});
    const PlaybackManifest m = PlaybackManifest::fromJson(manifest);
    // Check the count before indexing: a failed QCOMPARE leaves the function, so the lines below
    // do not touch an empty list.
    QCOMPARE(m.variants.size(), 1);
    QCOMPARE(m.variants[0].url, QUrl(QStringLiteral("http://h/v.mp4")));
    QCOMPARE(fieldOf(m.variants[0], field), expected);
}

// One bad element in a list costs only that element; those after it are still read, in order. A
// missing, null, empty or invalid address makes an entry unusable, and so does an element that is
// not an object.
void TestPlaybackManifest::unusableEntriesAreSkipped() {
    const PlaybackManifest m = parse(R"({
        "variants": [
            "http://h/not-an-object.mp4", 7, null,
            {"quality": "sd"},
            {"url": null, "quality": "sd"},
            {"url": "", "quality": "sd"},
            {"url": "http://[::1/broken", "quality": "sd"},
            {"url": "http://h/a.mp4", "quality": "sd"},
            {"url": "http://h/b.mp4", "quality": "hd"}
        ],
        "subtitles": [{"language": "en"}, {"url": "http://h/en.vtt", "language": "en", "format": "vtt"}, {"url": "http://h/fa.vtt"}],
        "download": {"qualities": [[], {"url": ""}, {"url": "http://h/d.mp4", "quality": "hd", "size_bytes": 42}]}
    })");
    // Nine entries go in and two survive: three are not objects and four have no usable address.
    QCOMPARE(m.variants.size(), 2);
    QCOMPARE(m.variants[0].url.toString(), QStringLiteral("http://h/a.mp4"));
    QCOMPARE(m.variants[1].url.toString(), QStringLiteral("http://h/b.mp4"));
    QCOMPARE(m.subtitles.size(), 2);
    QCOMPARE(m.subtitles[0], (ManifestSubtitle{QUrl(QStringLiteral("http://h/en.vtt")), QStringLiteral("en"), QStringLiteral("vtt")}));
    // A subtitle needs only its address; a missing language or format is left empty.
    QCOMPARE(m.subtitles[1], (ManifestSubtitle{QUrl(QStringLiteral("http://h/fa.vtt")), QString(), QString()}));
    QCOMPARE(m.downloadQualities.size(), 1);
    QCOMPARE(m.downloadQualities[0].sizeBytes, std::optional<std::int64_t>(42));
    QCOMPARE(m.downloadQualities[0].quality, QStringLiteral("hd"));
}

// These rows fail the whole manifest, in contrast to the entries skipped above. The line is fine:
// a variant that is the number 7 is skipped, but an object whose url is the number 5 is an error.
void TestPlaybackManifest::wrongTypesMakeTheManifestMalformed_data() {
    QTest::addColumn<QByteArray>("manifest");
    QTest::newRow("variants object") << QByteArray(R"({"variants":{}})");
    QTest::newRow("subtitles text") << QByteArray(R"({"subtitles":"en"})");
    QTest::newRow("download qualities text") << QByteArray(R"({"download":{"qualities":"hd"}})");
    QTest::newRow("downloadable text") << QByteArray(R"({"download":{"downloadable":"yes"}})");
    // Stricter than the pixel sizes: a resume position must be an integer, so even the whole real
    // 1500.0 is refused.
    QTest::newRow("resume real") << QByteArray(R"({"resume_from_ms":1500.0})");
    QTest::newRow("resume text") << QByteArray(R"({"resume_from_ms":"1500"})");
    QTest::newRow("expires number") << QByteArray(R"({"expires_at":1767268800})");
    QTest::newRow("variant url number") << QByteArray(R"({"variants":[{"url":5}]})");
    QTest::newRow("subtitle url object") << QByteArray(R"({"subtitles":[{"url":{}}]})");
    QTest::newRow("subtitle language number") << QByteArray(R"({"subtitles":[{"url":"http://h/s.vtt","language":1}]})");
    QTest::newRow("subtitle format bool") << QByteArray(R"({"subtitles":[{"url":"http://h/s.vtt","format":true}]})");
    QTest::newRow("download quality number") << QByteArray(R"({"download":{"qualities":[{"url":"http://h/d","quality":720}]}})");
    QTest::newRow("download size real") << QByteArray(R"({"download":{"qualities":[{"url":"http://h/d","size_bytes":1.5}]}})");
    QTest::newRow("not an object") << QByteArray(R"([])");
}

void TestPlaybackManifest::wrongTypesMakeTheManifestMalformed() {
    QFETCH(QByteArray, manifest);
    try {
        parse(manifest);
        // Reached only if parse returned, that is, if the wrong type was accepted.
        QFAIL("parsed");
    } catch (const JsonError &e) {
        // The kind is checked as well, so a row with a slip in its JSON syntax cannot pass as a
        // type error unless it is reported as one.
        QCOMPARE(e.kind(), JsonError::Kind::WrongType);
    }
}

// A download value that is not an object counts as no download block at all, so text and an array
// are harmless here. Wrong types inside the object are errors, as the previous table shows.
void TestPlaybackManifest::downloadBlock_data() {
    QTest::addColumn<QByteArray>("manifest");
    QTest::addColumn<int>("qualities");
    QTest::addColumn<bool>("downloadable");
    QTest::newRow("absent") << QByteArray("{}") << 0 << false;
    QTest::newRow("null") << QByteArray(R"({"download":null})") << 0 << false;
    QTest::newRow("text") << QByteArray(R"({"download":"yes"})") << 0 << false;
    QTest::newRow("array") << QByteArray(R"({"download":[{"url":"http://h/d"}]})") << 0 << false;
    QTest::newRow("empty object") << QByteArray(R"({"download":{}})") << 0 << false;
    QTest::newRow("downloadable null") << QByteArray(R"({"download":{"downloadable":null}})") << 0 << false;
    // The quality entry has no label and still counts; only the address is required.
    QTest::newRow("full") << QByteArray(R"({"download":{"downloadable":true,"qualities":[{"url":"http://h/d"}]}})") << 1 << true;
}

void TestPlaybackManifest::downloadBlock() {
    QFETCH(QByteArray, manifest);
    QFETCH(int, qualities);
    QFETCH(bool, downloadable);
    const PlaybackManifest m = parse(manifest);
    QCOMPARE(m.downloadQualities.size(), qualities);
    QCOMPARE(m.downloadable, downloadable);
}

void TestPlaybackManifest::resumeAndExpiry_data() {
    QTest::addColumn<QByteArray>("manifest");
    QTest::addColumn<qint64>("resumeMs"); // -1: absent
    QTest::addColumn<QDateTime>("expiresAt"); // invalid: absent
    const QDateTime none;
    QTest::newRow("absent") << QByteArray("{}") << qint64(-1) << none;
    QTest::newRow("nulls") << QByteArray(R"({"resume_from_ms":null,"expires_at":null})") << qint64(-1) << none;
    QTest::newRow("resume") << QByteArray(R"({"resume_from_ms":125000})") << qint64(125000) << none;
    QTest::newRow("utc") << QByteArray(R"({"expires_at":"2026-01-01T13:00:00Z"})") << qint64(-1)
                         << QDateTime(QDate(2026, 1, 1), QTime(13, 0), QTimeZone::utc());
    // 16:30 at +03:30 is 13:00 UTC. QDateTime compares instants, so this row expects the same
    // value as the one above.
    QTest::newRow("offset") << QByteArray(R"({"expires_at":"2026-01-01T16:30:00+03:30"})") << qint64(-1)
                            << QDateTime(QDate(2026, 1, 1), QTime(13, 0), QTimeZone::utc());
    // The expected value is built in local time too, so the row holds in whatever zone the machine
    // is set to.
    QTest::newRow("no zone is local") << QByteArray(R"({"expires_at":"2026-01-01T13:00:00"})") << qint64(-1)
                                      << QDateTime(QDate(2026, 1, 1), QTime(13, 0), Qt::LocalTime);
    // Text that is not a date only leaves the expiry absent, whereas a number in its place is a
    // type error.
    QTest::newRow("unparsable") << QByteArray(R"({"expires_at":"soon"})") << qint64(-1) << none;
}

void TestPlaybackManifest::resumeAndExpiry() {
    QFETCH(QByteArray, manifest);
    QFETCH(qint64, resumeMs);
    QFETCH(QDateTime, expiresAt);
    const PlaybackManifest m = parse(manifest);
    QCOMPARE(m.resumePosition, resumeMs < 0 ? std::optional<Micros>() : std::optional<Micros>(ms(resumeMs)));
    // Presence is compared first, so the next line dereferences the optional only when it holds a
    // value.
    QCOMPARE(m.expiresAt.has_value(), expiresAt.isValid());
    if (expiresAt.isValid()) QCOMPARE(*m.expiresAt, expiresAt);
}

// The mime type decides where there is one, and the file extension of the address otherwise. All
// entries must be audio for the manifest to be audio, and an empty manifest is not.
void TestPlaybackManifest::isAudio_data() {
    QTest::addColumn<QByteArray>("manifest");
    QTest::addColumn<bool>("audio");
    QTest::newRow("empty") << QByteArray("{}") << false;
    QTest::newRow("audio mime") << QByteArray(R"({"variants":[{"url":"http://h/a.bin","mime_type":"Audio/MP4"}]})") << true;
    QTest::newRow("audio mime with mpegurl") << QByteArray(R"({"variants":[{"url":"http://h/a.m3u8","mime_type":"audio/mpegurl"}]})") << true;
    // The application family is not audio, even though the path ends in .m4a: the mime type
    // overrules the extension.
    QTest::newRow("hls of the application family") << QByteArray(R"({"variants":[{"url":"http://h/a.m4a","mime_type":"application/vnd.apple.mpegurl"}]})") << false;
    QTest::newRow("video mime over audio path") << QByteArray(R"({"variants":[{"url":"http://h/a.mp3","mime_type":"video/mp4"}]})") << false;
    // Only the path is examined, without regard to case. The .mp4 in the query is ignored here,
    // just as the .mp3 in the query of the next row does not make a video audio.
    QTest::newRow("audio path without mime") << QByteArray(R"({"variants":[{"url":"http://h/A.FLAC?sig=x.mp4"}]})") << true;
    QTest::newRow("video path without mime") << QByteArray(R"({"variants":[{"url":"http://h/a.mp4?x=.mp3"}]})") << false;
    QTest::newRow("one video makes it video") << QByteArray(R"({"variants":[{"url":"http://h/a.mp3"},{"url":"http://h/v.mp4"}]})") << false;
    // Downloads are consulted only when there are no variants; the last row has a video variant
    // and an audio download and stays video.
    QTest::newRow("downloads decide without variants") << QByteArray(R"({"download":{"qualities":[{"url":"http://h/a.opus"},{"url":"http://h/b.wav"}]}})") << true;
    QTest::newRow("downloads with video") << QByteArray(R"({"download":{"qualities":[{"url":"http://h/a.ogg"},{"url":"http://h/b.mkv"}]}})") << false;
    QTest::newRow("variants win over downloads") << QByteArray(R"({"variants":[{"url":"http://h/v.mp4"}],"download":{"qualities":[{"url":"http://h/a.mp3"}]}})") << false;
}

void TestPlaybackManifest::isAudio() {
    QFETCH(QByteArray, manifest);
    QFETCH(bool, audio);
    QCOMPARE(parse(manifest).isAudio(), audio);
}

// The fallback order depends on the quality asked for: sd tries fhd then hd, hd tries fhd then sd,
// and fhd tries hd then sd. Avoided classes are passed over at first.
void TestPlaybackManifest::bestFor_data() {
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<StreamQuality>("quality");
    QTest::addColumn<QStringList>("avoided");
    QTest::addColumn<QString>("expected");
    const QStringList ladder{"sd http://h/sd 480 h264", "hd http://h/hd 720 h264", "fhd http://h/fhd 1080 h264"};
    QTest::newRow("exact sd") << ladder << StreamQuality::sd << QStringList() << "http://h/sd";
    QTest::newRow("exact fhd") << ladder << StreamQuality::fhd << QStringList() << "http://h/fhd";
    const QStringList noHd{"sd http://h/sd 480 h264", "fhd http://h/fhd 1080 h264"};
    QTest::newRow("hd falls to fhd first") << noHd << StreamQuality::hd << QStringList() << "http://h/fhd";
    // The key reads codec, bit depth, size class. The rows give no depth, hence the u, and 1080
    // lines give fhd. With that class avoided the search moves on to sd.
    QTest::newRow("hd: fhd avoided, sd") << noHd << StreamQuality::hd << QStringList{"h264:u:fhd"} << "http://h/sd";
    // When each candidate is avoided, the first in the fallback order is used after all, since a
    // doubtful stream is preferred to none.
    QTest::newRow("hd: both avoided, fhd after all") << noHd << StreamQuality::hd
                                                     << QStringList{"h264:u:fhd", "h264:u:sd"} << "http://h/fhd";
    QTest::newRow("sd falls to fhd before hd") << QStringList{"hd http://h/hd", "fhd http://h/fhd"} << StreamQuality::sd
                                               << QStringList() << "http://h/fhd";
    QTest::newRow("fhd falls to hd before sd") << QStringList{"sd http://h/sd", "hd http://h/hd"} << StreamQuality::fhd
                                               << QStringList() << "http://h/hd";
    QTest::newRow("first of a label wins") << QStringList{"hd http://h/a", "hd http://h/b"} << StreamQuality::hd
                                           << QStringList() << "http://h/a";
    // Labels are matched exactly, so auto, an empty label and upper-case HD are all passed over,
    // even when nothing else is left.
    QTest::newRow("unknown labels never chosen") << QStringList{"auto http://h/auto", "- http://h/none", "HD http://h/upper"}
                                                 << StreamQuality::hd << QStringList() << "none";
    // The class h264:10:fhd is merely unknown, not avoided, and only avoided classes are passed
    // over. The label hd decides the match, although 1080 lines put the variant in size class fhd.
    QTest::newRow("10-bit h264 1080 still chosen for hd") << QStringList{"hd http://h/hd10 1080 h264 10"} << StreamQuality::hd
                                                          << QStringList() << "http://h/hd10";
    QTest::newRow("no variants") << QStringList() << StreamQuality::hd << QStringList() << "none";
}

void TestPlaybackManifest::bestFor() {
    QFETCH(QStringList, rows);
    QFETCH(StreamQuality, quality);
    QFETCH(QStringList, avoided);
    QFETCH(QString, expected);
    // The false argument is the cellular audio preference, which
    // cellularPreferenceNeedsANetworkAnswer covers.
    QCOMPARE(urlOf(variants(rows).bestFor(quality, false, avoiding(avoided))), expected);
}

// The search goes down from the label of the given variant, from fhd to hd to sd, and may end with
// nothing. Unlike bestFor it does not turn back to an avoided variant in the rows shown.
void TestPlaybackManifest::lighterThan_data() {
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("from"); // one row
    QTest::addColumn<QStringList>("avoided");
    QTest::addColumn<QString>("expected");
    const QStringList ladder{"fhd http://h/fhd 1080 h264", "hd http://h/hd 720 h264", "sd http://h/sd 480 h264"};
    QTest::newRow("fhd to hd") << ladder << "fhd http://h/fhd 1080 h264" << QStringList() << "http://h/hd";
    QTest::newRow("hd to sd") << ladder << "hd http://h/hd 720 h264" << QStringList() << "http://h/sd";
    QTest::newRow("sd has nothing lighter") << ladder << "sd http://h/sd 480 h264" << QStringList() << "none";
    QTest::newRow("avoided hd skipped") << ladder << "fhd http://h/fhd 1080 h264" << QStringList{"h264:u:hd"} << "http://h/sd";
    // Switching to the same address would bring no lighter stream, so hd is passed over although
    // its label is lower.
    QTest::newRow("hd with the same address skipped")
        << QStringList{"fhd http://h/same 1080 h264", "hd http://h/same 720 h264", "sd http://h/sd 480 h264"}
        << "fhd http://h/same 1080 h264" << QStringList() << "http://h/sd";
    QTest::newRow("same address and no sd")
        << QStringList{"fhd http://h/same 1080 h264", "hd http://h/same 720 h264"} << "fhd http://h/same 1080 h264"
        << QStringList() << "none";
    // A label outside fhd, hd and sd has no place in the order, so nothing can be said to be
    // lighter than it.
    QTest::newRow("label outside the list") << ladder << "auto http://h/auto" << QStringList() << "none";
}

void TestPlaybackManifest::lighterThan() {
    QFETCH(QStringList, rows);
    QFETCH(QString, from);
    QFETCH(QStringList, avoided);
    QFETCH(QString, expected);
    // The starting variant goes through the same row notation, so its address and label compare
    // like those in the ladder.
    const PlaybackVariant given = variants({from}).variants.first();
    QCOMPARE(urlOf(variants(rows).lighterThan(given, avoiding(avoided))), expected);
}

void TestPlaybackManifest::bestDownloadFor_data() {
    QTest::addColumn<QByteArray>("manifest");
    QTest::addColumn<StreamQuality>("quality");
    QTest::addColumn<QString>("expected");
    const QByteArray video = R"({"download":{"qualities":[
        {"url":"http://h/sd.mp4","quality":"sd"},{"url":"http://h/fhd.mp4","quality":"fhd"},{"url":"http://h/fhd2.mp4","quality":"fhd"}]}})";
    QTest::newRow("exact") << video << StreamQuality::sd << "http://h/sd.mp4";
    // hd is not on offer, so the order of bestFor applies and fhd comes before sd. Of the two fhd
    // entries the first is taken.
    QTest::newRow("hd falls to the first fhd") << video << StreamQuality::hd << "http://h/fhd.mp4";
    // The audio variant makes the whole manifest audio, and then the requested quality is set
    // aside: the search starts at fhd, finds none and takes hd, even though sd was asked for and
    // exists.
    const QByteArray audio = R"({"variants":[{"url":"http://h/a.m4a"}],"download":{"qualities":[
        {"url":"http://h/sd.mp3","quality":"sd"},{"url":"http://h/hd.m4a","quality":"hd"}]}})";
    QTest::newRow("audio asks for fhd, then hd") << audio << StreamQuality::sd << "http://h/hd.m4a";
    QTest::newRow("unlabelled only") << QByteArray(R"({"download":{"qualities":[{"url":"http://h/x.mp4"}]}})")
                                     << StreamQuality::hd << "none";
}

void TestPlaybackManifest::bestDownloadFor() {
    QFETCH(QByteArray, manifest);
    QFETCH(StreamQuality, quality);
    QFETCH(QString, expected);
    const auto chosen = parse(manifest).bestDownloadFor(quality);
    QCOMPARE(chosen ? chosen->url.toString() : QStringLiteral("none"), expected);
}

// An empty label is a label like any other here: the first unlabelled variant stays and the second
// goes. Labels unknown to bestFor, such as auto, are kept as well, and the order of the list is
// preserved.
void TestPlaybackManifest::distinctVariantsKeepTheFirstOfEachLabel() {
    const PlaybackManifest m =
        variants({"hd http://h/1", "sd http://h/2", "hd http://h/3", "- http://h/4", "auto http://h/5", "- http://h/6"});
    QStringList urls;
    for (const PlaybackVariant &v : m.distinctVariants()) urls << v.url.toString();
    QCOMPARE(urls, (QStringList{"http://h/1", "http://h/2", "http://h/4", "http://h/5"}));
}

void TestPlaybackManifest::isStale_data() {
    QTest::addColumn<qint64>("secondsToExpiry"); // LLONG_MIN: no expiry
    QTest::addColumn<qint64>("graceSeconds");    // -1: default
    QTest::addColumn<bool>("stale");
    QTest::newRow("a minute left, default grace") << qint64(60) << qint64(-1) << false;
    QTest::newRow("a minute left, 600 s grace") << qint64(60) << qint64(600) << true;
    // The limit is inclusive. With the default grace of 30 s, exactly 30 s left is already stale
    // while 31 s is not.
    QTest::newRow("exactly the grace left") << qint64(30) << qint64(-1) << true;
    QTest::newRow("just over the grace") << qint64(31) << qint64(-1) << false;
    QTest::newRow("expired") << qint64(-5) << qint64(-1) << true;
    // LLONG_MIN is already a long long, which is what qint64 stands for, so it needs no cast to
    // fit the column. Without an expiry, even a long grace does not make a manifest stale.
    QTest::newRow("no expiry") << LLONG_MIN << qint64(600) << false;
}

void TestPlaybackManifest::isStale() {
    QFETCH(qint64, secondsToExpiry);
    QFETCH(qint64, graceSeconds);
    QFETCH(bool, stale);
    PlaybackManifest m;
    if (secondsToExpiry != LLONG_MIN) m.expiresAt = kNow.addSecs(secondsToExpiry);
    // A negative grace calls the overload without the argument, so the default value itself is
    // under test and is not repeated here.
    QCOMPARE(graceSeconds < 0 ? m.isStale(kNow) : m.isStale(kNow, std::chrono::seconds(graceSeconds)), stale);
}

// Equal constData pointers prove that the lists are implicitly shared and were not copied element
// by element. The test also makes sure that the original keeps its own expiry of 13:00.
void TestPlaybackManifest::withExpiresAtSharesTheLists() {
    const PlaybackManifest m = parse(R"({"variants":[{"url":"http://h/v.mp4","quality":"hd"}],
        "subtitles":[{"url":"http://h/s.vtt"}],"resume_from_ms":5,"expires_at":"2026-01-01T13:00:00Z"})");
    const PlaybackManifest later = m.withExpiresAt(kNow.addSecs(7200));
    QCOMPARE(*later.expiresAt, kNow.addSecs(7200));
    QCOMPARE(*m.expiresAt, kNow.addSecs(3600));
    QCOMPARE(later.variants.constData(), m.variants.constData());
    QCOMPARE(later.subtitles.constData(), m.subtitles.constData());
    QCOMPARE(later.resumePosition, m.resumePosition);
}

// A position is kept only if it is above zero and below 98 % of a positive total. For 600 s the
// limit is 588 s, and reaching it exactly already gives none, so playback starts from the
// beginning near the end.
void TestPlaybackManifest::clampResumePosition_data() {
    QTest::addColumn<qint64>("resumeUs"); // -1: absent
    QTest::addColumn<qint64>("totalUs");
    QTest::addColumn<qint64>("expectedUs"); // -1: none
    QTest::newRow("exactly 98 %") << qint64(588000000) << qint64(600000000) << qint64(-1);
    QTest::newRow("one ms below 98 %") << qint64(587999000) << qint64(600000000) << qint64(587999000);
    // The limit is compared in whole milliseconds, 587999 against 588000, but the result keeps its
    // 900 microseconds.
    QTest::newRow("sub-millisecond part kept, compared whole")
        << qint64(587999900) << qint64(600000000) << qint64(587999900);
    QTest::newRow("590 of 600 s") << qint64(590000000) << qint64(600000000) << qint64(-1);
    QTest::newRow("500 of 600 s") << qint64(500000000) << qint64(600000000) << qint64(500000000);
    QTest::newRow("beyond the end") << qint64(700000000) << qint64(600000000) << qint64(-1);
    QTest::newRow("zero total") << qint64(5000000) << qint64(0) << qint64(-1);
    QTest::newRow("negative total") << qint64(5000000) << qint64(-1000) << qint64(-1);
    QTest::newRow("zero resume") << qint64(0) << qint64(600000000) << qint64(-1);
    // Uses -2000 because -1 is the marker for an absent position in this column.
    QTest::newRow("negative resume") << qint64(-2000) << qint64(600000000) << qint64(-1);
    QTest::newRow("absent") << qint64(-1) << qint64(600000000) << qint64(-1);
}

void TestPlaybackManifest::clampResumePosition() {
    QFETCH(qint64, resumeUs);
    QFETCH(qint64, totalUs);
    QFETCH(qint64, expectedUs);
    const std::optional<Micros> resume =
        resumeUs == -1 ? std::nullopt : std::optional<Micros>(Micros(resumeUs));
    // The vel:: prefix is required: inside the class the bare name finds the test slot, which
    // hides the free function.
    const auto result = vel::clampResumePosition(resume, Micros(totalUs));
    QCOMPARE(result, expectedUs == -1 ? std::optional<Micros>() : std::optional<Micros>(Micros(expectedUs)));
}

// The key joins codec, bit depth and size class, with u for an unknown part. An avoided key
// overrides the rest; otherwise only h264 of known size up to fhd, and not at 10 bits, is expected
// to be smooth in these rows.
void TestPlaybackManifest::decodeClasses_data() {
    QTest::addColumn<QByteArray>("variant");
    QTest::addColumn<QStringList>("avoided");
    QTest::addColumn<QString>("sizeClass");
    QTest::addColumn<QString>("classKey");
    QTest::addColumn<Playability>("playability");
    const QStringList none;
    QTest::newRow("h264 720") << QByteArray(R"({"video_codec":"h264","height":720})") << none << "hd" << "h264:u:hd"
                              << Playability::smooth;
    QTest::newRow("h264 576 8-bit") << QByteArray(R"({"video_codec":"h264","height":576,"video_bit_depth":8})") << none
                                    << "sd" << "h264:8:sd" << Playability::smooth;
    // Only the depth sets this row apart from a smooth 1080 stream: 10-bit h264 is unknown, not
    // avoided, so bestFor may still choose it.
    QTest::newRow("h264 1080 10-bit") << QByteArray(R"({"video_codec":"h264","height":1080,"video_bit_depth":10})")
                                      << none << "fhd" << "h264:10:fhd" << Playability::unknown;
    QTest::newRow("hevc 2160 10-bit") << QByteArray(R"({"video_codec":"hevc","height":2160,"video_bit_depth":10})")
                                      << none << "uhd" << "hevc:10:uhd" << Playability::unknown;
    // 1080 lines are the upper edge of fhd, and one more makes uhd. Width has the same kind of
    // edge, at 1920 and 1921, and is used when there is no height.
    QTest::newRow("h264 1081 lines") << QByteArray(R"({"video_codec":"h264","height":1081})") << none << "uhd"
                                     << "h264:u:uhd" << Playability::unknown;
    QTest::newRow("width only") << QByteArray(R"({"video_codec":"h264","width":1920})") << none << "fhd"
                                << "h264:u:fhd" << Playability::smooth;
    QTest::newRow("width 1921") << QByteArray(R"({"video_codec":"h264","width":1921})") << none << "uhd"
                                << "h264:u:uhd" << Playability::unknown;
    // With neither height nor width the quality label gives the size class, provided it is a known
    // one; auto in the next row leaves it at u.
    QTest::newRow("label only") << QByteArray(R"({"video_codec":"h264","quality":"sd"})") << none << "sd" << "h264:u:sd"
                                << Playability::smooth;
    QTest::newRow("nothing tells the size") << QByteArray(R"({"video_codec":"h264","quality":"auto"})") << none << "u"
                                            << "h264:u:u" << Playability::unknown;
    // Without a codec there is no key at all, so the avoided list cannot match and the answer
    // stays unknown, even though h264:u:hd is listed.
    QTest::newRow("no codec") << QByteArray(R"({"height":720})") << QStringList{"h264:u:hd"} << "hd" << "absent"
                              << Playability::unknown;
    QTest::newRow("avoided class") << QByteArray(R"({"video_codec":"h264","height":720})") << QStringList{"h264:u:hd"}
                                   << "hd" << "h264:u:hd" << Playability::avoided;
}

void TestPlaybackManifest::decodeClasses() {
    QFETCH(QByteArray, variant);
    QFETCH(QStringList, avoided);
    QFETCH(QString, sizeClass);
    QFETCH(QString, classKey);
    QFETCH(Playability, playability);
    Json entry = json::parse(variant);
    // Added for the same reason as in variantFields: first() below needs an entry that was not
    // skipped.
    entry["url"] = "http://h/v.mp4";
    Json manifest = Json::object();
    manifest["variants"] = Json::array({entry});
    const PlaybackVariant v = PlaybackManifest::fromJson(manifest).variants.first();
    QCOMPARE(sizeClassOf(v), sizeClass);
    QCOMPARE(text(decodeClassKeyOf(v)), classKey);
    QCOMPARE(avoiding(avoided).decodeOf(v), playability);
}

// The state remembers the item and the manifest it chose for. Calling ensure again with both
// unchanged keeps the current pick; a change in either makes it choose afresh for the quality
// given.
void TestPlaybackManifest::qualitySelectionKeepsAPickUntilItemOrManifestChanges() {
    const MediaItem film(QStringLiteral("f1"), QStringLiteral("Film"), QString(), MediaKind::Movie, 1);
    const MediaItem other(QStringLiteral("f2"), QStringLiteral("Other"), QString(), MediaKind::Movie, 2);
    const auto manifest = std::make_shared<const PlaybackManifest>(
        variants({"sd http://h/sd 480 h264", "hd http://h/hd 720 h264"}));
    QualitySelectionState state;
    state.ensure(film, manifest, StreamQuality::hd);
    QCOMPARE(urlOf(state.selected()), QStringLiteral("http://h/hd"));

    state.setSelected(manifest->variants.first()); // the user picks sd
    // Same item and same manifest object, so the pick of sd survives although hd is asked for.
    state.ensure(film, manifest, StreamQuality::hd);
    QCOMPARE(urlOf(state.selected()), QStringLiteral("http://h/sd"));

    // An equal manifest is still another object.
    const auto copy = std::make_shared<const PlaybackManifest>(*manifest);
    // The manifest is compared by identity, not by content, so the copy causes a new choice and
    // the pick of sd is dropped.
    state.ensure(film, copy, StreamQuality::hd);
    QCOMPARE(urlOf(state.selected()), QStringLiteral("http://h/hd"));

    // Put sd back first. Otherwise hd would already be selected and the change of item below would
    // prove nothing.
    state.setSelected(manifest->variants.first());
    state.ensure(other, copy, StreamQuality::hd);
    QCOMPARE(urlOf(state.selected()), QStringLiteral("http://h/hd"));
    QCOMPARE(*state.itemId(), QStringLiteral("f2"));

    // A null manifest is allowed and clears the selection, so no variant of the previous manifest
    // lingers.
    state.ensure(other, nullptr, StreamQuality::hd);
    QCOMPARE(urlOf(state.selected()), QStringLiteral("none"));
}

void TestPlaybackManifest::cellularPreferenceNeedsANetworkAnswer() {
    // The network type signal is never attached here, so it has no answer.
    QVERIFY(!preferCellularAudio());
    QCOMPARE(wireValue(StreamQuality::sd), QStringLiteral("sd"));
    QCOMPARE(wireValue(StreamQuality::hd), QStringLiteral("hd"));
    QCOMPARE(wireValue(StreamQuality::fhd), QStringLiteral("fhd"));
    // An audio manifest on Wi-Fi gets its best label, whatever the setting;
    // on a mobile network its 128 kbps stream.
    PlaybackManifest audio = parse(R"({"variants":[
        {"url":"http://h/320.m4a","quality":"hd","bitrate_kbps":320},
        {"url":"http://h/128.m4a","quality":"sd","bitrate_kbps":128.0},
        {"url":"http://h/best.m4a","quality":"fhd","bitrate_kbps":256}]})");
    const NativeDecodeCapability capability;
    // For audio the requested sd is ignored and the label order starts at fhd. The label counts,
    // not the bitrate: the 256 kbps stream wins over the 320 kbps one because it is marked fhd.
    QCOMPARE(urlOf(audio.bestFor(StreamQuality::sd, false, capability)), QStringLiteral("http://h/best.m4a"));
    // Now the bitrate decides. It is written as 128.0 in the JSON, and the parser turns it into
    // the integer 128 before the comparison.
    QCOMPARE(urlOf(audio.bestFor(StreamQuality::sd, true, capability)), QStringLiteral("http://h/128.m4a"));
    // The cellular preference means nothing for video.
    const PlaybackManifest video = variants({"sd http://h/sd.mp4", "hd http://h/hd.mp4"});
    QCOMPARE(urlOf(video.bestFor(StreamQuality::hd, true, capability)), QStringLiteral("http://h/hd.mp4"));
}

// The moc include below is needed because the Q_OBJECT class is defined in a source file and not
// in a header; without it the generated meta-object code would not be part of this build unit.
VEL_TEST_MAIN_CORE(TestPlaybackManifest)
#include "tst_playback_manifest.moc"
