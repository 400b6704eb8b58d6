import QtQuick
import QtTest
import Velnoria
import Velnoria.Core

// The suggestion panel of the explore page, driven by real keys: it opens
// after the typing pause, sits 8 below the field and as wide as it in both
// directions, closes for one character and on Escape, and its rows are Tab
// stops after the field that Enter picks.
Item {
    id: scene
    width: 900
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
        name: "ExploreSuggest"
        when: windowShown

        function cleanup() { testLanguage.set("en") }

        function typeIn(field, text) {
            field.forceActiveFocus()
            field.selectAll()
            keyClick(Qt.Key_Backspace)
            for (let i = 0; i < text.length; ++i) keyClick(text[i])
        }

        function checkPlacement() {
            const field = findChild(explore, "exploreSearchField")
            typeIn(field, "a")
            verify(!explore.screenState.suggestionsShown)
            keyClick("f")
            tryVerify(() => explore.screenState.suggestionsShown, 3000)
            const shown = findChild(explore, "suggest-" + explore.screenState.suggestions[0].key)
            verify(shown !== null)
            const fieldTop = field.mapToItem(scene, 0, 0)
            const rowTop = shown.parent.parent.mapToItem(scene, 0, 0)
            fuzzyCompare(rowTop.x, fieldTop.x, 0.5)
            fuzzyCompare(rowTop.y, fieldTop.y + field.height + 8, 0.5)
            compare(shown.parent.parent.width, field.width)
            // One character closes it.
            keyClick(Qt.Key_Backspace)
            tryVerify(() => !explore.screenState.suggestionsShown, 2000)
        }

        function test_placementEnglish() { checkPlacement() }
        function test_placementPersian() {
            testLanguage.set("fa")
            checkPlacement()
        }

        function test_escapeThenTabAndEnterPicks() {
            const field = findChild(explore, "exploreSearchField")
            typeIn(field, "af")
            tryVerify(() => explore.screenState.suggestionsShown, 3000)
            keyClick(Qt.Key_Escape)
            verify(!explore.screenState.suggestionsShown)
            verify(field.activeFocus)
            keyClick(Qt.Key_Backspace)
            keyClick("l")
            tryVerify(() => explore.screenState.suggestionsShown, 3000)
            const title = explore.screenState.suggestions[0].title
            keyClick(Qt.Key_Tab)
            const row = findChild(explore, "suggest-" + explore.screenState.suggestions[0].key)
            verify(row.activeFocus)
            keyClick(Qt.Key_Return)
            verify(!explore.screenState.suggestionsShown)
            compare(field.text, title)
        }
    }
}
