import QtQuick
import QtTest
import Velnoria
import Velnoria.Core

// The G mark of the Google button: the four colours where the published mark
// has them, the grid's holes left clear, at the button's 18 pixels and
// larger; on the sign-in page the mark leads the word "Google" / "گوگل" with
// a gap, on the side the language reads from.
Item {
    id: scene
    width: 700
    height: 1000

    Rectangle {
        id: paper
        width: 200
        height: 100
        color: "white"
        GoogleGLogo { id: small; x: 10; y: 10 }
        GoogleGLogo { id: large; x: 60; y: 2; width: 96; height: 96 }
    }

    Item {
        anchors.fill: parent
        palette.windowText: Theme.textColor
        LayoutMirroring.enabled: L10n.rightToLeft
        LayoutMirroring.childrenInherit: true
        Loader {
            id: loader
            anchors.fill: parent
            active: false
            sourceComponent: LoginScreen {}
        }
    }

    TestCase {
        name: "GoogleMark"
        when: windowShown

        // Points on the mark's 48-unit grid; each one's whole pixel lies in
        // its colour's area at 18 and at 96 pixels, away from the others.
        readonly property var samples: [
            { where: "red upper arc", x: 24, y: 4.75, color: "#ea4335" },
            { where: "red arc's left end", x: 14, y: 8, color: "#ea4335" },
            { where: "yellow left arc", x: 5, y: 24, color: "#fbbc05" },
            { where: "green lower arc", x: 24, y: 43, color: "#34a853" },
            { where: "green arc's left end", x: 14, y: 40, color: "#34a853" },
            { where: "blue crossbar", x: 30, y: 24.5, color: "#4285f4" },
            { where: "blue crossbar's end", x: 38, y: 24.5, color: "#4285f4" },
            { where: "blue lower right arc", x: 41, y: 34, color: "#4285f4" },
            { where: "the G's middle", x: 16, y: 24, color: "#ffffff" },
            { where: "the G's open upper right", x: 42, y: 14, color: "#ffffff" }
        ]

        function cleanup() {
            loader.active = false
            testLanguage.set("en")
        }

        function checkColours(item, side, label) {
            waitForRendering(item)
            const image = grabImage(item)
            compare(image.width, side, label + ": grabbed width")
            for (const s of samples) {
                const px = Math.floor(s.x * side / 48)
                const py = Math.floor(s.y * side / 48)
                const got = image.pixel(px, py)
                verify(Qt.colorEqual(got, s.color),
                       label + ": " + s.where + " at pixel " + px + "," + py + " is " + got + ", not " + s.color)
            }
        }

        function test_fourColours_data() {
            return [{ tag: "18 pixels", item: small, side: 18 }, { tag: "96 pixels", item: large, side: 96 }]
        }
        function test_fourColours(data) {
            checkColours(data.item, data.side, data.tag)
        }

        function test_boxOfTheButton() {
            compare(small.width, 18)
            compare(small.height, 18)
            compare(small.Accessible.ignored, true)
        }

        function test_markLeadsTheWord_data() {
            return [{ tag: "en", lang: "en", word: "Google" }, { tag: "fa", lang: "fa", word: "گوگل" }]
        }
        function test_markLeadsTheWord(data) {
            if (!AuthController.canGoogleSignIn) skip("this build has no Google sign-in client")
            if (AuthController.signedIn) skip("a session is open")
            testLanguage.set(data.lang)
            loader.active = true
            const button = findChild(loader.item, "google-button")
            verify(button, "the Google button")
            tryVerify(function () { return findChild(button, "google-mark") !== null }, 2000, "the mark in the button")
            const mark = findChild(button, "google-mark")
            const word = findChild(button, "google-label")
            verify(word, "the word in the button")
            compare(word.text, data.word)
            compare(button.Accessible.name, data.word)
            const m = mark.mapToItem(scene, 0, 0, mark.width, mark.height)
            const w = word.mapToItem(scene, 0, 0, word.width, word.height)
            compare(m.width, 18)
            compare(m.height, 18)
            if (data.lang === "fa") fuzzyCompare(w.x + w.width + 8, m.x, 0.01, "the word, a gap, then the mark")
            else fuzzyCompare(m.x + m.width + 8, w.x, 0.01, "the mark, a gap, then the word")
            const b = button.mapToItem(scene, 0, 0, button.width, button.height)
            verify(m.x > b.x && m.x + m.width < b.x + b.width, "the mark lies inside the button")
            // Painted where it stands, over the button's glass. (grabImage
            // takes an item's own x and y as window coordinates, so the
            // window is grabbed and read where the mark is.)
            waitForRendering(mark)
            const image = grabImage(scene)
            for (const s of samples.slice(0, 8)) {
                const px = Math.floor(m.x + s.x * 18 / 48)
                const py = Math.floor(m.y + s.y * 18 / 48)
                const got = image.pixel(px, py)
                verify(Qt.colorEqual(got, s.color), data.tag + ": " + s.where + " at " + px + "," + py + " is " + got)
            }
        }
    }
}
