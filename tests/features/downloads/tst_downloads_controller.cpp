// The downloads page's state: filters, groups, bulk actions, the Wi-Fi wait,
// the list entries changing in place, and export of a finished file.
#include "features/downloads/downloads_controller.h"
#include "app_localizations.h"
#include "core/notifications/chrome_toasts.h"
#include "support/plain_text.h"
#include "support/fake_download_engine.h"
#include "support/test_env.h"
#include "support/wait.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest/QtTest>

using namespace vel;

namespace {

using S = DownloadItemStatus;

// The id doubles as the mediaId, and an empty title falls back to the id, so a test can name an
// item by id alone. No filePath is set here: a done item stays without its file unless the test
// adds one.
DownloadItem make(const QString &id, MediaKind kind, S status, const QString &title = {},
                  const QString &subtitle = {}) {
    DownloadItem item;
    item.id = item.mediaId = id;
    item.kind = kind;
    item.status = status;
    item.title = title.isEmpty() ? id : title;
    item.subtitle = subtitle;
    return item;
}

// Member order matters: the store is built on the engine, and ctl comes last so that it is
// destroyed first, while the store and the fields its callbacks read still exist. Those callbacks
// hold `this`, so a Rig has to stay where it was built.
struct Rig {
    test::FakeDownloadEngine engine;
    DownloadStore store{engine, {}};
    // Empty stands for a probe that has no answer. The controller reads this through a callback,
    // so a test may set it after construction.
    std::optional<bool> wifi;
    QString exportFolder;
    std::unique_ptr<DownloadsController> ctl;

    // The engine has to be filled before restore() runs, and the restore has to finish before the
    // controller is built, so that its first list already holds the items.
    explicit Rig(QList<DownloadItem> items, bool writable = true) {
        engine.writable = writable;
        engine.restored.items = std::move(items);
        test::waitForOrThrow(store.restore());
        // The watch progress knows only m1, at one half; rowsByStatus reads that value back from
        // the finished film's row. The offline list is empty, so no offline block appears in these
        // tests.
        ctl = std::make_unique<DownloadsController>(DownloadsController::Deps{
            .store = &store,
            .wifiProbe = [this] { return wifi; },
            .offlineItems = [] { return QList<MediaItem>{}; },
            .watchProgress = [] { return QHash<QString, double>{{QStringLiteral("m1"), 0.5}}; },
            .texts = []() -> const AppLocalizations & {
                // Static because the callback returns a reference; a plain local would be gone by
                // the time the caller used it.
                static const AppLocalizationsEn english;
                return english;
            },
            .exportFolder = [this] { return exportFolder; }});
    }
    // The blocks and their rows in reading order: a group's key then its
    // rows as "group/id", the loose rows as "standalone/id".
    QStringList entryKeys() const {
        // A folded group gives its own key and no rows. The standalone block adds no key of its
        // own, so it shows only as the prefix of its rows.
        QStringList out;
        for (const auto &block : ctl->entries()->entries()) {
            if (block.type == QLatin1String("group") || block.type == QLatin1String("noMatch")) out.append(block.key);
            if (!block.rows) continue;
            for (const auto &row : block.rows->entries()) out.append(block.key + QLatin1Char('/') + row.key);
        }
        return out;
    }
    // Searches the blocks for a row with this id. One that is filtered out or inside a folded
    // group gives an empty map, whose fields then read as empty, zero or false.
    QVariantMap row(const QString &id) const {
        for (const auto &block : ctl->entries()->entries()) {
            if (!block.rows) continue;
            for (const auto &e : block.rows->entries()) {
                if (e.type == QLatin1String("row") && e.data.value("id") == id) return e.data;
            }
        }
        return {};
    }
    // Hands out the block's own nested model, which the caller does not own. It is null for an
    // unknown key and may be null for a block without rows, so check it before use.
    DownloadsEntryModel *rowsOf(const QString &blockKey) const {
        for (const auto &block : ctl->entries()->entries())
            if (block.key == blockKey) return block.rows;
        return nullptr;
    }
};

// The shared set of six: two episodes of one series, one album track and three loose items. Their
// order counts, because the filter, entry and bulk action tests compare whole ordered lists.
QList<DownloadItem> library() {
    DownloadItem e1 = make("e1", MediaKind::Series, S::downloading, "Pilot", "Harbour");
    e1.seriesId = QStringLiteral("sr1");
    DownloadItem e2 = make("e2", MediaKind::Series, S::done, "Storm", "Harbour");
    e2.seriesId = QStringLiteral("sr1");
    // With m1's 300 this makes the 1000 that derivedValues expects. The 2048 of m2 stays out of
    // that sum because m2 is only queued.
    e2.totalBytes = 700;
    DownloadItem t1 = make("t1", MediaKind::Song, S::paused, "Tide", "Quiet Album");
    t1.albumId = QStringLiteral("al1");
    DownloadItem m1 = make("m1", MediaKind::Movie, S::done, "Glass City");
    m1.totalBytes = 300;
    DownloadItem m2 = make("m2", MediaKind::Movie, S::queued, "Paper Moons");
    m2.requiresWiFi = true;
    m2.totalBytes = 2048;
    // m2 at 0 and p1 at 10 already stand at the two ends that priorityMovesClamp tries to push
    // them past.
    m2.priority = 0;
    DownloadItem p1 = make("p1", MediaKind::Podcast, S::queued, "Talk");
    p1.priority = 10;
    p1.receivedBytes = 5000;
    return {e1, e2, t1, m1, m2, p1};
}

} // namespace

