import QtQuick
import QtTest
import Velnoria
import Velnoria.Core

// A card's preview sheet by keys: a song offers Play, Download and Details
// with Play focused; a series offers only Details, focused; Escape closes;
// the context-menu key on a card opens it.
Item {
    id: scene
    width: 900
    height: 700

    FocusScope {
        anchors.fill: parent
        focus: true
        palette.windowText: Theme.textColor
        Rectangle {
            id: card
            width: 140
            height: 140
            focus: true
        }
        GlassMediaCard {
            id: mediaCard
            x: 200
            width: 140
            item: testDetail.item("sg1")
            previewEnabled: true
            onPreviewRequested: MediaPreviewSheet.showMediaPreview(mediaCard, [mediaCard.item], 0)
        }
    }
    ModalHost { id: host; anchors.fill: parent }

    TestCase {
        name: "MediaPreview"
        when: windowShown

        function cleanup() {
            while (ModalController.top) ModalController.dismissTop()
            tryVerify(() => ModalController.count === 0, 3000)
        }

        function open(items, index) {
            MediaPreviewSheet.showMediaPreview(card, items, index)
            tryVerify(() => findChild(host, "preview-details") !== null, 3000)
            return { play: findChild(host, "preview-play"), download: findChild(host, "preview-download"),
                     details: findChild(host, "preview-details") }
        }

        function test_songOffersEverythingWithPlayFocused() {
            const b = open([testDetail.item("mv1"), testDetail.item("sg1")], 1)
            verify(b.play.visible)
            verify(b.download.visible)
            verify(b.details.visible)
            tryVerify(() => b.play.activeFocus, 3000)
            tryVerify(() => b.play.y < b.download.y && b.download.y < b.details.y, 3000)
        }

        function test_seriesOffersOnlyDetails() {
            const b = open([testDetail.item("sr1")], 0)
            verify(!b.play.visible)
            verify(!b.download.visible)
            tryVerify(() => b.details.activeFocus, 3000)
        }

        // The context-menu key is the keyboard's long press on a card.
        function test_menuKeyOnACardOpensItsPreview() {
            mediaCard.forceActiveFocus()
            keyClick(Qt.Key_Menu)
            tryVerify(() => findChild(host, "preview-details") !== null, 3000)
            tryVerify(() => findChild(host, "preview-play").activeFocus, 3000)
        }

        function test_escapeCloses() {
            const b = open([testDetail.item("sg1")], 0)
            tryVerify(() => b.play.activeFocus, 3000)
            keyClick(Qt.Key_Escape)
            tryVerify(() => ModalController.count === 0, 3000)
        }
    }
}
