#include "core/widgets/media/svg_path.h"
#include "support/test_env.h"

#include <QtTest/QtTest>

using namespace vel::kit;

namespace {
bool near(const QRectF &a, const QRectF &b) {
    const qreal e = 1e-3;
    return std::abs(a.left() - b.left()) < e && std::abs(a.top() - b.top()) < e && std::abs(a.right() - b.right()) < e
           && std::abs(a.bottom() - b.bottom()) < e;
}
} // namespace

// The glyphs of media surfaces are painted from their SVG path data: an arc
// turned the wrong way or a relative step read as absolute draws another
// glyph.
class TestSvgPath : public QObject {
    Q_OBJECT
private slots:
    void bounds_data() {
        QTest::addColumn<QString>("data");
        QTest::addColumn<QRectF>("expected");
        QTest::newRow("two large half-circle arcs make a circle")
            << QStringLiteral("M 3 12 A 9 9 0 1 1 21 12 A 9 9 0 1 1 3 12 Z") << QRectF(3, 3, 18, 18);
        QTest::newRow("sweep 0 bends down (y grows)") << QStringLiteral("M5 10 A7 7 0 0 0 19 10") << QRectF(5, 10, 14, 7);
        QTest::newRow("sweep 1 bends up") << QStringLiteral("M5 10 A7 7 0 0 1 19 10") << QRectF(5, 3, 14, 7);
        QTest::newRow("radii too small grow to reach the end")
            << QStringLiteral("M0 0 A1 1 0 0 1 10 0") << QRectF(0, -5, 10, 5);
        QTest::newRow("relative steps") << QStringLiteral("m1 1 l2 0 v2 h-2 z m5 5 l1 1") << QRectF(1, 1, 6, 6);
        QTest::newRow("absolute H and V") << QStringLiteral("M4 5 H20 V19 H4 Z") << QRectF(4, 5, 16, 14);
        QTest::newRow("pairs after a move are lines, commas separate")
            << QStringLiteral("M0,0 10,0 10,-4") << QRectF(0, -4, 10, 4);
        QTest::newRow("cubic end point") << QStringLiteral("M4 20 C4 15.5 8 14 12 14") << QRectF(4, 14, 8, 6);
        QTest::newRow("stops at what it cannot read") << QStringLiteral("M0 0 L5 5 Q 9 9 20 20") << QRectF(0, 0, 5, 5);
    }
    void bounds() {
        QFETCH(QString, data);
        QFETCH(QRectF, expected);
        const QRectF got = painterPathFromSvg(data).boundingRect();
        QVERIFY2(near(got, expected), qPrintable(QStringLiteral("got %1,%2 %3x%4")
                                                     .arg(got.x()).arg(got.y()).arg(got.width()).arg(got.height())));
    }
    void empty() { QVERIFY(painterPathFromSvg(QString()).isEmpty()); }
};

VEL_TEST_MAIN_CORE(TestSvgPath)
#include "tst_svg_path.moc"
