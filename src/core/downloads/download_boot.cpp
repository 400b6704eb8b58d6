/*
 * Runs the cold start of a download store step by step: restore the saved items, boot the engine,
 * start the folder migration, then rehydrate the engine. bootDownloadStore looks up the
 * process-wide store and engine and hands them to bootDownloadStoreOver, which does the work. The
 * migration waits for a running path backfill and is not awaited here. An exception from an
 * awaited step is printed, and the steps after it are skipped.
 */
#include "core/downloads/download_boot.h"

#include "core/downloads/background_downloader_engine.h"
#include "core/downloads/download_failure_reports.h"
#include "core/downloads/download_housekeeping.h"
#include "core/downloads/download_notifier.h"
#include "core/downloads/download_store.h"
#include "core/settings/settings_service.h"
#include "core/utils/async.h"
#include "core/utils/logging.h"

#include <QDateTime>
#include <QPointer>

namespace vel {

QCoro::Task<> bootDownloadStoreOver(DownloadStore &store, BackgroundDownloaderEngine *engine, QString completeTitle,
                                    QString failedTitle, int maxConcurrent) {
    if (!engine) co_return;
    if (&store == &downloadStore()) DownloadNotifier::instance().configureLocalNotifications(completeTitle, failedTitle);
    // The store and the engine belong to the caller (the app, or a test rig
    // that may be gone by the time a step finishes).
    const QPointer<DownloadStore> guard = &store;
    const QPointer<BackgroundDownloaderEngine> engineAlive = engine;
    try {
        co_await store.restore();
        // Either object can be destroyed while the step above is suspended, so both are tested
        // before the next use.
        if (!guard || !engineAlive) co_return;
        co_await engine->boot(maxConcurrent);
        if (!guard || !engineAlive) co_return;
        auto migrate = [guard] {
            if (!guard) return;
            fireAndForget(FlatDirectoryMigration::run(guard->items(), guard->mover()),
                          QStringLiteral("download folder migration failed: "));
        };
        if (engine->backfillRunning()) {
            // The slot needs the handle that connect returns only after the lambda is built, so
            // the two share it on the heap. Disconnecting first makes the migration run once,
            // however often the signal comes.
            auto connection = std::make_shared<QMetaObject::Connection>();
            *connection = QObject::connect(engine, &BackgroundDownloaderEngine::backfillFinished, &store,
                                           [connection, migrate] {
                                               QObject::disconnect(*connection);
                                               migrate();
                                           });
        } else {
            migrate();
        }
        co_await engine->rehydrate();
    } catch (...) {
        printWithPrefix(QStringLiteral("downloadStore cold-start reconciliation failed: "),
                        describeException(std::current_exception()));
    }
}

QCoro::Task<> bootDownloadStore(QString completeTitle, QString failedTitle) {
    DownloadStore &store = downloadStore();
    // The cast gives null for an empty slot or another kind of engine, and the cold start then
    // does nothing.
    auto *engine = qobject_cast<BackgroundDownloaderEngine *>(downloadEngineSlot());
    co_await bootDownloadStoreOver(store, engine, completeTitle, failedTitle,
                                   int(demoSettings().maxConcurrentDownloads()));
}

} // namespace vel
