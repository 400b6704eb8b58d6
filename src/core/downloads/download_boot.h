#pragma once
// The cold start of the process-wide download store and the download steps
// of start-up, in their fixed order.

#include <QCoro/QCoroTask>
#include <QString>

namespace vel {

class DownloadStore;
class BackgroundDownloaderEngine;
class SettingsService;

// Restores the downloads of earlier runs, boots the transfer component and
// starts the flat-folder migration once the path backfill is over. A failure
// is printed and ends the cold start; the store runs on with what it has.
QCoro::Task<> bootDownloadStore(QString completeTitle, QString failedTitle);
// The same over a given store and engine (tests).
QCoro::Task<> bootDownloadStoreOver(DownloadStore &store, BackgroundDownloaderEngine *engine,
                                    QString completeTitle, QString failedTitle, int maxConcurrent);

} // namespace vel
