import QtQuick
import QtTest
import Velnoria
import Velnoria.Core

// The download bulb flies once per captured origin, only towards a shell's
// Downloads button, and lets taps through.
Item {
    id: scene
    width: 800
    height: 600

    property int taps: 0

    Rectangle {
        id: control
        x: 40
        y: 40
        width: 100
        height: 40
        TapHandler { onTapped: scene.taps++ }
    }

    TestCase {
        name: "DownloadBulb"
        when: windowShown

        function cleanup() {
            AppShellScope.downloadsFabPosition = null
            tryVerify(() => DownloadBulb.flying() === 0, 2000)
        }

        function test_flightOncePerOrigin() {
            AppShellScope.downloadsFabPosition = Qt.point(700, 500)
            DownloadBulb.captureOrigin(control)
            verify(DownloadBulb.hasLastOrigin())
            DownloadBulb.fireFromLastOrigin(control)
            DownloadBulb.fireFromLastOrigin(control)
            compare(DownloadBulb.flying(), 1)
            // A tap on the control under the flying bulb reaches it.
            mouseClick(control)
            compare(scene.taps, 1)
            tryVerify(() => DownloadBulb.flying() === 0, 2000)
        }

        function test_noShellNoFlight() {
            DownloadBulb.captureOrigin(control)
            DownloadBulb.fireFromLastOrigin(control)
            compare(DownloadBulb.flying(), 0)
            verify(!DownloadBulb.hasLastOrigin())
        }
    }
}
