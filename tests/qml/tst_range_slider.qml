import QtQuick
import QtTest
import Velnoria
import Velnoria.Core

// The two-ended slider draws the span between its ends whichever way the
// layout runs.
Item {
    id: scene
    width: 600
    height: 200

    Item {
        anchors.fill: parent
        palette.windowText: Theme.textColor
        LayoutMirroring.enabled: L10n.rightToLeft
        LayoutMirroring.childrenInherit: true
        AppRangeSlider {
            id: years
            y: 40
            width: 400
            from: 2016
            to: 2026
            stepSize: 1
            low: 2017
            high: 2021
        }
    }

    TestCase {
        name: "RangeSlider"
        when: windowShown

        function cleanup() { testLanguage.set("en") }

        function spanOf() { return findChild(years, "range-span") }

        function test_spanShowsInBothDirections_data() {
            return [{ tag: "left to right", language: "en" }, { tag: "mirrored", language: "fa" }]
        }
        function test_spanShowsInBothDirections(data) {
            testLanguage.set(data.language)
            const span = spanOf()
            tryVerify(() => span.width > 0, 2000, "the span between the ends has no width")
            const track = span.parent.width
            // 2017..2021 of 2016..2026: four tenths of the track, one tenth in
            // from the start edge (the right one in Persian).
            fuzzyCompare(span.width, track * 0.4, 1)
            fuzzyCompare(span.x, data.language === "fa" ? track * 0.5 : track * 0.1, 1)
        }
    }
}
