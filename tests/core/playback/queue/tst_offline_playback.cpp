/*
 * Checks how a media item is turned into something playable from downloaded files, and when a
 * download may start. Records are filtered by id, status and a file that exists on disk; the
 * result is either a playable item with a local source and a manifest, or unavailable. Most cases
 * use a fixed list of records, while one goes through the globally installed download store. The
 * download gate is tested with callbacks that log into one list, so the order of its effects is
 * checked too.
 */
#include "app_localizations.h"
#include "core/l10n/l10n_support.h"
#include "core/playback/queue/offline_playback.h"
#include "core/downloads/download_store.h"
#include "support/fake_download_engine.h"
#include "support/pending.h"
#include "support/test_env.h"
#include "support/wait.h"

#include <QtTest/QtTest>

using namespace vel;

namespace {

// Writes a real file of one byte, because offlineFileExists looks at the disk.
QString makeFile(const QString &name) {
    const QString path = test::tempRoot() + QLatin1Char('/') + name;
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write("x");
    return path;
}

DownloadItem record(const QString &id, DownloadItemStatus status, std::optional<QString> path) {
    DownloadItem r;
    r.id = id;
    r.status = status;
    r.filePath = std::move(path);
    return r;
}

MediaItem item(const char *id, MediaKind kind, std::optional<MediaSource> source = std::nullopt) {
    return MediaItem(QString::fromLatin1(id), QStringLiteral("T"), QString(), kind, 1, {.source = std::move(source)});
}

// Has both an audio and a video address, so a test can see that the local file replaces one and
// that the other is removed.
const MediaSource kRemote(QUrl(QStringLiteral("https://cdn.example/a.m3u8")), QUrl(QStringLiteral("https://cdn.example/v.m3u8")),
                          std::chrono::seconds(200));

// Over a fixed list of records, duplicates included: the choice among several
// records of one id is part of the rule.
OfflinePlayback overRecords(QList<DownloadItem> records) {
    // The lambda holds its own copy of the list, so the result can outlive the argument.
    return OfflinePlayback([records] { return records; }, &offlineFileExists);
}

// Points into the decision passed in, and is null when that is unavailable. The decision has to
// outlive any use of the pointer.
const OfflinePlayable *playable(const OfflinePlaybackDecision &d) { return std::get_if<OfflinePlayable>(&d); }

} // namespace

class TestOfflinePlayback : public QObject {
    Q_OBJECT
private slots:
    void localSource_data();
    void localSource();
    void recordChoice_data();
    void recordChoice();
    void subtitles();
    void readsTheRecordsAtEveryCall();
    void downloadGate();
};

// The kind alone decides which side the file goes to: songs and podcasts to audio, films and
// series to video, with or without an original source.
void TestOfflinePlayback::localSource_data() {
    QTest::addColumn<MediaKind>("kind");
    QTest::addColumn<bool>("hasSource");
    QTest::addColumn<bool>("video");
    QTest::newRow("song") << MediaKind::Song << true << false;
    QTest::newRow("podcast without a source") << MediaKind::Podcast << false << false;
    QTest::newRow("film") << MediaKind::Movie << true << true;
    QTest::newRow("series episode") << MediaKind::Series << true << true;
}

void TestOfflinePlayback::localSource() {
    QFETCH(MediaKind, kind);
    QFETCH(bool, hasSource);
    QFETCH(bool, video);
    const QString path = makeFile(QStringLiteral("item.bin"));
    const QList<DownloadItem> downloads{record(QStringLiteral("i1"), DownloadItemStatus::done, path)};
    const auto given = item("i1", kind, hasSource ? std::optional(kRemote) : std::nullopt);

    const auto decision = overRecords(downloads).resolveNow(given);
    const auto *p = playable(decision);
    QVERIFY(p);
    QVERIFY(p->item.source());
    const auto &source = *p->item.source();
    const QUrl local = QUrl::fromLocalFile(path);
    // Exactly one address is set. A remote one left on the other side would send the player
    // online.
    QCOMPARE(source.videoUrl(), video ? std::optional(local) : std::nullopt);
    QCOMPARE(source.audioUrl(), video ? std::nullopt : std::optional(local));
    // The duration comes from the original source, 200 s here, and is zero when the item had none.
    QCOMPARE(source.duration(), hasSource ? kRemote.duration() : std::chrono::microseconds(0));
    QCOMPARE(p->item.title(), given.title());
    // The manifest is present but offers no variants and no downloads, so the online quality
    // choices do not appear for a local file.
    QVERIFY(p->manifest);
    QVERIFY(p->manifest->variants.isEmpty());
    QVERIFY(p->manifest->downloadQualities.isEmpty());
    QVERIFY(!p->manifest->downloadable);

    // The asynchronous form answers the same.
    auto pending = test::launch(overRecords(downloads).resolve(given));
    // Done without running the event loop, so resolve() answers without suspending.
    QVERIFY(pending->done);
    QVERIFY(playable(*pending->value));
    QCOMPARE(playable(*pending->value)->item, p->item);
}

