import QtQuick
import QtTest
import Velnoria
import Velnoria.Core

// The audio page kit where it can break: a track row's spoken label and
// number in Persian, the disabled download button standing in without a
// download action, empty rails taking no room, and the hero's back chevron
// pointing the other way in Persian, the hero's first focus on its action
// bar, and its wash taking a new colour at once while saving power.
Item {
    id: scene
    width: 900
    height: 700

    FocusScope {
        anchors.fill: parent
        palette.windowText: Theme.textColor
        LayoutMirroring.enabled: L10n.rightToLeft
        LayoutMirroring.childrenInherit: true

        Column {
            width: 500
            TrackRow {
                id: row
                width: parent.width
                position: 0
                item: ({ id: "t1", title: "Afterglow", isExplicit: true, source: { durationMs: 0 } })
            }
            AudioRail { id: rail; width: parent.width; title: "Related"; railId: "scene:related"; items: [] }
            AudioSideRail { id: sideRail; width: parent.width; title: "Related"; sectionId: "scene:side"; items: [] }
            AdvisoryChips { id: chips; width: parent.width; advisories: [] }
            Item { id: after; width: 1; height: 1 }
        }

        AudioDetailHero {
            id: hero
            x: 500
            width: 400
            item: ({ id: "h1", title: "Afterglow", artSeed: 2, kind: 0, artworkUrl: "" })
            subtitle: "Neda Rahimi"
            powerSaving: true
            metaLine: Component { MetaLine { objectName: "hero-meta"; parts: ["", " "] } }
            actionBar: Component {
                FocusScope {
                    width: 200
                    height: 40
                    Item { objectName: "bar-play"; width: 40; height: 40; focus: true; activeFocusOnTab: true }
                }
            }
        }
    }

    TestCase {
        name: "AudioKit"
        when: windowShown

        function cleanup() {
            testLanguage.set("en")
            row.downloadsDisabled = false
            row.downloadAction = null
        }

        function test_rowLabelAndNumber() {
            compare(row.Accessible.name, "Track \u20681\u2069, \u2068Afterglow\u2069")
            compare(findChild(row, "track-number").text, "1")
            testLanguage.set("fa")
            compare(row.Accessible.name, "آهنگ \u20681\u2069، \u2068Afterglow\u2069")
            compare(findChild(row, "track-number").text, "۱")
        }

        function test_rowWithoutDuration() {
            verify(!findChild(row, "track-duration").visible)
            verify(findChild(row, "track-explicit").visible)
        }

        function test_downloadButtons() {
            const offered = findChild(row, "track-download")
            const disabled = findChild(row, "track-download-disabled")
            verify(!offered.visible && !disabled.visible)
            row.downloadsDisabled = true
            verify(disabled.visible)
            verify(!offered.visible)
            row.downloadsDisabled = false
            row.downloadAction = function() {}
            verify(offered.visible && offered.enabled)
            verify(!disabled.visible)
        }

        function test_emptyRailsTakeNoRoom() {
            compare(rail.height, 0)
            compare(sideRail.height, 0)
            compare(chips.height, 0)
            compare(after.mapToItem(row, 0, 0).y, row.height)
        }

        function test_heroFocusesItsActionBar() {
            hero.forceActiveFocus()
            verify(findChild(hero, "bar-play").activeFocus)
        }

        function test_emptyMetaLineTakesNoRoom() {
            verify(!findChild(hero, "hero-meta").shown)
            const meta = findChild(hero, "hero-meta").parent
            verify(!meta.visible)
        }

        function test_washFollowsTheCoverAtOnceWhenSavingPower() {
            hero.item = { id: "h2", title: "Static Bloom", artSeed: 7, kind: 0, artworkUrl: "" }
            // A copy: a colour read from a property follows the property.
            const after = String(hero.washColor)
            hero.item = { id: "h1", title: "Afterglow", artSeed: 2, kind: 0, artworkUrl: "" }
            verify(String(hero.washColor) !== after)
        }

        function test_backChevronMirrorsInPersian() {
            const back = findChild(hero, "hero-back")
            verify(!back.iconMirrored)
            verify(back.mapToItem(hero, 0, 0).x < hero.width / 2)
            testLanguage.set("fa")
            verify(back.iconMirrored)
            verify(back.mapToItem(hero, 0, 0).x > hero.width / 2)
        }
    }
}
