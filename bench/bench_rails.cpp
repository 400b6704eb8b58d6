// Long rails cost what a screenful costs: time to the first frame, resident
// memory and frame times while a rail is scrolled card by card with the
// keyboard, for a given number of cards per rail. Run under Xvfb with OpenGL:
//   xvfb-run -a -s "-screen 0 1280x800x24" bench_rails --cards 1000 --keys 200
// `--bare` shows an empty window of the same size instead: with the app's
// libraries and fonts loaded, it tells what the page itself costs.
// bench/run_rails runs it, bench_bare_window (a Qt Quick program and nothing
// else) and the rails side by side and prints the ratios.
#include "app/app_fonts.h"
#include "app/shell/app_routes.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <unistd.h>
#include <vector>

Q_IMPORT_QML_PLUGIN(VelnoriaPlugin)
Q_IMPORT_QML_PLUGIN(Velnoria_CorePlugin)

namespace {
double residentMegabytes() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}
} // namespace

int main(int argc, char **argv) {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    vel::installAppRouteTable();
    std::setlocale(LC_NUMERIC, "C");
    QCommandLineParser parser;
    QCommandLineOption cards(QStringLiteral("cards"), QStringLiteral("Cards per rail"), QStringLiteral("n"), QStringLiteral("1000"));
    QCommandLineOption keys(QStringLiteral("keys"), QStringLiteral("Right-arrow presses"), QStringLiteral("n"), QStringLiteral("200"));
    QCommandLineOption bare(QStringLiteral("bare"), QStringLiteral("An empty window: the baseline"));
    parser.addOptions({cards, keys, bare});
    parser.process(app);
    vel::loadAppFonts();

    QElapsedTimer clock;
    clock.start();
    QQuickView view;
    view.engine()->addImportPath(QStringLiteral(":/"));
    view.setInitialProperties({{QStringLiteral("cardsPerRail"), parser.value(cards).toInt()}});
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(1280, 800);
    const bool isBare = parser.isSet(bare);
    view.setSource(QUrl(isBare ? QStringLiteral("qrc:/bench/bare_bench.qml")
                                              : QStringLiteral("qrc:/bench/rails_bench.qml")));
    if (view.status() != QQuickView::Ready) {
        for (const auto &e : view.errors()) std::fprintf(stderr, "%s\n", qPrintable(e.toString()));
        return 1;
    }
    std::vector<qint64> swaps;
    QObject::connect(&view, &QQuickWindow::frameSwapped, &view, [&] { swaps.push_back(clock.nsecsElapsed()); },
                     Qt::DirectConnection);
    view.show();
    while (swaps.empty() && clock.elapsed() < 30000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const double firstFrameMs = swaps.empty() ? -1 : swaps.front() / 1e6;
    QTest::qWait(500);
    const double rssMb = residentMegabytes();

    QVariant focused;
    QMetaObject::invokeMethod(view.rootObject(), "focusFirstCard", Q_RETURN_ARG(QVariant, focused));
    const int presses = isBare ? 0 : std::min(parser.value(keys).toInt(), parser.value(cards).toInt() - 1);
    QTest::qWait(200);
    const size_t before = swaps.size();
    for (int i = 0; i < presses; ++i) {
        QTest::keyClick(&view, Qt::Key_Right);
        QTest::qWait(40);
    }
    QTest::qWait(400);
    // After the scroll: a virtualised rail holds as much as it did before.
    const double rssEndMb = residentMegabytes();
    std::vector<double> intervals;
    for (size_t i = before + 1; i < swaps.size(); ++i) intervals.push_back((swaps[i] - swaps[i - 1]) / 1e6);
    std::sort(intervals.begin(), intervals.end());
    double mean = 0;
    for (double v : intervals) mean += v;
    if (!intervals.empty()) mean /= double(intervals.size());
    const double p95 = intervals.empty() ? 0 : intervals[size_t(double(intervals.size() - 1) * 0.95)];
    std::printf("scene=%s cards=%d first_frame_ms=%.1f rss_mb=%.1f rss_end_mb=%.1f presses=%d frames=%zu mean_frame_ms=%.2f p95_frame_ms=%.2f focused=%s\n",
                isBare ? "bare" : "rails", isBare ? 0 : parser.value(cards).toInt(), firstFrameMs, rssMb, rssEndMb, presses, intervals.size(), mean, p95,
                focused.toBool() ? "yes" : "no");
    return 0;
}
