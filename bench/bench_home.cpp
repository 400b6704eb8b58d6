// The home page's first complete frame (hero and first section, no
// placeholder) against an empty routed page, measured side by side in one
// run. Run under Xvfb with OpenGL:
//   xvfb-run -a -s "-screen 0 1280x800x24" bench_home --runs 5
#include "app/app_fonts.h"
#include "core/data/demo_catalog_repository.h"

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

// Milliseconds from creating the page to the first frame shown after `ready`.
double firstFrame(QQmlEngine &engine, QQuickWindow &window, const QByteArray &source,
                  const std::function<bool(QObject *)> &ready) {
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
    if (!QTest::qWaitFor([&] { return ready(object); }, 10000)) return -1;
    if (qEnvironmentVariableIsSet("VEL_BENCH_SPLIT")) std::fprintf(stderr, "ready at %.1f ms\n", clock.nsecsElapsed() / 1e6);
    bool swapped = false;
    auto c = QObject::connect(&window, &QQuickWindow::frameSwapped, [&swapped] { swapped = true; });
    window.update();
    QTest::qWaitFor([&swapped] { return swapped; }, 5000);
    QObject::disconnect(c);
    const double ms = clock.nsecsElapsed() / 1e6;
    delete object;
    return ms;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv) {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QCommandLineParser parser;
    QCommandLineOption runs(QStringLiteral("runs"), QStringLiteral("Runs of each page"), QStringLiteral("n"),
                            QStringLiteral("5"));
    parser.addOption(runs);
    parser.process(app);
    vel::loadAppFonts();

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral(":/"));
    QQuickWindow window;
    window.resize(1280, 800);
    window.show();
    QTest::qWaitForWindowExposed(&window);

    // The feed is held before the page opens, as after a start-up prefetch.
    vel::sampleCatalogRepository().peekHomeFeed();
    const QByteArray home = "import QtQuick\nimport Velnoria\nHomeScreen {}\n";
    const QByteArray empty = "import QtQuick\nimport Velnoria\nRoutePageFrame {}\n";
    // The first home load fills the repository; later pages open on the held feed.
    firstFrame(engine, window, home, [](QObject *o) {
        return o->property("homeState").value<QObject *>()->property("status").toInt() == 3;
    });
    std::vector<double> homeTimes, emptyTimes;
    for (int i = 0; i < parser.value(runs).toInt(); ++i) {
        emptyTimes.push_back(firstFrame(engine, window, empty, [](QObject *) { return true; }));
        homeTimes.push_back(firstFrame(engine, window, home, [](QObject *o) {
            return o->property("homeState").value<QObject *>()->property("status").toInt() == 3;
        }));
    }
    const double h = median(homeTimes), e = median(emptyTimes);
    std::printf("home first complete frame: %.1f ms, empty page: %.1f ms, ratio %.2f\n", h, e, e > 0 ? h / e : -1);
    return 0;
}
