// The library section page "likes" with 5,000 rows against the same page with
// 50, side by side in one run: the first frame with rows, then the mean and
// 95th percentile frame time while the list is walked to its end by the Down
// key. Run under Xvfb with OpenGL:
//   xvfb-run -a -s "-screen 0 1280x800x24" bench_library_section --runs 3
#include "app/app_fonts.h"
#include "app/shell/app_routes.h"
#include "core/navigation/router.h"
#include "features/library/library_controller.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <numeric>
#include <vector>

// Opens the same QML page over a short and a long in-memory list in turn, in one window and with
// one engine, and compares medians of what each opening measured. A measurement installs a loader
// that returns prepared rows, creates the page, waits for its list to hold them all and for one
// more swap, then presses Down once per row while logging the time between swaps. It deletes the
// page before returning, so the next measurement starts with an empty window. The route must be
// set and the window exposed before the first measurement.
Q_IMPORT_QML_PLUGIN(VelnoriaPlugin)
Q_IMPORT_QML_PLUGIN(Velnoria_CorePlugin)

namespace {

// A value of -1 means not measured: the page failed to load, its list was never found, or too few
// frames were swapped.
struct Result {
    double firstFrameMs = -1;
    double meanFrameMs = -1;
    double p95FrameMs = -1;
};

// Searches depth first through the visual children, testing an item before those under it, and
// gives null when no item has the name.
QQuickItem *findNamed(QQuickItem *root, const QString &name) {
    if (root->objectName() == name) return root;
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *found = findNamed(child, name)) return found;
    return nullptr;
}

// Declared ahead because measure() calls it and the definition comes later.
template<typename F>
bool spinUntil(F ready, int timeoutMs);

Result measure(QQmlEngine &engine, QQuickWindow &window, int rows) {
    // The rows are held in memory before the page opens, as a loaded store would.
    QList<vel::LibraryEntry> held;
    held.reserve(rows);
    for (int i = 0; i < rows; ++i) {
        vel::LibraryEntry e;
        e.id = QStringLiteral("song-%1").arg(i);
        e.targetId = e.id;
        e.title = QStringLiteral("Song number %1").arg(i);
        e.subtitle = QStringLiteral("Artist %1").arg(i % 37);
        e.artSeed = i;
        held.push_back(e);
    }
    // Installed before the page is created, so the loader is in place when the page asks for its
    // rows. The lambda keeps its own copy of the list, which Qt shares until one side changes it.
    vel::LibraryController::setLikesLoaderForNewControllers([held](QString) -> QCoro::Task<QList<vel::LibraryEntry>> {
        co_return held;
    });
    Result result;
    QElapsedTimer clock;
    // Started after the rows are built, so the first-frame time covers compiling and creating the
    // page and filling its list, but not making the test data.
    clock.start();
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Velnoria\nLibrarySectionScreen {}\n", QUrl(QStringLiteral("qrc:/bench/Section.qml")));
    auto *page = qobject_cast<QQuickItem *>(component.create());
    if (!page) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return result;
    }
    // create() gives the item no visual parent, and without one it would not be drawn in the
    // window.
    page->setParentItem(window.contentItem());
    page->setSize(window.size());
    QQuickItem *list = nullptr;
    (void)spinUntil([&] {
        // Looked up again on each pass, since the list may not exist yet when the page has just
        // been created.
        list = findNamed(page, QStringLiteral("library-section-list"));
        return list && list->property("count").toInt() == rows;
    }, 15000);
    bool swapped = false;
    auto first = QObject::connect(&window, &QQuickWindow::frameSwapped, [&swapped] { swapped = true; });
    // Asks for a frame after the rows are known to be there; if the page had already gone quiet,
    // no further swap might come and the wait would run to its timeout.
    window.update();
    (void)spinUntil([&swapped] { return swapped; }, 5000);
    QObject::disconnect(first);
    result.firstFrameMs = clock.nsecsElapsed() / 1e6;
    if (!list) return result;

    list->forceActiveFocus();
    std::vector<double> frames;
    QElapsedTimer frameClock;
    frameClock.start();
    // Logs the time from one swap to the next, so an interval also holds the wait between two
    // keys, not just the drawing.
    auto each = QObject::connect(&window, &QQuickWindow::frameSwapped, [&] {
        frames.push_back(frameClock.nsecsElapsed() / 1e6);
        frameClock.restart();
    });
    for (int i = 0; i < rows; ++i) {
        swapped = false;
        auto one = QObject::connect(&window, &QQuickWindow::frameSwapped, [&swapped] { swapped = true; });
        QTest::keyClick(&window, Qt::Key_Down);
        // Requests a frame even when the key changes nothing, as at the end of the list: 50 rows
        // get 50 presses, but only 49 moves lead from the first row to the last.
        window.update();
        (void)QTest::qWaitFor([&swapped] { return swapped; }, 1000);
        // The lambda holds references to locals and has no context object to end the connection,
        // so it is cut by its handle; left connected, one more would pile up with each key.
        QObject::disconnect(one);
    }
    QObject::disconnect(each);
    // The first interval began when the clock was started, not at a swap, so it is no frame time.
    if (!frames.empty()) frames.erase(frames.begin());
    if (!frames.empty()) {
        result.meanFrameMs = std::accumulate(frames.begin(), frames.end(), 0.0) / double(frames.size());
        std::sort(frames.begin(), frames.end());
        // The index is n * 0.95 rounded down: 49 intervals give 46.55 and pick index 46 of the
        // sorted times.
        result.p95FrameMs = frames[std::min(frames.size() - 1, std::size_t(double(frames.size()) * 0.95))];
    }
    // The caller of create() owns the page; the visual parent set above does not delete it.
    delete page;
    return result;
}

