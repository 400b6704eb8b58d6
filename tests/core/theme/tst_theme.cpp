/*
 * Pins down the numbers and colours the interface is drawn with. The metrics types are pure
 * functions of a width or a size index, so tables probe them at their limits. Theme instead
 * combines settings, language, platform appearance and form factor: a test changes one of these
 * sources in a Rig, then reads the theme and counts its changed signals, which arrive within the
 * setter call. The last test works on process-wide objects, whose state lasts beyond it.
 */
#include "core/focus/form_factor.h"
#include "core/l10n/app_language.h"
#include "core/platform/fake_ports.h"
#include "core/settings/settings_service.h"
#include "core/theme/theme.h"
#include "support/test_env.h"
#include "support/wait.h"

#include <QSignalSpy>

#include <limits>

using namespace vel;

class TestTheme : public QObject {
    Q_OBJECT

    struct Rig {
        // A fixed locale keeps the results independent of the machine's language.
        SettingsService settings{[] { return QLocale::English; }};
        AppLanguage language;
        FakePlatformAppearance appearance;
        FormFactorScope formFactor{nullptr};
        // Declared last, so it is destroyed before the sources it was built from. The pointer also
        // puts off its construction until the constructor has set those sources.
        std::unique_ptr<Theme> theme;
        explicit Rig(AppThemeMode mode = AppThemeMode::dark, bool reduced = false) {
            // Mode and reduced motion are set before the theme exists, so it starts in that state
            // and no change needs to be signalled.
            settings.setThemeMode(mode);
            appearance.reduced = reduced;
            theme = std::make_unique<Theme>(settings, language, appearance, formFactor);
        }
    };

private slots:
    // Both limits belong to the upper band, which the rows at 599 and 1023 show from below. A
    // desktop width is a tablet width as well, so code that picks a band has to ask isDesktop
    // first.
    void cardMetrics_data() {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<bool>("tablet");
        QTest::addColumn<bool>("desktop");
        QTest::addColumn<qreal>("poster");
        QTest::addColumn<qreal>("square");
        QTest::addColumn<qreal>("recent");
        QTest::addColumn<qreal>("padding");
        QTest::newRow("phone") << 599.0 << false << false << 130.0 << 140.0 << 240.0 << 16.0;
        QTest::newRow("exactly 600 is tablet") << 600.0 << true << false << 150.0 << 155.0 << 280.0 << 24.0;
        QTest::newRow("1023") << 1023.0 << true << false << 150.0 << 155.0 << 280.0 << 24.0;
        QTest::newRow("exactly 1024 is desktop") << 1024.0 << true << true << 170.0 << 170.0 << 320.0 << 32.0;
    }
    void cardMetrics() {
        QFETCH(qreal, width);
        QFETCH(bool, tablet);
        QFETCH(bool, desktop);
        QFETCH(qreal, poster);
        QFETCH(qreal, square);
        QFETCH(qreal, recent);
        QFETCH(qreal, padding);
        const CardMetrics m(width);
        QCOMPARE(m.isTablet(), tablet);
        QCOMPARE(m.isDesktop(), desktop);
        QCOMPARE(m.posterCardWidth(), poster);
        QCOMPARE(m.squareCardWidth(), square);
        QCOMPARE(m.recentCardWidth(), recent);
        QCOMPARE(m.horizontalPadding(), padding);
        QCOMPARE(CardMetrics::horizontalPaddingFor(width), padding);
    }

