import QtQuick
import QtTest
import Velnoria.Core

// What QML reads of the theme follows the theme setting and the language.
Item {
    id: scene
    width: 300
    height: 200

    Rectangle { id: page; anchors.fill: parent; color: Theme.background }
    Text { id: label; text: "VELNORIA"; color: Theme.textColor; font.family: Theme.fontFamily }

    // The values of AppThemeMode, set on the process-wide settings.
    readonly property int light: 0
    readonly property int dark: 1

    TestCase {
        name: "ThemeSingleton"
        when: windowShown

        function cleanup() {
            testThemeMode.set(scene.dark)
            testLanguage.set("en")
        }

        function test_coloursFollowTheThemeMode() {
            testThemeMode.set(scene.dark)
            verify(Theme.dark)
            compare(page.color, Qt.color("#161826"))
            compare(label.color, Qt.color("#e9e9ed"))
            testThemeMode.set(scene.light)
            verify(!Theme.dark)
            compare(page.color, Qt.color("#f3f5fe"))
            compare(label.color, Qt.color("#292b31"))
            compare(Theme.activeNavColor, Theme.primary)
            // Modals stay dark under the light theme.
            compare(Theme.modalSurface, Qt.color("#232532"))
            compare(Theme.modalBarrier, Qt.color("#8c000000"))
        }

        function test_fontFollowsTheLanguage() {
            testLanguage.set("fa")
            compare(Theme.fontFamily, "Vazirmatn")
            compare(label.fontInfo.family, "Vazirmatn")
            testLanguage.set("en")
            compare(Theme.fontFamily, "")
            verify(label.fontInfo.family !== "Vazirmatn")
        }

        function test_metricsFromQml() {
            const m = Theme.cardMetrics(1280)
            verify(m.isDesktop)
            compare(m.posterCardWidth, 170)
            fuzzyCompare(m.heroHeight, 409.6, 0.001)
            compare(Theme.cardMetrics(600).posterCardWidth, 150)
            compare(Theme.cardMetrics(700).cardWidthFor(1), 150)
            const grid = Theme.cardGrid(1000)
            compare(grid.columns, 5)
            compare(grid.cardWidth, 184)
            compare(Theme.buttonMetrics(2).iconButtonDiameter, 56)
            compare(Theme.tabletBreakpoint, 600)
            compare(Theme.desktopBreakpoint, 1024)
            compare(Theme.themeAnimationMs, 200)
            compare(Theme.modalEnterMs, Theme.reducedMotion ? 0 : 220)
        }
    }
}
