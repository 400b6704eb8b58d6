// A detail page whose bundle and lists are cached (it primes: no placeholder
// frame) to its first complete frame, against a page of the same kit with the
// hero alone, measured side by side in one run. Run under Xvfb with OpenGL:
//   xvfb-run -a -s "-screen 0 1280x800x24" bench_detail_page --runs 5
#include "app/app_fonts.h"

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

    const QByteArray album = "import QtQuick\nimport Velnoria\nAlbumDetailScreen { routeId: \"al1\" }\n";
    const QByteArray bare = "import QtQuick\nimport Velnoria\nimport Velnoria.Core\n"
                            "DetailScaffold { detail: AlbumDetailScreenState { routeId: \"al1\" } }\n";
    const auto content = [](QObject *o) {
        return o->property("detail").value<QObject *>()->property("status").toInt() == 2;
    };
    // The first open loads and caches the album and its lists; later ones prime.
    firstFrame(engine, window, album, content);
    std::vector<double> pageTimes, bareTimes;
    for (int i = 0; i < parser.value(runs).toInt(); ++i) {
        bareTimes.push_back(firstFrame(engine, window, bare, content));
        pageTimes.push_back(firstFrame(engine, window, album, content));
    }
    const double p = median(pageTimes), b = median(bareTimes);
    std::printf("cached album page first complete frame: %.1f ms, hero-only page: %.1f ms, ratio %.2f\n", p, b,
                b > 0 ? p / b : -1);
    return 0;
}
