import QtQuick
import QtTest
import Velnoria
import Velnoria.Core

Item {
    id: scene
    width: 800
    height: 700

    property var picked: []
    property var methodResult: null

    Item {
        anchors.fill: parent
        palette.windowText: Theme.textColor
        LayoutMirroring.enabled: L10n.rightToLeft
        LayoutMirroring.childrenInherit: true
    }

    ModalHost { id: host }

    TestCase {
        name: "ChromeSheets"
        when: windowShown

        function init() {
            scene.picked = []
            scene.methodResult = null
            ChromeToasts.clear()
        }
        function cleanup() {
            while (ModalController.top) ModalController.dismissTop()
            tryCompare(ModalController, "count", 0)
            SettingsService.playMethod = MethodChoices.playMethodOptions()[0].value
            testLanguage.set("en")
            Navigation.go("/")
        }
        function find(name) {
            let found = null
            tryVerify(function () { found = findChild(host, name); return found !== null && found.visible })
            // Clicks land where the sheet stands once it has risen.
            tryVerify(function () { return ModalController.top && ModalController.top.value === 1 })
            return found
        }

        function test_moreSheetOpensDownloadsWithItsOrigin() {
            Navigation.go("/album/a1?x=1&y=2")
            MoreSheet.show()
            compare(ModalController.top.title, "More")
            find("more-settings")
            compare(findChild(host, "more-sign-out").visible, false) // a guest
            const badge = findChild(host, "active-downloads-badge")
            verify(badge === null || !badge.parent.visible)
            mouseClick(find("more-downloads"))
            compare(Router.location, "/downloads?from=" + encodeURIComponent("/album/a1?x=1&y=2"))
            tryCompare(ModalController, "count", 0)
        }

        function test_methodSheetReturnsChoiceAndRemembers() {
            const options = MethodChoices.playMethodOptions()
            MethodChoiceSheet.showPlayMethod().then(function (result) { scene.methodResult = result })
            mouseClick(find("method-remember"))
            mouseClick(find("method-option-1"))
            tryVerify(function () { return scene.methodResult !== null })
            compare(scene.methodResult.value, options[1].value)
            compare(scene.methodResult.remember, true)
            compare(SettingsService.playMethod, options[1].value)
        }

        function test_methodSheetWithoutRememberLeavesSettings() {
            const before = SettingsService.downloadMethod
            const options = MethodChoices.downloadMethodOptions()
            MethodChoiceSheet.showDownloadMethod().then(function (result) { scene.methodResult = result })
            mouseClick(find("method-option-1"))
            tryVerify(function () { return scene.methodResult !== null })
            compare(scene.methodResult.value, options[1].value)
            compare(scene.methodResult.remember, false)
            compare(SettingsService.downloadMethod, before)
        }

        function test_pickerByKeysInPersian() {
            testLanguage.set("fa")
            SettingsOptionPickerSheet.show({
                title: "Quality",
                options: ["sd", "hd", "fhd"],
                current: "hd",
                labelOf: function (o) { return o.toUpperCase() },
                onSelected: function (o) { scene.picked.push(o) }
            })
            const current = find("picker-option-1")
            verify(current.selected)
            verify(!find("picker-option-0").selected)
            verify(findChild(current, "picker-check") !== null)
            tryVerify(function () { return current.activeFocus })
            keyClick(Qt.Key_Return) // the current one still reports
            tryCompare(ModalController, "count", 0)
            tryCompare(scene, "picked", ["hd"])
        }

        function test_dismissedPickerSelectsNothing() {
            let closed = false
            SettingsOptionPickerSheet.show({
                title: "Quality", options: [1, 2], current: 1,
                labelOf: function (o) { return "" + o }, onSelected: function (o) { scene.picked.push(o) }
            }).then(function () { closed = true }) // runs after the picker's own callback
            find("picker-option-0")
            keyClick(Qt.Key_Escape)
            tryVerify(function () { return closed })
            compare(scene.picked.length, 0)
        }

        // Heading, 16, the field, 20, a primary Save; a long heading stays on
        // one line in the section header's title style.
        function test_nameSheetLayout() {
            PlaylistNameSheet.show("A playlist title long enough to need a second line if it were allowed to wrap at all in this sheet", "Road")
            const box = find("playlist-name-box")
            const save = find("playlist-name-save")
            const heading = box.parent.children[0]
            compare(heading.lineCount, 1)
            compare(heading.font.pixelSize, 22)
            compare(heading.font.weight, Font.Bold)
            compare(box.y - (heading.y + heading.height), 16)
            compare(save.y - (box.y + box.height), 20)
            compare(save.effectiveStyle, KitEnums.AppButtonStyle.primary)
        }

        function test_addToPlaylistCreatesThenSaysAlreadyIn() {
            AddToPlaylistSheet.show("qml-item")
            compare(ModalController.top.title, "Add to Playlist")
            find("playlist-empty-hint")
            // Dismissing the name sheet leaves the add sheet open.
            mouseClick(find("playlist-new"))
            find("playlist-name-field")
            keyClick(Qt.Key_Escape)
            tryCompare(ModalController, "count", 1)

            mouseClick(find("playlist-new"))
            const field = find("playlist-name-field")
            tryVerify(function () { return field.activeFocus })
            keyClick(Qt.Key_R); keyClick(Qt.Key_O); keyClick(Qt.Key_A); keyClick(Qt.Key_D)
            mouseClick(find("playlist-name-save"))
            tryCompare(ModalController, "count", 0)
            compare(ChromeToasts.lastText, "Added to \u2068road\u2069")

            AddToPlaylistSheet.show("qml-item")
            const row = find("playlist-row-0")
            verify(row.selected)
            compare(row.title, "road")
            compare(row.icon, "listNotes")
            mouseClick(row)
            tryCompare(ModalController, "count", 0)
            compare(ChromeToasts.lastText, "Already in \u2068road\u2069")
            // The kit's toast at its own place, the bottom.
            compare(ChromeToasts.lastPosition, ChromeToasts.Bottom)
        }

        // Opened again for the same item, the sheet starts on the playlist
        // the focus was left on.
        function test_addToPlaylistStartsAtThePlaylistLeft() {
            for (const name of ["alpha", "beta"]) {
                AddToPlaylistSheet.show("qml-item-keys")
                mouseClick(find("playlist-new"))
                const field = find("playlist-name-field")
                tryVerify(function () { return field.activeFocus })
                field.text = name
                mouseClick(find("playlist-name-save"))
                tryCompare(ModalController, "count", 0)
            }
            AddToPlaylistSheet.show("qml-item-keys")
            const first = find("playlist-row-0")
            tryVerify(function () { return first.activeFocus })
            keyClick(Qt.Key_Down)
            const second = find("playlist-row-1")
            tryVerify(function () { return second.activeFocus })
            keyClick(Qt.Key_Escape)
            tryCompare(ModalController, "count", 0)
            AddToPlaylistSheet.show("qml-item-keys")
            const again = find("playlist-row-1")
            tryVerify(function () { return again.activeFocus }, 3000, "the sheet did not start on the playlist left")
        }
    }
}
