// The video item under Xvfb: libmpv renders the testsrc2 pattern of the
// sample video into the Qt Quick item through its OpenGL render context.
#include "core/playback/mpv_engine.h"
#include "core/widgets/playback/mpv_video_item.h"
#include "support/pending.h"
#include "support/test_env.h"
#include "support/test_paths.h"
#include "support/wait.h"

#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest/QtTest>

#include <clocale>

Q_IMPORT_QML_PLUGIN(VelnoriaPlugin)
Q_IMPORT_QML_PLUGIN(Velnoria_CorePlugin)

using namespace vel;
using namespace std::chrono_literals;

namespace {

struct Mean {
    double r = 0, g = 0, b = 0;
};

// Average colour of a region given in fractions of the image.
Mean meanOf(const QImage &image, double x0, double y0, double x1, double y1) {
    Mean m;
    int n = 0;
    for (int y = int(y0 * image.height()); y < int(y1 * image.height()); ++y) {
        for (int x = int(x0 * image.width()); x < int(x1 * image.width()); ++x) {
            const QRgb p = image.pixel(x, y);
            m.r += qRed(p);
            m.g += qGreen(p);
            m.b += qBlue(p);
            ++n;
        }
    }
    if (n > 0) m = {m.r / n, m.g / n, m.b / n};
    return m;
}

bool near(const Mean &m, int r, int g, int b) {
    constexpr double tolerance = 60;
    return std::abs(m.r - r) < tolerance && std::abs(m.g - g) < tolerance && std::abs(m.b - b) < tolerance;
}

// The frame at 1 s of testsrc2: six vertical bars (red, green, yellow, blue,
// magenta, cyan) and a dark time-code box in the top left corner. The box
// tells the picture is upright: the bottom left corner is plain red.
QString patternMismatch(const QImage &frame) {
    static const int bars[6][3] = {{255, 0, 0}, {0, 255, 0}, {255, 255, 0}, {0, 0, 255}, {255, 0, 255}, {0, 255, 255}};
    for (int i = 0; i < 6; ++i) {
        const double x = (i + 0.5) / 6;
        const Mean m = meanOf(frame, x - 0.02, 0.28, x + 0.02, 0.32);
        if (!near(m, bars[i][0], bars[i][1], bars[i][2]))
            return QStringLiteral("bar %1 is (%2, %3, %4)").arg(i).arg(m.r).arg(m.g).arg(m.b);
    }
    const Mean box = meanOf(frame, 0.01, 0.01, 0.10, 0.06);
    if (box.r > 170) return QStringLiteral("no time-code box at the top left (red %1): upside down?").arg(box.r);
    const Mean bottomLeft = meanOf(frame, 0.01, 0.94, 0.10, 0.99);
    if (!near(bottomLeft, 255, 0, 0)) return QStringLiteral("bottom left is not red (%1)").arg(bottomLeft.r);
    return {};
}

} // namespace

