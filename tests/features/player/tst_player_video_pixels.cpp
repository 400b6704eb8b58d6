// The full player on real libmpv in an OpenGL window: the sample film's test
// pattern reaches the video item (its colour bars are on screen), with the
// chrome over it, and the bars above and below the picture stay black both
// when libmpv draws straight onto the window and through the item's own
// framebuffer.
#include "app/app_fonts.h"
#include "core/data/demo_catalog.h"
#include "core/playback/control/playback_controller.h"
#include "core/playback/control/playback_defaults.h"
#include "core/utils/async.h"
#include "support/test_env.h"
#include "support/wait.h"

#include <QGuiApplication>
#include <QImage>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest/QtTest>

#include <clocale>

Q_IMPORT_QML_PLUGIN(VelnoriaPlugin)
Q_IMPORT_QML_PLUGIN(Velnoria_CorePlugin)

using namespace std::chrono_literals;

class TstPlayerVideoPixels : public QObject {
    Q_OBJECT

private slots:
    void testPatternIsInTheVideoItem() {
        vel::loadAppFonts();
        vel::useRealPlaybackEngine();
        vel::PlaybackController &playback = vel::demoPlayback();
        QQuickView view;
        view.engine()->addImportPath(QStringLiteral(":/"));
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        // Taller than the film: a bar above and below it.
        view.resize(1280, 800);
        view.setSource(QUrl(QStringLiteral("qrc:/Velnoria/features/player/overlay/PlayerOverlay.qml")));
        QCOMPARE(view.status(), QQuickView::Ready);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        const vel::MediaItem film = vel::demoCatalogById().value(QStringLiteral("mv1"));
        vel::fireAndForget(playback.play(film, 5s), QStringLiteral("test play: "));
        QVERIFY(QTest::qWaitFor([&] { return playback.isPlaying() && playback.position() > 6s; }, vel::test::kRealWaitMs));

        // The sample's colour bars run from red at the left to cyan at the right.
        const auto barsShown = [&] {
            const QImage frame = view.grabWindow();
            const QColor left = frame.pixelColor(frame.width() * 8 / 100, frame.height() / 2);
            const QColor right = frame.pixelColor(frame.width() * 92 / 100, frame.height() / 2);
            return left.red() > 150 && left.green() < 90 && left.blue() < 90 && right.blue() > 150 &&
                   right.green() > 150 && right.red() < 90;
        };
        // Black, not the player's backdrop: the chrome's shade over it keeps black black.
        const auto letterboxBlack = [&] {
            const QImage frame = view.grabWindow();
            for (const QPoint p : {QPoint(frame.width() / 2, 20), QPoint(frame.width() / 2, frame.height() - 12)}) {
                const QColor c = frame.pixelColor(p);
                if (c.red() > 3 || c.green() > 3 || c.blue() > 3) return false;
            }
            return true;
        };
        auto *video = view.rootObject()->findChild<QQuickItem *>(QStringLiteral("video-view"));
        QVERIFY(video);

        QVERIFY(QTest::qWaitFor(barsShown, vel::test::kRealWaitMs));
        QVERIFY2(video->property("drawsOntoWindow").toBool(), "the player covers the window: drawn onto it");
        QVERIFY(letterboxBlack());

        // Moved off the window's corner the picture goes through the framebuffer.
        view.rootObject()->setX(8);
        QVERIFY(QTest::qWaitFor([&] { return !video->property("drawsOntoWindow").toBool(); }, vel::test::kRealWaitMs));
        QVERIFY(QTest::qWaitFor(barsShown, vel::test::kRealWaitMs));
        QVERIFY(letterboxBlack());
    }
};

int main(int argc, char **argv) {
    vel::test::prepareEnvironment();
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    TstPlayerVideoPixels test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_player_video_pixels.moc"
