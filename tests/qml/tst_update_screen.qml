import QtQuick
import QtTest
import Velnoria
import Velnoria.Core

// The update offer by keys, in English and in Persian: the main action has
// the focus, Tab walks the actions, the note card and the links, Enter on
// "Later" skips; a mandatory offer has no "Later" and ends with the line
// about the unsupported version. A running update shows its percentage with
// Cancel focused; a failed one its message with Retry focused; from 900 wide
// the release note stands beside the actions.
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

        function cleanup() { scene.width = 800 }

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

        function progressThenError(language, texts) {
            const main = offered(false, language)
            tryVerify(() => main.activeFocus)
            keyClick(Qt.Key_Return)
            tryCompare(testGate, "state", "updating")
            const progress = findChild(loader.item, "update-progress")
            const secondary = findChild(loader.item, "update-secondary")
            verify(progress.visible)
            verify(!main.visible)
            compare(secondary.label, texts.cancel)
            tryVerify(() => secondary.activeFocus)
            testGate.reportProgress(0.424)
            tryCompare(findChild(loader.item, "update-percent"), "text", texts.percent)
            testGate.finishInstall("downloadFailed")
            tryCompare(testGate, "state", "updateError")
            const error = findChild(loader.item, "update-error")
            verify(error.visible)
            verify(!progress.visible)
            compare(main.label, texts.retry)
            compare(secondary.label, texts.later)
            tryVerify(() => main.activeFocus)
            // Retry by keys starts again; Cancel by keys goes back to the offer.
            keyClick(Qt.Key_Return)
            tryCompare(testGate, "state", "updating")
            verify(!error.visible)
            tryVerify(() => secondary.activeFocus)
            keyClick(Qt.Key_Return)
            tryCompare(testGate, "state", "update")
            compare(main.label, texts.updateNow)
        }

        function test_progressAndErrorInEnglish() {
            progressThenError("en", { cancel: "Cancel", percent: "42%", retry: "Retry", later: "Later",
                                      updateNow: "Update now" })
        }
        function test_progressAndErrorInPersian() {
            progressThenError("fa", { cancel: "لغو", percent: "۴۲٪", retry: "تلاش دوباره", later: "بعداً",
                                      updateNow: "همین حالا به‌روزرسانی کن" })
        }

        // Wide: one scrolling page with the note beside the actions, on the
        // trailing side of the reading direction; narrow: the note above and
        // the actions held below the scrolling part.
        function wideLayout(language) {
            scene.width = 1100
            const main = offered(false, language)
            const notes = findChild(loader.item, "update-notes")
            const scroll = findChild(loader.item, "update-scroll")
            tryVerify(() => notes.visible && notes.width > 0)
            // The grid places its columns on the next polish.
            tryVerify(() => {
                const n = notes.mapToItem(scene, 0, 0)
                const m = main.mapToItem(scene, 0, 0)
                return language === "fa" ? n.x + notes.width <= m.x : n.x >= m.x + main.width
            }, 3000, "the note stands beside the actions, on the trailing side")
            verify(isInside(main, scroll))
            // The links stand under the actions, in their column, centred.
            const links = findChild(loader.item, "update-links")
            const l = links.mapToItem(scene, 0, 0)
            const m = main.mapToItem(scene, 0, 0)
            verify(l.y >= m.y + main.height, "the links under the actions")
            fuzzyCompare(l.x + links.width / 2, m.x + main.width / 2, 1)
            scene.width = 800
            tryVerify(() => !isInside(findChild(loader.item, "update-main"), scroll))
            // Taller than the window in Persian's line height: seen scrolled to its end.
            tryVerify(() => {
                scroll.contentY = Math.max(0, scroll.contentHeight - scroll.height)
                return scroll.atYEnd
            })
            tryVerify(() => findChild(loader.item, "update-main").mapToItem(scene, 0, 0).y
                            > notes.mapToItem(scene, 0, 0).y + notes.height, 3000, "narrow: the actions below the note")
        }
        function isInside(item, ancestor) {
            for (let p = item; p; p = p.parent)
                if (p === ancestor) return true
            return false
        }
        function test_wideLayoutInEnglish() { wideLayout("en") }
        function test_wideLayoutInPersian() { wideLayout("fa") }
    }
}
