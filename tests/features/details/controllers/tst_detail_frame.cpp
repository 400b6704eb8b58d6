// The rules of the detail page frame: when the body splits into two
// columns, and the three colours of the wash behind a page.

#include "core/widgets/media/artwork_rules.h"
#include "features/details/controllers/cover_palette.h"
#include "features/details/controllers/detail_screen_state.h"
#include "features/details/controllers/detail_tint.h"

#include <QtTest/QtTest>

#include <cmath>
#include <limits>

using namespace vel;

class TestDetailFrame : public QObject {
    Q_OBJECT
private slots:
    void twoColumnRule_data() {
        QTest::addColumn<double>("available");
        QTest::addColumn<double>("screen");
        QTest::addColumn<bool>("two");
        const double none = std::numeric_limits<double>::quiet_NaN();
        // The sidebar leaves 760 of a 900 screen: one column.
        QTest::newRow("760 on 900") << 760.0 << 900.0 << false;
        // What the body has wins over the screen, both ways.
        QTest::newRow("800 on 900") << 800.0 << 900.0 << true;
        QTest::newRow("779 on 1920") << 779.0 << 1920.0 << false;
        QTest::newRow("780 exactly") << 780.0 << 780.0 << true;
        // Nothing published: the screen decides.
        QTest::newRow("none on 1024") << none << 1024.0 << true;
        QTest::newRow("none on 1023") << none << 1023.0 << false;
        QTest::newRow("-1 on 1280") << -1.0 << 1280.0 << true;
    }
    void twoColumnRule() {
        QFETCH(double, available);
        QFETCH(double, screen);
        QFETCH(bool, two);
        QCOMPARE(DetailKit::isTwoColumn(available, screen), two);
    }

    void seedWashIsThePairFadingOut() {
        for (const auto &[seed, dark] : {std::pair<std::int64_t, bool>{9, true}, {-1, false}, {0, true}}) {
            const auto [first, second] = artworkGradient(seed, dark);
            const auto colors = detailTintColors(seed, dark, std::nullopt, Qt::black, Qt::white);
            QCOMPARE(colors[0].rgb(), second.rgb());
            QVERIFY(qAbs(colors[0].alphaF() - 0.32) < 0.001);
            QCOMPARE(colors[1].rgb(), first.rgb());
            QVERIFY(qAbs(colors[1].alphaF() - 0.10) < 0.001);
            QCOMPARE(colors[2].alpha(), 0);
        }
        // -1 is row 7 and 9 is row 1 of the table.
        QCOMPARE(artworkGradient(-1, true).second, QColor(0x3E, 0x82, 0x90));
        QCOMPARE(artworkGradient(9, false).first, QColor(0xD8, 0xC2, 0xE8));
    }

    void coverWashIsTheReadableTint() {
        const QColor cover(0xE0, 0x40, 0x20);
        const QColor background(0x0B, 0x0B, 0x10);
        const QColor text(Qt::white);
        const QColor tint = coverTint(cover, background, text);
        const auto colors = detailTintColors(3, true, cover, background, text);
        QCOMPARE(colors[0].rgb(), tint.rgb());
        QVERIFY(qAbs(colors[0].alphaF() - 0.85) < 0.001);
        QCOMPARE(colors[1].rgb(), tint.rgb());
        QVERIFY(qAbs(colors[1].alphaF() - 0.30) < 0.001);
        QCOMPARE(colors[2].alpha(), 0);
        QVERIFY(contrastRatio(tint, text) >= 4.5);
    }

    void tintObjectNotifiesOnlyForNewColours() {
        DetailTint tint;
        QSignalSpy spy(&tint, &DetailTint::changed);
        tint.setArtSeed(1);
        QCOMPARE(spy.count(), 1);
        // Seeds 1 and 9 share a row: the same colours, no notification.
        tint.setArtSeed(9);
        QCOMPARE(spy.count(), 1);
        // A cover colour counts only once it is marked as extracted.
        tint.setCoverColor(QColor(0x20, 0x80, 0xE0));
        QCOMPARE(spy.count(), 1);
        tint.setHasCover(true);
        QCOMPARE(spy.count(), 2);
        QCOMPARE(tint.top().alphaF(), 0.85f);
    }

    void paletteScopeNotifiesWhenThePairChanges() {
        DetailPaletteScope scope;
        QSignalSpy spy(&scope, &DetailPaletteScope::seedPairChanged);
        scope.setArtSeed(8);
        QCOMPARE(spy.count(), 0);
        scope.setDark(false);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(scope.seedPair().value(1).value<QColor>(), QColor(0xDC, 0xEB, 0xF7));
    }
};

QTEST_GUILESS_MAIN(TestDetailFrame)
#include "tst_detail_frame.moc"
