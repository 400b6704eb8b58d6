import QtQuick
import QtTest
import Velnoria
import Velnoria.Core

// The update offer by keys, in English and in Persian: the main action has
// the focus, Tab walks the actions, the note card and the links, Enter on
// "Later" skips; a mandatory offer has no "Later" and ends with the line
// about the unsupported version.
Item {
    id: scene
    width: 800
    height: 700

    Loader {
        id: loader
        anchors.fill: parent
        active: testGate.model !== null
        focus: true
        sourceComponent: BootstrapGate { model: testGate.model; focus: true }
    }

    TestCase {
        name: "UpdateScreenKeys"
        when: windowShown

        function offered(mandatory, language) {
            testGate.offer(mandatory, language)
            tryCompare(testGate, "state", "update")
            tryVerify(() => findChild(loader.item, "update-main") !== null)
            return findChild(loader.item, "update-main")
        }

        function test_englishOfferByKeys() {
            const main = offered(false, "en")
            tryVerify(() => main.activeFocus)
            compare(main.label, "Update now")
            compare(findChild(loader.item, "update-title").text, "VELNORIA 2.4.0-beta.1")
            verify(!loader.item.LayoutMirroring.enabled)
            // The English note, split at its sentence ends.
            const notes = findChild(loader.item, "update-notes")
            verify(notes.visible)
            verify(!findChild(loader.item, "update-note-paragraph").visible)
            keyClick(Qt.Key_Tab)
            const later = findChild(loader.item, "update-secondary")
            verify(later.activeFocus)
            compare(later.label, "Later")
            keyClick(Qt.Key_Tab)
            verify(!later.activeFocus)
            keyClick(Qt.Key_Backtab)
            verify(later.activeFocus)
            keyClick(Qt.Key_Return)
            tryCompare(testGate, "state", "other")
        }

        function test_persianMandatoryOffer() {
            const main = offered(true, "fa")
            tryVerify(() => main.activeFocus)
            compare(main.label, "همین حالا به‌روزرسانی کن")
            verify(loader.item.LayoutMirroring.enabled)
            compare(findChild(loader.item, "update-title").text, "ولنوریه ۲٫۴٫۰-beta.1")
            verify(!findChild(loader.item, "update-secondary").visible)
            const closing = findChild(loader.item, "update-unsupported")
            verify(closing.visible)
            compare(closing.text, "این نسخه دیگر پشتیبانی نمی‌شود.")
            // The Persian note stands as one paragraph.
            const paragraph = findChild(loader.item, "update-note-paragraph")
            verify(paragraph.visible)
            compare(paragraph.text, "شروع سریع‌تر برنامه.")
            keyClick(Qt.Key_Tab)
            verify(!main.activeFocus)
        }
    }
}
