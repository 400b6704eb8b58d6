// A process that downloads songs through the download store over the real
// transfer component, as the app does, and then waits to be killed. It prints
// "finished ID" once an item is done (and, with a downloads folder, filed into
// its category folder), and "all finished" once every item is.
//   store_child STATE_DIR [--no-downloads-folder] ID=URL...
// The task folders lie under STATE_DIR/docs, the downloads folder is
// STATE_DIR/Downloads.

#include "core/downloads/background_downloader_engine.h"
#include "core/downloads/download_boot.h"
#include "core/downloads/download_restoration.h"
#include "core/downloads/download_store.h"
#include "core/downloads/transfer/transfer_service.h"

#include <QCoreApplication>
#include <QDir>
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
    for (const QString &arg : args) {
        const qsizetype at = arg.indexOf(QLatin1Char('='));
        if (at <= 0) return 2;
        wanted.append({arg.left(at), arg.mid(at + 1)});
    }
    QSet<QString> told;
    QObject::connect(&store, &DownloadStore::snapshots, &app, [&](const DownloadSnapshot &) {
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
            co_await store.enqueue(item, false, {}, url);
        }
    };
    auto task = run();
    return app.exec();
}
