// The playlist artwork drawn in an OpenGL window: one picture and the
// two-by-two collage both leave the background showing at their corners
// (rounded like a single picture), while their edges and quarters are
// covered.
#include "app/app_fonts.h"
#include "support/test_env.h"
#include "support/wait.h"

#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest/QtTest>

#include <memory>

// Tells covered pixels from uncovered ones by colour: the artwork sits on a magenta rectangle, the
// window is grabbed as an image, and selected points are compared with that magenta within a small
// tolerance. main() chooses OpenGL before a window exists, the data function supplies picture
// count, side and radius, and the test builds the QML from them. It first waits until the points
// inside are covered and only then looks at the corners of that same frame. The plugins are linked
// statically, so they must be imported here for the QML import to resolve.
Q_IMPORT_QML_PLUGIN(VelnoriaPlugin)
Q_IMPORT_QML_PLUGIN(Velnoria_CorePlugin)

class TstPlaylistArtwork : public QObject {
    Q_OBJECT

    static bool isBackground(QColor c) { return c.red() > 235 && c.green() < 20 && c.blue() > 235; }

private slots:
    void initTestCase() { vel::loadAppFonts(); }

    // Covers the single picture, the full collage, and more pictures than the collage's four
    // places, the last at a smaller size and radius.
    void cornersAreRounded_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("side");
        QTest::addColumn<int>("radius");
        QTest::newRow("one picture, hero") << 1 << 96 << 12;
        QTest::newRow("four pictures, hero") << 4 << 96 << 12;
        QTest::newRow("six pictures, row") << 6 << 48 << 8;
    }
    void cornersAreRounded() {
        QFETCH(int, count);
        QFETCH(int, side);
        QFETCH(int, radius);
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral(":/"));
        QQmlComponent component(&engine);
        // Pictures without an address show their seeded gradients at once.
        component.setData(QStringLiteral("import QtQuick\nimport Velnoria\n"
                                          "Rectangle { color: '#ff00ff'; width: 200; height: 200\n"
                                          "  PlaylistArtwork { x: 20; y: 20; side: %1; cornerRadius: %2\n"
                                          "    items: Array.from({length: %3}, (_, i) => ({artSeed: i + 1, artworkUrl: ''})) } }")
                              .arg(side)
                              .arg(radius)
                              .arg(count)
                              .toUtf8(),
                          QUrl(QStringLiteral("qrc:/tst_playlist_artwork.qml")));
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        QQuickWindow window;
        window.resize(200, 200);
        // Sets only the visual parent; root still owns the item. The window is declared later and
        // so is destroyed first.
        qobject_cast<QQuickItem *>(root.get())->setParentItem(window.contentItem());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY2(window.rendererInterface()->graphicsApi() != QSGRendererInterface::Software,
                 "no OpenGL: the software scene graph draws pictures uncut");

        const int l = 20;
        // The last pixel inside the artwork. For a side of 96 that is 115, with the middle at 68;
        // for 48 it is 67 and 44. The artwork is square and placed at (20, 20), so the same
        // numbers serve for x and y.
        const int r = 20 + side - 1;
        const int mid = 20 + side / 2;
        // Inside the shape: the edges' middles and each quarter's centre.
        const QList<QPoint> covered = {{l + 1, mid},
                                       {r - 1, mid},
                                       {mid, l + 1},
                                       {mid, r - 1},
                                       {l + side / 4, l + side / 4},
                                       {r - side / 4, l + side / 4},
                                       {l + side / 4, r - side / 4},
                                       {r - side / 4, r - side / 4}};
        QImage frame;
        // Grabs again until no inside point shows the background. The corners are then read from
        // that last frame, so they cannot pass merely because nothing was drawn yet.
        const bool drawn = vel::test::waitUntil([&] {
            frame = window.grabWindow();
            for (const QPoint p : covered)
                if (isBackground(frame.pixelColor(p))) return false;
            return true;
        });
        QVERIFY2(drawn, "the artwork was not drawn");
        // One pixel in from each corner lies outside the curve: with radius 12 the curve's centre
        // is (32, 32), and (21, 21) is about 15.6 away from it. A square corner would cover that
        // pixel.
        for (const QPoint corner : {QPoint(l + 1, l + 1), QPoint(r - 1, l + 1), QPoint(l + 1, r - 1), QPoint(r - 1, r - 1)})
            QVERIFY2(isBackground(frame.pixelColor(corner)),
                     qPrintable(QStringLiteral("a square corner at (%1, %2): %3")
                                    .arg(corner.x())
                                    .arg(corner.y())
                                    .arg(frame.pixelColor(corner).name())));
    }
};

// The order is needed: the environment is prepared before the application object reads it, and the
// graphics API must be chosen before the first Qt Quick window is created.
int main(int argc, char **argv) {
    vel::test::prepareEnvironment();
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    TstPlaylistArtwork test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_playlist_artwork.moc"
