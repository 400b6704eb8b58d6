// Restoring downloads from task records, subtitle children beside their
// parent, the category move, and the start-up path over the real component.
#include "core/downloads/background_downloader_engine.h"
#include "core/downloads/download_boot.h"
#include "core/downloads/download_restoration.h"
#include "core/downloads/download_store.h"
#include "core/downloads/subtitle_downloads.h"
#include "core/utils/logging.h"
#include "support/emulator.h"
#include "support/fake_download_engine.h"
#include "support/test_env.h"
#include "support/unwritable_folder.h"
#include "support/wait.h"

#include <QCoro/QCoroTimer>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest/QtTest>

using namespace vel;
using namespace std::chrono_literals;

namespace {

// Lets the item encode itself, so the records hold metadata in the form that restoration reads. No
// id is set here: restored items must take theirs from the task id.
QString metaOf(const QString &title, MediaKind kind = MediaKind::Movie) {
    DownloadItem item;
    item.title = title;
    item.kind = kind;
    return item.metaDataText();
}

// The size is in bytes and the progress is a fraction of it. The path stays unset unless a test
// gives one.
TransferRecord record(const QString &id, TransferStatus status, const QString &meta, std::int64_t size = 0,
                      double progress = 0, std::optional<QString> path = std::nullopt) {
    TransferRecord r;
    r.task.taskId = id;
    r.task.metaData = meta;
    r.status = status;
    r.expectedFileSize = size;
    r.progress = progress;
    r.filePath = path;
    return r;
}

// Stands in for the transfer database and measures how many path lookups run at once. The port's
// functions keep a pointer to this object, so it must outlive the coordinator that uses them.
struct FakeRecords {
    QList<TransferRecord> records;
    int lookups = 0;
    int maxInFlight = 0;
    int inFlight = 0;
    DownloadRestorationCoordinator::Port port() {
        return {.allRecords = [this]() -> QCoro::Task<QList<TransferRecord>> {
                    QList<TransferRecord> out = records;
                    co_return out;
                },
                .filePathOf = [this](QString id) -> QCoro::Task<std::optional<QString>> {
                    ++lookups;
                    ++inFlight;
                    maxInFlight = std::max(maxInFlight, inFlight);
                    // A zero timer makes each lookup pause for a turn of the event loop, so
                    // lookups started together really overlap. Without the pause each would end
                    // before the next began, and maxInFlight would never pass 1.
                    QTimer tick;
                    tick.setSingleShot(true);
                    tick.start(0);
                    co_await qCoro(tick).waitForTimeout();
                    --inFlight;
                    // An id without a record, or a record without a path, answers with no path.
                    std::optional<QString> path;
                    for (const auto &r : records) {
                        if (r.task.taskId == id) path = r.filePath;
                    }
                    co_return path;
                }};
    }
};

} // namespace

