import QtQuick
import QtTest
import Velnoria
import Velnoria.Core

// The filters by real keys: Tab reaches the filters button, Enter opens the
// sheet, a genre chip is chosen with Space and "Show results" with Enter puts
// the genre into the location and a badge on the button; Escape leaves the
// location alone. The layout switch moves the way the arrow points in both
// directions.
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
        ModalHost { id: host }
    }
    // Lays a line out as a Text does (by its own first strong letter), and
    // tells where each of its characters stands.
    TextInput { id: probe; visible: false }

    TestCase {
        name: "ExploreFilters"
        when: windowShown

        function cleanup() {
            // Closing plays an exit animation: the count drops later.
            if (ModalController.count > 0) ModalController.dismissTop()
            tryVerify(() => ModalController.count === 0, 3000)
            testLanguage.set("en")
        }

        function focused(root) {
            return root.Window.window ? root.Window.window.activeFocusItem : null
        }
        function objectNameOf(item) { return item && item.objectName ? item.objectName : "" }
        // Tabs until the focused item's name starts with `prefix`.
        function tabTo(prefix) {
            for (let i = 0; i < 40; ++i) {
                let item = focused(explore)
                while (item && !objectNameOf(item).startsWith(prefix)) item = item.parent
                if (item) return item
                keyClick(Qt.Key_Tab)
            }
            return null
        }

        function openSheet() {
            Router.go("/explore?tab=movies&q=ra")
            tryVerify(() => findChild(explore, "explore-filters-button") !== null
                            && findChild(explore, "explore-filters-button").visible, 3000)
            findChild(explore, "exploreSearchField").forceActiveFocus()
            verify(tabTo("explore-filters-button") !== null)
            keyClick(Qt.Key_Return)
            tryVerify(() => ModalController.count === 1, 3000)
        }

        function chooseGenre(badge) {
            openSheet()
            const chip = tabTo("explore-facet-genre-")
            verify(chip !== null)
            keyClick(Qt.Key_Space)
            verify(tabTo("explore-filter-show") !== null)
            keyClick(Qt.Key_Return)
            tryVerify(() => Router.location.indexOf("f_genre=") >= 0, 3000)
            verify(Router.location.indexOf("q=ra") >= 0)
            const badgeItem = findChild(explore, "explore-filters-badge")
            tryVerify(() => badgeItem.visible)
            compare(explore.screenState.filtersBadge, badge)
            compare(explore.screenState.filtersSemanticLabel.indexOf("1") >= 0, true)
        }

        // Reset empties the artist search along with the facets; the typed
        // text does not stay behind in the field.
        function test_resetEmptiesTheArtistSearch() {
            Router.go("/explore?tab=tracks&q=ra")
            tryVerify(() => findChild(explore, "explore-filters-button") !== null
                            && findChild(explore, "explore-filters-button").visible, 3000)
            findChild(explore, "exploreSearchField").forceActiveFocus()
            verify(tabTo("explore-filters-button") !== null)
            keyClick(Qt.Key_Return)
            tryVerify(() => ModalController.count === 1, 3000)
            verify(tabTo("explore-facet-genre-") !== null)
            keyClick(Qt.Key_Space)
            const field = tabTo("explore-artist-search")
            verify(field !== null)
            keyClick("n")
            keyClick("o")
            compare(field.text, "no")
            verify(tabTo("explore-filter-reset") !== null)
            keyClick(Qt.Key_Return)
            tryCompare(field, "text", "")
        }

        function test_genre_english() { chooseGenre("1") }
        function test_genre_persian() {
            testLanguage.set("fa")
            chooseGenre("۱")
        }

        function test_escape_changes_nothing() {
            openSheet()
            const before = Router.location
            tabTo("explore-facet-genre-")
            keyClick(Qt.Key_Space)
            keyClick(Qt.Key_Escape)
            tryVerify(() => ModalController.count === 0, 3000)
            compare(Router.location, before)
        }

        function switchLayoutByKeys() {
            Router.go("/explore?tab=series&q=ra")
            tryVerify(() => findChild(explore, "explore-layout-toggle") !== null, 3000)
            const toggle = findChild(explore, "explore-layout-toggle")
            explore.screenState.setLayout(0)
            toggle.forceActiveFocus()
            keyClick(Qt.Key_Right)
            keyClick(Qt.Key_Return)
            tryCompare(explore.screenState, "layout", 1)
            keyClick(Qt.Key_Left)
            keyClick(Qt.Key_Return)
            tryCompare(explore.screenState, "layout", 0)
        }
        // The year under the slider reads in the slider's order: its low end
        // stands on the side of the low handle, in Persian on the right.
        function test_yearReadsAlongItsSlider_data() {
            return [{ tag: "en", language: "en" }, { tag: "fa", language: "fa" }]
        }
        function test_yearReadsAlongItsSlider(data) {
            testLanguage.set(data.language)
            openSheet()
            let slider = null
            tryVerify(() => (slider = findChild(host, "explore-year-slider")) !== null && slider.width > 0, 3000)
            const low = slider.from
            const high = slider.to - 1
            verify(low < high)
            slider.moved(low, high)
            const value = findChild(host, "explore-year-value")
            tryVerify(() => value.text.indexOf(String(high)) >= 0, 3000, value.text)
            probe.font = value.font
            probe.text = value.text
            const lowX = probe.positionToRectangle(value.text.indexOf(String(low))).x
            const highX = probe.positionToRectangle(value.text.indexOf(String(high))).x
            const range = findChild(slider, "range-slider")
            tryVerify(() => range.first.value === low && range.second.value === high)
            const lowHandleX = range.first.handle.mapToItem(scene, 0, 0).x
            const highHandleX = range.second.handle.mapToItem(scene, 0, 0).x
            compare(lowHandleX < highHandleX, data.language === "en")
            compare(lowX < highX, lowHandleX < highHandleX, value.text)
        }

        function test_layout_english() { switchLayoutByKeys() }
        function test_layout_persian() {
            testLanguage.set("fa")
            switchLayoutByKeys()
        }
    }
}
