// The download record's persisted form and its naming rules.
#include "core/downloads/download_item.h"
#include "core/downloads/download_source.h"
#include "core/utils/json.h"
#include "support/test_env.h"

#include <QtTest/QtTest>

using namespace vel;

// These cases need no engine, store or network. Where a case has a twin ending in _data, Qt Test
// fills the table from the twin and runs the case once for each row.
class TstDownloadItem : public QObject {
    Q_OBJECT

private slots:
    void filename_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("expected");
        // The blank and the slash each become an underscore, giving abc_1_2. The extension is
        // taken from the path alone, so neither the query nor the fragment gets into the name.
        QTest::newRow("cleaned id, lower-case extension, query ignored")
            << "abc 1/2" << "https://h/a/track.MP3?sig=x#f" << "abc_1_2.mp3";
        // The comparison ignores case, so no second extension is added, and the id keeps its own
        // capitals.
        QTest::newRow("id already ends in the extension") << "x.MP3" << "https://h/t.mp3" << "x.MP3";
        // The point in dir.v1 belongs to a folder. Taking the extension from the whole path would
        // yield one with a slash in it.
        QTest::newRow("no point in the last segment") << "a" << "https://h/dir.v1/file" << "a";
        // Seven characters are one too many, so the extension is dropped as a whole, not
        // shortened.
        QTest::newRow("extension longer than six") << "a" << "https://h/f.abcdefg" << "a";
        QTest::newRow("extension with another character") << "a" << "https://h/f.mp-3" << "a";
        // The port is beyond 65535, so the address does not parse and its .mp3 is not used, though
        // it looks usable.
        QTest::newRow("unparsable url") << "a" << "http://h:99999999/f.mp3" << "a";
        // Alone, this id would name the parent folder. The underscore in front makes it an
        // ordinary file name.
        QTest::newRow("dot-dot id") << ".." << "https://h/v" << "_..";
        QTest::newRow("dot id") << "." << "https://h/v" << "_.";
        // The underscore stands in for the missing id, otherwise the name would be a bare
        // extension.
        QTest::newRow("empty id") << "" << "https://h/v.mp4" << "_.mp4";
        // Windows reserves such names whatever extension follows, so adding .mp4 would not be
        // enough.
        QTest::newRow("device name") << "con" << "https://h/v.mp4" << "_con.mp4";
        // The part before the point decides, and capitals make no difference.
        QTest::newRow("device name with a suffix") << "NUL.x" << "https://h/v" << "_NUL.x";
        QTest::newRow("not a device name") << "console" << "https://h/v" << "console";
        // Once the slashes are replaced, the points are harmless parts of a longer name. The
        // result is not exactly two points, so it gets no underscore in front.
        QTest::newRow("path climbing id") << "../../etc" << "https://h/v.mp4" << ".._.._etc.mp4";
        // Over the length limit: the head, a hash of the whole id (the same in
        // every run) and the extension.
        const QString xs(139, QLatin1Char('x'));
        // 139 characters of the id, a hyphen, 16 hash digits and .mp3 add up to 160.
        QTest::newRow("long id") << QString(300, QLatin1Char('x')) << "https://h/t.mp3"
                                 << xs + QStringLiteral("-0d4e2ca9e9cbced7.mp3");
        // The ids differ only in their 300th character, far beyond the head that is kept. Without
        // the hash both downloads would get the same file name.
        QTest::newRow("long id, other tail") << QString(299, QLatin1Char('x')) + QLatin1Char('y') << "https://h/t.mp3"
                                             << xs + QStringLiteral("-d71979b42315c20d.mp3");
        // With no address, the extension comes from the id itself. It is kept at the end, while
        // .en goes with the part that is cut off and lives on only in the hash.
        QTest::newRow("long subtitle id") << QString(200, QLatin1Char('e')) + QStringLiteral(".en.vtt") << ""
                                          << QString(139, QLatin1Char('e')) + QStringLiteral("-4e9318e200f2aa6e.vtt");
        // 156 characters and .mp3 make exactly 160, so nothing is cut and no hash is added.
        QTest::newRow("at the limit") << QString(156, QLatin1Char('a')) << "https://h/t.mp3"
                                      << QString(156, QLatin1Char('a')) + QStringLiteral(".mp3");
    }
    void filename() {
        QFETCH(QString, id);
        QFETCH(QString, url);
        QFETCH(QString, expected);
        QCOMPARE(downloadFilename(id, url), expected);
    }

    void host() {
        // Blanks around the address are removed and the host is put in lower case, so differently
        // written addresses compare equal.
        QCOMPARE(downloadUrlHost(QStringLiteral("  https://CDN.Example/x  ")), std::optional<QString>("cdn.example"));
        // An address without a host gives no value, not an empty string.
        QCOMPARE(downloadUrlHost(QStringLiteral("file:///x")), std::nullopt);
        QCOMPARE(downloadUrlHost(QString()), std::nullopt);
    }

    void folders_data() {
        QTest::addColumn<MediaKind>("kind");
        QTest::addColumn<QString>("seriesId");
        QTest::addColumn<QString>("expected");
        QTest::newRow("song") << MediaKind::Song << "" << "Music";
        QTest::newRow("album") << MediaKind::Album << "" << "Music";
        QTest::newRow("movie") << MediaKind::Movie << "" << "Movies";
        QTest::newRow("episode") << MediaKind::Series << "s1" << "Series/s1";
        // Without a series the item's own id names the folder, so it does not land directly in
        // Series.
        QTest::newRow("episode without series") << MediaKind::Series << "" << "Series/m1";
        QTest::newRow("podcast") << MediaKind::Podcast << "p 1" << "Podcasts/p_1";
        // The slashes are replaced before the folder is joined on, so the whole id stays one
        // segment below Series.
        QTest::newRow("climbing series id") << MediaKind::Series << "../../.config" << "Series/.._.._.config";
        QTest::newRow("dot-dot series id") << MediaKind::Series << ".." << "Series/_..";
    }
    void folders() {
        QFETCH(MediaKind, kind);
        QFETCH(QString, seriesId);
        QFETCH(QString, expected);
        DownloadItem item;
        item.id = item.mediaId = QStringLiteral("m1");
        item.kind = kind;
        // An empty cell in the table leaves the field unset, which is the missing-series case, not
        // a series with an empty id.
        if (!seriesId.isEmpty()) item.seriesId = seriesId;
        QCOMPARE(sharedStorageSubdirectoryFor(item), expected);
    }

    void artistIsNeverDownloadable() {
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, categoryFor(MediaKind::Artist));
    }

    void opfs() {
        QCOMPARE(opfsIdFromFilePath(QStringLiteral("opfs:abc")), std::optional<QString>("abc"));
        // The prefix counts only at the very start. Further in, it is part of an ordinary path.
        QCOMPARE(opfsIdFromFilePath(QStringLiteral("/x/opfs:abc")), std::nullopt);
    }

    void metadataRoundTrip() {
        DownloadItem item;
        item.id = item.mediaId = QStringLiteral("e1");
        item.title = QStringLiteral("تیتر");
        item.subtitle = QStringLiteral("Show");
        item.kind = MediaKind::Series;
        // This is one beyond 2^53 in size, which a double cannot hold, so a detour through
        // floating point would change it and fail the comparison.
        item.artSeed = -9007199254740993LL;
        item.artUrl = QStringLiteral("https://h/a.jpg");
        item.seriesId = QStringLiteral("s1");
        item.seasonNumber = 2;
        item.episodeNumber = 7;
        item.quality = QStringLiteral("fhd");
        // Larger than 32 bits can hold.
        item.expectedBytes = 5'000'000'000LL;
        item.subtitlePaths = {{QStringLiteral("fa"), QStringLiteral("/d/fa.srt")},
                              {QStringLiteral("en"), QStringLiteral("/d/en.vtt")}};
        // One local time with microseconds and one UTC time with whole seconds, so both written
        // forms make the trip.
        item.watchedAt = DownloadTime::localFromEpochMicros(1'767'268'800'123'456LL);
        item.nextRetryAt = DownloadTime::utcFromEpochMicros(1'767'268'800'000'000LL);
        item.error = QStringLiteral("no download url");
        item.priority = 0;
        item.retryCount = 3;
        item.requiresWiFi = true;
        // This status and the host below are set so that their absence after the trip is really
        // tested.
        item.lastHttpStatus = 500;
        item.sourceHost = QStringLiteral("h");

        const auto meta = item.toMetaData();
        // The whole record is one JSON text under a single key.
        QCOMPARE(meta.size(), size_t(1));
        const Json inner = json::parse(json::toStd(meta.at(QStringLiteral("app"))));
        QStringList keys;
        for (const auto &[key, value] : inner.items()) keys.append(QString::fromStdString(key));
        // The order of the keys is compared too, so a new persisted field has to be added here in
        // its place. Ids, status, byte counts and file path are missing because fromMetaData takes
        // them as arguments.
        QCOMPARE(keys, (QStringList{"title", "subtitle", "kind", "artSeed", "artUrl", "seriesId", "seasonNumber",
                                    "episodeNumber", "albumId", "quality", "expectedBytes", "subtitlePaths",
                                    "checksum", "watchedAt", "error", "priority", "retryCount", "nextRetryAt",
                                    "requiresWiFi"}));
        // An unset field is still written, as null, and the key does not disappear.
        QVERIFY(inner.at("albumId").is_null());
        // Only the fraction is compared, since the hour of a local time depends on the machine's
        // time zone.
        QVERIFY(inner.at("watchedAt").get<std::string>().ends_with(".123456"));
        QCOMPARE(inner.at("nextRetryAt").get<std::string>(), std::string("2026-01-01T12:00:00.000Z"));

        const DownloadItem back = DownloadItem::fromMetaData(item.id, item.mediaId, meta, DownloadItemStatus::paused,
                                                             10, 20, QStringLiteral("/f"));
        DownloadItem expected = item;
        expected.status = DownloadItemStatus::paused;
        expected.receivedBytes = 10;
        expected.totalBytes = 20;
        expected.filePath = QStringLiteral("/f");
        // Neither field is in the persisted keys, so both come back unset and must be cleared in
        // the expected item.
        expected.lastHttpStatus.reset();
        expected.sourceHost.reset();
        QCOMPARE(back, expected);
        QCOMPARE(back.watchedAt->toEpochMicros(), 1'767'268'800'123'456LL);
    }

    void metadataWithoutApp() {
        const DownloadItem item = DownloadItem::fromMetaData(QStringLiteral("x"), QStringLiteral("x"), {},
                                                             DownloadItemStatus::done, 0, 0, std::nullopt);
        QCOMPARE(item.title, QString());
        QCOMPARE(item.kind, MediaKind::Song);
        // This default differs from the 0 used in the round trip, so a stored zero is not confused
        // with a missing priority.
        QCOMPARE(item.priority, 5);
        QCOMPARE(item.retryCount, 0);
        QVERIFY(!item.requiresWiFi);
    }

    void badMetadataFails_data() {
        QTest::addColumn<QString>("app");
        QTest::newRow("not an object") << "[1]";
        // A parse failure and a wrong type in well-formed JSON both surface as the same exception
        // type.
        QTest::newRow("malformed") << "{";
        // Digits in a text are not converted to a number.
        QTest::newRow("wrong type") << R"({"priority":"5"})";
        // Cutting this to 1 would silently change the seed, so it is refused.
        QTest::newRow("real for an integer") << R"({"artSeed":1.5})";
        QTest::newRow("unknown kind") << R"({"kind":"video"})";
        QTest::newRow("bad date") << R"({"watchedAt":"yesterday"})";
        QTest::newRow("subtitle path not text") << R"({"subtitlePaths":{"fa":1}})";
    }
    void badMetadataFails() {
        QFETCH(QString, app);
        QVERIFY_THROWS_EXCEPTION(JsonError, DownloadItem::fromMetaData(QStringLiteral("x"), QStringLiteral("x"),
                                                                       {{QStringLiteral("app"), app}},
                                                                       DownloadItemStatus::done, 0, 0, std::nullopt));
    }

    void unknownKeysAreIgnored() {
        const DownloadItem item = DownloadItem::fromMetaData(
            QStringLiteral("x"), QStringLiteral("x"), {{QStringLiteral("app"), QStringLiteral(R"({"later":1})")}},
            DownloadItemStatus::done, 0, 0, std::nullopt);
        // A key the reader does not know is no error, and the known fields keep their defaults.
        QCOMPARE(item.priority, 5);
    }

    void copyWithClearWins() {
        DownloadItem item;
        item.nextRetryAt = DownloadTime::utcFromEpochMicros(1);
        item.lastHttpStatus = 500;
        // Each field gets both a new value and its clear flag. The flags win, so neither 2 nor 404
        // reaches the copy.
        const DownloadItem out = item.copyWith({.nextRetryAt = DownloadTime::utcFromEpochMicros(2),
                                                .lastHttpStatus = 404,
                                                .clearNextRetryAt = true,
                                                .clearLastHttpStatus = true});
        QVERIFY(!out.nextRetryAt);
        QVERIFY(!out.lastHttpStatus);
    }

    void qualityBuckets_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("audio");
        QTest::addColumn<QString>("bucket");
        QTest::newRow("720p") << "720p" << false << "hd";
        QTest::newRow("1080p") << "1080p" << false << "fhd";
        QTest::newRow("480") << "480" << false << "sd";
        // For sound the middle bucket runs from 128 to 256, both included: 127 falls below it and
        // 257 above.
        QTest::newRow("audio 128") << "128" << true << "hd";
        QTest::newRow("audio 127") << "127" << true << "sd";
        QTest::newRow("audio 256") << "256" << true << "hd";
        QTest::newRow("audio 257") << "257 kbps" << true << "fhd";
        // A name is recognised too, once blanks are trimmed and case is ignored.
        QTest::newRow("named with a blank") << "HD " << false << "hd";
        // Nothing recognisable gives an empty bucket, not a default quality.
        QTest::newRow("no digits") << "best" << false << "";
        QTest::newRow("empty") << "  " << false << "";
    }
    void qualityBuckets() {
        QFETCH(QString, label);
        QFETCH(bool, audio);
        QFETCH(QString, bucket);
        QCOMPARE(coarseQualityBucket(label, audio), bucket);
    }

    void timeForms_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("local, milliseconds") << "2026-03-01T10:00:00.250" << true;
        QTest::newRow("utc, microseconds") << "2026-03-01T10:00:00.250001Z" << true;
        // Well formed as ISO text, but only a bare local time or one ending in Z is accepted.
        QTest::newRow("offset") << "2026-03-01T10:00:00.000+01:00" << false;
        // 30 February is refused, not carried over into March.
        QTest::newRow("no such day") << "2026-02-30T10:00:00.000" << false;
    }
    void timeForms() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        const auto parsed = DownloadTime::parseIso(text);
        QCOMPARE(bool(parsed), valid);
        // Accepted text must come back letter for letter: three digits for whole milliseconds, six
        // when there are microseconds, and Z only for UTC.
        if (parsed) QCOMPARE(parsed->toIso(), text);
    }
};

VEL_TEST_MAIN_CORE(TstDownloadItem)
#include "tst_download_item.moc"