// The early tests feed made-up records or a fake engine; the last two run the real transfer
// component against the emulator. Each test builds its own objects and folders.
class TstDownloadRestoration : public QObject {
    Q_OBJECT

private slots:
    // An empty parent marks an id that must be refused.
    void childIds_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QString>("language");
        // The id is read from its end: "srt" is the format, "fr" the language, and what is left,
        // "a.b.c", the parent. Reading from the front would break parents that contain dots.
        QTest::newRow("dotted parent") << "a.b.c.fr.srt" << "a.b.c" << "fr";
        QTest::newRow("plain") << "e42.en.vtt" << "e42" << "en";
        QTest::newRow("two parts") << "x.vtt" << "" << "";
        QTest::newRow("empty language") << "x..vtt" << "" << "";
        // The format is compared with its case, so "VTT" is not a subtitle format here.
        QTest::newRow("capital format") << "x.en.VTT" << "" << "";
        QTest::newRow("other format") << "x.en.ass" << "" << "";
    }
    void childIds() {
        QFETCH(QString, id);
        QFETCH(QString, parent);
        QFETCH(QString, language);
        const auto parsed = parseSubtitleChildTaskId(id);
        QCOMPARE(parsed.has_value(), !parent.isEmpty());
        if (parsed) {
            QCOMPARE(parsed->parentId, parent);
            QCOMPARE(parsed->language, language);
        }
    }

    // Nine records go in and three items come out. Three records are dropped for their metadata,
    // one child hands its path to its parent, one is still under way, and one has no parent.
    void recordsBecomeItems() {
        FakeRecords fake;
        fake.records = {
            record(QStringLiteral("p"), TransferStatus::paused, metaOf(QStringLiteral("Paused")), 1000, 0.25),
            record(QStringLiteral("w"), TransferStatus::waitingToRetry, metaOf(QStringLiteral("Waiting")), 10, 2),
            record(QStringLiteral("z"), TransferStatus::complete, metaOf(QStringLiteral("Zero")), 0, 1,
                   QStringLiteral("/d/z.mp4")),
            // Unreadable metadata: skipped, the others come back.
            record(QStringLiteral("bad"), TransferStatus::complete, QStringLiteral("{\"app\":\"[1]\"}")),
            record(QStringLiteral("bad kind"), TransferStatus::complete,
                   QStringLiteral("{\"app\":\"{\\\"kind\\\":\\\"Nope\\\"}\"}")),
            record(QStringLiteral("nometa"), TransferStatus::complete, QString()),
            record(QStringLiteral("z.en.vtt"), TransferStatus::complete, QString(), 0, 1, QStringLiteral("/d/z.en.vtt")),
            record(QStringLiteral("z.fa.srt"), TransferStatus::running, QString()),
            record(QStringLiteral("gone.en.vtt"), TransferStatus::running, QString()),
        };
        // The publisher can be empty, as this test only asks for the returned items and never runs
        // the backfill.
        DownloadRestorationCoordinator coordinator(fake.port(), [](const EngineStatusEvent &) {});
        const RestoredDownloads restored = test::waitForOrThrow(coordinator.restoredItems());
        QCOMPARE(restored.items.size(), 3);
        const DownloadItem &paused = restored.items.at(0);
        QCOMPARE(paused.id, QStringLiteral("p"));
        // The metadata carried neither id, so both come from the task id.
        QCOMPARE(paused.mediaId, QStringLiteral("p"));
        QCOMPARE(paused.title, QStringLiteral("Paused"));
        QCOMPARE(paused.status, DownloadItemStatus::paused);
        // 1000 bytes at a progress of 0.25 make 250 received bytes.
        QCOMPARE(paused.receivedBytes, 250);
        QCOMPARE(paused.filePath, std::nullopt);
        // Waiting for a retry shows as queued. The progress of 2 in this record is outside 0 to 1
        // and must not keep the item from coming back.
        QCOMPARE(restored.items.at(1).status, DownloadItemStatus::queued);
        const DownloadItem &zero = restored.items.at(2);
        // A finished file of unknown or zero size is still done, with both byte counts at 0.
        QCOMPARE(zero.status, DownloadItemStatus::done);
        QCOMPARE(zero.receivedBytes, 0);
        QCOMPARE(zero.totalBytes, 0);
        QCOMPARE(zero.filePath, QStringLiteral("/d/z.mp4"));
        // The finished child has no metadata either; its id alone, "z.en.vtt", ties it to "z" and
        // names the language.
        QCOMPARE(zero.subtitlePaths, (QList<std::pair<QString, QString>>{{"en", "/d/z.en.vtt"}}));
        // The running child is returned as language, parent and task id, so its completion can be
        // matched later. "gone.en.vtt" appears in neither list because no item "gone" was
        // restored.
        QCOMPARE(restored.pendingSubtitleChildren,
                 (QList<PendingSubtitleChild>{{QStringLiteral("fa"), QStringLiteral("z"), QStringLiteral("z.fa.srt")}}));
    }

    // Metadata nested far deeper than any record we write (as a damaged or
    // planted database may hold) is skipped with a printed line; the other
    // downloads come back and the start goes on.
    void deeplyNestedRecordsAreSkipped() {
        // Enough levels that code using a stack frame for each of them could run out of stack.
        const int depth = 100'000;
        const QString deep = QString(depth, QLatin1Char('[')) + QString(depth, QLatin1Char(']'));
        FakeRecords fake;
        // The nesting sits in two places: in the outer metadata, and inside the "app" string,
        // which is a second JSON text. The good record stands between them, so a stop at the first
        // bad one would show.
        fake.records = {
            record(QStringLiteral("deep"), TransferStatus::complete, QStringLiteral("{\"x\":") + deep + QLatin1Char('}')),
            record(QStringLiteral("good"), TransferStatus::paused, metaOf(QStringLiteral("Good")), 100, 0.5),
            record(QStringLiteral("deep app"), TransferStatus::complete,
                   QStringLiteral("{\"app\":\"") + deep + QStringLiteral("\"}")),
        };
        QStringList printed;
        // The sink refers to a local list, so it has to be taken out again before this method
        // returns.
        setPrintSink([&](const QString &line) { printed.append(line); });
        DownloadRestorationCoordinator coordinator(fake.port(), [](const EngineStatusEvent &) {});
        const RestoredDownloads restored = test::waitForOrThrow(coordinator.restoredItems());
        setPrintSink({});
        QCOMPARE(restored.items.size(), 1);
        QCOMPARE(restored.items.first().title, QStringLiteral("Good"));
        QCOMPARE(printed.size(), 2);
        for (const QString &line : printed) {
            // Both bad ids begin with "deep", so one prefix fits the two lines.
            QVERIFY2(line.startsWith(QLatin1String("download restoration: skipped unreadable record deep")), qPrintable(line));
        }
        // The decoder itself answers such text with an empty result instead of throwing.
        QVERIFY(decodeTaskMetaData(QStringLiteral("{\"x\":") + deep + QLatin1Char('}')).empty());
    }

    // With nothing to restore the store must not publish even an empty snapshot, which listeners
    // could not tell from a real change.
    void emptyDatabaseRestoresNothing() {
        FakeRecords fake;
        test::FakeDownloadEngine engine;
        DownloadStore store(engine, {});
        DownloadRestorationCoordinator coordinator(fake.port(), {});
        engine.restored = test::waitForOrThrow(coordinator.restoredItems());
        QSignalSpy spy(&store, &DownloadStore::snapshots);
        test::waitForOrThrow(store.restore());
        // Gives a snapshot that was put off to the next turn of the loop its chance to arrive
        // before the count.
        QTest::qWait(0);
        QCOMPARE(spy.count(), 0);
    }

    // Backfill looks up the paths of finished records in overlapping batches and still publishes
    // them in record order.
    void backfillInBatchesAndRecordOrder() {
        FakeRecords fake;
        for (int i = 0; i < 45; ++i) {
            const QString id = QStringLiteral("c%1").arg(i);
            fake.records.append(record(id, TransferStatus::complete, metaOf(id), 1, 1, QStringLiteral("/d/") + id));
        }
        // A record that is not finished must cost no lookup, which is why the count below stays at
        // 45 with 46 records.
        fake.records.append(record(QStringLiteral("q"), TransferStatus::queued, metaOf(QStringLiteral("q"))));
        QStringList published;
        DownloadRestorationCoordinator coordinator(fake.port(), [&](const EngineStatusEvent &e) {
            // A failing QCOMPARE leaves only this function, not the test; the id is then not
            // appended.
            QCOMPARE(e.status, EngineTaskStatus::complete);
            QCOMPARE(e.filePath, QStringLiteral("/d/") + e.taskId);
            published.append(e.taskId);
        });
        test::waitForOrThrow(coordinator.backfillCompletedFilePaths());
        QCOMPARE(published.size(), 45);
        QCOMPARE(published.first(), QStringLiteral("c0"));
        // The order must be that of the records, although lookups within a batch run at the same
        // time.
        QCOMPARE(published.last(), QStringLiteral("c44"));
        QCOMPARE(fake.lookups, 45);
        // Equality shows both that a batch is filled and that it is never exceeded. This needs at
        // least a full batch of finished records, so a larger batch size may call for more than
        // 45.
        QCOMPARE(fake.maxInFlight, DownloadRestorationCoordinator::kBatchSize);
    }

    // The plan keeps one track for each language: the first one, unless a later "vtt" replaces it.
    void subtitlePlan_data() {
        QTest::addColumn<QList<SubtitleTrack>>("tracks");
        QTest::addColumn<QStringList>("ids");
        // Takes language then format, while the track itself is filled as address, format,
        // language.
        auto t = [](const char *lang, const char *format) {
            return SubtitleTrack{QStringLiteral("https://s.example/x"), QString::fromLatin1(format),
                                 QString::fromLatin1(lang)};
        };
        QTest::newRow("vtt replaces") << QList<SubtitleTrack>{t("en", "srt"), t("en", "vtt"), t("fa", "srt")}
                                      << QStringList{"e42.en.vtt", "e42.fa.srt"};
        QTest::newRow("first vtt stays") << QList<SubtitleTrack>{t("en", "vtt"), t("en", "srt")}
                                         << QStringList{"e42.en.vtt"};
        QTest::newRow("first other stays") << QList<SubtitleTrack>{t("en", "srt"), t("en", "ass")}
                                           << QStringList{"e42.en.srt"};
        QTest::newRow("capitals are not vtt") << QList<SubtitleTrack>{t("en", "srt"), t("en", "VTT")}
                                              << QStringList{"e42.en.srt"};
        // The plan accepts an empty language, but the resulting form of id, with two dots in a
        // row, is refused by parseSubtitleChildTaskId, as the childIds rows show.
        QTest::newRow("empty language") << QList<SubtitleTrack>{t("", "vtt")} << QStringList{"e42..vtt"};
        QTest::newRow("none") << QList<SubtitleTrack>{} << QStringList{};
    }
    void subtitlePlan() {
        QFETCH(QList<SubtitleTrack>, tracks);
        QFETCH(QStringList, ids);
        QStringList got;
        for (const auto &[language, id] : SubtitleBundler::plan(tracks, QStringLiteral("e42")).childIds) got.append(id);
        QCOMPARE(got, ids);
    }

    // Follows a subtitle from the enqueue of its film to deletion: it is a transfer of its own in
    // the engine but never an item of the store.
    void childrenFollowTheirParent() {
        test::FakeDownloadEngine engine;
        DownloadStore store(engine, {});
        DownloadItem film;
        film.id = film.mediaId = QStringLiteral("m1");
        film.kind = MediaKind::Movie;
        const QList<SubtitleTrack> tracks{{QStringLiteral("https://s.example/en.vtt"), QStringLiteral("vtt"), QStringLiteral("en")},
                                          {QStringLiteral("file:///etc/passwd"), QStringLiteral("srt"), QStringLiteral("fa")}};
        // The true asks for Wi-Fi only, and the child must take that over from its parent.
        test::waitForOrThrow(store.enqueue(film, true, tracks, QStringLiteral("https://cdn.example/m1.mp4")));
        QCOMPARE(engine.enqueued.size(), 2); // the film and its web subtitle only
        const EngineDownloadRequest child = engine.enqueued.at(1);
        QCOMPARE(child.taskId, QStringLiteral("m1.en.vtt"));
        // Children carry no metadata, which is why restoration has to recognise them by their id.
        QCOMPARE(child.metaData, std::nullopt);
        QVERIFY(child.requiresWiFi);
        engine.sendStatus({QStringLiteral("m1.en.vtt"), EngineTaskStatus::complete, std::nullopt, false,
                           QStringLiteral("/d/m1.en.vtt")});
        // Checked without any wait: the store takes in the engine's status while the signal is
        // being sent.
        QCOMPARE(store.item(QStringLiteral("m1"))->subtitlePaths,
                 (QList<std::pair<QString, QString>>{{"en", "/d/m1.en.vtt"}}));
        QVERIFY(!store.item(QStringLiteral("m1.en.vtt")));
        test::waitForOrThrow(store.del(QStringLiteral("m1")));
        // The child had already finished, yet deletion of the parent both cancels it and deletes
        // its file.
        QVERIFY(engine.canceled.contains(QStringLiteral("m1.en.vtt")));
        QVERIFY(engine.deleted.contains(QStringLiteral("m1.en.vtt")));
        // Completion after the parent is gone changes nothing.
        engine.sendStatus({QStringLiteral("m1.en.vtt"), EngineTaskStatus::complete, std::nullopt, false,
                           QStringLiteral("/d/m1.en.vtt")});
        QVERIFY(store.items().isEmpty());
    }

    // After a restart the store knows one subtitle by its path and another only as a pending
    // child. Both must end up with the item, and both must go when it is deleted.
    void restoredChildrenAndFinishedFiles() {
        test::FakeDownloadEngine engine;
        DownloadStore store(engine, {});
        DownloadItem ep;
        ep.id = ep.mediaId = QStringLiteral("e1");
        ep.kind = MediaKind::Series;
        ep.status = DownloadItemStatus::done;
        ep.subtitlePaths = {{QStringLiteral("fa"), QStringLiteral("/d/e1.fa.srt")}};
        engine.restored.items = {ep};
        // Without this entry the completion below would belong to no known transfer.
        engine.restored.pendingSubtitleChildren = {{QStringLiteral("en"), QStringLiteral("e1"), QStringLiteral("e1.en.vtt")}};
        test::waitForOrThrow(store.restore());
        // No path comes with this completion, so the task id "e1.en.vtt" is stored in its place.
        engine.sendStatus({QStringLiteral("e1.en.vtt"), EngineTaskStatus::complete, std::nullopt, false, std::nullopt});
        QCOMPARE(store.item(QStringLiteral("e1"))->subtitlePaths,
                 (QList<std::pair<QString, QString>>{{"fa", "/d/e1.fa.srt"}, {"en", "e1.en.vtt"}}));
        test::waitForOrThrow(store.del(QStringLiteral("e1")));
        QVERIFY(engine.deleted.contains(QStringLiteral("e1.en.vtt")));
        // This child was known only by its path "/d/e1.fa.srt"; its task id equals the file name,
        // and that is what gets deleted.
        QVERIFY(engine.deleted.contains(QStringLiteral("e1.fa.srt")));
    }

    // An artist is not moved, while a song in the flat folder is asked to move to "Music". The
    // song's kind is left at its default here.
    void moverLeavesAnArtistAlone() {
        test::FakeDownloadEngine engine;
        DownloadStore store(engine, {});
        DownloadItem artist;
        artist.id = artist.mediaId = QStringLiteral("a1");
        artist.kind = MediaKind::Artist;
        test::waitForOrThrow(store.mover().moveIfNeeded(artist));
        QVERIFY(engine.moves.isEmpty());
        DownloadItem song;
        song.id = song.mediaId = QStringLiteral("s1");
        song.filePath = QStringLiteral("/x/vel_downloads/s1.mp3");
        test::waitForOrThrow(store.mover().moveIfNeeded(song));
        QCOMPARE(engine.moves, (QList<std::pair<QString, QString>>{{"s1", "Music"}}));
        // Backslash paths must be recognised too, whatever system the test runs on.
        QVERIFY(FlatDirectoryMigration::liesInFlatFolder(QStringLiteral("C:\\u\\vel_downloads\\s1.mp3")));
        QVERIFY(!FlatDirectoryMigration::liesInFlatFolder(QStringLiteral("/home/u/Downloads/Music/s1.mp3")));
    }

    // The move of files out of the flat folder is started and not awaited:
    // a store that goes meanwhile ends it at the move under way.
    void flatFolderMigrationEndsWithItsStore() {
        test::FakeDownloadEngine engine;
        // Makes a move take a turn of the loop, so the store can be destroyed while the first one
        // is still open.
        engine.movesTakeATurn = true;
        auto store = std::make_unique<DownloadStore>(engine, DownloadStore::Options{});
        QList<DownloadItemPtr> items;
        for (const QString &id : {QStringLiteral("s1"), QStringLiteral("s2"), QStringLiteral("s3")}) {
            DownloadItem item;
            item.id = item.mediaId = id;
            item.kind = MediaKind::Song;
            item.status = DownloadItemStatus::done;
            item.filePath = QStringLiteral("/x/vel_downloads/") + id + QStringLiteral(".mp3");
            items.append(std::make_shared<const DownloadItem>(item));
        }
        // The task starts running at once: by the time the call returns, the first move has been
        // requested. The items are shared pointers held by this test, so they outlive the store.
        auto migration = FlatDirectoryMigration::run(items, store->mover());
        QCOMPARE(engine.moves.size(), 1);
        store.reset();
        // Has to come to an end without touching the destroyed store or its mover.
        test::waitForOrThrow(std::move(migration));
        // Still one: "s2" and "s3" were never asked for.
        QCOMPARE(engine.moves.size(), 1);
    }

    // The whole way over the real component: a film is filed under Movies,
    // comes back there after restarts without copies, and deletion removes
    // it and its subtitle file.
    void filedDownloadSurvivesRestarts() {
        QTemporaryDir media;
        QTemporaryDir state;
        QByteArray data(54'321, 'm');
        // The emulator serves these two files from its media folder, so the sizes and contents are
        // known exactly.
        for (const auto &[name, bytes] : {std::pair{QStringLiteral("m1.mp4"), data},
                                          std::pair{QStringLiteral("m1.en.vtt"), QByteArray("WEBVTT\n\n")}}) {
            QFile f(media.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        test::Emulator emulator;
        QString error;
        QVERIFY2(emulator.start({.mediaDir = media.path()}, &error), qPrintable(error));
        const QString downloads = state.filePath(QStringLiteral("Downloads"));
        const QString movie = downloads + QStringLiteral("/Movies/m1.mp4");
        // Each call is one life of the program: everything is built anew over the same folders,
        // booted, used and torn down. Only what was written to disk passes from one call to the
        // next. The locals go in reverse order, so the store ends before the engine it uses.
        auto run = [&](auto &&body) {
            TransferService component({.baseDir = state.filePath(QStringLiteral("docs")),
                                       .downloadLocation = downloads,
                                       .inactivityTimeout = 3000ms,
                                       .retryBaseDelay = 50ms});
            BackgroundDownloaderEngine engine(component);
            DownloadRestorationCoordinator restoration(
                DownloadRestorationCoordinator::portOver(component),
                [&engine](const EngineStatusEvent &e) { emit engine.statusUpdate(e); });
            // Set after both objects exist, because the coordinator already needs the engine. It
            // must still happen before the boot, which asks for the restored items.
            engine.setRestoration([&] { return restoration.restoredItems(); });
            engine.setBackfill([&] { return restoration.backfillCompletedFilePaths(); });
            DownloadStore store(engine, {});
            test::waitForOrThrow(bootDownloadStoreOver(store, &engine, QStringLiteral("c"), QStringLiteral("f"), 2));
            body(store);
            // The backfill uses the coordinator, a local of this function, so it must have ended
            // before the function does.
            QTRY_VERIFY(!engine.backfillRunning());
        };
        run([&](DownloadStore &store) {
            DownloadItem film;
            film.id = film.mediaId = QStringLiteral("m1");
            film.title = QStringLiteral("Film");
            film.kind = MediaKind::Movie;
            // The true size of the served file, so the size check passes.
            film.expectedBytes = data.size();
            const QList<SubtitleTrack> tracks{
                {emulator.baseUrl() + QStringLiteral("/media/m1.en.vtt"), QStringLiteral("vtt"), QStringLiteral("en")}};
            test::waitForOrThrow(store.enqueue(film, false, tracks, emulator.baseUrl() + QStringLiteral("/media/m1.mp4")));
            // The path becomes the one under Movies only when the transfer is finished and the
            // file has been moved, so this waits for both.
            QTRY_COMPARE_WITH_TIMEOUT(store.item(QStringLiteral("m1"))->filePath, movie, test::kRealWaitMs);
            QTRY_COMPARE_WITH_TIMEOUT(store.item(QStringLiteral("m1"))->subtitlePaths.size(), 1, test::kRealWaitMs);
        });
        // Two rounds, because the second start reads what the first restart left behind and would
        // show a file moved or copied twice.
        for (int restart = 0; restart < 2; ++restart) {
            run([&](DownloadStore &store) {
                QTRY_VERIFY(store.item(QStringLiteral("m1")));
                const DownloadItemPtr film = store.item(QStringLiteral("m1"));
                QCOMPARE(film->status, DownloadItemStatus::done);
                QCOMPARE(film->filePath, movie);
                QCOMPARE(film->title, QStringLiteral("Film"));
                QCOMPARE(film->subtitlePaths.size(), 1);
                QVERIFY(QFile::exists(film->subtitlePaths.first().second));
                // Time for a wrong second move or copy to reach the disk before the folder is
                // listed.
                QTest::qWait(200);
                // An exact list: a numbered copy of the film or a stray subtitle in this folder
                // would fail it.
                QCOMPARE(QDir(downloads + QStringLiteral("/Movies")).entryList(QDir::Files),
                         QStringList{QStringLiteral("m1.mp4")});
            });
        }
        run([&](DownloadStore &store) {
            QTRY_VERIFY(store.item(QStringLiteral("m1")));
            // Read before the deletion, since the item is gone from the store afterwards.
            const QString subtitle = store.item(QStringLiteral("m1"))->subtitlePaths.first().second;
            test::waitForOrThrow(store.del(QStringLiteral("m1")));
            // No wait is needed here: once the deletion task has finished, the files must be gone.
            QVERIFY(!QFile::exists(movie));
            QVERIFY(!QFile::exists(subtitle));
        });
        // A last start shows that the records were deleted along with the files; a record left
        // behind would bring the film back.
        run([&](DownloadStore &store) {
            QTest::qWait(100);
            QVERIFY(store.items().isEmpty());
        });
    }

    // A file shorter than its item says fails its check, and stays failed
    // through restarts: never restored as downloaded, never fetched again
    // behind the person's back. Downloading it anew still gives a good file.
    void sizeFailureSurvivesRestarts() {
        QTemporaryDir media;
        QTemporaryDir state;
        const QByteArray data(23'456, 'v');
        {
            QFile f(media.filePath(QStringLiteral("v1.mp4")));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(data);
        }
        test::Emulator emulator;
        QString error;
        QVERIFY2(emulator.start({.mediaDir = media.path()}, &error), qPrintable(error));
        const QString id = QStringLiteral("v1");
        const QString url = emulator.baseUrl() + QStringLiteral("/media/v1.mp4");
        DownloadItem film;
        film.id = film.mediaId = id;
        film.title = QStringLiteral("Film");
        film.kind = MediaKind::Movie;
        // One life of the program over the same folders, as in the test above, but it also hands
        // the engine and the list of seen statuses to the body.
        auto run = [&](auto &&body) {
            TransferService component({.baseDir = state.filePath(QStringLiteral("docs")),
                                       .downloadLocation = state.filePath(QStringLiteral("Downloads")),
                                       .inactivityTimeout = 3000ms,
                                       .retryBaseDelay = 50ms});
            BackgroundDownloaderEngine engine(component);
            DownloadRestorationCoordinator restoration(
                DownloadRestorationCoordinator::portOver(component),
                [&engine](const EngineStatusEvent &e) { emit engine.statusUpdate(e); });
            engine.setRestoration([&] { return restoration.restoredItems(); });
            engine.setBackfill([&] { return restoration.backfillCompletedFilePaths(); });
            DownloadStore store(engine, {});
            // Every status the item passes through, in order, without repeats.
            QList<DownloadItemStatus> seen;
            auto note = [&](const DownloadSnapshot &items) {
                for (const DownloadItemPtr &item : items) {
                    // Snapshots may repeat a status, so only a change is added. A status that
                    // occurs twice in the list was therefore left in between.
                    if (item->id == id && (seen.isEmpty() || seen.last() != item->status)) seen.append(item->status);
                }
            };
            // Connected before the boot, so that a wrong status shown for a moment during the
            // start is caught as well.
            QObject::connect(&store, &DownloadStore::snapshots, &store, note);
            test::waitForOrThrow(bootDownloadStoreOver(store, &engine, QStringLiteral("c"), QStringLiteral("f"), 2));
            // Adds the status that the item has once the boot is over, even if no snapshot has
            // been delivered yet.
            note(store.items());
            body(store, engine, seen);
            QTRY_VERIFY_WITH_TIMEOUT(!engine.backfillRunning(), test::kRealWaitMs);
        };
        run([&](DownloadStore &store, BackgroundDownloaderEngine &, QList<DownloadItemStatus> &seen) {
            // The item claims 23,466 bytes and the server has 23,456, so the transfer itself
            // succeeds and only the size check fails.
            test::waitForOrThrow(store.enqueue(film.copyWith({.expectedBytes = data.size() + 10}), false, {}, url));
            // Failed once, fetched once more, failed again: then it rests.
            QTRY_COMPARE_WITH_TIMEOUT(seen.count(DownloadItemStatus::integrityFailed), 2, test::kRealWaitMs);
            QCOMPARE(store.item(id)->status, DownloadItemStatus::integrityFailed);
        });
        // Once more over a profile that cannot be written.
        for (const bool readOnly : {false, true}) {
            // Declared outside the condition so that it lasts through the whole round, including
            // the run below.
            test::UnwritableFolder unwritable;
            if (readOnly) {
                // A non-empty answer is the reason why the folder could not be made unwritable.
                // The round is then skipped with a note instead of failing the test.
                if (const QString why = unwritable.make(state.filePath(QStringLiteral("docs"))); !why.isEmpty()) {
                    qInfo() << "read-only start not tried:" << why;
                    continue;
                }
            }
            run([&](DownloadStore &store, BackgroundDownloaderEngine &engine, QList<DownloadItemStatus> &) {
                QVERIFY(store.item(id));
                QCOMPARE(store.item(id)->status, DownloadItemStatus::integrityFailed);
                // The measured 23,456 bytes come back along with the failure, so a failure report
                // after a restart could still name the real size.
                QCOMPARE(store.item(id)->measuredBytes, std::optional<std::int64_t>(data.size()));
                // The finished record the engine hands on again changes nothing.
                QTRY_VERIFY_WITH_TIMEOUT(!engine.backfillRunning(), test::kRealWaitMs);
                QCOMPARE(store.item(id)->status, DownloadItemStatus::integrityFailed);
            });
        }
        run([&](DownloadStore &store, BackgroundDownloaderEngine &, QList<DownloadItemStatus> &seen) {
            // The whole history since this start is a single status: the item was not shown as
            // done for a moment, nor queued for another fetch.
            QCOMPARE(seen, QList<DownloadItemStatus>{DownloadItemStatus::integrityFailed});
            // The same id and address with the right size: the old failure must not stand in the
            // way of a new download.
            test::waitForOrThrow(store.enqueue(film.copyWith({.expectedBytes = data.size()}), false, {}, url));
            // The path is checked for presence first, as it may still be missing, and then for
            // Movies, which shows that the file has been moved there.
            QTRY_VERIFY_WITH_TIMEOUT(store.item(id)->filePath && store.item(id)->filePath->contains(QLatin1String("/Movies/")),
                                     test::kRealWaitMs);
            QCOMPARE(store.item(id)->status, DownloadItemStatus::done);
        });
        // The success has to replace the stored failure for good, so a further start shows the
        // item as done and at no point as failed.
        run([&](DownloadStore &store, BackgroundDownloaderEngine &, QList<DownloadItemStatus> &seen) {
            QVERIFY(store.item(id));
            QCOMPARE(store.item(id)->status, DownloadItemStatus::done);
            // Compares the file on disk, not the numbers in the item, so a cut-off file would be
            // noticed.
            QCOMPARE(QFileInfo(*store.item(id)->filePath).size(), data.size());
            QVERIFY(!seen.contains(DownloadItemStatus::integrityFailed));
        });
    }
};

VEL_TEST_MAIN_CORE(TstDownloadRestoration)
#include "tst_download_restoration.moc"
