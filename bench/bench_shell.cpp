// Navigating inside the shell against swapping the same light page in a bare
// window: from the request to the first frame that shows the new page.
// Run under Xvfb with OpenGL:
//   xvfb-run -a -s "-screen 0 1280x800x24" bench_shell --rounds 200 [--width 500]
#include "app/app_fonts.h"
#include "app/shell/app_routes.h"
#include "core/navigation/router.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <functional>
#include <vector>

Q_IMPORT_QML_PLUGIN(VelnoriaPlugin)
Q_IMPORT_QML_PLUGIN(Velnoria_CorePlugin)

namespace {
// Milliseconds from `step` to the next frame the view swaps.
double timeFrame(QQuickView &view, const std::function<void()> &step) {
    QElapsedTimer clock;
    bool swapped = false;
    auto connection = QObject::connect(&view, &QQuickWindow::frameSwapped, &view, [&] { swapped = true; }, Qt::DirectConnection);
    clock.start();
    step();
    while (!swapped && clock.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    QObject::disconnect(connection);
    return double(clock.nsecsElapsed()) / 1e6;
}

// Whether the bench's page of `route` is on screen under `item`.
bool shows(QQuickItem *item, const QString &route) {
    if (!item || !item->isVisible()) return false;
    if (item->property("routeName").toString() == route) return true;
    const auto children = item->childItems();
    return std::any_of(children.begin(), children.end(), [&](QQuickItem *child) { return shows(child, route); });
}

double median(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}
} // namespace

int main(int argc, char **argv) {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    vel::installAppRouteTable();
    std::setlocale(LC_NUMERIC, "C");
    QCommandLineParser parser;
    QCommandLineOption rounds(QStringLiteral("rounds"), QStringLiteral("Navigations per side"), QStringLiteral("n"), QStringLiteral("200"));
    QCommandLineOption widthOption(QStringLiteral("width"), QStringLiteral("Window width (below 600: the tab bar)"),
                                   QStringLiteral("px"), QStringLiteral("1280"));
    parser.addOptions({rounds, widthOption});
    parser.process(app);
    vel::loadAppFonts();
    const int n = std::max(1, parser.value(rounds).toInt());

    const int width = std::max(320, parser.value(widthOption).toInt());
    auto open = [width](bool bare) {
        auto view = std::make_unique<QQuickView>();
        view->engine()->addImportPath(QStringLiteral(":/"));
        view->setInitialProperties({{QStringLiteral("bare"), bare}});
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        view->resize(width, 800);
        view->setSource(QUrl(QStringLiteral("qrc:/bench/shell_bench.qml")));
        view->show();
        QTest::qWait(500);
        return view;
    };
    vel::appRouter().go(QStringLiteral("/library"));
    auto shellView = open(false);
    auto bareView = open(true);
    QQuickItem *bareRoot = bareView->rootObject();
    if (!shows(shellView->rootObject(), QStringLiteral("library")) || !shows(bareRoot, QStringLiteral("library"))) {
        std::fprintf(stderr, "the bench's page is not shown on both sides\n");
        return 1;
    }
    // The two sides alternate round by round, so a busy machine slows both
    // alike. "idle" is a frame with nothing changed: what the window costs
    // to draw at all.
    std::vector<double> shell, bare, shellIdle, bareIdle;
    for (int i = 0; i < n; ++i) {
        QTest::qWait(20);
        shell.push_back(timeFrame(*shellView, [i] {
            vel::appRouter().go(i % 2 == 0 ? QStringLiteral("/explore") : QStringLiteral("/library"));
        }));
        QTest::qWait(20);
        bare.push_back(timeFrame(*bareView, [bareRoot, i] { bareRoot->setProperty("swap", i + 1); }));
        QTest::qWait(20);
        shellIdle.push_back(timeFrame(*shellView, [&] { shellView->update(); }));
        QTest::qWait(20);
        bareIdle.push_back(timeFrame(*bareView, [&] { bareView->update(); }));
    }
    // Each side ends on the page its last step asked for.
    const QString last = n % 2 == 0 ? QStringLiteral("library") : QStringLiteral("explore");
    if (!shows(shellView->rootObject(), last) || !shows(bareRoot, last)) {
        std::fprintf(stderr, "a navigation did not show its page\n");
        return 1;
    }
    const double s = median(shell), b = median(bare);
    std::printf("rounds=%d shell_median_ms=%.2f bare_median_ms=%.2f ratio=%.2f shell_idle_ms=%.2f bare_idle_ms=%.2f\n", n, s,
                b, s / b, median(shellIdle), median(bareIdle));
    return 0;
}
