// What the docked mini player costs in memory: the home page in a 1280×800
// window with a song playing, with or without the mini player docked. Prints
// the resident memory after the first frame and after 30 s. Each variant is
// a fresh process; bench/run_mini_player runs both and prints the ratios.
// Run under Xvfb with OpenGL.
#include "app/app_fonts.h"
#include "app/shell/app_routes.h"
#include "core/data/demo_catalog.h"
#include "core/playback/control/playback_controller.h"
#include "core/playback/control/playback_defaults.h"
#include "core/utils/async.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickView>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <clocale>
#include <cstdio>
#include <unistd.h>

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
    QCommandLineOption docked(QStringLiteral("docked"), QStringLiteral("Dock the mini player"));
    QCommandLineOption seconds(QStringLiteral("seconds"), QStringLiteral("How long the song plays"),
                               QStringLiteral("s"), QStringLiteral("30"));
    parser.addOptions({docked, seconds});
    parser.process(app);
    vel::loadAppFonts();
    vel::useRealPlaybackEngine();

    vel::PlaybackController &playback = vel::demoPlayback();
    QQuickView view;
    view.engine()->addImportPath(QStringLiteral(":/"));
    view.setInitialProperties({{QStringLiteral("docked"), parser.isSet(docked)}});
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(1280, 800);
    view.setSource(QUrl(QStringLiteral("qrc:/bench/mini_player_bench.qml")));
    if (view.status() != QQuickView::Ready) {
        for (const auto &e : view.errors()) std::fprintf(stderr, "%s\n", qPrintable(e.toString()));
        return 1;
    }
    bool swapped = false;
    QObject::connect(&view, &QQuickWindow::frameSwapped, &view, [&] { swapped = true; });
    view.show();
    QTest::qWaitFor([&] { return swapped; }, 30000);
    const double first = residentMegabytes();

    const vel::MediaItem song = vel::demoCatalogById().value(QStringLiteral("sg1"));
    vel::fireAndForget(playback.play(song), QStringLiteral("bench play: "));
    QTest::qWait(parser.value(seconds).toInt() * 1000);
    const double later = residentMegabytes();
    std::printf("%s first_mb=%.1f after_mb=%.1f playing=%d\n", parser.isSet(docked) ? "docked" : "without", first,
                later, playback.hasStarted() ? 1 : 0);
    return 0;
}
