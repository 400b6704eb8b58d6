/*
 * Checks the mark at two levels: the outline parsed from a string of numbers, and the item that
 * paints it into its box. The outline tests inspect the path's geometry, while the painting test
 * renders off screen and measures which columns received colour.
 */
#include "app/bootstrap/vel_mark_item.h"
#include "app/bootstrap/vel_mark_path.h"
#include "support/test_env.h"

#include <QImage>
#include <QPainter>
#include <QTest>

using namespace vel;

class TestVelMark : public QObject {
    Q_OBJECT

private slots:
    void brandOutlineIsNineClosedShapesInsideTheGrid() {
        const QPainterPath &path = velMarkPath();
        QCOMPARE(path.toSubpathPolygons().size(), 9);
        const QRectF bounds = path.boundingRect();
        QVERIFY(QRectF(0, 0, kVelMarkGrid, kVelMarkGrid).contains(bounds));
        QCOMPARE(path.fillRule(), Qt::WindingFill);
        // Both calls must return the same object: the outline is kept, not rebuilt per call.
        QVERIFY(&velMarkPath() == &path);
    }

    void commandsAndTruncation() {
        // Here 0 moves, 1 draws a line and 3 closes, giving the corners (0,0), (10,0), (10,10) and
        // (0,10).
        const QPainterPath square = parseVelMarkPath(QStringLiteral("0 0 0 1 10 0 1 10 10 1 0 10 3"));
        QCOMPARE(square.boundingRect(), QRectF(0, 0, 10, 10));
        // A curve short of numbers ends the outline instead of reading past it.
        const QPainterPath cut = parseVelMarkPath(QStringLiteral("0 0 0 1 10 0 2 1 2 3"));
        // The two elements are the move and the line.
        QCOMPARE(cut.elementCount(), 2);
        QVERIFY(parseVelMarkPath(QStringLiteral("x 1 2")).isEmpty());
    }

    // In a wide box the mark takes the shorter side and sits in the middle.
    void fitsTheShorterSideCentred() {
        VelMarkItem item;
        item.setSize(QSizeF(300, 100));
        QImage image(300, 100, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        item.paint(&painter);
        painter.end();
        // These start outside the image on opposite sides, so a blank picture fails the checks
        // below.
        int minX = 300, maxX = -1;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 300; ++x)
                if (qAlpha(image.pixel(x, y)) > 0) {
                    minX = std::min(minX, x);
                    maxX = std::max(maxX, x);
                }
        const QRectF bounds = velMarkPath().boundingRect();
        // The shorter side, 100, sets the scale, and the mark's square starts at x = (300 - 100) /
        // 2 = 100.
        const double k = 100.0 / kVelMarkGrid;
        QVERIFY(qAbs(minX - (100 + bounds.left() * k)) <= 1.5);
        QVERIFY(qAbs(maxX - (100 + bounds.right() * k)) <= 1.5);
    }
};

VEL_TEST_MAIN_GUI(TestVelMark)
#include "tst_vel_mark.moc"
