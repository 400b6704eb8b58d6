import QtQuick
import QtTest
import Velnoria
import Velnoria.Core

// The bar's library, download and Telegram actions by keyboard, in English
// and Persian: Enter on the library button flips it at once; the overflow
// menu offers "Send via Telegram" for a song, its icons at the start side.
Item {
    id: root
    width: 800
    height: 600
    // As the app's window mirrors its content in Persian.
    LayoutMirroring.enabled: L10n.rightToLeft
    LayoutMirroring.childrenInherit: true

    PlayerOverlay {
        id: overlay
        anchors.fill: parent
        focus: true
    }
    ModalHost { id: modals; anchors.fill: parent }

    TestCase {
        name: "PlayerMediaKeys"
        when: windowShown

        function find(name, from) {
            const stack = [from || overlay]
            while (stack.length > 0) {
                const item = stack.pop()
                if (item.objectName === name && item.visible) return item
                for (let i = 0; i < item.children.length; ++i) stack.push(item.children[i])
            }
            return null
        }

        function cleanup() {
            testPlayer.language("en")
        }

        function run(language, like, unlike, telegram) {
            testPlayer.language(language)
            testPlayer.play("sg1", 0)
            testPlayer.open()
            tryVerify(() => overlay.model.body === PlayerOverlayModel.Audio, 5000)
            tryVerify(() => find("player-bar-library") !== null, 3000)
            const save = find("player-bar-library")
            const before = save.selected
            compare(save.label, before ? unlike : like)
            save.forceActiveFocus()
            keyClick(Qt.Key_Return)
            tryVerify(() => find("player-bar-library").selected === !before, 2000)
            compare(find("player-bar-library").label, before ? like : unlike)

            const more = find("player-bar-overflow")
            verify(more !== null)
            more.forceActiveFocus()
            let bar = more
            while (bar && bar.overflowMenu === undefined) bar = bar.parent
            const menu = bar.overflowMenu
            keyClick(Qt.Key_Return)
            tryVerify(() => menu.isOpen, 2000)
            tryVerify(() => find("player-menu-telegram", modals) !== null, 2000)
            const row = find("player-menu-telegram", modals)
            verify(row.enabled)
            compare(row.Accessible.name, telegram)
            // The icon stands at the start of the row: the right in Persian
            // (once the row has laid itself out, at its next polish).
            const icon = find("row-icon", row)
            tryVerify(() => (icon.mapToItem(row, icon.width / 2, 0).x > row.width / 2) === (language === "fa"), 2000,
                      "the menu row's icon stands at the start side")
            keyClick(Qt.Key_Escape)
            tryVerify(() => !menu.isOpen, 2000)
            tryVerify(() => more.activeFocus, 2000)
        }

        function test_videoBarOffersLibraryAndDownload() {
            testPlayer.play("mv1", 5)
            testPlayer.open()
            tryVerify(() => overlay.model.body === PlayerOverlayModel.Video, 5000)
            tryVerify(() => find("player-bar-library") !== null, 3000)
            verify(find("player-bar-download") !== null)
        }

        function test_english() { run("en", "Like", "Unlike", "Send via Telegram") }
        function test_persian() { run("fa", "پسندیدن", "لغو پسند", "ارسال با تلگرام") }
    }
}