class TstMpvVideo : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        std::setlocale(LC_NUMERIC, "C");
        MpvVideoItem::selectOpenGl();
    }

    void rendersTheTestPattern() {
        MpvEngine::Options options;
        options.audioOutput = QStringLiteral("null");
        auto engine = std::make_unique<MpvEngine>(options);
        MpvVideoController *controller = engine->videoController();
        QCOMPARE(engine->videoController(), controller);

        auto qml = std::make_unique<QQmlApplicationEngine>();
        qml->addImportPath(QStringLiteral(":/"));
        qml->loadData(R"(
            import QtQuick
            import QtQuick.Window
            import Velnoria
            Window {
                width: 640; height: 360; visible: true; color: "black"
                MpvVideoItem { objectName: "video"; anchors.fill: parent }
            })");
        QCOMPARE(qml->rootObjects().size(), 1);
        auto *window = qobject_cast<QQuickWindow *>(qml->rootObjects().first());
        QVERIFY(window);
        QCOMPARE(window->rendererInterface()->graphicsApi(), QSGRendererInterface::OpenGL);
        auto *item = window->findChild<MpvVideoItem *>(QStringLiteral("video"));
        QVERIFY(item);
        QVERIFY(item->setProperty("controller", QVariant::fromValue(controller)));
        QVERIFY(QTest::qWaitForWindowExposed(window));

        // The load waits for the render context, which the render thread makes.
        auto loading = test::launch(engine->load(MediaSource(std::nullopt, QUrl::fromLocalFile(test::mediaPath(QStringLiteral("video_480p.mp4"))), 10s), 1s));
        QTRY_VERIFY_WITH_TIMEOUT(loading->done, test::kRealWaitMs);
        QVERIFY(!loading->error);
        QVERIFY(controller->hasRenderContext());
        QTRY_COMPARE_WITH_TIMEOUT(engine->propertyText(QStringLiteral("current-vo")), std::optional<QString>(QStringLiteral("libmpv")), test::kRealWaitMs);

        QString mismatch = QStringLiteral("no frame grabbed");
        const bool matched = QTest::qWaitFor([&] {
            mismatch = patternMismatch(window->grabWindow());
            return mismatch.isEmpty();
        }, 10000);
        if (!matched) window->grabWindow().save(QDir::tempPath() + QStringLiteral("/tst_mpv_video.png"));
        QVERIFY2(matched, qPrintable(mismatch));

        // Decode statistics while the video plays into the item.
        auto playing = test::launch(engine->play());
        QTRY_VERIFY_WITH_TIMEOUT(playing->done, test::kRealWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(engine->propertyText(QStringLiteral("estimated-vf-fps")).value_or(QString()).toDouble() > 0, test::kRealWaitMs);

        // The window goes first; its render thread frees the render context.
        qml.reset();
        QTRY_VERIFY_WITH_TIMEOUT(!controller->hasRenderContext(), test::kRealWaitMs);
        engine.reset();
    }

    // The item draws straight onto the window only while it covers it as it
    // is; whatever moves, shrinks, fades, clips or layers it sends the picture
    // through the item's own framebuffer, and undoing it goes back. The video
    // stays paused: each picture after a switch is drawn by the switch, not
    // by a new frame arriving. An item above the video stays on top.
    void switchesBetweenWindowAndFramebuffer_data() {
        QTest::addColumn<QVariantMap>("change"); // properties of the video's parent
        QTest::addColumn<QRect>("picture");      // where the video shows meanwhile
        QTest::addColumn<bool>("drawsOntoWindowAgain");
        const QRect whole(0, 0, 640, 360);
        QTest::newRow("moved and smaller") << QVariantMap{{"x", 100}, {"y", 50}, {"width", 320}, {"height", 180}}
                                           << QRect(100, 50, 320, 180) << true;
        QTest::newRow("scaled") << QVariantMap{{"scale", 0.5}} << QRect(160, 90, 320, 180) << true;
        QTest::newRow("faded") << QVariantMap{{"opacity", 0.98}} << whole << true;
        QTest::newRow("clipped") << QVariantMap{{"clip", true}} << whole << true;
        // Only the render thread sees that a layer is not the window; the item
        // then keeps to its framebuffer.
        QTest::newRow("layered") << QVariantMap{{"layer.enabled", true}} << whole << false;
    }

    void switchesBetweenWindowAndFramebuffer() {
        QFETCH(QVariantMap, change);
        QFETCH(QRect, picture);
        QFETCH(bool, drawsOntoWindowAgain);
        MpvEngine::Options options;
        options.audioOutput = QStringLiteral("null");
        auto engine = std::make_unique<MpvEngine>(options);
        auto qml = std::make_unique<QQmlApplicationEngine>();
        qml->addImportPath(QStringLiteral(":/"));
        qml->loadData(R"(
            import QtQuick
            import QtQuick.Window
            import Velnoria
            Window {
                width: 640; height: 360; visible: true; color: "black"
                Item {
                    objectName: "holder"
                    width: 640; height: 360
                    MpvVideoItem { objectName: "video"; anchors.fill: parent }
                }
                Rectangle { objectName: "badge"; color: "white"; x: 590; y: 310; width: 40; height: 40 }
            })");
        QCOMPARE(qml->rootObjects().size(), 1);
        auto *window = qobject_cast<QQuickWindow *>(qml->rootObjects().first());
        QVERIFY(window);
        auto *item = window->findChild<MpvVideoItem *>(QStringLiteral("video"));
        auto *holder = window->findChild<QQuickItem *>(QStringLiteral("holder"));
        QVERIFY(item && holder);
        item->setController(engine->videoController());
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto loading = test::launch(engine->load(MediaSource(std::nullopt, QUrl::fromLocalFile(test::mediaPath(QStringLiteral("video_480p.mp4"))), 10s), 1s));
        QTRY_VERIFY_WITH_TIMEOUT(loading->done, test::kRealWaitMs);
        QVERIFY(!loading->error);

        const auto shows = [&](const QRect &where, const char *stage) {
            QString mismatch = QStringLiteral("no frame grabbed");
            const bool matched = test::waitUntil([&] {
                const QImage frame = window->grabWindow();
                mismatch = patternMismatch(frame.copy(where));
                const Mean badge = meanOf(frame, 595.0 / 640, 315.0 / 360, 625.0 / 640, 345.0 / 360);
                if (mismatch.isEmpty() && !near(badge, 255, 255, 255))
                    mismatch = QStringLiteral("the item above the video is hidden (%1)").arg(badge.r);
                return mismatch.isEmpty();
            });
            if (!matched) {
                window->grabWindow().save(QDir::tempPath() + QStringLiteral("/tst_mpv_video_switch.png"));
                qWarning("%s: %s", stage, qPrintable(mismatch));
            }
            return matched;
        };
        const QRect whole(0, 0, 640, 360);
        QTRY_VERIFY_WITH_TIMEOUT(item->drawsOntoWindow(), test::kRealWaitMs);
        QVERIFY(shows(whole, "onto the window"));

        const auto set = [&](const QString &name, const QVariant &value) {
            if (name == QLatin1String("layer.enabled")) {
                QObject *layer = holder->property("layer").value<QObject *>();
                QVERIFY(layer);
                QVERIFY(layer->setProperty("enabled", value));
            } else {
                QVERIFY(holder->setProperty(name.toLatin1().constData(), value));
            }
        };
        QVariantMap before;
        for (auto it = change.cbegin(); it != change.cend(); ++it) {
            before.insert(it.key(), it.key() == QLatin1String("layer.enabled") ? QVariant(false) : holder->property(it.key().toLatin1().constData()));
            set(it.key(), it.value());
        }
        QTRY_VERIFY_WITH_TIMEOUT(!item->drawsOntoWindow(), test::kRealWaitMs);
        QVERIFY(shows(picture, "through the framebuffer"));

        for (auto it = before.cbegin(); it != before.cend(); ++it) set(it.key(), it.value());
        if (drawsOntoWindowAgain) QTRY_VERIFY_WITH_TIMEOUT(item->drawsOntoWindow(), test::kRealWaitMs);
        QVERIFY(shows(whole, "undone"));
        QCOMPARE(item->drawsOntoWindow(), drawsOntoWindowAgain);

        qml.reset();
        QTRY_VERIFY_WITH_TIMEOUT(!engine->videoController()->hasRenderContext(), test::kRealWaitMs);
    }

    void engineGoingFirstIsSafe() {
        MpvEngine::Options options;
        options.audioOutput = QStringLiteral("null");
        auto engine = std::make_unique<MpvEngine>(options);
        QQuickWindow window;
        window.resize(320, 180);
        auto *item = new MpvVideoItem(window.contentItem());
        item->setSize(QSizeF(320, 180));
        item->setController(engine->videoController());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY_WITH_TIMEOUT(engine->videoController()->hasRenderContext(), test::kRealWaitMs);
        auto loading = test::launch(engine->load(MediaSource(std::nullopt, QUrl::fromLocalFile(test::mediaPath(QStringLiteral("video_480p.mp4"))), 10s), 0s));
        QTRY_VERIFY_WITH_TIMEOUT(loading->done, test::kRealWaitMs);
        // The renderer holds the core until it has freed its context at its next frame.
        engine.reset();
        QTRY_VERIFY_WITH_TIMEOUT(!item->controller(), test::kRealWaitMs);
        window.grabWindow(); // a frame: the renderer lets go of the core
    }
};

VEL_TEST_MAIN_GUI(TstMpvVideo)
#include "tst_mpv_video.moc"