void TestOfflinePlayback::recordChoice_data() {
    QTest::addColumn<QList<DownloadItem>>("records");
    QTest::addColumn<QString>("expectedPath"); // empty: unavailable
    const QString a = makeFile(QStringLiteral("a.mp4"));
    const QString b = makeFile(QStringLiteral("b.mp4"));
    // A path for which no file is created, standing for a download removed behind the program's
    // back.
    const QString gone = test::tempRoot() + QStringLiteral("/deleted.mp4");
    const QString id = QStringLiteral("m1");
    // Both files exist, so passing over the first record rests on its status alone.
    QTest::newRow("downloading then done: the done one")
        << QList<DownloadItem>{record(id, DownloadItemStatus::downloading, a), record(id, DownloadItemStatus::done, b)} << b;
    QTest::newRow("done without a path is skipped")
        << QList<DownloadItem>{record(id, DownloadItemStatus::done, std::nullopt), record(id, DownloadItemStatus::done, a)} << a;
    QTest::newRow("another item's record") << QList<DownloadItem>{record(QStringLiteral("m2"), DownloadItemStatus::done, a)} << "";
    QTest::newRow("file deleted outside the program") << QList<DownloadItem>{record(id, DownloadItemStatus::done, gone)} << "";
    // The path exists but is a directory, so a bare existence check would not be enough.
    QTest::newRow("a folder is no file") << QList<DownloadItem>{record(id, DownloadItemStatus::done, test::tempRoot())} << "";
    QTest::newRow("failed") << QList<DownloadItem>{record(id, DownloadItemStatus::failed, a)} << "";
    QTest::newRow("no records") << QList<DownloadItem>{} << "";
}

void TestOfflinePlayback::recordChoice() {
    QFETCH(QList<DownloadItem>, records);
    QFETCH(QString, expectedPath);
    const QList<DownloadItem> downloads = records;
    // The item has a remote source on purpose: the unavailable rows show that there is no falling
    // back to it.
    const auto decision = overRecords(downloads).resolveNow(item("m1", MediaKind::Movie, kRemote));
    if (expectedPath.isEmpty()) {
        QVERIFY(std::holds_alternative<OfflineUnavailable>(decision));
        return;
    }
    QVERIFY(playable(decision));
    QCOMPARE(playable(decision)->item.source()->videoUrl(), std::optional(QUrl::fromLocalFile(expectedPath)));
}

void TestOfflinePlayback::subtitles() {
    DownloadItem r = record(QStringLiteral("m1"), DownloadItemStatus::done, makeFile(QStringLiteral("s.mp4")));
    // Languages are matched without regard to case and give one subtitle each. VTT beats SRT even
    // when it comes later, so en takes b.VTT; between equal formats the first stays, so fa takes
    // c.srt and de takes e.vtt. Tag and format come out in lower case.
    r.subtitlePaths = {{QStringLiteral("en"), QStringLiteral("/d/a.srt")},
                       {QStringLiteral("EN"), QStringLiteral("/d/b.VTT")},
                       {QStringLiteral("fa"), QStringLiteral("/d/c.srt")},
                       {QStringLiteral("Fa"), QStringLiteral("/d/d.srt")},
                       {QStringLiteral("de"), QStringLiteral("/d/e.vtt")},
                       {QStringLiteral("DE"), QStringLiteral("/d/f.vtt")}};
    const QList<ManifestSubtitle> expected{
        {QUrl::fromLocalFile(QStringLiteral("/d/b.VTT")), QStringLiteral("en"), QStringLiteral("vtt")},
        {QUrl::fromLocalFile(QStringLiteral("/d/c.srt")), QStringLiteral("fa"), QStringLiteral("srt")},
        {QUrl::fromLocalFile(QStringLiteral("/d/e.vtt")), QStringLiteral("de"), QStringLiteral("vtt")},
    };
    // The /d paths are not created by the test, so the subtitle list is built from the record
    // without asking for the files.
    QCOMPARE(offlineSubtitleSources(r), expected);

    const QList<DownloadItem> downloads{r};
    const auto decision = overRecords(downloads).resolveNow(item("m1", MediaKind::Movie));
    QVERIFY(playable(decision));
    // The same list has to arrive in the manifest, which is where the player finds it.
    QCOMPARE(playable(decision)->manifest->subtitles, expected);
}

