// A process that downloads songs through the download store over the real
// transfer component, as the app does, and then waits to be killed. It prints
// "finished ID" once an item is done (and, with a downloads folder, filed into
// its category folder), and "all finished" once every item is. An item given
// an expected size fails its size check where the file differs; the child
// prints "failed check ID" once it failed for good (twice: the second
// fetch is the one retry).
//   store_child STATE_DIR [--no-downloads-folder] ID[@EXPECTED_BYTES]=URL...
// The task folders lie under STATE_DIR/docs, the downloads folder is
// STATE_DIR/Downloads.

#include "core/downloads/background_downloader_engine.h"
#include "core/downloads/download_boot.h"
#include "core/downloads/download_restoration.h"
#include "core/downloads/download_store.h"
#include "core/downloads/transfer/transfer_service.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QSet>

#include <QCoro/QCoroTask>

#include <chrono>
#include <cstdio>

using namespace vel;
using namespace std::chrono_literals;

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) return 2;
    const QString state = args.takeFirst();
    const bool withDownloads = !args.removeOne(QStringLiteral("--no-downloads-folder"));
    const QString downloads = withDownloads ? state + QStringLiteral("/Downloads") : QString();
    if (withDownloads) QDir().mkpath(downloads);
    TransferService component({.baseDir = state + QStringLiteral("/docs"),
                               .downloadLocation = downloads,
                               .inactivityTimeout = 5000ms,
                               .retryBaseDelay = 50ms,
                               .foundFilesGroup = downloadTaskGroup(),
                               .foundFileMetaData = foundDownloadMetaData});
    BackgroundDownloaderEngine engine(component);
    DownloadRestorationCoordinator restoration(DownloadRestorationCoordinator::portOver(component),
                                               [&engine](const EngineStatusEvent &e) { emit engine.statusUpdate(e); });
    DownloadStore store(engine, {});
    engine.setRestoration([&restoration] { return restoration.restoredItems(); });
    engine.setBackfill([&restoration] { return restoration.backfillCompletedFilePaths(); });

    QList<std::pair<QString, QString>> wanted;
    QHash<QString, qint64> expected;
    for (const QString &arg : args) {
        const qsizetype at = arg.indexOf(QLatin1Char('='));
        if (at <= 0) return 2;
        const QStringList head = arg.left(at).split(QLatin1Char('@'));
        wanted.append({head.first(), arg.mid(at + 1)});
        if (head.size() == 2) expected.insert(head.first(), head.last().toLongLong());
    }
    QSet<QString> told;
    QHash<QString, int> failedChecks;
    QHash<QString, DownloadItemStatus> last;
    QObject::connect(&store, &DownloadStore::snapshots, &app, [&](const DownloadSnapshot &snapshot) {
        // Each state as it was published: a failure is followed at once by
        // its retry.
        for (const DownloadItemPtr &item : snapshot) {
            if (item->status == last.value(item->id, DownloadItemStatus::resolving)) continue;
            last.insert(item->id, item->status);
            if (item->status == DownloadItemStatus::integrityFailed && ++failedChecks[item->id] == 2) {
                std::printf("failed check %s\n", qPrintable(item->id));
                std::fflush(stdout);
            }
        }
        for (const auto &[id, url] : wanted) {
            const DownloadItemPtr item = store.item(id);
            const bool filed = item && item->status == DownloadItemStatus::done && item->filePath &&
                               (!withDownloads || item->filePath->startsWith(downloads + QLatin1Char('/')));
            if (!filed || told.contains(id)) continue;
            told.insert(id);
            std::printf("finished %s\n", qPrintable(id));
            if (told.size() == wanted.size()) std::printf("all finished\n");
            std::fflush(stdout);
        }
    });
    auto run = [&]() -> QCoro::Task<> {
        co_await bootDownloadStoreOver(store, &engine, QStringLiteral("c"), QStringLiteral("f"), 3);
        for (const auto &[id, url] : wanted) {
            DownloadItem item;
            item.id = item.mediaId = id;
            item.title = QStringLiteral("Song ") + id;
            item.kind = MediaKind::Song;
            item.expectedBytes = expected.value(id);
            co_await store.enqueue(item, false, {}, url);
        }
    };
    auto task = run();
    return app.exec();
}
