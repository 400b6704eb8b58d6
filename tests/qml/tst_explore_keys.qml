import QtQuick
import QtTest
import Velnoria
import Velnoria.Core

// The explore page by real keys: a typed query and Enter open its results,
// Tab reaches the tab row, the arrows move its cursor and Enter opens that
// tab of the search; focus stays on the row.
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
            const row = findChild(explore, "explore-tab-row")
            verify(row !== null)
            let steps = 0
            keyClick(Qt.Key_Tab)
            while (!row.activeFocus && steps < 12) { keyClick(Qt.Key_Tab); ++steps }
            verify(row.activeFocus)
            // The cursor walks the tabs in reading order: Right in English,
            // Left in Persian.
            const movies = explore.screenState.tabKeys.indexOf("movies")
            const forward = L10n.rightToLeft ? Qt.Key_Left : Qt.Key_Right
            for (steps = 0; row.cursor !== movies && steps < 12; ++steps) keyClick(forward)
            compare(row.cursor, movies)
            keyClick(Qt.Key_Return)
            tryVerify(() => Router.location.indexOf("tab=movies") >= 0, 3000)
            verify(Router.location.indexOf("q=ra") >= 0)
            verify(row.activeFocus)
            compare(row.selectedIndex, movies)
        }

        // A recent search's delete mark speaks as the kit's delete action,
        // not as a filter's removal.
        function recentChipDeletes() {
            Router.go("/explore")
            const field = findChild(explore, "exploreSearchField")
            field.forceActiveFocus()
            field.selectAll()
            keyClick(Qt.Key_Backspace)
            keyClick("r")
            keyClick("a")
            keyClick(Qt.Key_Return)
            tryVerify(() => Router.location.indexOf("q=ra") >= 0, 3000)
            Router.go("/explore")
            tryVerify(() => findChild(explore, "explore-recent-ra") !== null, 5000, "the recent search is offered")
            const mark = findChild(findChild(explore, "explore-recent-ra"), "chipDelete")
            compare(mark.Accessible.name, L10n.kitButtonDelete)
        }
        function test_recentChipDeletes_english() { recentChipDeletes() }
        function test_recentChipDeletes_persian() {
            testLanguage.set("fa")
            recentChipDeletes()
        }

        function test_english() { run() }
        function test_persian() {
            testLanguage.set("fa")
            run()
        }
    }
}