void TestOfflinePlayback::readsTheRecordsAtEveryCall() {
    const MediaItem song = item("s1", MediaKind::Song);
    // Nothing installed: no downloads.
    QVERIFY(std::holds_alternative<OfflineUnavailable>(createOfflinePlayback().resolveNow(song)));

    test::FakeDownloadEngine engine;
    DownloadStore store(engine, {});
    installDownloadStore(&store);
    // Created once and asked three times below. The answers change with the store, so it must look
    // up the records on each call and not keep a copy.
    const auto offline = createOfflinePlayback();
    QVERIFY(std::holds_alternative<OfflineUnavailable>(offline.resolveNow(song)));
    engine.restored.items = {record(QStringLiteral("s1"), DownloadItemStatus::done, makeFile(QStringLiteral("s1.mp3")))};
    test::waitForOrThrow(store.restore());
    QVERIFY(playable(offline.resolveNow(song)));
    // The store is installed as a bare pointer to a local object, so it is taken out again before
    // that object goes away.
    installDownloadStore(nullptr);
    QVERIFY(std::holds_alternative<OfflineUnavailable>(offline.resolveNow(song)));
}

void TestOfflinePlayback::downloadGate() {
    bool signedIn = false;
    QStringList calls;
    DownloadGate gate({
        .isSignedIn = [&] { return signedIn; },
        .currentLocation = [] { return QStringLiteral("/details/movie/m1?tab=episodes"); },
        .setResumeLocation = [&](const QString &l) { calls << QStringLiteral("resume ") + l; },
        .showInfoToast = [&](const QString &t) { calls << QStringLiteral("toast ") + t; },
        .navigate = [&](const QString &l) { calls << QStringLiteral("go ") + l; },
    });
    const MediaItem film = item("m1", MediaKind::Movie);

    // Asking for the reason has no effects of its own: the log compared below holds just the three
    // entries made by canDownload().
    QCOMPARE(gate.downloadBlockReasonFor(film), std::optional(DownloadBlockReason::unauthenticated));
    QVERIFY(!gate.canDownload(film));
    // Order matters: the place to return to, query included, is stored before navigation leaves
    // it.
    QCOMPARE(calls, (QStringList{QStringLiteral("resume /details/movie/m1?tab=episodes"),
                                 QStringLiteral("toast ") + currentLocalizations().downloadSignInRequired(),
                                 QStringLiteral("go /auth")}));
    QCOMPARE(AppLocalizationsEn().downloadSignInRequired(), QStringLiteral("Sign in to download."));
    QCOMPARE(AppLocalizationsFa().downloadSignInRequired(), QString::fromUtf8("برای دانلود وارد شوید."));

    calls.clear();
    signedIn = true;
    // The same gate now answers differently, since the sign-in state is read at each call. An
    // allowed download shows nothing and goes nowhere.
    QCOMPARE(gate.downloadBlockReasonFor(film), std::nullopt);
    QVERIFY(gate.canDownload(film));
    QVERIFY(calls.isEmpty());

    // Unwired, nobody is signed in and nothing is shown.
    QVERIFY(!DownloadGate().canDownload(film));
}

VEL_TEST_MAIN_CORE(TestOfflinePlayback)
#include "tst_offline_playback.moc"
