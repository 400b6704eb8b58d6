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
#include <cstdio>
#include <functional>
#include <vector>

namespace bench {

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
    QObject *object = component.create();
    if (!object) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return -1;
    }
    auto *item = qobject_cast<QQuickItem *>(object);
    item->setParentItem(window.contentItem());
    item->setSize(window.size());
    if (!QTest::qWaitFor([&] { return ready(object); }, 10000)) {
        delete object;
        return -1;
    }
    if (qEnvironmentVariableIsSet("VEL_BENCH_SPLIT")) std::fprintf(stderr, "ready at %.1f ms\n", clock.nsecsElapsed() / 1e6);
    bool swapped = false;
    auto c = QObject::connect(&window, &QQuickWindow::frameSwapped, [&swapped] { swapped = true; });
    window.update();
    const bool drawn = QTest::qWaitFor([&swapped] { return swapped; }, 5000);
    QObject::disconnect(c);
    if (!drawn) {
        delete object;
        return -1;
    }
    const double ms = clock.nsecsElapsed() / 1e6;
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
