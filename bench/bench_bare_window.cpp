// The baseline bench_rails is compared with: a Qt Quick window of the same
// size with nothing in it, in a program that links Qt Quick only (no app
// modules, fonts or media libraries). Measured the same way as bench_rails:
// time to the first frame and resident memory half a second later. With
// --from-main the time counts from the first line of main, as the app's own
// start-up marks do, so the application object's set-up is on both sides.
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQuickView>
#include <QTest>

#include <cstdio>
#include <unistd.h>

int main(int argc, char **argv) {
    QElapsedTimer clock;
    clock.start();
    bool fromMain = false;
    for (int i = 1; i < argc; ++i) fromMain = fromMain || qstrcmp(argv[i], "--from-main") == 0;
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    if (!fromMain) clock.restart();
    QQuickView view;
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(1280, 800);
    view.setSource(QUrl(QStringLiteral("qrc:/bench/bare_bench.qml")));
    if (view.status() != QQuickView::Ready) return 1;
    qint64 firstFrame = -1;
    QObject::connect(&view, &QQuickWindow::frameSwapped, &view, [&] {
        if (firstFrame < 0) firstFrame = clock.nsecsElapsed();
    }, Qt::DirectConnection);
    view.show();
    while (firstFrame < 0 && clock.elapsed() < 30000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QTest::qWait(500);

    QFile statm(QStringLiteral("/proc/self/statm"));
    double rssMb = -1;
    if (statm.open(QIODevice::ReadOnly))
        rssMb = statm.readAll().split(' ').value(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
    std::printf("scene=qt-bare cards=0 first_frame_ms=%.1f rss_mb=%.1f rss_end_mb=%.1f presses=0 frames=0 "
                "mean_frame_ms=0.00 p95_frame_ms=0.00 focused=no\n",
                firstFrame / 1e6, rssMb, rssMb);
    return 0;
}
