// What the video chrome costs on top of the bare video: the 1080p sample plays
// for a while in a 1280×720 window (--size for another), either in a bare MpvVideoItem or in the
// full player's video surface with its chrome held visible. Prints the frame
// time (beforeSynchronizing → frameSwapped, mean and 95th percentile) and
// libmpv's dropped frames. Run under Xvfb with OpenGL; bench/run_video_chrome
// runs both in one go and prints the ratios.
#include "app/app_fonts.h"
#include "app/shell/app_routes.h"
#include "core/data/demo_media.h"
#include "core/playback/control/playback_controller.h"
#include "core/playback/control/playback_defaults.h"
#include "core/playback/mpv_engine.h"
#include "core/utils/async.h"
#include "features/player/video/video_surface_helpers.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMutex>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickView>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <numeric>
#include <vector>

// Plays one sample film through the playback controller, shows it in one of two QML scenes and
// times the window's frames while it runs. The command line picks the scene, the window size and
// the length. Playback must be past its first second before the frame handlers are connected,
// which keeps the start out of the figures. The handlers share a start mark and a list of times
// under a mutex, and the main thread takes the same mutex before it reads the list.
Q_IMPORT_QML_PLUGIN(VelnoriaPlugin)
Q_IMPORT_QML_PLUGIN(Velnoria_CorePlugin)

using namespace std::chrono_literals;

int main(int argc, char **argv) {
    // Has to come before the first window sets up its scene graph; after that the choice has no
    // effect.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    vel::installAppRouteTable();
    // Placed after the application object, whose constructor takes the locale from the
    // environment. libmpv needs the C numeric locale, with a point as decimal separator.
    std::setlocale(LC_NUMERIC, "C");
    QCommandLineParser parser;
    QCommandLineOption bare(QStringLiteral("bare"), QStringLiteral("The bare video item: the baseline"));
    QCommandLineOption seconds(QStringLiteral("seconds"), QStringLiteral("How long to measure"), QStringLiteral("s"),
                               QStringLiteral("20"));
    QCommandLineOption size(QStringLiteral("size"), QStringLiteral("The window's size"), QStringLiteral("WxH"),
                            QStringLiteral("1280x720"));
    parser.addOptions({bare, seconds, size});
    parser.process(app);
    vel::loadAppFonts();
    vel::useRealPlaybackEngine();
    // Accessible navigation keeps the chrome from hiding: measured visible.
    vel::AccessibleNavigation::setOverrideForTests(true);

    vel::PlaybackController &playback = vel::demoPlayback();
    QQuickView view;
    view.engine()->addImportPath(QStringLiteral(":/"));
    // Set before the source is loaded, so the scene's bindings find the name when they first run.
    view.rootContext()->setContextProperty(QStringLiteral("benchVideo"), playback.nativeVideoController());
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    // A missing or unreadable side becomes 0 and falls back to its default below: "1920" alone
    // gives 1920 by 720.
    const QStringList sides = parser.value(size).split(QLatin1Char('x'));
    const int width = sides.value(0).toInt(), height = sides.value(1).toInt();
    view.resize(width > 0 ? width : 1280, height > 0 ? height : 720);
    const bool isBare = parser.isSet(bare);
    view.setSource(QUrl(isBare ? QStringLiteral("qrc:/bench/video_bare_bench.qml")
                                              : QStringLiteral("qrc:/bench/video_chrome_bench.qml")));
    if (view.status() != QQuickView::Ready) {
        for (const auto &e : view.errors()) std::fprintf(stderr, "%s\n", qPrintable(e.toString()));
        return 1;
    }
    view.show();

    const int measureSeconds = parser.value(seconds).toInt();
    vel::MediaItem::Extras extras;
    // The stated duration outlasts the measurement by 30 s: 50 s for the default 20.
    extras.source = vel::MediaSource(std::nullopt, vel::sampleMediaUrl(QStringLiteral("video_1080p.mp4")),
                                     std::chrono::seconds(measureSeconds + 30));
    const vel::MediaItem film(QStringLiteral("bench-1080p"), QStringLiteral("Bench"), QString(), vel::MediaKind::Movie,
                              1, extras);
    // Only started here, not awaited; the wait below runs the event loop while playback gets
    // going.
    vel::fireAndForget(playback.play(film), QStringLiteral("bench play: "));
    if (!QTest::qWaitFor([&] { return playback.isPlaying() && playback.position() > 1s; }, 30000)) {
        std::fprintf(stderr, "the sample did not start\n");
        return 1;
    }

    QElapsedTimer clock;
    clock.start();
    // With a threaded render loop the handlers run on the render thread while main runs on its
    // own.
    QMutex lock;
    // -1 means that no frame has been started.
    qint64 syncStart = -1;
    std::vector<double> frameMs;
    // Direct, so the clock is read on the emitting thread at that moment; a queued call would add
    // the event loop's delay.
    QObject::connect(&view, &QQuickWindow::beforeSynchronizing, &view, [&] {
        QMutexLocker guard(&lock);
        syncStart = clock.nsecsElapsed();
    }, Qt::DirectConnection);
    QObject::connect(&view, &QQuickWindow::frameSwapped, &view, [&] {
        QMutexLocker guard(&lock);
        // A swap without a recorded start is skipped, such as that of a frame already under way
        // when the handlers were connected. A start at 5 ms and a swap at 9 ms record 4.0.
        if (syncStart >= 0) frameMs.push_back((clock.nsecsElapsed() - syncStart) / 1e6);
        syncStart = -1;
    }, Qt::DirectConnection);
    auto *engine = dynamic_cast<vel::MpvEngine *>(&playback.engine());
    // Adds libmpv's two drop counters, taking an unavailable one as 0. With another engine both
    // readings are -1, so the printed difference is 0.
    const auto drops = [engine] {
        if (!engine) return -1.0;
        return engine->propertyText(QStringLiteral("frame-drop-count")).value_or(QStringLiteral("0")).toDouble() +
               engine->propertyText(QStringLiteral("decoder-frame-drop-count")).value_or(QStringLiteral("0")).toDouble();
    };
    const double dropsBefore = drops();
    QTest::qWait(measureSeconds * 1000);
    // The counters run on from the start of playback, so 3 before and 5 after means 2 drops in the
    // measured time.
    const double dropped = drops() - dropsBefore;

    // From here on the handlers wait, so the list can't grow while it is being copied.
    QMutexLocker guard(&lock);
    std::vector<double> sorted = frameMs;
    std::sort(sorted.begin(), sorted.end());
    const double mean = sorted.empty() ? 0 : std::accumulate(sorted.begin(), sorted.end(), 0.0) / double(sorted.size());
    // The index is cut down to a whole number: with 1200 frames, 1199 * 0.95 = 1139.05 picks
    // element 1139. No frames at all gives 0.
    const double p95 = sorted.empty() ? 0 : sorted.at(size_t(double(sorted.size() - 1) * 0.95));
    std::printf("%s frames=%zu mean_ms=%.3f p95_ms=%.3f dropped=%.0f\n", isBare ? "bare" : "chrome", sorted.size(),
                mean, p95, dropped);
    return 0;
}
