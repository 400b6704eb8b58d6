// A process that downloads a list of emulator files through the transfer
// component until all are complete, then exits 0. It prints "resumable NAME"
// once a file not yet whole has a resume point on record. The crash test kills it at
// random points and starts it again over the same folder.
//   transfer_child BASE_DIR MEDIA_BASE_URL FILE...

#include "core/downloads/transfer/transfer_service.h"

#include <QCoreApplication>
#include <QSet>
#include <QDeadlineTimer>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <chrono>
#include <cstdio>

using namespace vel;
using namespace std::chrono_literals;

namespace {

QCoro::Task<> run(TransferService &service, QString base, QStringList files) {
    co_await service.configureHoldingQueue(4);
    co_await service.trackTasks(true);
    co_await service.resumeFromBackground();
    co_await service.rescheduleKilledTasks();
    for (const QString &file : files) {
        const auto record = co_await service.recordForId(file);
        if (record) continue; // already known: it resumes, never starts over
        TransferTask task{.taskId = file,
                          .url = base + QStringLiteral("/media/") + file,
                          .filename = file,
                          .directory = QStringLiteral("vel_downloads"),
                          .group = QStringLiteral("vel_downloads"),
                          .metaData = QString(),
                          .priority = 5,
                          .requiresWiFi = false,
                          .retries = 1000};
        const bool ok = co_await service.enqueue(std::move(task));
        if (!ok) QCoreApplication::exit(3);
    }
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) return 2;
    TransferService service({.baseDir = args[1],
                             .downloadLocation = QString(),
                             .inactivityTimeout = 400ms,
                             .retryBaseDelay = 20ms});
    const QStringList files = args.mid(3);
    auto task = run(service, args[2], files);
    QTimer poll;
    // Polls still asking when the process decides to end finish first: none
    // may resume into a service that is gone.
    int polling = 0;
    QSet<QString> told;
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        // One poll at a time: on a loaded machine a round can take longer
        // than the period, and rounds must not pile up.
        if (polling > 0) return;
        [](TransferService &s, QStringList names, int &polling, QSet<QString> &told) -> QCoro::Task<> {
            ++polling;
            int done = 0;
            for (const QString &name : names) {
                const auto record = co_await s.recordForId(name);
                if (record && record->status == TransferStatus::complete) ++done;
                // The test times its kill from the first resume point on record.
                if (record && record->status != TransferStatus::complete && record->progress > 0 && !told.contains(name)) {
                    told.insert(name);
                    std::printf("resumable %s\n", qPrintable(name));
                    std::fflush(stdout);
                }
                if (record && record->status == TransferStatus::failed) {
                    qWarning("%s failed with HTTP %d", qPrintable(name), record->httpStatus.value_or(0));
                    QCoreApplication::exit(4);
                }
            }
            if (done == names.size()) QCoreApplication::exit(0);
            --polling;
        }(service, files, polling, told);
    });
    poll.start(100);
    const int status = app.exec();
    poll.stop();
    QDeadlineTimer limit(60000);
    while (polling > 0 && !limit.hasExpired()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return status;
}
