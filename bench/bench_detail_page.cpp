// A detail page whose bundle and lists are cached (it primes: no placeholder
// frame) to its first complete frame, against the same page with its hero
// alone, measured side by side in one run. Run under Xvfb with OpenGL:
//   xvfb-run -a -s "-screen 0 1280x800x24" bench_detail_page --runs 5
#include "app/app_fonts.h"
#include "app/shell/app_routes.h"
#include "page_first_frame.h"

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
#include <vector>

Q_IMPORT_QML_PLUGIN(VelnoriaPlugin)
Q_IMPORT_QML_PLUGIN(Velnoria_CorePlugin)

int main(int argc, char **argv) {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    vel::installAppRouteTable();
    std::setlocale(LC_NUMERIC, "C");
    QCommandLineParser parser;
    const QCommandLineOption runs = bench::runsOption();
    parser.addOption(runs);
    parser.process(app);
    vel::loadAppFonts();

    bench::PageWindow page;
    QQmlEngine &engine = page.engine;
    QQuickWindow &window = page.window;

    const QByteArray album = "import QtQuick\nimport Velnoria\nAlbumDetailScreen { routeId: \"al1\" }\n";
    // The same page with its hero alone: no sections, no report row.
    const QByteArray bare = "import QtQuick\nimport Velnoria\n"
                            "AlbumDetailScreen { routeId: \"al1\"; oneColumn: []; sideColumn: []; mainColumn: [];"
                            " reportSlot: null }\n";
    const auto content = [](QObject *o) {
        return o->property("detail").value<QObject *>()->property("status").toInt() == 2;
    };
    // The first open loads and caches the album and its lists; later ones prime.
    bench::firstFrame(engine, window, album, content);
    std::vector<double> pageTimes, bareTimes;
    for (int i = 0; i < parser.value(runs).toInt(); ++i) {
        bareTimes.push_back(bench::firstFrame(engine, window, bare, content));
        pageTimes.push_back(bench::firstFrame(engine, window, album, content));
    }
    const double p = bench::median(pageTimes), b = bench::median(bareTimes);
    std::printf("cached album page first complete frame: %.1f ms, hero-only page: %.1f ms, ratio %.2f\n", p, b,
                b > 0 ? p / b : -1);
    return 0;
}