// Runs the event loop until `ready`, without the 10 ms steps of
// QTest::qWaitFor, so a short wait is measured as what it is.
template<typename F>
bool spinUntil(F ready, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!ready()) {
        if (clock.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

// An even count takes the upper of the two middle values; no runs at all give -1.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv) {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    vel::installAppRouteTable();
    std::setlocale(LC_NUMERIC, "C");
    QCommandLineParser parser;
    QCommandLineOption runs(QStringLiteral("runs"), QStringLiteral("Runs of each size"), QStringLiteral("n"),
                            QStringLiteral("3"));
    parser.addOption(runs);
    parser.process(app);
    vel::loadAppFonts();
    // The QML text names no section, so the route has to say "likes" before a page is created.
    vel::appRouter().go(QStringLiteral("/library/likes"));

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral(":/"));
    QQuickWindow window;
    window.resize(1280, 800);
    window.show();
    (void)QTest::qWaitForWindowExposed(&window);

    measure(engine, window, 50); // warms the engine's type caches
    std::vector<double> sFirst, sMean, sP95, lFirst, lMean, lP95;
    for (int i = 0; i < parser.value(runs).toInt(); ++i) {
        // The sizes alternate within each run, so a slow spell of the machine tends to touch both
        // and not just one side of the ratio.
        const Result small = measure(engine, window, 50);
        const Result large = measure(engine, window, 5000);
        sFirst.push_back(small.firstFrameMs);
        sMean.push_back(small.meanFrameMs);
        sP95.push_back(small.p95FrameMs);
        lFirst.push_back(large.firstFrameMs);
        lMean.push_back(large.meanFrameMs);
        lP95.push_back(large.p95FrameMs);
    }
    auto ratio = [](double a, double b) { return b > 0 ? a / b : -1; };
    std::printf("first frame: 5000 rows %.1f ms, 50 rows %.1f ms, ratio %.2f\n", median(lFirst), median(sFirst),
                ratio(median(lFirst), median(sFirst)));
    std::printf("mean frame while scrolling: 5000 rows %.2f ms, 50 rows %.2f ms, ratio %.2f\n", median(lMean),
                median(sMean), ratio(median(lMean), median(sMean)));
    std::printf("p95 frame while scrolling: 5000 rows %.2f ms, 50 rows %.2f ms, ratio %.2f\n", median(lP95),
                median(sP95), ratio(median(lP95), median(sP95)));
    return 0;
}