    void heroSizes_data() {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<qreal>("peek");
        QTest::addColumn<qreal>("hero");
        // 0.48 * 1280 = 614.4 for the card; its height at 16:9 is 345.6, and 64 more makes 409.6.
        QTest::newRow("desktop") << 1280.0 << 614.4 << 409.6;
        QTest::newRow("tablet uses 0.54") << 800.0 << 432.0 << 432.0 / (16.0 / 9.0) + 64;
        // 0.48 * 2000 would be 960, so the cap of 880 applies, and the height follows from the
        // capped width: 495 + 64 = 559.
        QTest::newRow("peek capped at 880") << 2000.0 << 880.0 << 880.0 / (16.0 / 9.0) + 64;
        // Phones take the height from the screen width and not from the card: 0.75 * 400 = 300,
        // while the card is 0.54 * 400 = 216.
        QTest::newRow("phone") << 400.0 << 216.0 << 300.0;
        // 0.75 * 100 = 75 is raised to the minimum of 160; the card width has no such floor.
        QTest::newRow("phone lower clamp") << 100.0 << 54.0 << 160.0;
        QTest::newRow("phone upper clamp") << 599.0 << 323.46 << 449.25;
    }
    void heroSizes() {
        QFETCH(qreal, width);
        QFETCH(qreal, peek);
        QFETCH(qreal, hero);
        QVERIFY(qFuzzyCompare(CardMetrics::heroPeekCardWidthFor(width), peek));
        QVERIFY2(qFuzzyCompare(CardMetrics(width).heroHeight(), hero), qPrintable(QString::number(CardMetrics(width).heroHeight())));
    }

    void cardWidthByShape() {
        // 700 lies in the tablet band. Circles share the width of squares.
        const CardMetrics m(700);
        QCOMPARE(m.cardWidthFor(MediaShape::Poster), 150.0);
        QCOMPARE(m.cardWidthFor(MediaShape::Square), 155.0);
        QCOMPARE(m.cardWidthFor(MediaShape::Circle), 155.0);
    }

    void cardGrid_data() {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<int>("columns");
        QTest::addColumn<qreal>("cardWidth");
        QTest::addColumn<qreal>("gridWidth");
        // With gaps of 20: ceil(1020/240) = 5 columns, within the cap floor(1020/150) = 6, and
        // (1000 - 4 * 20) / 5 = 184.
        QTest::newRow("1000") << 1000.0 << 5 << 184.0 << 1000.0;
        // The cap floor(120/150) is 0 here, so the count is held at 1 or more; otherwise the card
        // width would be divided by zero.
        QTest::newRow("100") << 100.0 << 1 << 100.0 << 100.0;
        // ceil(1780/240) = 8 columns, and (1760 - 7 * 20) / 8 = 202.5.
        QTest::newRow("5000 counts as 1760") << 5000.0 << 8 << 202.5 << 1760.0;
        QTest::newRow("zero") << 0.0 << 1 << 0.0 << 0.0;
        // Treated as width 0, so neither the card nor the grid can come out negative.
        QTest::newRow("negative") << -50.0 << 1 << 0.0 << 0.0;
        QTest::newRow("infinite") << std::numeric_limits<qreal>::infinity() << 8 << 202.5 << 1760.0;
        // NaN compares false with everything and can slip through a plain clamp. It has to end at
        // the widest layout, as infinity does.
        QTest::newRow("nan") << std::numeric_limits<qreal>::quiet_NaN() << 8 << 202.5 << 1760.0;
        // ceil(320/240) = 2 columns, allowed by floor(320/150) = 2.
        QTest::newRow("300") << 300.0 << 2 << 140.0 << 300.0;
        // ceil(180/240) = 1; the cap floor(180/150) = 1.
        QTest::newRow("160") << 160.0 << 1 << 160.0 << 160.0;
    }
    void cardGrid() {
        QFETCH(qreal, width);
        QFETCH(int, columns);
        QFETCH(qreal, cardWidth);
        QFETCH(qreal, gridWidth);
        const CardGridLayout grid = CardGridLayout::forWidth(width);
        QCOMPARE(grid.columns, columns);
        QCOMPARE(grid.cardWidth, cardWidth);
        QCOMPARE(grid.width, gridWidth);
    }

