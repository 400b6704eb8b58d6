/*
 * Checks the rules behind a modal sheet: its geometry for a window size, what a drag does to its
 * openness, what happens on release, and the easing of its animation. Openness is one number
 * throughout, 1 for fully open and 0 for closed. Each rule is called with plain values and no
 * sheet is shown, so a row fails only on the numbers.
 */
#include "core/widgets/kit/kit_rules.h"
#include "support/test_env.h"

#include <QtTest/QtTest>

using namespace vel;
using namespace vel::kit;

class TestSheetLayout : public QObject {
    Q_OBJECT
private slots:
    void geometry_data() {
        QTest::addColumn<QSizeF>("window");
        QTest::addColumn<bool>("forceFloating");
        QTest::addColumn<qreal>("maxWidth");
        QTest::addColumn<qreal>("keyboard");
        QTest::addColumn<bool>("floating");
        QTest::addColumn<qreal>("width");
        QTest::addColumn<qreal>("bottomRadius");
        QTest::addColumn<qreal>("bottomPadding");
        QTest::addColumn<qreal>("maxHeight");
        // Docked, the sheet ignores maxWidth and takes all 599. The height limit is 90 % of the
        // window: 0.9 * 800 = 720.
        QTest::newRow("599: docked, full width, square bottom")
            << QSizeF(599, 800) << false << 560.0 << 0.0 << false << 599.0 << 0.0 << 0.0 << 720.0;
        // Floating takes 16 off each side before anything else: the width is the smaller of 600 -
        // 32 = 568 and 560, the height 0.9 * (800 - 32) = 691.2.
        QTest::newRow("600: floating 16 from the edges")
            << QSizeF(600, 800) << false << 560.0 << 0.0 << true << 560.0 << 24.0 << 16.0 << 691.2;
        QTest::newRow("wide: at most 560") << QSizeF(1280, 800) << false << 560.0 << 0.0 << true << 560.0 << 24.0
                                           << 16.0 << 691.2;
        // 360 is below the 600 threshold, so only forceFloating makes it float. Here the window is
        // the tighter bound: 360 - 32 = 328, under the maximum of 400.
        QTest::newRow("action sheet floats when narrow")
            << QSizeF(360, 640) << true << 400.0 << 0.0 << true << 328.0 << 24.0 << 16.0 << 547.2;
        // The keyboard's 300 becomes bottom padding and is taken off before the 90 %: 0.9 * (800 -
        // 300) = 450.
        QTest::newRow("keyboard lifts and shortens it")
            << QSizeF(500, 800) << false << 560.0 << 300.0 << false << 500.0 << 0.0 << 300.0 << 450.0;
        // 20 - 32 is negative, so the height limit is held at 0.
        QTest::newRow("no room left") << QSizeF(700, 20) << false << 560.0 << 0.0 << true << 560.0 << 24.0 << 16.0
                                      << 0.0;
    }
    void geometry() {
        QFETCH(QSizeF, window);
        QFETCH(bool, forceFloating);
        QFETCH(qreal, maxWidth);
        QFETCH(qreal, keyboard);
        QFETCH(bool, floating);
        QFETCH(qreal, width);
        QFETCH(qreal, bottomRadius);
        QFETCH(qreal, bottomPadding);
        QFETCH(qreal, maxHeight);
        const SheetGeometry g = sheetGeometry(window, forceFloating, maxWidth, keyboard);
        QCOMPARE(g.floating, floating);
        QCOMPARE(g.width, width);
        QCOMPARE(g.topRadius, 24.0);
        QCOMPARE(g.bottomRadius, bottomRadius);
        QCOMPARE(g.bottomPadding, bottomPadding);
        // An absolute tolerance suits both 691.2, which has no exact binary form, and the row that
        // expects 0, where a relative comparison is of no use.
        QVERIFY2(qAbs(g.maxHeight - maxHeight) < 1e-9, qPrintable(QString::number(g.maxHeight)));
    }

    void dragOutcome_data() {
        QTest::addColumn<qreal>("value");
        QTest::addColumn<qreal>("velocity");
        QTest::addColumn<int>("expected");
        QTest::newRow("fully open stays") << 1.0 << 0.0 << int(SheetDragOutcome::stayOpen);
        QTest::newRow("slow release 60 % down closes") << 0.4 << 0.0 << int(SheetDragOutcome::close);
        QTest::newRow("slow release 40 % down snaps back") << 0.6 << 0.0 << int(SheetDragOutcome::snapOpen);
        // Positive velocity points down. Above 700 it overrides the position, so even a sheet that
        // is 95 % open closes.
        QTest::newRow("fling over 700 closes from anywhere") << 0.95 << 701.0 << int(SheetDragOutcome::close);
        QTest::newRow("700 exactly is not a fling") << 0.95 << 700.0 << int(SheetDragOutcome::snapOpen);
        QTest::newRow("upward fling snaps back") << 0.7 << -2000.0 << int(SheetDragOutcome::snapOpen);
    }
    void dragOutcome() {
        QFETCH(qreal, value);
        QFETCH(qreal, velocity);
        QFETCH(int, expected);
        QCOMPARE(int(sheetDragOutcome(value, velocity)), expected);
    }

    void dragValue_data() {
        QTest::addColumn<qreal>("value");
        QTest::addColumn<qreal>("dy");
        QTest::addColumn<qreal>("height");
        QTest::addColumn<qreal>("expected");
        // Dragging down lowers the value by dy / height: 1 - 100 / 400 = 0.75.
        QTest::newRow("down a quarter") << 1.0 << 100.0 << 400.0 << 0.75;
        QTest::newRow("up never past open") << 0.9 << -200.0 << 400.0 << 1.0;
        QTest::newRow("down never past closed") << 0.1 << 400.0 << 400.0 << 0.0;
        // With a height of 0 the value comes back unchanged, as there is nothing to divide by.
        QTest::newRow("not laid out: ignored") << 1.0 << 100.0 << 0.0 << 1.0;
    }
    void dragValue() {
        QFETCH(qreal, value);
        QFETCH(qreal, dy);
        QFETCH(qreal, height);
        QFETCH(qreal, expected);
        QCOMPARE(sheetValueAfterDrag(value, dy, height), expected);
    }

    void easing() {
        QCOMPARE(easedModalValue(0, false), 0.0);
        QCOMPARE(easedModalValue(1, false), 1.0);
        // Half way through opening the sheet is already at 1 - 0.5 * 0.5 * 0.5 = 0.875.
        QVERIFY(qFuzzyCompare(easedModalValue(0.5, false), 0.875));
        // Closing runs the flipped curve: fast at first.
        QVERIFY(qFuzzyCompare(easedModalValue(0.5, true), 0.125));
        // With the third argument true the value passes through without easing, even while
        // closing.
        QCOMPARE(easedModalValue(0.3, true, true), 0.3);
    }
};

VEL_TEST_MAIN_CORE(TestSheetLayout)
#include "tst_sheet_layout.moc"
