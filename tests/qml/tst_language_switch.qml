import QtQuick
import QtTest
import Velnoria.Core

Item {
    id: scene
    width: 400
    height: 200

    Item {
        id: page
        anchors.fill: parent
        LayoutMirroring.enabled: L10n.rightToLeft
        LayoutMirroring.childrenInherit: true

        Row {
            id: row
            anchors.left: parent.left
            anchors.right: parent.right
            Rectangle { id: first; width: 50; height: 20 }
            Rectangle { width: 50; height: 20 }
        }
        Text { id: label; y: 40; text: L10n.downloadsUnavailableItemLabel }
        Text { id: counted; y: 80; text: L10n.texts.detailTrackCount(2) }
    }

    TestCase {
        name: "LanguageSwitch"
        when: windowShown

        function cleanup() { testLanguage.set("en") }

        function test_switchRerendersAndMirrors() {
            testLanguage.set("en")
            compare(label.text, "Unavailable item")
            compare(counted.text, "2 tracks")
            compare(first.x, 0)
            testLanguage.set("fa")
            compare(label.text, "مورد ناموجود")
            // A binding that calls a text method follows the switch too.
            compare(counted.text, "۲ آهنگ")
            compare(first.x, row.width - first.width)
            testLanguage.set("en")
            compare(first.x, 0)
            compare(counted.text, "2 tracks")
        }
    }
}
