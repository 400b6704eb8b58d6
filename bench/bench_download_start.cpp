// What the found-files pass costs a start: the time from creating the
// transfer component to its first answer, over a profile with N finished
// downloads filed in the downloads folder, (a) as an ordinary start whose
// records name every file, (b) after the task database lost them all, so
// each file is listed again, against (c) the same start with the pass off.
// Medians of several starts each.
//   bench_download_start [N]

#include "core/downloads/background_downloader_engine.h"
#include "core/downloads/download_restoration.h"
#include "core/downloads/transfer/transfer_files.h"
#include "core/downloads/transfer/transfer_service.h"
#include "support/wait.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace vel;

namespace {

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Milliseconds from creating the component to its first list of records.
double timedStart(const QString &state, bool pass, qsizetype *listed) {
    QElapsedTimer timer;
    timer.start();
    TransferService service({.baseDir = state + QStringLiteral("/docs"),
                             .downloadLocation = state + QStringLiteral("/Downloads"),
                             .foundFilesGroup = pass ? downloadTaskGroup() : QString(),
                             .foundFileMetaData = foundDownloadMetaData});
    const QList<TransferRecord> records = test::waitForOrThrow(service.allRecords(downloadTaskGroup()));
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    if (listed) *listed = records.size();
    return ms;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? QByteArray(argv[1]).toInt() : 300;
    QTemporaryDir state;
    const QString music = state.filePath(QStringLiteral("Downloads/Music"));
    QDir().mkpath(music);
    const QByteArray body(64 * 1024, 'x');
    for (int i = 0; i < count; ++i) {
        const QString id = QStringLiteral("t%1").arg(i, 4, 10, QLatin1Char('0'));
        const QString path = music + QLatin1Char('/') + id + QStringLiteral(".mp3");
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(body) != body.size()) return 1;
        file.close();
        if (!transfer::setFinishedMark(path, {id, i + 1, id + QStringLiteral(".mp3")})) {
            std::fprintf(stderr, "this file system keeps no marks\n");
            return 1;
        }
    }
    const QString db = state.filePath(QStringLiteral("docs/vel_transfers.sqlite"));
    auto loseDatabase = [&] {
        for (const char *suffix : {"", "-wal", "-shm"}) QFile::remove(db + QLatin1String(suffix));
    };
    constexpr int kRuns = 7;
    std::vector<double> lost, ordinary, off;
    qsizetype listedLost = 0, listedOrdinary = 0, listedOff = 0;
    for (int run = 0; run < kRuns; ++run) {
        loseDatabase();
        lost.push_back(timedStart(state.path(), true, &listedLost));
        ordinary.push_back(timedStart(state.path(), true, &listedOrdinary));
        off.push_back(timedStart(state.path(), false, &listedOff));
    }
    std::printf("%d finished downloads, median of %d starts each (ms to the first list of records):\n", count, kRuns);
    std::printf("  records name every file (ordinary start): %8.2f  (%lld listed)\n", median(ordinary), qlonglong(listedOrdinary));
    std::printf("  records all lost (each file listed again): %8.2f  (%lld listed)\n", median(lost), qlonglong(listedLost));
    std::printf("  the pass off:                              %8.2f  (%lld listed)\n", median(off), qlonglong(listedOff));
    return 0;
}
