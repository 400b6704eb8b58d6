// The home page's first complete frame (hero and first section, no
// placeholder) against an empty routed page, measured side by side in one
// run. Run under Xvfb with OpenGL:
//   xvfb-run -a -s "-screen 0 1280x800x24" bench_home --runs 5
#include "app/app_fonts.h"
#include "app/shell/app_routes.h"
#include "page_first_frame.h"
#include "features/home/demo_catalog_repository.h"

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

namespace {
// The media cards under `item`: what the page built before its first frame.
int cardsUnder(const QQuickItem *item) {
    int n = QByteArray(item->metaObject()->className()).startsWith("GlassMediaCard") ? 1 : 0;
    for (const QQuickItem *child : item->childItems()) n += cardsUnder(child);
    return n;
}
} // namespace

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

    // The feed is held before the page opens, as after a start-up prefetch.
    vel::sampleCatalogRepository().peekHomeFeed();
    const QByteArray home = "import QtQuick\nimport Velnoria\nHomeScreen {}\n";
    const QByteArray empty = "import QtQuick\nimport Velnoria\nRoutePageFrame {}\n";
    // The first home load fills the repository; later pages open on the held feed.
    bench::firstFrame(engine, window, home, [](QObject *o) {
        return o->property("homeState").value<QObject *>()->property("status").toInt() == 3;
    });
    std::vector<double> homeTimes, emptyTimes, cards;
    for (int i = 0; i < parser.value(runs).toInt(); ++i) {
        emptyTimes.push_back(bench::firstFrame(engine, window, empty, [](QObject *) { return true; }));
        homeTimes.push_back(bench::firstFrame(
            engine, window, home,
            [](QObject *o) {
                return o->property("homeState").value<QObject *>()->property("status").toInt() == 3;
            },
            [&cards](QQuickItem *page) { cards.push_back(cardsUnder(page)); }));
    }
    const double h = bench::median(homeTimes), e = bench::median(emptyTimes);
    std::printf("home first complete frame: %.1f ms, empty page: %.1f ms, ratio %.2f; cards built by then: %.0f\n", h,
                e, e > 0 ? h / e : -1, bench::median(cards));
    return 0;
}
