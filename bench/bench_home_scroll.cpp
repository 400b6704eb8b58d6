// Home scrolled by keys on the app's real window: from the first of its ten
// rails Down to the last and Up again, a key every --interval ms, as a person
// holding an arrow key. Reports the frame times while it moves (the time
// between two presented frames), against the same window presenting a small
// animation in the same run: what this machine gives at best right now.
// Run under Xvfb with OpenGL:
//   xvfb-run -a -s "-screen 0 1280x800x24 +extension GLX" bench_home_scroll --rounds 5
#include "app/app_fonts.h"
#include "app/shell/app_routes.h"
#include "app/window/app_window_rig.h"
#include "core/l10n/app_language.h"
#include "core/navigation/history_service.h"
#include "core/navigation/router.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMutex>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <memory>
#include <numeric>
#include <vector>

Q_IMPORT_QML_PLUGIN(VelnoriaPlugin)
Q_IMPORT_QML_PLUGIN(Velnoria_CorePlugin)

using namespace vel;
using namespace vel::test;

namespace {

// Presented frames, timed where they are swapped (the render thread).
class FrameLog {
public:
    FrameLog(QQuickWindow *window) {
        m_clock.start();
        QObject::connect(window, &QQuickWindow::frameSwapped, window, [this] {
            QMutexLocker guard(&m_lock);
            if (m_on) m_swaps.push_back(m_clock.nsecsElapsed());
        }, Qt::DirectConnection);
    }
    void start() {
        QMutexLocker guard(&m_lock);
        m_swaps.clear();
        m_on = true;
    }
    // The times between consecutive frames since start(), in ms.
    std::vector<double> stop() {
        QMutexLocker guard(&m_lock);
        m_on = false;
        std::vector<double> out;
        for (size_t i = 1; i < m_swaps.size(); ++i) out.push_back((m_swaps[i] - m_swaps[i - 1]) / 1e6);
        return out;
    }

private:
    QElapsedTimer m_clock;
    QMutex m_lock;
    bool m_on = false;
    std::vector<qint64> m_swaps;
};

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v[size_t(double(v.size() - 1) * p)];
}
double median(std::vector<double> v) { return percentile(std::move(v), 0.5); }

// Onto Home's first rail as a person gets there: Tab into the page, Up to the
// hero, one Down.
bool toFirstRail(WindowKeys &keys) {
    const auto onRailOrHero = [](QQuickItem *f) { return railCell(f) != nullptr || named(f, "home-hero"); };
    if (!keys.tabTo(onRailOrHero)) return false;
    if (!keys.pressUntil([](QQuickItem *f) { return named(f, "home-hero") != nullptr; }, Qt::Key_Up)) return false;
    keys.key(Qt::Key_Down);
    return keys.settle() && railCell(keys.focused()) != nullptr;
}

// Presses `key` `count` times, one every `intervalMs`, without waiting for
// anything else: the page has to keep up.
void press(WindowKeys &keys, int key, int count, int intervalMs) {
    for (int i = 0; i < count; ++i) {
        keys.key(key);
        QTest::qWait(intervalMs);
    }
}

} // namespace

