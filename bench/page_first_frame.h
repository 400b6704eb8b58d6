#pragma once
// What the Qt Quick page benchmarks share: a window to open pages in, the
// time from creating a page to its first frame once it is ready, and the
// median of a run. Header-only: each benchmark is its own program.
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

namespace bench {

// CPU time the calling thread has used, in milliseconds: what a step cost,
// apart from the time other processes took from it.
inline double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Milliseconds from creating the page to the first frame shown after `ready`;
// -1 when the page does not load or never becomes ready. `shown`, when given,
// sees the page as that frame left it, before it is destroyed.
inline double firstFrame(QQmlEngine &engine, QQuickWindow &window, const QByteArray &source,
                         const std::function<bool(QObject *)> &ready,
                         const std::function<void(QQuickItem *)> &shown = {}) {
    QElapsedTimer clock;
    clock.start();
    QQmlComponent component(&engine);
    component.setData(source, QUrl(QStringLiteral("qrc:/bench/Page.qml")));
    // Made as the shell's page loader makes a page: at its size and in its
    // place before its bindings first run, so nothing is laid out twice.
    const double cpuBefore = threadCpuMs();
    QObject *object = component.beginCreate(engine.rootContext());
    auto *item = qobject_cast<QQuickItem *>(object);
    if (!item) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        delete object;
        return -1;
    }
    item->setSize(window.size());
    item->setParentItem(window.contentItem());
    component.completeCreate();
    const bool split = qEnvironmentVariableIsSet("VEL_BENCH_SPLIT");
    if (split)
        std::fprintf(stderr, "created at %.1f ms (%.2f ms of this thread's time)\n", clock.nsecsElapsed() / 1e6,
                     threadCpuMs() - cpuBefore);
    if (!QTest::qWaitFor([&] { return ready(object); }, 10000)) {
        delete object;
        return -1;
    }
    if (split) std::fprintf(stderr, "ready at %.1f ms\n", clock.nsecsElapsed() / 1e6);
    // The time is taken where the frame is swapped (the render thread, when
    // there is one), not when the wait below next looks: it looks every
    // 10 ms, which would round both pages up to that step. Only a frame
    // synchronised from here on counts: one the render thread was still
    // drawing for the previous page must not. Shared with the handlers: a
    // frame being swapped while this disconnects may still write to it.
    struct Marks {
        std::atomic<bool> synced{false};
        std::atomic<qint64> swappedAt{-1};
    };
    auto marks = std::make_shared<Marks>();
    auto synced = QObject::connect(&window, &QQuickWindow::beforeSynchronizing, [marks] { marks->synced = true; });
    auto swapped = QObject::connect(&window, &QQuickWindow::frameSwapped, [marks, clock] {
        qint64 none = -1;
        if (marks->synced) marks->swappedAt.compare_exchange_strong(none, clock.nsecsElapsed());
    });
    window.update();
    const bool drawn = QTest::qWaitFor([&marks] { return marks->swappedAt.load() >= 0; }, 5000);
    QObject::disconnect(synced);
    QObject::disconnect(swapped);
    if (!drawn) {
        delete object;
        return -1;
    }
    const double ms = marks->swappedAt.load() / 1e6;
    if (split) std::fprintf(stderr, "swapped at %.1f ms\n", ms);
    if (shown) shown(item);
    delete object;
    return ms;
}

inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

// The "--runs n" option both benchmarks take (5 by default).
inline QCommandLineOption runsOption() {
    return QCommandLineOption(QStringLiteral("runs"), QStringLiteral("Runs of each page"), QStringLiteral("n"),
                              QStringLiteral("5"));
}

// An engine with the app's modules and a 1280 × 800 window, shown. The
// engine incubates between the window's frames, as the app's does (its root
// is a Window made by a QQmlApplicationEngine): without that, every
// asynchronous Loader and every view's buffered delegate would be built
// before the first frame, which the app never does.
struct PageWindow {
    QQmlEngine engine;
    QQuickWindow window;
    PageWindow() {
        engine.addImportPath(QStringLiteral(":/"));
        engine.setIncubationController(window.incubationController());
        window.resize(1280, 800);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window)) std::fprintf(stderr, "the window was never shown\n");
    }
};

} // namespace bench
