import QtQuick
import QtTest
import Velnoria
import Velnoria.Core

// The download quality picker: no sheet for none or one entry, the chosen
// entry from the sheet, nothing when it is dismissed.
Item {
    id: scene
    width: 800
    height: 600

    property var result: undefined
    property int callbacks: 0

    ModalHost { id: host; anchors.fill: parent }

    readonly property var two: [
        { label: "SD - 480p", url: "https://d.example/sd.mp4", sizeBytes: 1048576 },
        { label: "HD - 720p", url: "https://d.example/hd.mp4", sizeBytes: null }
    ]

    TestCase {
        name: "QualityPicker"
        when: windowShown

        function init() {
            scene.result = undefined
            scene.callbacks = 0
        }
        function cleanup() {
            while (ModalController.top) ModalController.dismissTop()
            tryCompare(ModalController, "count", 0)
        }

        function test_noSheetForNoneOrOne() {
            QualityPicker.showQualityPicker([], null).then(function (q) { scene.result = q })
            compare(scene.result, null)
            QualityPicker.showQualityPicker([scene.two[0]], null).then(function (q) { scene.result = q })
            compare(scene.result.label, "SD - 480p")
            compare(ModalController.count, 0)
        }

        function test_choiceAndDismissal() {
            QualityPicker.showQualityPicker(scene.two, function () { scene.callbacks++ })
                .then(function (q) { scene.result = q })
            tryCompare(ModalController, "count", 1)
            const sized = findChild(host, "download-quality-0")
            const unsized = findChild(host, "download-quality-1")
            tryVerify(() => sized !== null && unsized !== null)
            compare(unsized.subtitle, "")
            verify(sized.subtitle.indexOf("MB") >= 0 || sized.subtitle.indexOf("1") >= 0)
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Return)
            tryVerify(() => scene.result !== undefined)
            compare(scene.callbacks, 1)

            scene.result = undefined
            QualityPicker.showQualityPicker(scene.two, function () { scene.callbacks++ })
                .then(function (q) { scene.result = q })
            tryCompare(ModalController, "count", 1)
            keyClick(Qt.Key_Escape)
            tryCompare(scene, "result", null)
            compare(scene.callbacks, 1)
        }
    }
}
