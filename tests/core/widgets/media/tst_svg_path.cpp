#include "core/widgets/media/svg_path.h"
#include "support/test_env.h"

#include <QtTest/QtTest>

using namespace vel::kit;

namespace {
struct Element {
    QPainterPath::ElementType type;
    double x, y;
};
QList<Element> elementsOf(const QPainterPath &path) {
    QList<Element> out;
    for (int i = 0; i < path.elementCount(); ++i) {
        const auto e = path.elementAt(i);
        out.push_back({e.type, e.x, e.y});
    }
    return out;
}
bool near(const QRectF &a, const QRectF &b) {
    const qreal e = 1e-3;
    return std::abs(a.left() - b.left()) < e && std::abs(a.top() - b.top()) < e && std::abs(a.right() - b.right()) < e
           && std::abs(a.bottom() - b.bottom()) < e;
}
} // namespace

// The glyphs and the Google button's brand mark are painted from their SVG
// path data: an arc turned the wrong way, a relative step read as absolute or
// a smooth curve bent from the wrong point draws another picture.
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

    void implicitRepeatsOfMoveAreLines() {
        const auto e = elementsOf(painterPathFromSvg(u"M0 0 10 0 10 10z"));
        QCOMPARE(e.size(), 4);
        QCOMPARE(e.at(0).type, QPainterPath::MoveToElement);
        QCOMPARE(e.at(1).type, QPainterPath::LineToElement);
        QCOMPARE(e.at(1).x, 10.0);
        QCOMPARE(e.at(2).y, 10.0);
        QCOMPARE(e.at(3).type, QPainterPath::LineToElement); // the close returns to (0, 0)
        QCOMPARE(e.at(3).x, 0.0);
    }

    void smoothCurveControlPoints() {
        // After a line the first control point is the current point.
        auto e = elementsOf(painterPathFromSvg(u"M0 0L10 0S20 10 30 0"));
        QCOMPARE(e.at(2).type, QPainterPath::CurveToElement);
        QCOMPARE(e.at(2).x, 10.0);
        QCOMPARE(e.at(2).y, 0.0);
        // After a curve it is the reflection of that curve's second control point.
        e = elementsOf(painterPathFromSvg(u"M0 0C0 10 10 10 10 0s10-10 20 0"));
        QCOMPARE(e.at(4).type, QPainterPath::CurveToElement);
        QCOMPARE(e.at(4).x, 10.0);
        QCOMPARE(e.at(4).y, -10.0);
        QCOMPARE(e.at(6).x, 30.0);
        // After an arc (not a cubic curve, though drawn with them) it is the
        // current point again.
        e = elementsOf(painterPathFromSvg(u"M0 0A5 5 0 0 1 10 0S20 10 30 0"));
        const int smooth = int(e.size()) - 3;
        QCOMPARE(e.at(smooth).type, QPainterPath::CurveToElement);
        QVERIFY(std::abs(e.at(smooth).x - 10) < 1e-9 && std::abs(e.at(smooth).y) < 1e-9);
    }

    void packedNumbers() {
        const auto e = elementsOf(painterPathFromSvg(u"M1 1l-2.86.69h3v-1"));
        QCOMPARE(e.size(), 4);
        QVERIFY(qFuzzyCompare(e.at(1).x, -1.86));
        QVERIFY(qFuzzyCompare(e.at(1).y, 1.69));
    }

    void strayNumbersEndWithoutHanging() {
        const auto e = elementsOf(painterPathFromSvg(u"4 5 M1 1 C2 2"));
        QCOMPARE(e.size(), 1);
        QCOMPARE(e.at(0).type, QPainterPath::MoveToElement);
        QVERIFY(painterPathFromSvg(u"z 1 2 3").isEmpty());
        QVERIFY(painterPathFromSvg(u"").isEmpty());
    }
};

VEL_TEST_MAIN_CORE(TestSvgPath)
#include "tst_svg_path.moc"
