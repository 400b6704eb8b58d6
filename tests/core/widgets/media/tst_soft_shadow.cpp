#include "core/widgets/media/soft_shadow.h"
#include "support/test_env.h"

#include <QImage>
#include <QtTest/QtTest>

#include <cmath>

using namespace vel;

class TestSoftShadow : public QObject {
    Q_OBJECT
private slots:
    void tile_data() {
        QTest::addColumn<qreal>("radius");
        QTest::addColumn<qreal>("blur");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<qreal>("scale");
        QTest::newRow("hero card, half resolution") << 16.0 << 28.0 << QColor(Qt::black) << 0.5;
        QTest::newRow("square corners, full resolution") << 0.0 << 8.0 << QColor(Qt::black) << 1.0;
        QTest::newRow("translucent colour") << 6.0 << 12.0 << QColor(255, 0, 0, 128) << 1.0;
    }
    // The tile is the blurred shape: nothing at its outer edge, the full
    // colour in its middle, half of it on the shape's straight edge, mirrored
    // about the middle, and premultiplied.
    void tile() {
        QFETCH(qreal, radius);
        QFETCH(qreal, blur);
        QFETCH(QColor, color);
        QFETCH(qreal, scale);
        int half = -1;
        const QImage tile = SoftShadow::paintTile(radius, blur, color, scale, &half);
        const int reach = int(std::ceil(3 * SoftShadow::sigmaFor(blur)));
        QCOMPARE(half, int(std::ceil(radius)) + 2 * reach);
        const int n = int(std::lround((2 * half + 2) * scale));
        QCOMPARE(tile.size(), QSize(n, n));

        const int mid = n / 2;
        const auto alphaAt = [&tile](int x, int y) { return qAlpha(tile.pixel(x, y)); };
        QVERIFY2(alphaAt(0, 0) <= 2, qPrintable(QString::number(alphaAt(0, 0))));
        QVERIFY(alphaAt(0, mid) <= 2);
        QVERIFY(std::abs(alphaAt(mid, mid) - color.alpha()) <= 2);
        const QRgb middle = tile.pixel(mid, mid);
        QVERIFY(std::abs(qRed(middle) - color.red() * color.alpha() / 255) <= 2);
        QCOMPARE(qGreen(middle), 0);
        // The shape's edge lies a blur's reach inside the tile.
        const int edge = int(std::lround(reach * scale));
        QVERIFY2(std::abs(alphaAt(edge, mid) - color.alpha() / 2) <= color.alpha() / 10,
                 qPrintable(QString::number(alphaAt(edge, mid))));
        for (int x = 1; x <= mid; ++x) QVERIFY(alphaAt(x, mid) >= alphaAt(x - 1, mid));
        for (int x = 0; x < n; x += 3) QVERIFY(std::abs(alphaAt(x, mid) - alphaAt(n - 1 - x, mid)) <= 1);
        // Rounded corners let less through at the corner than along an edge.
        if (radius > 0) QVERIFY(alphaAt(edge, edge) < alphaAt(edge, mid) / 2 + 2);
    }
};

VEL_TEST_MAIN_GUI(TestSoftShadow)
#include "tst_soft_shadow.moc"
