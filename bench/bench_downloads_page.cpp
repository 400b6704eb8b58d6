// The downloads page with 500 items while 20 of them report progress ten
// times a second, scrolled with the arrow keys: frame work (from the start of
// a frame to its swap) against the same page, in the same run, with no
// progress. Run under Xvfb with OpenGL:
//   xvfb-run -a -s "-screen 0 1280x800x24 +extension GLX" bench_downloads_page
#include "app/app_fonts.h"
#include "app/shell/app_routes.h"
#include "features/downloads/downloads_controller.h"
#include "support/fake_download_engine.h"

#include <QCoro/QCoroTask>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <vector>

// Fills a store with 500 items through a fake engine, shows them in a QML view and walks the list
// down and back up twice, first still and then with a timer sending progress through the engine.
// Two window signals bracket a frame, and the time between them goes to the vector that the
// current phase has hung on a shared pointer; while that pointer is null, frames are not counted.
// Each phase is reduced to a mean and a 95th percentile, and the final ratios divide the second
// phase by the first.
Q_IMPORT_QML_PLUGIN(VelnoriaPlugin)
Q_IMPORT_QML_PLUGIN(Velnoria_CorePlugin)

namespace {

// Times are in milliseconds. The zeros stay when a phase recorded no frame, which is why main
// tests the baseline before dividing by it.
struct Stats {
    double mean = 0;
    double p95 = 0;
    size_t frames = 0;
};

// The percentile is a sorted entry, not an interpolation: its index is (n - 1) * 0.95 rounded
// down, so 100 frames give 94.05 and pick index 94, and a single frame picks index 0.
Stats statsOf(std::vector<double> v) {
    Stats out;
    out.frames = v.size();
    if (v.empty()) return out;
    std::sort(v.begin(), v.end());
    for (double x : v) out.mean += x;
    out.mean /= double(v.size());
    out.p95 = v[size_t(double(v.size() - 1) * 0.95)];
    return out;
}

} // namespace

int main(int argc, char **argv) {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    vel::installAppRouteTable();
    // Has to follow the application object, whose constructor takes on the user's locale on Unix;
    // otherwise printf could write a decimal comma.
    std::setlocale(LC_NUMERIC, "C");
    QCommandLineParser parser;
    QCommandLineOption keys(QStringLiteral("keys"), QStringLiteral("Arrow presses per phase"), QStringLiteral("n"),
                            QStringLiteral("120"));
    parser.addOption(keys);
    parser.process(app);
    vel::loadAppFonts();

    vel::test::FakeDownloadEngine engine;
    vel::DownloadStore store(engine, {});
    const std::int64_t total = 500LL * 1024 * 1024;
    for (int i = 0; i < 500; ++i) {
        vel::DownloadItem item;
        item.id = item.mediaId = QStringLiteral("d%1").arg(i);
        item.title = QStringLiteral("Download %1").arg(i);
        item.kind = i % 3 == 0 ? vel::MediaKind::Movie : vel::MediaKind::Song;
        // Ids d0, d25, … d475 are the 20 active downloads. The progress timer below steps through
        // the same ids, so the two strides must stay equal.
        item.status = i % 25 == 0 ? vel::DownloadItemStatus::downloading : vel::DownloadItemStatus::done;
        item.totalBytes = total;
        item.receivedBytes = item.status == vel::DownloadItemStatus::done ? total : 0;
        item.artSeed = i;
        engine.restored.items.append(item);
    }
    // The engine's list has to be filled before this call, and waiting here means the controller
    // is built over a store that has finished restoring.
    QCoro::waitFor(store.restore());
    vel::DownloadsController controller(vel::DownloadsController::Deps{
        .store = &store,
        .wifiProbe = [] { return std::optional<bool>(true); },
        .offlineItems = [] { return QList<vel::MediaItem>{}; },
        .watchProgress = [] { return QHash<QString, double>{}; },
        .texts = {}});

    // Declared after the controller, so it is destroyed first and the page never outlives the
    // object behind its ctl property.
    QQuickView view;
    view.engine()->addImportPath(QStringLiteral(":/"));
    view.setInitialProperties({{QStringLiteral("ctl"), QVariant::fromValue(&controller)}});
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(1280, 800);
    view.setSource(QUrl(QStringLiteral("qrc:/bench/downloads_bench.qml")));
    if (view.status() != QQuickView::Ready) {
        for (const auto &e : view.errors()) std::fprintf(stderr, "%s\n", qPrintable(e.toString()));
        return 1;
    }
    QElapsedTimer clock;
    clock.start();
    qint64 frameStart = -1;
    std::vector<double> *sink = nullptr;
    // Direct connections run in the emitting thread, the render thread when Qt uses its threaded
    // loop. A queued call would read the clock when the event loop got to it, not when the frame
    // began or was swapped.
    QObject::connect(&view, &QQuickWindow::beforeFrameBegin, &view, [&] { frameStart = clock.nsecsElapsed(); },
                     Qt::DirectConnection);
    QObject::connect(
        &view, &QQuickWindow::frameSwapped, &view,
        [&] {
            if (sink && frameStart >= 0) sink->push_back(double(clock.nsecsElapsed() - frameStart) / 1e6);
            frameStart = -1;
        },
        Qt::DirectConnection);
    view.show();
    QTest::qWaitForWindowExposed(&view);
    QTest::qWait(500);

    int tick = 0;
    QTimer progress;
    progress.setInterval(100);
    QObject::connect(&progress, &QTimer::timeout, [&] {
        ++tick;
        for (int i = 0; i < 500; i += 25) {
            // Tick 3 reports 3 MiB for each of the items; the modulo brings the count back to 0 at
            // tick 500, after about 50 seconds.
            engine.sendProgress(QStringLiteral("d%1").arg(i), (tick * 1024 * 1024) % total, total);
        }
    });

    const int presses = parser.value(keys).toInt();
    // Both phases start from the first row and make the same key presses. With the default 120
    // presses each way the waits alone last 240 * 40 ms = 9.6 s, room for about 96 reports per
    // item.
    auto phase = [&](bool withProgress) {
        QVariant focused;
        QMetaObject::invokeMethod(view.rootObject(), "focusFirstRow", Q_RETURN_ARG(QVariant, focused));
        QTest::qWait(300);
        std::vector<double> frames;
        sink = &frames;
        if (withProgress) progress.start();
        for (int i = 0; i < presses; ++i) {
            QTest::keyClick(&view, Qt::Key_Down);
            QTest::qWait(40);
        }
        for (int i = 0; i < presses; ++i) {
            QTest::keyClick(&view, Qt::Key_Up);
            QTest::qWait(40);
        }
        progress.stop();
        // Unhooked before the settling wait, so those frames stay out of the result and no later
        // swap writes to a vector that is gone.
        sink = nullptr;
        QTest::qWait(300);
        return statsOf(frames);
    };
    const Stats still = phase(false);
    const Stats moving = phase(true);
    std::printf("baseline(no progress) frames=%zu mean_ms=%.3f p95_ms=%.3f\n", still.frames, still.mean, still.p95);
    std::printf("progress(20 items, 10/s) frames=%zu mean_ms=%.3f p95_ms=%.3f\n", moving.frames, moving.mean,
                moving.p95);
    std::printf("ratio mean=%.2fx p95=%.2fx\n", still.mean > 0 ? moving.mean / still.mean : 0,
                still.p95 > 0 ? moving.p95 / still.p95 : 0);
    return 0;
}
