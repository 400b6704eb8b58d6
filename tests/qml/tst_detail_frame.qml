import QtQuick
import QtQuick.Window
import QtTest
import Velnoria
import Velnoria.Core

// The detail page frame: the width a body publishes reaches its items and
// decides the columns; the two-column body mirrors; the async view's choice
// (loading before content, error with Retry); the wash's first colours at
// once and later ones animated; the about card's More and Less by keys.
Item {
    id: scene
    width: 1100
    height: 800

    Item {
        id: publisher
        width: 900
        DetailAvailableWidth.published: 760
        Item { id: reader; Item { id: deepReader } }
    }
    Item { id: loose }

    Item {
        id: mirrorBox
        width: 1000
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        DetailTwoColumn {
            id: columns
            width: 1000
            side: Rectangle { objectName: "side"; height: 40 }
            main: Rectangle { objectName: "main"; height: 90 }
        }
    }

    // What the async view reads of a detail page's state.
    QtObject {
        id: fakeState
        property int status: DetailScreenState.Loading
        property var item: null
        property int retries: 0
        function retry() { retries += 1; status = DetailScreenState.Loading }
    }
    FocusScope {
        id: asyncFrame
        width: 600
        height: 500
        focus: true
        DetailAsyncView {
            id: asyncView
            anchors.fill: parent
            focus: true
            controller: fakeState
            placeholder: Rectangle { objectName: "placeholder" }
            builder: Rectangle { objectName: "page"; property real available: DetailAvailableWidth.width }
        }
    }

    DetailBackdrop { id: backdrop; width: 200; height: 200; artSeed: 2 }

    AboutCard {
        id: about
        y: 300
        width: 300
        collapsible: true
        note: "note"
        text: Array(60).fill("A long biography line that wraps.").join(" ")
    }

    TestCase {
        name: "DetailFrame"
        when: windowShown

        function test_publishedWidthReachesDescendants() {
            compare(deepReader.DetailAvailableWidth.width, 760)
            verify(!deepReader.DetailTwoColumn.isTwoColumn)
            publisher.DetailAvailableWidth.published = 800
            compare(deepReader.DetailAvailableWidth.width, 800)
            // Two columns from 800 whatever the screen is.
            verify(deepReader.DetailTwoColumn.isTwoColumn)
            // Moved out of the body: nothing published, the screen decides.
            deepReader.parent = loose
            verify(isNaN(deepReader.DetailAvailableWidth.width))
            compare(deepReader.DetailTwoColumn.isTwoColumn, deepReader.Screen.width >= 1024)
            deepReader.parent = reader
            compare(deepReader.DetailAvailableWidth.width, 800)
            publisher.DetailAvailableWidth.published = 760
        }

        function test_twoColumnsMirror() {
            const side = findChild(columns, "side")
            const main = findChild(columns, "main")
            compare(side.width, 320)
            compare(side.x, 1000 - 320)
            compare(main.x, 0)
            compare(main.width, 1000 - 320 - 24)
            compare(columns.implicitHeight, 90)
            // The main column comes first in the focus order.
            compare(columns.children[0], main)
            mirrorBox.LayoutMirroring.enabled = false
            tryCompare(side, "x", 0)
            compare(main.x, 320 + 24)
            mirrorBox.LayoutMirroring.enabled = true
        }

        function test_asyncViewChoice() {
            asyncFrame.forceActiveFocus()
            fakeState.status = DetailScreenState.Loading
            verify(findChild(asyncView, "placeholder") !== null)
            fakeState.status = DetailScreenState.Content
            const page = findChild(asyncView, "page")
            verify(page !== null)
            compare(page.available, 600)
            verify(asyncView.showingContent)
            // Loading again with the item held shows the placeholder.
            fakeState.item = ({ id: "x" })
            fakeState.status = DetailScreenState.Loading
            verify(findChild(asyncView, "placeholder") !== null)
            verify(!asyncView.showingContent)
            // A page without its data is an error, and so is a failure.
            asyncView.hasData = function() { return fakeState.item === null }
            fakeState.status = DetailScreenState.Content
            verify(findChild(asyncView, "detailError") !== null)
            asyncView.hasData = null
            fakeState.status = DetailScreenState.Error
            const retry = findChild(asyncView, "detailRetry")
            verify(retry !== null)
            tryVerify(() => retry.activeFocus)
            keyClick(Qt.Key_Return)
            compare(fakeState.retries, 1)
            verify(findChild(asyncView, "placeholder") !== null)
        }

        function test_washFirstAtOnceThenAnimated() {
            const stops = findChild(backdrop, "detail-backdrop-tint").gradient.stops
            compare(String(stops[0].color), String(backdrop.tint.top))
            backdrop.artSeed = 5
            // The new colours fade in instead of jumping.
            verify(String(stops[0].color) !== String(backdrop.tint.top))
            tryCompare(stops[0], "color", backdrop.tint.top, 2000)
            compare(String(stops[1].color), String(backdrop.tint.middle))
        }

        function test_aboutCardMoreAndLessByKeys() {
            const text = findChild(about, "about-card-text")
            const toggle = findChild(about, "about-card-toggle")
            verify(findChild(about, "about-card-note").visible)
            compare(text.lineCount, 8)
            compare(toggle.label, L10n.detailAboutMore)
            toggle.forceActiveFocus()
            keyClick(Qt.Key_Return)
            verify(about.expanded)
            verify(text.lineCount > 8)
            compare(toggle.label, L10n.detailAboutLess)
            keyClick(Qt.Key_Space)
            verify(!about.expanded)
            compare(text.lineCount, 8)
        }
    }
}
