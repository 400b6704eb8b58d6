// Time from a load to first audio (the engine's position moving after play),
// for a local file and for an http address served by the service emulator,
// next to the mpv command-line player on the same input (time until its first
// "A:"/"AV:" status line) when mpv is installed. Audio goes to "ao=null" in
// both, so the numbers are about opening and starting, not about a device.
#include "core/playback/mpv_engine.h"
#include "support/emulator.h"
#include "support/pending.h"
#include "support/test_paths.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>

#include <benchmark/benchmark.h>

#include <clocale>
#include <cstdio>

namespace {

using namespace std::chrono_literals;

// One limit for both players: spinUntil() holds it against the caller's timer, and
// mpvFirstStatus() uses it for the process output.
constexpr int kTimeoutMs = 15000;
// A fixed count, so the library does not pick its own and the engine and the command-line player
// are averaged over the same number of starts.
constexpr int kIterations = 10;
const QString kTrack = QStringLiteral("track1.m4a");

QString localPath() { return vel::test::mediaPath(kTrack); }

// Started on first use; main() stops it, so no emulator process outlives the run.
std::unique_ptr<vel::test::Emulator> g_emulator;
// Tells "not started yet" from "failed to start": both leave g_emulator null, and without the flag
// each later call would try the start again.
bool g_emulatorTried = false;

// Returns null when the start failed, so callers must check. The pointer is borrowed and is valid
// until main() resets g_emulator.
vel::test::Emulator *emulator() {
    if (!g_emulatorTried) {
        g_emulatorTried = true;
        g_emulator = std::make_unique<vel::test::Emulator>();
        QString error;
        if (!g_emulator->start(&error)) {
            std::fprintf(stderr, "the service emulator did not start: %s\n", qPrintable(error));
            g_emulator.reset();
        }
    }
    return g_emulator.get();
}

// An empty string stands for "no emulator"; runEngine() and runMpv() turn it into a skipped
// benchmark.
QString httpAddress() { return emulator() ? emulator()->baseUrl() + QStringLiteral("/media/") + kTrack : QString(); }

vel::MpvEngine::Options benchOptions() {
    vel::MpvEngine::Options options;
    options.audioOutput = QStringLiteral("null");
    return options;
}

// The address is taken by value because the coroutine goes on after the call returns, when a
// reference could dangle. The engine is only borrowed and must outlive the task. Playing starts
// once the load has finished.
QCoro::Task<> loadAndPlay(vel::MpvEngine *engine, QUrl url) {
    co_await engine->load(vel::MediaSource(url, std::nullopt, 12s), 0us);
    co_await engine->play();
}

// Keeps the event loop turning so that coroutines and engine signals can make progress. The limit
// counts from the start of the caller's timer, not from this call, and the condition is tested
// first, so one that already holds succeeds even after the limit.
template<typename Done>
bool spinUntil(const QElapsedTimer &timer, Done done) {
    while (!done()) {
        if (timer.elapsed() > kTimeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

// Seconds from load to the first position past zero; negative on failure.
double engineFirstAudio(vel::MpvEngine &engine, const QUrl &url) {
    QElapsedTimer timer;
    timer.start();
    auto started = vel::test::launch(loadAndPlay(&engine, url));
    // An error ends the wait early instead of using up the limit. The task must also be done, so
    // that a position left over from the previous iteration on a reused engine does not count as
    // audio while the new load is pending.
    const bool ok = spinUntil(timer, [&] {
        return started->error || (started->done && engine.positionListenable().value() > 0us);
    });
    // Read before pausing, so the pause is not part of the result.
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    auto paused = vel::test::launch(engine.pause());
    // Shares the timer with the wait above: after a timeout there the limit is already spent, and
    // this gives up almost at once.
    spinUntil(timer, [&] { return paused->done; });
    // The wait also succeeds when the task failed, hence the second test on the error.
    return ok && !started->error ? seconds : -1;
}

void runEngine(benchmark::State &state, const QString &address, bool freshEngine) {
    if (address.isEmpty()) {
        state.SkipWithError("no address (the emulator did not start)");
        return;
    }
    // A leading slash marks a local file, so localPath() has to be absolute; anything else is
    // taken as a complete address.
    const QUrl url = address.startsWith(QLatin1Char('/')) ? QUrl::fromLocalFile(address) : QUrl(address);
    auto engine = std::make_unique<vel::MpvEngine>(benchOptions());
    for (auto _ : state) {
        double creation = 0;
        if (freshEngine) {
            // The old engine is destroyed before the clock starts, so its teardown is not counted
            // and two engines never exist together here.
            engine.reset();
            QElapsedTimer created;
            created.start();
            engine = std::make_unique<vel::MpvEngine>(benchOptions());
            creation = static_cast<double>(created.nsecsElapsed()) / 1e9;
        }
        const double seconds = engineFirstAudio(*engine, url);
        if (seconds < 0) {
            state.SkipWithError("the engine did not start playing");
            break;
        }
        // With a reused engine creation stays 0. With a new one, 0.05 s to construct and 0.20 s to
        // first audio are reported as 0.25 s.
        state.SetIterationTime(creation + seconds);
    }
}

// Seconds from starting mpv to its first status line; negative on failure.
double mpvFirstStatus(const QString &mpv, const QString &input) {
    QProcess process;
    // Merged so that the status line is found whether mpv writes it to standard output or standard
    // error.
    process.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer timer;
    timer.start();
    process.start(mpv, {QStringLiteral("--no-config"), QStringLiteral("--ao=null"), QStringLiteral("--vo=null"), input});
    QByteArray output;
    double seconds = -1;
    while (timer.elapsed() < kTimeoutMs && process.waitForReadyRead(kTimeoutMs)) {
        // Output is collected because a status marker may be split between two reads. If mpv exits
        // or cannot be started, waitForReadyRead() returns false and the result stays -1.
        output += process.readAll();
        if (output.contains("A: ") || output.contains("AV: ")) {
            seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
            break;
        }
    }
    process.kill();
    // Waits for the killed process to end, so it neither overlaps the next start nor is still
    // running when QProcess is destroyed.
    process.waitForFinished();
    return seconds;
}

void runMpv(benchmark::State &state, const QString &mpv, const QString &input) {
    if (input.isEmpty()) {
        state.SkipWithError("no address (the emulator did not start)");
        return;
    }
    for (auto _ : state) {
        const double seconds = mpvFirstStatus(mpv, input);
        if (seconds < 0) {
            state.SkipWithError("mpv printed no status line");
            break;
        }
        state.SetIterationTime(seconds);
    }
}

void registerAll() {
    const auto engineBench = [](const char *name, auto address, bool fresh) {
        // The address is passed as a function and called only when the benchmark runs, so the
        // emulator is not started for a run that filters out the http cases. Captures are by value
        // because the lambda runs after registerAll() has returned. Manual time makes the library
        // use the value given to SetIterationTime().
        benchmark::RegisterBenchmark(name, [address, fresh](benchmark::State &s) { runEngine(s, address(), fresh); })
            ->UseManualTime()
            ->Iterations(kIterations)
            ->Unit(benchmark::kMillisecond);
    };
    engineBench("Engine/local/warm", &localPath, false);
    engineBench("Engine/local/new_engine", &localPath, true);
    engineBench("Engine/http/warm", &httpAddress, false);

    const QString mpv = QStandardPaths::findExecutable(QStringLiteral("mpv"));
    if (mpv.isEmpty()) {
        std::fprintf(stderr, "mpv is not installed: the command-line comparison is skipped\n");
        return;
    }
    const auto mpvBench = [&mpv](const char *name, auto input) {
        benchmark::RegisterBenchmark(name, [mpv, input](benchmark::State &s) { runMpv(s, mpv, input()); })
            ->UseManualTime()
            ->Iterations(kIterations)
            ->Unit(benchmark::kMillisecond);
    };
    mpvBench("MpvCli/local", &localPath);
    mpvBench("MpvCli/http", &httpAddress);
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // Must come after the application object, whose constructor sets the locale from the
    // environment on Unix; libmpv needs the "C" numeric locale.
    std::setlocale(LC_NUMERIC, "C");
    benchmark::Initialize(&argc, argv);
    registerAll();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Stopped here, while the application object still exists, rather than during static
    // destruction after main().
    g_emulator.reset();
    return 0;
}