    void buttonSizes_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<qreal>("height");
        QTest::addColumn<qreal>("font");
        QTest::addColumn<qreal>("diameter");
        QTest::addColumn<qreal>("spinner");
        QTest::addColumn<qreal>("iconSpinner");
        QTest::newRow("small") << 0 << 36.0 << 13.0 << 36.0 << 7.8 << 8.1;
        QTest::newRow("regular") << 1 << 44.0 << 15.0 << 44.0 << 9.0 << 9.9;
        // The one size whose round button is larger than its height, 56 against 52. The spinner is
        // 0.6 of the font size, 0.6 * 17 = 10.2, and the icon spinner keeps to the height: 0.225 *
        // 52 = 11.7.
        QTest::newRow("large") << 2 << 52.0 << 17.0 << 56.0 << 10.2 << 11.7;
    }
    void buttonSizes() {
        QFETCH(int, size);
        QFETCH(qreal, height);
        QFETCH(qreal, font);
        QFETCH(qreal, diameter);
        QFETCH(qreal, spinner);
        QFETCH(qreal, iconSpinner);
        const ButtonMetrics b = ButtonMetrics::forSize(size);
        QCOMPARE(b.height, height);
        QCOMPARE(b.fontSize, font);
        QCOMPARE(b.iconButtonDiameter, diameter);
        QVERIFY(qFuzzyCompare(b.spinnerRadius(), spinner));
        QVERIFY(qFuzzyCompare(b.iconSpinnerRadius(), iconSpinner));
    }

    void followsThemeMode() {
        Rig rig(AppThemeMode::dark);
        Theme &theme = *rig.theme;
        QVERIFY(theme.dark());
        QCOMPARE(theme.surface(), QColor(0xFF161826));
        QCOMPARE(theme.primary(), QColor(0xFF9184D9));
        // Built with fromRgba because the QColor constructor taking a QRgb ignores alpha, which
        // would turn this translucent line opaque.
        QCOMPARE(theme.divider(), QColor::fromRgba(0x1FE9E9ED));
        QCOMPARE(theme.activeNavColor(), QColor(0xFFB5ABFC));

        QSignalSpy changed(&theme, &Theme::changed);
        rig.settings.setThemeMode(AppThemeMode::light);
        QCOMPARE(changed.count(), 1);
        QVERIFY(!theme.dark());
        QCOMPARE(theme.surface(), QColor(0xFFF3F5FE));
        QCOMPARE(theme.onPrimary(), QColor(Qt::white));
        QCOMPARE(theme.primary(), QColor(0xFF5D5294));
        // Only the light scheme reuses the primary colour here; the dark one has a lighter tone of
        // its own.
        QCOMPARE(theme.activeNavColor(), theme.primary());
        QCOMPARE(theme.background(), theme.surface());
        QCOMPARE(theme.destructive(), QColor(0xFFFF3B30));
        // The modal palette stays dark under the light theme.
        QCOMPARE(theme.modalSurface(), QColor(0xFF232532));
        QCOMPARE(theme.modalText(), QColor(0xFFE9E9ED));

        // Another setting leaves the theme alone.
        rig.settings.setAutoSkipIntro(true);
        QCOMPARE(changed.count(), 1);
    }

    // Under the root view a new brightness holds at once, while its colours
    // start from the old ones and reach the new scheme over the blend.
    void brightnessChangeBlendsTheColoursWhenAsked() {
        Rig rig(AppThemeMode::dark);
        Theme &theme = *rig.theme;
        // Off by default, which is why followsThemeMode could read the new colours straight after
        // the switch.
        theme.setAnimatesChanges(true);
        rig.settings.setThemeMode(AppThemeMode::light);
        QVERIFY(!theme.dark());
        QCOMPARE(theme.surface(), QColor(0xFF161826));
        QVERIFY(theme.blending());
        // The blend runs in real time, so its end has to be awaited.
        QVERIFY2(test::waitUntil([&] { return !theme.blending(); }), "the blend never ended");
        QCOMPARE(theme.surface(), QColor(0xFFF3F5FE));
        QCOMPARE(theme.scheme(), ColorScheme::light());
        // Turned back midway, it leaves from where the colours stood.
        rig.settings.setThemeMode(AppThemeMode::dark);
        QVERIFY(theme.blending());
        // Switching animation off during a blend ends it at its target and not at the colours
        // reached so far.
        theme.setAnimatesChanges(false);
        QVERIFY(!theme.blending());
        QCOMPARE(theme.scheme(), ColorScheme::dark());
    }

    void schemeBlendIsLinear() {
        const ColorScheme dark = ColorScheme::dark();
        const ColorScheme light = ColorScheme::light();
        // Both ends must come out exactly, with no rounding drift, since finished blends are
        // compared with the plain schemes.
        QCOMPARE(lerpColorScheme(dark, light, 0), dark);
        QCOMPARE(lerpColorScheme(dark, light, 1), light);
        const ColorScheme half = lerpColorScheme(dark, light, 0.5);
        // #161826 halfway to #F3F5FE; white halfway to #10111B.
        QCOMPARE(QColor::fromRgba(half.surface), QColor(133, 135, 146));
        // Red goes from 22 to 243: 22 + 0.25 * 221 = 77.25 rounds to 77, and the halfway value
        // 132.5 above rounds up to 133.
        QCOMPARE(QColor::fromRgba(lerpColorScheme(dark, light, 0.25).surface), QColor(77, 79, 92));
    }

    void systemModeAsksTheDesktopOnlyWhenFollowed() {
        Rig rig(AppThemeMode::dark);
        // An explicit mode settles the brightness alone, so building the theme must not query the
        // desktop.
        QCOMPARE(rig.appearance.prefersDarkCalls, 0);
        rig.appearance.dark = false;
        rig.settings.setThemeMode(AppThemeMode::system);
        QVERIFY(!rig.theme->dark());
        QCOMPARE(rig.theme->themeMode(), AppThemeMode::system);
        // Only that it was asked matters; the number of queries is left open.
        QVERIFY(rig.appearance.prefersDarkCalls > 0);
    }

    void fontFollowsLanguage() {
        Rig rig;
        // Set before the spy exists, so that the count below covers the switch to Persian alone.
        rig.language.setCode(QStringLiteral("en"));
        QCOMPARE(rig.theme->fontFamily(), QString());
        QSignalSpy changed(rig.theme.get(), &Theme::changed);
        rig.language.setCode(QStringLiteral("fa"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(rig.theme->fontFamily(), QStringLiteral("Vazirmatn"));
        rig.theme->setPersianFontFamily(QStringLiteral("Vazirmatn Test"));
        QCOMPARE(rig.theme->fontFamily(), QStringLiteral("Vazirmatn Test"));
        // The free function keeps the standard name; the override above belongs to that one theme.
        QCOMPARE(vazirmatnFontFamilyFor(QStringLiteral("fa")), QStringLiteral("Vazirmatn"));
        QCOMPARE(vazirmatnFontFamilyFor(QStringLiteral("de")), QString());
    }

    void reducedMotionZeroesAnimations() {
        Rig normal;
        QCOMPARE(normal.theme->modalEnterMs(), 220);
        QCOMPARE(normal.theme->modalExitMs(), 180);
        QCOMPARE(normal.theme->focusRingMs(), 150);
        Rig reduced(AppThemeMode::dark, true);
        QVERIFY(reduced.theme->reducedMotion());
        QCOMPARE(reduced.theme->modalEnterMs(), 0);
        QCOMPARE(reduced.theme->modalExitMs(), 0);
        QCOMPARE(reduced.theme->focusRingMs(), 0);
        QCOMPARE(reduced.theme->pressDimMs(), 0);
        // The exception: this fade keeps its length under reduced motion.
        QCOMPARE(reduced.theme->artworkFadeMs(), 250);
    }

    void tapTargetFollowsFormFactor() {
        Rig rig;
        QCOMPARE(rig.theme->minTapTarget(), 44.0);
        QSignalSpy changed(rig.theme.get(), &Theme::changed);
        rig.formFactor.setIsTv(true);
        // A single signal covers both the larger tap target and the larger text scale.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(rig.theme->minTapTarget(), 48.0);
        QCOMPARE(rig.theme->textScale(), 1.3);
    }

    void qmlSeesTheProcessWideTheme() {
        // The singleton follows demoSettings(): what QML reads is appTheme().
        QCOMPARE(Theme::create(nullptr, nullptr), &appTheme());
        demoSettings().setThemeMode(AppThemeMode::light);
        QVERIFY(!appTheme().dark());
        // Read by name through the meta-object, as QML does, so this fails if the property is not
        // exposed, even where the C++ getter works.
        QCOMPARE(appTheme().property("surface").value<QColor>(), QColor(0xFFF3F5FE));
        // These settings are shared by the whole process, so the light mode set above would
        // otherwise outlast this test.
        demoSettings().setThemeMode(AppThemeMode::dark);
        QCOMPARE(appTheme().property("surface").value<QColor>(), QColor(0xFF161826));
    }
};

VEL_TEST_MAIN_CORE(TestTheme)
#include "tst_theme.moc"
