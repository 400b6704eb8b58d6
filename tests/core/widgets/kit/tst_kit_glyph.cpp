// The icon component flips a glyph that points along the reading direction
// when the layout reads right to left, and leaves every other glyph as it is.
#include "support/test_env.h"

#include <QImage>
#include <QQmlEngine>
#include <QQuickView>
#include <QQuickWindow>
#include <QtQml/QQmlExtensionPlugin>
#include <QtTest/QtTest>

// A statically linked QML plugin registers only when the binary refers to it. Without these two
// imports the scene's import of Velnoria could not resolve and the view would never become Ready.
Q_IMPORT_QML_PLUGIN(VelnoriaPlugin)
Q_IMPORT_QML_PLUGIN(Velnoria_CorePlugin)

namespace {

// Each row holds one glyph 48 wide at x 0; the back chevron's tip lies at
// (8, 12) of its grid, so at (16, 24) unflipped and (32, 24) flipped.
const QByteArray kScene = R"(
import QtQuick
import Velnoria
Rectangle {
    width: 48
    height: 192
    color: "black"
    Item {
        width: 48; height: 48
        KitIcon { name: "back"; size: 48; color: "white" }
    }
    Item {
        y: 48; width: 48; height: 48
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        KitIcon { name: "back"; size: 48; color: "white" }
    }
    Item {
        y: 96; width: 48; height: 48
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        KitIcon { name: "chevronLeft"; size: 48; color: "white" }
    }
    Item {
        y: 144; width: 48; height: 48
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        KitIcon { name: "back"; size: 48; color: "white"; mirrored: false }
    }
}
)";

// The scene is white on black, so grey is near 255 on a stroke and 0 off it. The cut at 160
// ignores the faint pixels that smoothing leaves beside a stroke.
bool inked(const QImage &frame, int x, int y) { return qGray(frame.pixel(x, y)) > 160; }

} // namespace

class TestKitGlyph : public QObject {
    Q_OBJECT
private slots:
    void directionalGlyphsFollowTheLayout() {
        QQuickView view;
        // The QML modules sit in the resource system, so its root has to be an import path before
        // the source is set.
        view.engine()->addImportPath(QStringLiteral(":/"));
        view.setColor(Qt::black);
        const QString scene = QDir(vel::test::tempRoot()).filePath(QStringLiteral("kit_glyph_scene.qml"));
        QFile file(scene);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(kScene);
        // Closing flushes the buffered text to disk before the engine opens the same path.
        file.close();
        view.setSource(QUrl::fromLocalFile(scene));
        QCOMPARE(view.status(), QQuickView::Ready);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view, 30000));
        const QImage frame = view.grabWindow().convertToFormat(QImage::Format_RGB32);
        // The sample points are in pixels. A frame 48 wide shows that one logical unit is one
        // pixel; at a ratio of 2 it would be 96 wide and the points would miss the tip.
        QCOMPARE(frame.width(), 48);
        const struct { int row; bool tipLeft; const char *what; } cases[] = {
            {0, true, "back, left to right"},
            {1, false, "back, right to left"},
            {2, true, "left chevron, right to left"},
            {3, true, "back, told not to flip"},
        };
        for (const auto &c : cases) {
            // The middle of the row: row 1 gives 48 * 1 + 24 = 72. Looking at both x 16 and x 32
            // makes a blank row fail as well as a wrongly turned one.
            const int y = 48 * c.row + 24;
            QVERIFY2(inked(frame, 16, y) == c.tipLeft, c.what);
            QVERIFY2(inked(frame, 32, y) == !c.tipLeft, c.what);
        }
    }
};

int main(int argc, char **argv) {
    vel::test::prepareEnvironment();
    // The graphics API can be chosen only before the first window sets up its scene graph. The
    // software renderer needs no GPU.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Velnoria"));
    int status = 0;
    {
        // The inner scope destroys the test object before the posted work is settled, while the
        // application object still exists.
        TestKitGlyph tc;
        status = QTest::qExec(&tc, argc, argv);
    }
    vel::test::settlePostedWork();
    return status;
}
#include "tst_kit_glyph.moc"
