import QtQuick
import QtTest
import Velnoria
import Velnoria.Core

// The explore page by real keys: a typed query and Enter open its results,
// Tab reaches the tab row and Enter on a tab opens that tab of the search.
Item {
    id: scene
    width: 1000
    height: 700

    Item {
        anchors.fill: parent
        palette.windowText: Theme.textColor
        LayoutMirroring.enabled: L10n.rightToLeft
        LayoutMirroring.childrenInherit: true
        ExploreScreen {
            id: explore
            anchors.fill: parent
        }
    }

    TestCase {
        name: "ExploreKeys"
        when: windowShown

        function cleanup() { testLanguage.set("en") }

        function run() {
            Router.go("/explore")
            const field = findChild(explore, "exploreSearchField")
            field.forceActiveFocus()
            field.selectAll()
            keyClick(Qt.Key_Backspace)
            keyClick("r")
            keyClick("a")
            keyClick(Qt.Key_Return)
            tryVerify(() => Router.location.indexOf("q=ra") >= 0, 3000)
            const movies = findChild(explore, "explore-tab-movies")
            verify(movies !== null)
            let steps = 0
            keyClick(Qt.Key_Tab)
            while (!movies.activeFocus && steps < 12) { keyClick(Qt.Key_Tab); ++steps }
            verify(movies.activeFocus)
            keyClick(Qt.Key_Return)
            tryVerify(() => Router.location.indexOf("tab=movies") >= 0, 3000)
            verify(Router.location.indexOf("q=ra") >= 0)
        }

        function test_english() { run() }
        function test_persian() {
            testLanguage.set("fa")
            run()
        }
    }
}
