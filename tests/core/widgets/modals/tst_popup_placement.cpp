/*
 * Table-driven checks of two rules for a popup menu: where its rectangle goes next to an anchor,
 * and which item gets the focus. Qt Test calls each _data slot first, then runs the slot of the
 * same name once per row, which fetches the columns by name. Sizes, insets and item flags go in as
 * plain values, so no window or menu is created.
 */
#include "core/widgets/kit/kit_rules.h"
#include "support/test_env.h"

#include <QtTest/QtTest>

using namespace vel;
using namespace vel::kit;

class TestPopupPlacement : public QObject {
    Q_OBJECT
private slots:
    // All rows share the same limits: 6 between anchor and menu, and 8 kept free inside the safe
    // area. In the 800 x 600 window the menu may thus reach down to y = 592 and, being 240 wide,
    // start no further right than x = 552.
    void placement_data() {
        QTest::addColumn<QSizeF>("window");
        QTest::addColumn<QMarginsF>("safe");
        QTest::addColumn<QRectF>("anchor");
        QTest::addColumn<QSizeF>("menu");
        QTest::addColumn<bool>("rtl");
        QTest::addColumn<QRectF>("expected");
        QTest::addColumn<bool>("above");

        const QSizeF w(800, 600);
        const QSizeF m(240, 200);
        QTest::newRow("room below: 6 under the anchor")
            << w << QMarginsF() << QRectF(100, 100, 120, 40) << m << false << QRectF(100, 146, 240, 200) << false;
        // Below, the menu would end at 550 + 40 + 6 + 200 = 796, past 592, so it goes above: 550 -
        // 6 - 200 = 344.
        QTest::newRow("near the bottom: above, 6 away")
            << w << QMarginsF() << QRectF(100, 550, 120, 40) << m << false << QRectF(100, 344, 240, 200) << true;
        // 346 + 40 + 6 + 200 is exactly 592: touching the limit still counts as fitting.
        QTest::newRow("exactly fits below the limit")
            << w << QMarginsF() << QRectF(100, 346, 120, 40) << m << false << QRectF(100, 392, 240, 200) << false;
        QTest::newRow("anchor at the left edge: 8 from it")
            << w << QMarginsF() << QRectF(0, 100, 40, 40) << m << false << QRectF(8, 146, 240, 200) << false;
        QTest::newRow("anchor at the right edge: 8 from it")
            << w << QMarginsF() << QRectF(700, 100, 80, 40) << m << false << QRectF(552, 146, 240, 200) << false;
        QTest::newRow("right to left: right edges line up")
            << w << QMarginsF() << QRectF(500, 100, 120, 40) << m << true << QRectF(380, 146, 240, 200) << false;
        // Lining up the right edges would give 50 - 240 = -190, which is clamped to 8.
        QTest::newRow("right to left at the left edge")
            << w << QMarginsF() << QRectF(10, 100, 40, 40) << m << true << QRectF(8, 146, 240, 200) << false;
        // Below would end at 416, past 292, and above would start at -136. The menu is pushed up
        // to 292 - 250 = 42, over the anchor, and does not count as above.
        QTest::newRow("no room either way: as low as allowed")
            << QSizeF(800, 300) << QMarginsF() << QRectF(100, 120, 100, 40) << QSizeF(240, 250) << false
            << QRectF(100, 42, 240, 250) << false;
        QTest::newRow("taller than the window: capped, 8 from the top")
            << w << QMarginsF() << QRectF(100, 100, 100, 40) << QSizeF(240, 1000) << false
            << QRectF(100, 8, 240, 584) << false;
        // QMarginsF takes left, top, right, bottom. The limit is 600 - 20 - 8 = 572, but 76 + 500
        // ends at 576, so y becomes 72.
        QTest::newRow("safe insets respected")
            << w << QMarginsF(0, 30, 0, 20) << QRectF(100, 40, 100, 30) << QSizeF(240, 500) << false
            << QRectF(100, 72, 240, 500) << false;
        // The top is 100 + 8 = 108, which leaves 592 - 108 = 484 of the 600 asked for.
        QTest::newRow("never above the safe top plus 8")
            << w << QMarginsF(0, 100, 0, 0) << QRectF(100, 90, 100, 30) << QSizeF(240, 600) << false
            << QRectF(100, 108, 240, 484) << false;
        QTest::newRow("window narrower than the menu")
            << QSizeF(200, 600) << QMarginsF() << QRectF(20, 100, 40, 40) << m << false << QRectF(8, 146, 184, 200)
            << false;
    }
    void placement() {
        QFETCH(QSizeF, window);
        QFETCH(QMarginsF, safe);
        QFETCH(QRectF, anchor);
        QFETCH(QSizeF, menu);
        QFETCH(bool, rtl);
        QFETCH(QRectF, expected);
        QFETCH(bool, above);
        const PopupMenuPlacement p = popupMenuPlacement(window, safe, anchor, menu, rtl);
        QCOMPARE(p.rect, expected);
        QCOMPARE(p.above, above);
    }

    void focusIndex_data() {
        QTest::addColumn<int>("initial");  // -2: not given
        QTest::addColumn<QString>("items"); // s: selected, d: disabled, e: enabled
        QTest::addColumn<int>("expected");
        QTest::newRow("the selected item") << -2 << "eese" << 2;
        QTest::newRow("none selected: first enabled") << -2 << "ddee" << 2;
        QTest::newRow("given index wins") << 1 << "esee" << 1;
        // A negative index does not fall back to the selected item: that one is at 2, yet the
        // first enabled one, 1, is expected.
        QTest::newRow("negative given: first enabled") << -1 << "dese" << 1;
        QTest::newRow("nothing can be chosen") << -2 << "ddd" << -1;
        QTest::newRow("empty menu") << -2 << "" << -1;
    }
    void focusIndex() {
        QFETCH(int, initial);
        QFETCH(QString, items);
        QFETCH(int, expected);
        std::vector<MenuItemTraits> traits;
        // Only 'd' clears the second flag, so a selected item counts as enabled too.
        for (QChar c : items) traits.push_back({c == u's', c != u'd'});
        // An int column cannot hold a missing value, and -1 is itself a tested input, so -2 stands
        // for nullopt.
        const std::optional<int> given = initial == -2 ? std::nullopt : std::optional<int>(initial);
        QCOMPARE(popupMenuFocusIndex(given, traits), expected);
    }
};

VEL_TEST_MAIN_CORE(TestPopupPlacement)
#include "tst_popup_placement.moc"
