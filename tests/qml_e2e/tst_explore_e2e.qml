import QtQuick
import QtTest
import Velnoria
import Velnoria.Core

// Search to filtered second page by real keys against the emulator, in
// English and Persian: typed text (suggestions after the pause, one request),
// Enter, Tab to the tabs, Movies, the filters sheet, a genre, Show results,
// the next page and Back; the locations and the emulator's requests follow
// each step. With the emulator stopped a search ends in the error panel.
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
        ModalHost {}
    }

    TestCase {
        name: "ExploreEndToEnd"
        when: windowShown

        function objectNameOf(item) { return item && item.objectName ? item.objectName : "" }
        function tabTo(prefix) {
            for (let i = 0; i < 60; ++i) {
                let item = scene.Window.window.activeFocusItem
                while (item && !objectNameOf(item).startsWith(prefix)) item = item.parent
                if (item) return item
                keyClick(Qt.Key_Tab)
            }
            return null
        }
        function requestsMatching(part) {
            return testEmulator.requests().filter((path) => path.indexOf(part) >= 0)
        }

        function run(word) {
            testEmulator.forget()
            Router.go("/explore")
            const field = findChild(explore, "exploreSearchField")
            field.forceActiveFocus()
            field.selectAll()
            keyClick(Qt.Key_Backspace)
            for (let i = 0; i < word.length; ++i) keyClick(word[i])
            tryVerify(() => explore.screenState.suggestionsShown, 10000)
            const asked = requestsMatching("/search/suggest")
            compare(asked.length, 1)
            verify(asked[0].indexOf("q=" + word) >= 0)

            keyClick(Qt.Key_Return)
            tryVerify(() => Router.location.indexOf("q=" + word) >= 0, 10000)
            tryVerify(() => requestsMatching("/search?").some((p) => p.indexOf("q=" + word) >= 0), 10000)

            const row = tabTo("explore-tab-row")
            verify(row !== null)
            const movies = explore.screenState.tabKeys.indexOf("movies")
            for (let i = 0; row.cursor !== movies && i < 12; ++i) keyClick(L10n.rightToLeft ? Qt.Key_Left : Qt.Key_Right)
            compare(row.cursor, movies)
            keyClick(Qt.Key_Return)
            tryVerify(() => Router.location.indexOf("tab=movies") >= 0, 10000)
            tryVerify(() => requestsMatching("/search?").some((p) => p.indexOf("tab=movies") >= 0), 10000)

            tryVerify(() => findChild(explore, "explore-filters-button").visible, 10000)
            verify(tabTo("explore-filters-button") !== null)
            keyClick(Qt.Key_Return)
            tryVerify(() => ModalController.count === 1, 10000)
            tryVerify(() => requestsMatching("/search/facets?tab=movies").length === 1, 10000)
            verify(tabTo("explore-facet-genre-") !== null)
            keyClick(Qt.Key_Space)
            // Three pages of results for the filtered search and its next page.
            testEmulator.armPage("/search", 60, 2)
            verify(tabTo("explore-filter-show") !== null)
            keyClick(Qt.Key_Return)
            tryVerify(() => Router.location.indexOf("f_genre=") >= 0, 10000)
            tryVerify(() => ModalController.count === 0, 10000)
            tryVerify(() => explore.screenState.pageCount === 3, 10000)

            verify(tabTo("explore-pager-next") !== null)
            keyClick(Qt.Key_Return)
            tryVerify(() => Router.location.indexOf("page=2") >= 0, 10000)
            tryVerify(() => requestsMatching("/search?").some((p) => p.indexOf("page=2") >= 0), 10000)
            verify(Router.location.indexOf("f_genre=") >= 0)

            testEmulator.back()
            tryVerify(() => Router.location.indexOf("page=2") < 0, 10000)
            verify(Router.location.indexOf("f_genre=") >= 0)
        }

        function test_flow() {
            run("midnight")
            testEmulator.setLanguage("fa")
            run("garden")
            testEmulator.setLanguage("en")

            testEmulator.stop()
            Router.go("/explore?tab=movies&q=offline")
            tryVerify(() => findChild(explore, "explore-error") !== null, 10000)
            const error = findChild(explore, "explore-error")
            verify(error.visible)
            // In a scroll view that fills the body: it scrolls, bounces and
            // can be pulled to ask again; the panel stands in its middle.
            const holder = error.parent.parent.parent
            verify(holder.flickableDirection === Flickable.VerticalFlick)
            compare(holder.boundsBehavior, Flickable.DragAndOvershootBounds)
            verify(holder.contentHeight >= holder.height)
            fuzzyCompare(error.mapToItem(holder, 0, 0).y + error.height / 2, holder.height / 2, 1)
        }
    }
}
