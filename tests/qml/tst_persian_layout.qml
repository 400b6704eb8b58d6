import QtQuick
import QtTest
import Velnoria
import Velnoria.Core
import VelnoriaTest

// What Persian mirrors besides the page frame: a download's progress bar
// fills from the right, and a dialog's first action (Cancel) stands on the
// right as the reader meets it first; in English both as before.
Item {
    id: scene
    width: 900
    height: 1200

    Item {
        id: holder
        anchors.fill: parent
        palette.windowText: Theme.textColor
        LayoutMirroring.enabled: L10n.rightToLeft
        LayoutMirroring.childrenInherit: true
    }

    ModalHost { anchors.fill: parent }

    Component {
        id: rigComponent
        DownloadsSceneRig { wifi: 1 }
    }
    Component {
        id: metaComponent
        MetaLine { width: 600; parts: ["2021", "Drama"] }
    }
    Component {
        id: miniComponent
        GlassMiniPlayer {
            width: 600
            item: ({ id: "lt1", title: "Harbour Lights", subtitle: "Night Drive", kind: "song", artSeed: 3 })
        }
    }
    Component {
        id: shimmerComponent
        DetailShimmer { width: 500; height: 500; heroShape: "poster"; rows: 1; seed: testDetail.item("mv2") }
    }
    Component {
        id: pageComponent
        DownloadsScreen { anchors.fill: parent; inShell: false }
    }

    function find(item, name) {
        if (!item) return null
        if (item.objectName === name && item.visible) return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = find(item.children[i], name)
            if (found) return found
        }
        return null
    }
    function textOf(item, text) {
        if (!item) return null
        if (item.text === text && item.contentWidth !== undefined && item.visible) return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = textOf(item.children[i], text)
            if (found) return found
        }
        return null
    }
    function buttonLabelled(item, label) {
        if (!item) return null
        if (item.label === label && item.visible && item.width > 0) return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = buttonLabelled(item.children[i], label)
            if (found) return found
        }
        return null
    }

    TestCase {
        name: "PersianLayout"
        when: windowShown

        function cleanup() {
            while (ModalController.top) ModalController.dismissTop()
            tryCompare(ModalController, "count", 0)
            testLanguage.set("en")
        }

        // A facts line on a wide column starts where the reader starts.
        function test_metaLineStandsAtTheStart_data() {
            return [{ tag: "en", language: "en", fromRight: false }, { tag: "fa", language: "fa", fromRight: true }]
        }
        function test_metaLineStandsAtTheStart(data) {
            testLanguage.set(data.language)
            const meta = createTemporaryObject(metaComponent, holder)
            waitForRendering(meta)
            const line = scene.find(meta, "meta-line")
            verify(line.width > 0 && line.width < meta.width)
            const left = line.mapToItem(meta, 0, 0).x
            if (data.fromRight) fuzzyCompare(left + line.width, meta.width, 0.5)
            else fuzzyCompare(left, 0, 0.5)
        }

        // A Latin title and subtitle in the mini player stand where the
        // reader starts, beside the artwork.
        function test_miniPlayerLatinTitleStandsAtTheStart_data() {
            return [{ tag: "en", language: "en", align: Text.AlignLeft }, { tag: "fa", language: "fa", align: Text.AlignRight }]
        }
        function test_miniPlayerLatinTitleStandsAtTheStart(data) {
            testLanguage.set(data.language)
            const mini = createTemporaryObject(miniComponent, holder)
            waitForRendering(mini)
            const title = scene.textOf(mini, "Harbour Lights")
            const subtitle = scene.textOf(mini, "Night Drive")
            verify(title.contentWidth > 0 && title.contentWidth < title.width)
            compare(title.effectiveHorizontalAlignment, data.align)
            compare(subtitle.effectiveHorizontalAlignment, data.align)
        }

        // A film's page while it loads shows its card's line with the year
        // in the language's digits, as the loaded header does.
        function test_loadingFilmLineInTheLanguagesDigits_data() {
            return [{ tag: "en", language: "en", line: "Drama · 2021" }, { tag: "fa", language: "fa", line: "Drama · ۲۰۲۱" }]
        }
        function test_loadingFilmLineInTheLanguagesDigits(data) {
            testLanguage.set(data.language)
            const shimmer = createTemporaryObject(shimmerComponent, holder)
            const line = scene.find(shimmer, "hero-subtitle")
            verify(line !== null)
            compare(line.text.replace(/[\u2066-\u2069\u200e\u200f]/g, ""), data.line)
        }

        function test_downloadProgressFillsFromTheStart_data() {
            return [{ tag: "en", language: "en", fromRight: false }, { tag: "fa", language: "fa", fromRight: true }]
        }
        function test_downloadProgressFillsFromTheStart(data) {
            testLanguage.set(data.language)
            const rig = createTemporaryObject(rigComponent, scene)
            rig.populate()
            const page = createTemporaryObject(pageComponent, holder, { ctl: rig.controller })
            waitForRendering(page)
            let fill = null
            tryVerify(() => (fill = scene.find(scene.find(page, "download-row-ep2"), "download-progress")) !== null)
            const track = fill.parent
            verify(fill.width > 0 && fill.width < track.width)
            const left = fill.mapToItem(track, 0, 0).x
            if (data.fromRight) fuzzyCompare(left + fill.width, track.width, 0.5)
            else fuzzyCompare(left, 0, 0.5)
            page.destroy()
            wait(0)
        }

        function test_dialogActionsFollowTheReadingOrder_data() {
            return [{ tag: "en", language: "en", cancelOnTheRight: false },
                    { tag: "fa", language: "fa", cancelOnTheRight: true }]
        }
        function test_dialogActionsFollowTheReadingOrder(data) {
            testLanguage.set(data.language)
            ModalController.showAppDialog({
                title: "Delete?",
                message: "It cannot be undone.",
                actions: [
                    { label: "Cancel", isPrimary: true, onPressed: function (d) { d.pop(false) } },
                    { label: "Delete", destructive: true, onPressed: function (d) { d.pop(true) } }
                ]
            })
            let cancel = null
            let remove = null
            tryVerify(() => (cancel = scene.buttonLabelled(scene, "Cancel")) !== null
                            && (remove = scene.buttonLabelled(scene, "Delete")) !== null)
            const cancelX = cancel.mapToItem(scene, cancel.width / 2, 0).x
            const deleteX = remove.mapToItem(scene, remove.width / 2, 0).x
            compare(cancelX > deleteX, data.cancelOnTheRight)
        }
    }
}