// Qt Test runs each private slot as a test, and one with a matching _data slot once per row of its
// table. The tests build their own Rig, so no store state passes between them; the toast object is
// the one thing they share.
class TstDownloadsController : public QObject {
    Q_OBJECT

private slots:
    // In the status and kind columns -1 means no filter. The visible ids are listed in store
    // order.
    void filters_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("visible");
        QTest::addColumn<bool>("active");
        const QStringList all{"e1", "e2", "t1", "m1", "m2", "p1"};
        QTest::newRow("none") << -1 << -1 << "" << all << false;
        // A query of nothing but spaces hides no item and does not count as an active filter
        // either.
        QTest::newRow("spaces only") << -1 << -1 << "   " << all << false;
        // The query sits in the middle of "Harbour", the subtitle of both episodes, and differs
        // from it in case.
        QTest::newRow("inside words, any case") << -1 << -1 << "ARBOU" << QStringList{"e1", "e2"} << true;
        QTest::newRow("subtitle") << -1 << -1 << "quiet" << QStringList{"t1"} << true;
        QTest::newRow("movies") << -1 << int(MediaKind::Movie) << "" << QStringList{"m1", "m2"} << true;
        // Filters narrow each other: e2 is done but no movie, m2 is a movie but not done, so only
        // m1 is left.
        QTest::newRow("done movies") << int(S::done) << int(MediaKind::Movie) << "" << QStringList{"m1"} << true;
    }
    void filters() {
        QFETCH(int, status);
        QFETCH(int, kind);
        QFETCH(QString, query);
        QFETCH(QStringList, visible);
        QFETCH(bool, active);
        Rig rig(library());
        rig.ctl->setStatusFilterValue(status);
        rig.ctl->setKindFilterValue(kind);
        rig.ctl->setSearchQuery(query);
        QStringList got;
        // Asks passes() about the store's items directly instead of reading the entries, so a
        // folded group cannot hide an item that the filter lets through.
        for (const auto &item : rig.store.items()) {
            if (rig.ctl->passes(*item)) got.append(item->id);
        }
        QCOMPARE(got, visible);
        QCOMPARE(rig.ctl->hasActiveFilters(), active);
    }

    // The steps share one Rig and build on each other: the paused filter set early on is still in
    // place until clearFilters().
    void derivedValues() {
        Rig rig(library());
        QCOMPARE(rig.ctl->totalBytes(), 1000); // finished items only
        QVERIFY(rig.ctl->canPauseAll());
        rig.ctl->setStatusFilter(S::paused);
        QVERIFY(!rig.ctl->canPauseAll()); // the downloading ones are hidden
        // t1 is the only paused item, so it alone passes the filter and is what can be resumed.
        QVERIFY(rig.ctl->canResumeAll());
        // The spy starts with the paused filter already set. Setting the same value again must
        // stay silent, and clearing it must signal exactly once.
        QSignalSpy changed(rig.ctl.get(), &DownloadsController::changed);
        rig.ctl->setStatusFilter(S::paused);
        QCOMPARE(changed.count(), 0);
        rig.ctl->clearFilters();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(rig.ctl->seriesGroups().size(), 1);
        // The group carries the episodes' subtitle as its title, not the title of one episode.
        QCOMPARE(rig.ctl->seriesGroups().first().title(), QStringLiteral("Harbour"));
        QCOMPARE(rig.ctl->standalone().size(), 3);
        // An empty value and a full web address both come back as /settings, while the plain path
        // /auth is returned as given.
        QCOMPARE(rig.ctl->backFallback(QString()), QStringLiteral("/settings"));
        QCOMPARE(rig.ctl->backFallback(QStringLiteral("https://evil.example/")), QStringLiteral("/settings"));
        QCOMPARE(rig.ctl->backFallback(QStringLiteral("/auth")), QStringLiteral("/auth"));
    }

    void entriesAndGroups() {
        Rig rig(library());
        // The series shows its rows, the album starts folded.
        QCOMPARE(rig.entryKeys(), (QStringList{"series-sr1", "series-sr1/e1", "series-sr1/e2", "album-al1",
                                               "standalone/m1", "standalone/m2", "standalone/p1"}));
        rig.ctl->toggleGroup(QStringLiteral("album-al1"));
        QVERIFY(rig.entryKeys().contains(QStringLiteral("album-al1/t1")));
        // Folds the album again, so that the search below really starts from a folded group.
        rig.ctl->toggleGroup(QStringLiteral("album-al1"));
        rig.ctl->setSearchQuery(QStringLiteral("tide")); // a filter shows a folded group's matches
        QCOMPARE(rig.entryKeys(), (QStringList{"album-al1", "album-al1/t1"}));
        rig.ctl->setSearchQuery(QStringLiteral("nothing"));
        // When nothing matches, the list is not empty: a single block with the key "no-match"
        // takes the place of the groups and loose rows.
        QCOMPARE(rig.entryKeys(), QStringList{"no-match"});
    }

    // Where the focus goes once the list changed under the stop it was on
    // (a row by its section and key, a group's header by its block): the
    // same stop while listed; the one that took its place when it went, or
    // the one before at the end, also across several changes; a stop never
    // listed by where its kind of block stands; nothing without a stop.
    void focusTarget_data() {
        // Changes are applied from left to right before the target is asked for. The index counts
        // blocks, not rows: in the untouched library the series is 0, the album 1 and the
        // standalone block 2.
        QTest::addColumn<QStringList>("changes"); // "delete:<id>", "fold:<group>", "search:<text>"
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("block");
        QTest::addColumn<int>("index"); // -1: no target
        QTest::addColumn<QString>("toSection");
        QTest::addColumn<QString>("toKey");
        // A section id is the block's key with "downloads-" in front.
        const QString series = QStringLiteral("downloads-series-sr1");
        const QString loose = QStringLiteral("downloads-standalone");
        QTest::newRow("a listed row") << QStringList{} << series << "e2" << "" << 0 << series << "e2";
        // A header is given by its block key alone, and the target for a header likewise has an
        // empty section and item key.
        QTest::newRow("a folded group's header") << QStringList{} << "" << "" << "album-al1" << 1 << "" << "";
        QTest::newRow("deleted: the next row") << QStringList{"delete:m1"} << loose << "m1" << "" << 2 << loose << "m2";
        QTest::newRow("the last deleted: the row before")
            << QStringList{"delete:p1"} << loose << "p1" << "" << 2 << loose << "m2";
        // Deleting m1 passes the stop to m2, and deleting m2 passes it on to p1, although the
        // caller still asks for m1.
        QTest::newRow("two deleted in turn") << QStringList{"delete:m1", "delete:m2"} << loose << "m1" << "" << 2
                                             << loose << "p1";
        // Folding takes e2 off the list. The next block is the album at index 1, itself folded, so
        // its header becomes the target.
        QTest::newRow("folded under it: the next block")
            << QStringList{"fold:series-sr1"} << series << "e2" << "" << 1 << "" << "";
        // The standalone block exists but never held this key, so its first row, m1, is chosen.
        QTest::newRow("never listed, its section is") << QStringList{} << loose << "gone" << "" << 2 << loose << "m1";
        // The Rig has no offline items and so no such block; the target is the last row of the
        // last block.
        QTest::newRow("never listed, offline: the last row")
            << QStringList{} << "downloads-offline" << "mv9" << "" << 2 << loose << "p1";
        QTest::newRow("never listed, another series: the first group")
            << QStringList{} << "downloads-series-sr9" << "x" << "" << 0 << "" << "";
        QTest::newRow("nothing left") << QStringList{"search:nothing"} << loose << "m1" << "" << -1 << "" << "";
        QTest::newRow("no stop given") << QStringList{} << "" << "" << "" << -1 << "" << "";
    }
    void focusTarget() {
        QFETCH(QStringList, changes);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, block);
        QFETCH(int, index);
        QFETCH(QString, toSection);
        QFETCH(QString, toKey);
        Rig rig(library());
        for (const QString &change : changes) {
            // Takes everything after the first colon: "delete:m1" gives "m1".
            const QString what = change.section(QLatin1Char(':'), 1);
            if (change.startsWith(QLatin1String("delete:"))) {
                test::waitForOrThrow(rig.store.del(what));
                // Waits until the row has left the controller's list, so that each change is seen
                // by itself before the next one. The key is built for loose rows, which are the
                // only ones this table deletes.
                QTRY_VERIFY(!rig.entryKeys().contains(QStringLiteral("standalone/") + what));
            } else if (change.startsWith(QLatin1String("fold:"))) {
                rig.ctl->toggleGroup(what);
            } else {
                rig.ctl->setSearchQuery(what);
            }
        }
        const QVariantMap target = rig.ctl->focusTarget(section, key, block);
        if (index < 0) {
            QVERIFY2(target.isEmpty(), qPrintable(target.value("itemKey").toString()));
            // Without a target there is nothing more to compare; a missing index would read as 0,
            // the number of the first block.
            return;
        }
        QCOMPARE(target.value("index").toInt(), index);
        QCOMPARE(target.value("sectionId").toString(), toSection);
        QCOMPARE(target.value("itemKey").toString(), toKey);
    }

    // A progress report has to reach the view as dataChanged on the one row. Inserts, removals or
    // a reset would make a view rebuild its delegates while a download runs.
    void progressChangesRowsInPlace() {
        Rig rig(library());
        DownloadsEntryModel *blocks = rig.ctl->entries();
        DownloadsEntryModel *model = rig.rowsOf(QStringLiteral("series-sr1"));
        QVERIFY(model);
        // The spies are attached before the progress is sent, so a change made on the way to the
        // final state is counted too.
        QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(model, &QAbstractItemModel::modelReset);
        QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
        QSignalSpy blocksChanged(blocks, &QAbstractItemModel::dataChanged);
        QSignalSpy blocksMoved(blocks, &QAbstractItemModel::rowsMoved);
        rig.engine.sendProgress(QStringLiteral("e1"), 50, 100);
        QTRY_COMPARE(changed.count(), 1);
        QCOMPARE(inserted.count() + removed.count() + reset.count(), 0);
        // e1 is the first row of the series block, so the changed range has to start at row 0.
        QCOMPARE(changed.first().at(0).toModelIndex().row(), 0);
        // The blocks around the row stay as they were.
        QCOMPARE(blocksChanged.count() + blocksMoved.count(), 0);
        // The same pointer as before shows that the block kept its model and was not rebuilt
        // around a new one.
        QCOMPARE(rig.rowsOf(QStringLiteral("series-sr1")), model);
        QCOMPARE(rig.row("e1").value("progress").toDouble(), 0.5);
        QCOMPARE(test::plainText(rig.row("e1").value("statusLine").toString()), QStringLiteral("50 B of 100 B"));
    }

    // A failed row says so; one that failed on a full disk says what to mend.
    void failedRowSaysWhy() {
        DownloadItem plain = make("f1", MediaKind::Song, S::failed);
        plain.error = QStringLiteral("no download url");
        DownloadItem full = make("f2", MediaKind::Song, S::failed);
        full.error = diskFullError();
        Rig rig({plain, full});
        // The stored error text "no download url" is not shown; of the two errors here only the
        // full disk adds its reason to the line.
        QCOMPARE(rig.row("f1").value("statusLine").toString(), QStringLiteral("Failed"));
        QCOMPARE(rig.row("f2").value("statusLine").toString(), QStringLiteral("Failed · Not enough storage space"));
        QCOMPARE(rig.row("f2").value("actions").toStringList(), (QStringList{"retry", "more"}));
    }

    // A download under way whose size nobody has named yet never reads
    // "0 B of 0 B": the size the service gave stands in, else it is still
    // being prepared, else what has arrived.
    void downloadingRowWithoutASize_data() {
        // The first three columns are the item's receivedBytes, totalBytes and expectedBytes, in
        // that order.
        QTest::addColumn<qint64>("received");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint64>("expected");
        QTest::addColumn<QString>("line");
        QTest::newRow("nothing known") << qint64(0) << qint64(0) << qint64(0) << "Preparing…";
        QTest::newRow("the service's size") << qint64(0) << qint64(0) << qint64(4096) << "0 B of 4.0 KB";
        QTest::newRow("bytes, no size") << qint64(50) << qint64(0) << qint64(0) << "50 B";
        // Both sizes are known here and the total wins: 100 B is shown, not the expected 4096.
        QTest::newRow("the server's size") << qint64(50) << qint64(100) << qint64(4096) << "50 B of 100 B";
    }
    void downloadingRowWithoutASize() {
        QFETCH(qint64, received);
        QFETCH(qint64, total);
        QFETCH(qint64, expected);
        QFETCH(QString, line);
        DownloadItem item = make("d1", MediaKind::Song, S::downloading);
        item.receivedBytes = received;
        item.totalBytes = total;
        item.expectedBytes = expected;
        Rig rig({item});
        QCOMPARE(test::plainText(rig.row("d1").value("statusLine").toString()), line);
    }

    // Downloads that are only listed (their folder cannot be written) offer
    // nothing the store could not carry out, and a delete that comes anyway
    // leaves the item listed.
    void listedOnlyOffersNoDeletion() {
        DownloadItem cancelled = make("c1", MediaKind::Movie, S::canceled);
        DownloadItem failed = make("f1", MediaKind::Song, S::failed);
        DownloadItem queued = make("q1", MediaKind::Song, S::queued);
        // The false makes the engine unwritable before the store restores, so the items are listed
        // from the start without the means to delete them.
        Rig rig({cancelled, failed, queued}, false);
        QVERIFY(!rig.ctl->canDelete());
        QCOMPARE(rig.row("c1").value("actions").toStringList(), QStringList{});
        // Retrying stays on offer, but "more" is gone; the same kind of row in a writable folder
        // has both, as failedRowSaysWhy shows.
        QCOMPARE(rig.row("f1").value("actions").toStringList(), QStringList{"retry"});
        // Moving in the queue is still offered, while "cancel" and "delete", which rowsByStatus
        // expects for m2, are left out.
        QCOMPARE(rig.row("q1").value("sheetActions").toStringList(), (QStringList{"moveUp", "moveDown"}));
        rig.ctl->removeAll();
        // Nothing is expected to happen, so there is no condition to wait for; this gives pending
        // events a turn before the engine's record is read.
        QCoreApplication::processEvents();
        QVERIFY(rig.engine.deleted.isEmpty());
        QCOMPARE(rig.store.items().size(), 3);
    }

    // An export says it started, then where the copy went; a failed one says so.
    void exportTellsWhereTheFileWent() {
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("task.mp4"));
        {
            // The inner scope closes the file, so its bytes are on disk before the export reads
            // them.
            QFile f(source);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("film");
        }
        DownloadItem film = make("m1", MediaKind::Movie, S::done, QStringLiteral("Glass City"));
        film.filePath = source;
        DownloadItem gone = make("m2", MediaKind::Movie, S::done, QStringLiteral("Gone"));
        // This path is never created, which is what makes the second export fail.
        gone.filePath = dir.filePath(QStringLiteral("missing.mp4"));
        Rig rig({film, gone});
        // The folder is set after the controller was built, which works because it is asked for
        // through a callback. The test does not create it; the export has to.
        rig.exportFolder = dir.filePath(QStringLiteral("out"));
        auto &toasts = chrome::ChromeToasts::instance();
        // The toast object is shared by the whole process, so messages are counted from this point
        // on and not from zero.
        QSignalSpy said(&toasts, &chrome::ChromeToasts::requested);
        rig.ctl->exportItem(QStringLiteral("m1"));
        QTRY_COMPARE(said.count(), 2);
        const QString target = rig.exportFolder + QStringLiteral("/Glass City.mp4");
        QCOMPARE(said.at(0).at(0).toString(), QStringLiteral("Export started"));
        QCOMPARE(test::plainText(said.at(1).at(0).toString()), QStringLiteral("Exported to ") + target);
        QCOMPARE(toasts.lastKind(), chrome::ChromeToasts::Success);
        QVERIFY(QFile::exists(target));
        rig.ctl->exportItem(QStringLiteral("m2"));
        QTRY_COMPARE(said.count(), 4);
        // The second export brings the count from two to four, so index 3 holds its outcome.
        QCOMPARE(said.at(3).at(0).toString(), QStringLiteral("Couldn't export this file. Try again."));
        QCOMPARE(toasts.lastKind(), chrome::ChromeToasts::Error);
    }

    void rowsByStatus() {
        Rig rig(library());
        // The probe has no answer yet, and an unknown connection does not block: m2 reads as
        // queued although it requires Wi-Fi. Its 2048 bytes are shown as 2.0 KB.
        QCOMPARE(test::plainText(rig.row("m2").value("statusLine").toString()), QStringLiteral("Queued · 2.0 KB"));
        rig.wifi = false;
        // Setting the field sends no signal, so the controller has to be told to refresh before
        // its rows show the new answer.
        rig.ctl->refreshHistory();
        QCOMPARE(test::plainText(rig.row("m2").value("statusLine").toString()), QStringLiteral("Waiting for Wi-Fi · 2.0 KB"));
        QVERIFY(rig.row("m2").value("wifiBlocked").toBool());
        QVERIFY(!rig.row("p1").value("wifiBlocked").toBool()); // not Wi-Fi only
        // Finished without its file: only Delete; a finished film shows its
        // watched part, a downloading item its progress.
        QCOMPARE(rig.row("m1").value("actions").toStringList(), QStringList{"delete"});
        QCOMPARE(rig.row("m1").value("progress").toDouble(), 0.5);
        // e2 is finished too, but the watch progress has no entry for it, so its row has no bar.
        QVERIFY(!rig.row("e2").value("hasProgress").toBool());
        QCOMPARE(rig.row("m2").value("sheetActions").toStringList(),
                 (QStringList{"moveUp", "moveDown", "cancel", "delete"}));
        QCOMPARE(rig.row("p1").value("actions").toStringList(), (QStringList{"resume", "more"}));
    }

    // Each block has a fresh Rig, because the engine's lists of deleted and paused ids add up over
    // its life.
    void bulkActions() {
        {
            Rig rig(library());
            rig.ctl->setKindFilter(MediaKind::Movie);
            rig.ctl->removeAll();
            // Removing all respects the filter: only the two movies go, in store order.
            QTRY_COMPARE(rig.engine.deleted, (QStringList{"m1", "m2"}));
        }
        {
            Rig rig(library());
            rig.ctl->setKindFilter(MediaKind::Movie);
            rig.ctl->removeAllForSeries(QStringLiteral("sr1")); // also the hidden episodes
            QTRY_COMPARE(rig.engine.deleted, (QStringList{"e1", "e2"}));
        }
        {
            Rig rig(library());
            rig.ctl->pauseAll();
            // Queued items are paused along with the downloading one. t1 is paused already, and e2
            // and m1 are finished, so they are left alone.
            QTRY_COMPARE(rig.engine.paused, (QStringList{"e1", "m2", "p1"}));
        }
    }

    void priorityMovesClamp() {
        Rig rig(library());
        rig.ctl->bump(QStringLiteral("m2"));
        rig.ctl->sendToBack(QStringLiteral("p1"));
        // Both values are the same before and after the moves, so the metadata writes awaited
        // below are the sign that the moves went through the store.
        QTRY_COMPARE(rig.store.item(QStringLiteral("m2"))->priority, 0);
        QTRY_COMPARE(rig.store.item(QStringLiteral("p1"))->priority, 10);
        QTRY_VERIFY(rig.engine.metaWrites.size() >= 2);
    }

    void exportCopiesUnderASafeName() {
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("task.mp4"));
        {
            QFile f(source);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("film");
        }
        DownloadItem film = make("m1", MediaKind::Movie, S::done, QStringLiteral(" A/B: C? "));
        // The outer spaces are trimmed and "/", ":" and "?" each become "_", which turns " A/B: C?
        // " into "A_B_ C_". The item has no file path yet, so the .mp4 does not come from a source
        // file.
        QCOMPARE(DownloadExporter::suggestedExportFilename(film), QStringLiteral("A_B_ C_.mp4"));
        // A title that already ends in the extension keeps it as written, capitals included, and
        // gets no second one.
        QCOMPARE(DownloadExporter::suggestedExportFilename(make("s1", MediaKind::Song, S::done, QStringLiteral("x.MP3"))),
                 QStringLiteral("x.MP3"));
        // An episode's title as its text composes it: the isolates around the
        // name stay out of the file name, the Persian non-joiner stays in.
        const QString episode = AppLocalizationsEn().episodeDownloadTitle(QStringLiteral("3"), QStringLiteral("Gamma"));
        // Makes sure the composed title really holds an isolate; otherwise the next check would
        // pass without anything having been removed.
        QVERIFY(episode.contains(QChar(0x2068)));
        QCOMPARE(DownloadExporter::suggestedExportFilename(make("e3", MediaKind::Series, S::done, episode)),
                 QStringLiteral("E3 — Gamma.mp4"));
        // The right-to-left mark U+200F and the isolates U+2067 and U+2069 are dropped. U+200C
        // stays because it is part of how the word is spelled.
        QCOMPARE(DownloadExporter::suggestedExportFilename(
                     make("e4", MediaKind::Series, S::done, QStringLiteral("\u200Fمی\u200Cروم \u2067x\u2069"))),
                 QStringLiteral("می\u200Cروم x.mp4"));
        film.filePath = source;
        const QString out = dir.filePath(QStringLiteral("out"));
        QCOMPARE(test::waitForOrThrow(DownloadExporter::exportTo(film, out)), out + QStringLiteral("/A_B_ C_.mp4"));
        // The same export again must not overwrite the first copy: the number goes before the
        // extension, giving "A_B_ C_ (1).mp4".
        QCOMPARE(test::waitForOrThrow(DownloadExporter::exportTo(film, out)), out + QStringLiteral("/A_B_ C_ (1).mp4"));
        film.filePath.reset();
        // Without a file path the export fails with an exception carried by its result, which
        // waitForOrThrow raises again here.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, test::waitForOrThrow(DownloadExporter::exportTo(film, out)));
    }
};

// The Q_OBJECT class is defined in this .cpp, so the moc output has to be included below for its
// meta-object code to be built.
VEL_TEST_MAIN_CORE(TstDownloadsController)
#include "tst_downloads_controller.moc"
