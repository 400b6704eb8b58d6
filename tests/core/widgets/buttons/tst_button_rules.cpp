/*
 * Checks the rules that give kit buttons their height, style, colours, badge text, scale and focus
 * ring, by calling the functions directly without building a button. The table tests carry enum
 * values as int columns and cast them back before the call. Expected colours are exact, so a
 * changed palette value must be changed here too. The focus ring is tested twice: with fixed
 * examples that pin its place and colour, and with a sweep over many fills that measures the
 * contrast afresh.
 */
#include "app_localizations.h"
#include "core/widgets/kit/kit_metrics.h"
#include "core/widgets/kit/kit_rules.h"
#include "support/test_env.h"

#include <QtTest/QtTest>

#include <algorithm>
#include <cmath>

using namespace vel;
using namespace vel::kit;

class TestButtonRules : public QObject {
    Q_OBJECT
private slots:
    void height_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<qreal>("baseHeight"); // negative: the size's own
        QTest::addColumn<qreal>("textScale");
        QTest::addColumn<qreal>("expected");
        const int small = int(AppButtonSize::small), regular = int(AppButtonSize::regular),
                  large = int(AppButtonSize::large);
        QTest::newRow("regular at 1.0") << regular << -1.0 << 1.0 << 44.0;
        // The regular height of 44 times 1.3 gives 57.2.
        QTest::newRow("regular at 1.3") << regular << -1.0 << 1.3 << 57.2;
        // The text scale is held between 1.0 and 1.3, so 2.0 counts as 1.3 and, in the next row,
        // 0.8 counts as 1.0.
        QTest::newRow("regular at 2.0 stops at 1.3") << regular << -1.0 << 2.0 << 57.2;
        QTest::newRow("regular at 0.8 never shrinks") << regular << -1.0 << 0.8 << 44.0;
        QTest::newRow("small at 1.0") << small << -1.0 << 1.0 << 36.0;
        QTest::newRow("large at 1.3") << large << -1.0 << 1.3 << 67.6;
        // A given height replaces the size's 44 before scaling: 50 times 1.3 is 65.
        QTest::newRow("own height scales too") << regular << 50.0 << 1.3 << 65.0;
    }
    void height() {
        QFETCH(int, size);
        QFETCH(qreal, baseHeight);
        QFETCH(qreal, textScale);
        QFETCH(qreal, expected);
        // Products such as 44 times 1.3 are not exact in binary, so the comparison is relative. It
        // suits these rows because no expected height is zero.
        QVERIFY(qFuzzyCompare(KitMetrics::buttonHeight(static_cast<AppButtonSize>(size), baseHeight, textScale), expected));
    }

    void effectiveStyle_data() {
        QTest::addColumn<int>("style");
        QTest::addColumn<QVariant>("tint");
        QTest::addColumn<int>("expected");
        // -1 lies outside the enum and stands for no style given; the tint then decides between
        // secondary and primary.
        QTest::newRow("none, no tint: secondary") << -1 << QVariant() << int(AppButtonStyle::secondary);
        QTest::newRow("none, tinted: primary") << -1 << QVariant(QColor(Qt::red)) << int(AppButtonStyle::primary);
        // A tint held as a string counts like a QColor. A check for the QColor type alone would
        // give secondary here.
        QTest::newRow("tint given as text") << -1 << QVariant(QStringLiteral("#112233")) << int(AppButtonStyle::primary);
        QTest::newRow("given style wins") << int(AppButtonStyle::plain) << QVariant(QColor(Qt::red))
                                          << int(AppButtonStyle::plain);
    }
    void effectiveStyle() {
        QFETCH(int, style);
        QFETCH(QVariant, tint);
        QFETCH(int, expected);
        QCOMPARE(int(KitMetrics::effectiveButtonStyle(style, tint)), expected);
    }

    void contentColor_data() {
        QTest::addColumn<int>("style");
        QTest::addColumn<QVariant>("tint");
        QTest::addColumn<QColor>("expected");
        // Must equal the surrounding colour passed in contentColor(), or the secondary row fails.
        const QColor ambient(0x11, 0x22, 0x33);
        QTest::newRow("primary without tint: white glass, black text")
            << int(AppButtonStyle::primary) << QVariant() << QColor(Qt::black);
        QTest::newRow("primary with a dark tint: white text")
            << int(AppButtonStyle::primary) << QVariant(QColor(0x2B, 0x2D, 0x3A)) << QColor(Qt::white);
        QTest::newRow("secondary keeps the ambient colour") << int(AppButtonStyle::secondary) << QVariant() << ambient;
        QTest::newRow("plain with a tint shows the tint")
            << int(AppButtonStyle::plain) << QVariant(QColor(Qt::green)) << QColor(Qt::green);
        // The blue is the accent that contentColor() passes for every row.
        QTest::newRow("plain without a tint: the accent")
            << int(AppButtonStyle::plain) << QVariant() << QColor(Qt::blue);
        QTest::newRow("destructive: the system red on dark")
            << int(AppButtonStyle::destructive) << QVariant() << QColor::fromRgba(0xFFFF453A);
    }
    void contentColor() {
        QFETCH(int, style);
        QFETCH(QVariant, tint);
        QFETCH(QColor, expected);
        // The final true selects the dark appearance, which is why the destructive row expects
        // FF453A and not the light appearance's FF3B30.
        QCOMPARE(KitMetrics::buttonContentColor(static_cast<AppButtonStyle>(style), tint, QColor(0x11, 0x22, 0x33),
                                                QColor(Qt::blue), true),
                 expected);
    }

    void iconColor() {
        const QColor accent(Qt::blue);
        const QColor own(Qt::green);
        // These calls go down the order of precedence: the first flag wins over the second, the
        // second over the style and the button's own colour. With both flags off the style
        // decides: prominent gives black here, while glass shows the own colour.
        QCOMPARE(iconButtonColor(true, true, AppIconButtonStyle::prominent, own, accent, true),
                 QColor::fromRgba(0xFFFF453A));
        QCOMPARE(iconButtonColor(false, true, AppIconButtonStyle::prominent, own, accent, true), accent);
        QCOMPARE(iconButtonColor(false, false, AppIconButtonStyle::prominent, own, accent, true), QColor(Qt::black));
        QCOMPARE(iconButtonColor(false, false, AppIconButtonStyle::glass, own, accent, true), own);
        // With no own colour, plain falls back to white on dark and black on light, following the
        // last argument.
        QCOMPARE(iconButtonColor(false, false, AppIconButtonStyle::plain, std::nullopt, accent, true), QColor(Qt::white));
        QCOMPARE(iconButtonColor(false, false, AppIconButtonStyle::plain, std::nullopt, accent, false), QColor(Qt::black));
        QCOMPARE(destructiveColorFor(false), QColor::fromRgba(0xFFFF3B30));
        // The second flag moves the red away from its background: lighter on dark, darker on
        // light.
        QCOMPARE(destructiveColorFor(true, true), QColor::fromRgba(0xFFFF6961));
        QCOMPARE(destructiveColorFor(false, true), QColor::fromRgba(0xFFD70015));
    }

    void countBadge_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("7") << 7 << "7";
        QTest::newRow("99") << 99 << "99";
        // 99 is the last count shown as it is; from 100 on the text stays "99+", so the badge is
        // at most three characters wide.
        QTest::newRow("100") << 100 << "99+";
        QTest::newRow("5000") << 5000 << "99+";
    }
    void countBadge() {
        QFETCH(int, count);
        QFETCH(QString, text);
        QCOMPARE(countBadgeText(count), text);
    }

    void badgeCountValue() {
        const auto en = lookupAppLocalizations(QStringLiteral("en"));
        const auto fa = lookupAppLocalizations(QStringLiteral("fa"));
        QCOMPARE(en->kitBadgeCount(1, 1), QStringLiteral("1 item"));
        QCOMPARE(en->kitBadgeCount(5, 5), QStringLiteral("5 items"));
        // ASCII digits in Persian too.
        QCOMPARE(fa->kitBadgeCount(5, 5), QStringLiteral("5 مورد"));
        // Persian uses the same word for 1 and 5, whereas English changes from "item" to "items".
        QCOMPARE(fa->kitBadgeCount(1, 1), QStringLiteral("1 مورد"));
    }

    void fitScale() {
        // Content that fits is never enlarged, though 200 / 100 would allow a factor of 2.
        QCOMPARE(KitMetrics::fitScale(100, 20, 200, 44), 1.0);
        // The width decides here: 128 / 256 is 0.5, while the height of 20 fits within 44.
        QCOMPARE(KitMetrics::fitScale(256, 20, 128, 44), 0.5);
        // Empty content gives 1.0 instead of a division by zero.
        QCOMPARE(KitMetrics::fitScale(0, 0, 128, 44), 1.0);
    }

    // The focus ring stands out from the button it rings by 3:1: around it
    // in the surroundings' text colour where that does, else inside its edge
    // in black or white; a translucent fill keeps the ambient ring.
    void focusRing_data() {
        QTest::addColumn<QColor>("fill");
        QTest::addColumn<QColor>("ambient");
        QTest::addColumn<bool>("inside");
        QTest::addColumn<QColor>("color");
        const QColor white(Qt::white), black(Qt::black), light(0xE9, 0xE9, 0xED), dark(0x1C, 0x1C, 0x1E);
        // Near-white on white is far below 3:1, so the ring moves inside and turns black.
        QTest::newRow("white button, dark context") << white << light << true << black;
        // A ring drawn around the button takes the ambient colour at 80% opacity; the rings drawn
        // inside are opaque.
        QTest::newRow("white button, light context") << white << dark << false << QColor::fromRgbF(dark.redF(), dark.greenF(), dark.blueF(), 0.8);
        QTest::newRow("dark tint, dark context") << QColor(0x20, 0x20, 0x60) << light << false << QColor::fromRgbF(light.redF(), light.greenF(), light.blueF(), 0.8);
        QTest::newRow("pale tint, dark context") << QColor(0xC8, 0xE6, 0xC9) << light << true << black;
        // The fill's alpha is 0x14 of 0xFF, about 8%, so what shows is mostly the background
        // behind it.
        QTest::newRow("glass keeps the ambient ring") << QColor::fromRgba(0x14FFFFFF) << white << false << QColor::fromRgbF(1, 1, 1, 0.8);
    }
    void focusRing() {
        QFETCH(QColor, fill);
        QFETCH(QColor, ambient);
        QFETCH(bool, inside);
        QFETCH(QColor, color);
        const ButtonFocusRing ring = buttonFocusRing(fill, ambient);
        QCOMPARE(ring.inside, inside);
        // Comparing the 8-bit values avoids differences in the finer channels that fromRgbF
        // stores.
        QCOMPARE(ring.color.rgba(), color.rgba());
    }
    // Every opaque grey and primary-ish fill in either context: the ring,
    // blended onto the fill, stands out from it by at least 3:1.
    void focusRingAlwaysStandsOut() {
        // Relative luminance as WCAG defines it: each channel is made linear, then weighted, so
        // black gives 0 and white gives 1.
        const auto luminance = [](const QColor &c) {
            const auto lin = [](qreal v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
            return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
        };
        // Two surroundings, 52 steps of v and three fills make 312 cases.
        for (const QColor ambient : {QColor(Qt::white), QColor(0x1C, 0x1C, 0x1E)}) {
            for (int v = 0; v <= 255; v += 5) {
                for (const QColor fill : {QColor(v, v, v), QColor(v, 255 - v, 128), QColor(255, v, v / 2)}) {
                    const ButtonFocusRing ring = buttonFocusRing(fill, ambient);
                    const qreal a = ring.color.alphaF();
                    // The ring may be translucent, so its visible colour is its own share a plus 1
                    // - a of the fill. At 0.8, white over black gives a grey of 0.8.
                    const QColor drawn = QColor::fromRgbF(ring.color.redF() * a + fill.redF() * (1 - a),
                                                          ring.color.greenF() * a + fill.greenF() * (1 - a),
                                                          ring.color.blueF() * a + fill.blueF() * (1 - a));
                    const qreal l1 = luminance(drawn), l2 = luminance(fill);
                    // Putting the lighter one on top keeps the ratio at 1 or more, whichever is
                    // lighter. The 0.05 also prevents a division by zero for black; white on black
                    // gives 1.05 / 0.05 = 21.
                    const qreal ratio = (std::max(l1, l2) + 0.05) / (std::min(l1, l2) + 0.05);
                    QVERIFY2(ratio >= 3.0, qPrintable(QStringLiteral("fill %1 ambient %2: %3:1")
                                                          .arg(fill.name(), ambient.name()).arg(ratio)));
                }
            }
        }
    }
};

VEL_TEST_MAIN_GUI(TestButtonRules)
#include "tst_button_rules.moc"