int main(int argc, char **argv) {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    installAppRouteTable();
    std::setlocale(LC_NUMERIC, "C");
    QCommandLineParser parser;
    const QCommandLineOption rounds(QStringLiteral("rounds"), QStringLiteral("Walks down and up"), QStringLiteral("n"),
                                    QStringLiteral("5"));
    const QCommandLineOption interval(QStringLiteral("interval"), QStringLiteral("ms between two keys"),
                                      QStringLiteral("ms"), QStringLiteral("100"));
    const QCommandLineOption lang(QStringLiteral("lang"), QStringLiteral("en or fa"), QStringLiteral("code"),
                                  QStringLiteral("en"));
    const QCommandLineOption size(QStringLiteral("size"), QStringLiteral("The window's size"), QStringLiteral("WxH"),
                                  QStringLiteral("1280x800"));
    const QCommandLineOption shots(QStringLiteral("shots"),
                                   QStringLiteral("Only save pictures of Home, an album page and Explore into a folder"),
                                   QStringLiteral("dir"));
    parser.addOptions({rounds, interval, lang, size, shots});
    parser.process(app);
    loadAppFonts();
    appLanguage().setCode(parser.value(lang));
    appHistory().attach(&appRouter());

    QQmlApplicationEngine engine;
    QQuickWindow *window = showAppWindow(engine, QStringLiteral("/settings"));
    if (!window) {
        std::fprintf(stderr, "the app window did not open\n");
        return 1;
    }
    const QStringList sides = parser.value(size).split(QLatin1Char('x'));
    window->resize(sides.value(0).toInt(), sides.value(1).toInt());
    WindowKeys keys(window);
    FrameLog log(window);
    const int step = parser.value(interval).toInt();

    if (parser.isSet(shots)) {
        // Pictures to compare the look before and after a change: each page
        // built anew, given time to settle, at this language and size.
        for (const QString &location : {QStringLiteral("/"), QStringLiteral("/album/al1"), QStringLiteral("/explore")}) {
            appRouter().go(QStringLiteral("/settings"));
            keys.settle();
            appRouter().go(location);
            keys.settle(5);
            QTest::qWait(2500);
            keys.settle();
            QString name = location;
            name.replace(QLatin1Char('/'), QLatin1Char('_'));
            const QString file = QStringLiteral("%1/%2-%3-%4.png")
                                     .arg(parser.value(shots), name, parser.value(lang), parser.value(size));
            if (!window->grabWindow().save(file)) std::fprintf(stderr, "could not save %s\n", qPrintable(file));
        }
        appHistory().attach(nullptr);
        return 0;
    }

    // The baseline: a small square moving for as long as a walk takes.
    QQmlComponent moverComponent(&engine);
    moverComponent.setData("import QtQuick\nRectangle { width: 40; height: 40; color: 'red'; z: 1000\n"
                           "NumberAnimation on x { from: 0; to: 400; duration: 1000; loops: Animation.Infinite } }\n",
                           QUrl(QStringLiteral("qrc:/bench/Mover.qml")));

    std::vector<double> walkP95, walkMean, walkMax, baseP95, frames;
    std::vector<double> all;
    for (int r = 0; r < parser.value(rounds).toInt(); ++r) {
        // Home built anew each round.
        appRouter().go(QStringLiteral("/settings"));
        keys.settle();
        appRouter().go(QStringLiteral("/"));
        if (!keys.settle(5) || !toFirstRail(keys)) {
            std::fprintf(stderr, "round %d: focus never reached the first rail (%s)\n", r + 1, qPrintable(keys.where()));
            return 1;
        }
        QTest::qWait(300);
        log.start();
        press(keys, Qt::Key_Down, 9, step);
        press(keys, Qt::Key_Up, 9, step);
        QTest::qWait(300);
        const std::vector<double> walk = log.stop();
        all.insert(all.end(), walk.begin(), walk.end());

        std::unique_ptr<QObject> mover(moverComponent.create());
        if (auto *item = qobject_cast<QQuickItem *>(mover.get())) item->setParentItem(window->contentItem());
        QTest::qWait(200);
        log.start();
        QTest::qWait(18 * step + 300);
        const std::vector<double> base = log.stop();
        mover.reset();

        walkP95.push_back(percentile(walk, 0.95));
        walkMean.push_back(walk.empty() ? -1 : std::accumulate(walk.begin(), walk.end(), 0.0) / double(walk.size()));
        walkMax.push_back(percentile(walk, 1.0));
        baseP95.push_back(percentile(base, 0.95));
        frames.push_back(double(walk.size()));
        std::printf("round %d: walk frames=%zu p95_ms=%.1f mean_ms=%.1f max_ms=%.1f; baseline p95_ms=%.1f\n", r + 1,
                    walk.size(), walkP95.back(), walkMean.back(), walkMax.back(), baseP95.back());
        std::fflush(stdout);
    }
    const double w = median(walkP95), b = median(baseP95);
    std::printf("medians: walk p95_ms=%.1f mean_ms=%.1f max_ms=%.1f frames=%.0f; baseline p95_ms=%.1f; ratio %.2f; "
                "frames over 16.7 ms: %.0f %% of %zu\n",
                w, median(walkMean), median(walkMax), median(frames), b, b > 0 ? w / b : -1,
                100.0 * double(std::count_if(all.begin(), all.end(), [](double v) { return v > 16.7; })) /
                    double(std::max<size_t>(1, all.size())),
                all.size());
    appHistory().attach(nullptr);
    return 0;
}
