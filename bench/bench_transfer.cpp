// The transfer component against a bare baseline, side by side in one run: a
// 200 MB file from the emulator over loopback, enqueue to complete with the
// file on disk, against `curl -o` to disk. Prints the throughput ratio, the
// CPU time per MB of both (the emulator's own CPU is in neither) and their
// page faults per MB, which count the bytes copied into fresh memory whatever
// else the machine is doing.
//   bench_transfer [MB]

#include "core/downloads/transfer/transfer_service.h"
#include "support/emulator.h"
#include "support/wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace vel;
using namespace std::chrono_literals;

namespace {

// Sums user and system time, whole seconds and microseconds apart, into one figure. The counters
// only grow, so callers take a reading before and after and subtract. With RUSAGE_SELF it covers
// every thread of this process; with RUSAGE_CHILDREN only children that have ended and been waited
// for, so a child still running adds nothing.
double cpuSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Minor faults (no disk read needed) and major ones count alike. Cumulative like the CPU time, so
// only the difference between two readings means anything.
double pageFaults(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_minflt + usage.ru_majflt);
}

// One timed download: wall-clock seconds, CPU seconds and a raw fault count, not yet divided by
// the file's size.
struct Run {
    double seconds = 0;
    double cpu = 0;
    double faults = 0;
};

// Sorts its own copy, so the caller's order stays. Needs at least one value; the three runs below
// give index 1, the middle one.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const qint64 megabytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 200;
    const qint64 size = megabytes * 1024 * 1024;
    QTemporaryDir media;
    QTemporaryDir state;
    {
        // The enclosing block closes the file, and so flushes it, before the emulator starts to
        // serve it.
        QFile f(media.filePath(QStringLiteral("big.bin")));
        if (!f.open(QIODevice::WriteOnly)) return 1;
        QByteArray block(1024 * 1024, Qt::Uninitialized);
        for (qint64 written = 0; written < size; written += block.size()) {
            // The shift turns the byte offset into the block's number, so neighbouring blocks
            // differ: byte 3 of block 2 is 2 * 31 + 3 * 7 = 83.
            for (qsizetype i = 0; i < block.size(); ++i) block[i] = char((written >> 20) * 31 + i * 7);
            f.write(block);
        }
    }
    test::Emulator emulator;
    QString error;
    if (!emulator.start({.mediaDir = media.path()}, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const QString url = emulator.baseUrl() + QStringLiteral("/media/big.bin");

    // The time includes starting the curl process, not just the transfer.
    auto curlOnce = [&]() -> Run {
        const QString out = state.filePath(QStringLiteral("curl.bin"));
        // With the old output gone, the size check below can't pass on a file left by an earlier
        // round.
        QFile::remove(out);
        const double cpu0 = cpuSeconds(RUSAGE_CHILDREN);
        const double faults0 = pageFaults(RUSAGE_CHILDREN);
        QElapsedTimer timer;
        timer.start();
        QProcess curl;
        curl.start(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-o"), out, url});
        // No time limit. Waiting for the end also matters to the figures: curl's usage joins
        // RUSAGE_CHILDREN only once the process has been waited for.
        curl.waitForFinished(-1);
        const double seconds = timer.nsecsElapsed() / 1e9;
        // A short file is only reported; the run still goes into the medians.
        if (QFileInfo(out).size() != size) std::fprintf(stderr, "curl: short file\n");
        return {seconds, cpuSeconds(RUSAGE_CHILDREN) - cpu0, pageFaults(RUSAGE_CHILDREN) - faults0};
    };

    TransferService service({.baseDir = state.filePath(QStringLiteral("docs")), .downloadLocation = QString()});
    // Both set-up steps finish before the first enqueue, so their cost is in no timed run.
    test::waitForOrThrow(service.configureHoldingQueue(3));
    test::waitForOrThrow(service.resumeFromBackground());
    int round = 0;
    auto componentOnce = [&]() -> Run {
        // Each round gets its own id (big0, big1, ...), which also names its file, so an update
        // can be matched to its round.
        const QString id = QStringLiteral("big%1").arg(round++);
        QEventLoop loop;
        bool done = false;
        // Connected before the enqueue so that an early final update isn't missed. A failure ends
        // the wait as well; otherwise the loop would run forever.
        auto connection = QObject::connect(&service, &TransferService::update, &app, [&](const TransferUpdate &u) {
            if (u.taskId == id && u.kind == TransferUpdate::Kind::status &&
                (u.status == TransferStatus::complete || u.status == TransferStatus::failed)) {
                done = true;
                loop.quit();
            }
        });
        const double cpu0 = cpuSeconds(RUSAGE_SELF);
        const double faults0 = pageFaults(RUSAGE_SELF);
        QElapsedTimer timer;
        timer.start();
        TransferTask task{.taskId = id, .url = url, .filename = id + QStringLiteral(".bin"),
                          .directory = QStringLiteral("vel_downloads"), .group = QStringLiteral("vel_downloads")};
        test::waitForOrThrow(service.enqueue(std::move(task)));
        // If the final update came while the enqueue was being waited for, its quit() reached a
        // loop that was not running yet, and exec() would then never return.
        if (!done) loop.exec();
        const double seconds = timer.nsecsElapsed() / 1e9;
        const double cpu = cpuSeconds(RUSAGE_SELF) - cpu0;
        const double faults = pageFaults(RUSAGE_SELF) - faults0;
        // The handler holds references to this call's locals, so it must be gone before they are.
        QObject::disconnect(connection);
        const QString path = state.filePath(QStringLiteral("docs/vel_downloads/") + id + QStringLiteral(".bin"));
        if (QFileInfo(path).size() != size) std::fprintf(stderr, "component: short file\n");
        // Deleted after the readings are taken, so removal isn't timed and the rounds don't pile
        // up on disk.
        QFile::remove(path);
        return {seconds, cpu, faults};
    };

    curlOnce(); // warms the page cache and the emulator's digest
    std::vector<double> curlRate, curlCpu, curlFaults, ownRate, ownCpu, ownFaults;
    for (int i = 0; i < 3; ++i) {
        const Run c = curlOnce();
        const Run o = componentOnce();
        curlRate.push_back(megabytes / c.seconds);
        // Seconds to milliseconds per MB: 0.1 s of CPU over 200 MB is 0.5 ms.
        curlCpu.push_back(c.cpu * 1000 / megabytes);
        curlFaults.push_back(c.faults / megabytes);
        ownRate.push_back(megabytes / o.seconds);
        ownCpu.push_back(o.cpu * 1000 / megabytes);
        ownFaults.push_back(o.faults / megabytes);
    }
    std::printf("file: %lld MB over loopback, median of 3 alternating runs\n", megabytes);
    std::printf("curl -o:   %8.1f MB/s  %6.2f ms CPU per MB  %7.1f page faults per MB\n", median(curlRate),
                median(curlCpu), median(curlFaults));
    std::printf("component: %8.1f MB/s  %6.2f ms CPU per MB  %7.1f page faults per MB\n", median(ownRate),
                median(ownCpu), median(ownFaults));
    // The ratio of the two medians, not the median of per-round ratios; above 1 the component was
    // faster.
    std::printf("throughput ratio (component / curl): %.2f\n", median(ownRate) / median(curlRate));
    return 0;
}
