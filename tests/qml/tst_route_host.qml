import QtQuick
import QtTest
import Velnoria
import Velnoria.Core

// Not Found outside the shell, by keys: its Back has the focus, Enter takes
// it home when nothing is behind, Escape steps back through the history.
Item {
    id: scene
    width: 800
    height: 600

    RouteHost {
        id: host
        anchors.fill: parent
        focus: true
    }

    TestCase {
        name: "RouteHostKeys"
        when: windowShown

        function init() {
            testHistory.reset()
            Navigation.go("/library")
            testHistory.attachAppRouter()
        }
        function cleanup() {
            testHistory.reset()
            Navigation.go("/")
        }

        function test_escapeOnNotFoundStepsBack() {
            Navigation.go("/nowhere")
            verify(Router.notFound)
            tryVerify(() => findChild(host, "stub-back") !== null && findChild(host, "stub-back").activeFocus)
            compare(findChild(host, "stub-subtitle").text, "/nowhere")
            keyClick(Qt.Key_Escape)
            compare(Router.location, "/library")
        }

        function test_backWithNothingBehindGoesHome() {
            testHistory.reset()
            Navigation.go("/nowhere")
            testHistory.attachAppRouter()
            tryVerify(() => findChild(host, "stub-back") !== null && findChild(host, "stub-back").activeFocus)
            keyClick(Qt.Key_Return)
            compare(Router.location, "/")
        }
    }
}
