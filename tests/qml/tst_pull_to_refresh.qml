import QtQuick
import QtTest
import Velnoria
import Velnoria.Core

// Pulling a list down past its top and letting go asks once for a refresh, in
// a plain Flickable and in a ListView (whose own children sit in its content
// with the delegates); a short pull asks nothing.
Item {
    id: scene
    width: 400
    height: 500

    Component {
        id: listView
        ListView {
            id: view
            anchors.fill: parent
            boundsBehavior: Flickable.DragOverBounds
            model: 30
            delegate: Rectangle { width: ListView.view.width; height: 60; color: index % 2 ? "#333" : "#555" }
            property alias pull: pull
            PullToRefresh { id: pull; width: view.width; y: -height; flickable: view }
        }
    }
    Component {
        id: flickable
        Flickable {
            id: view
            anchors.fill: parent
            boundsBehavior: Flickable.DragOverBounds
            contentHeight: 1800
            property alias pull: pull
            PullToRefresh { id: pull; width: view.width; y: -height; flickable: view }
            Rectangle { width: view.width; height: 1800; color: "#444" }
        }
    }
    Loader { id: loader; anchors.fill: parent }
    SignalSpy { id: refreshes; signalName: "refresh" }

    TestCase {
        name: "PullToRefresh"
        when: windowShown

        function init_data() {
            return [
                { tag: "list view", view: listView },
                { tag: "flickable", view: flickable }
            ]
        }
        function pullBy(distance) {
            const view = loader.item
            mousePress(view, 200, 100)
            for (let y = 100; y <= 100 + distance; y += 10) {
                mouseMove(view, 200, y)
                wait(16)
            }
            mouseRelease(view, 200, 100 + distance)
            tryVerify(() => !view.moving, 3000, "the list settles back")
        }
        function test_pull_data() { return init_data() }
        function test_pull(data) {
            loader.sourceComponent = data.view
            tryVerify(() => loader.item !== null)
            refreshes.target = loader.item.pull
            refreshes.clear()

            pullBy(40)
            compare(refreshes.count, 0, "a short pull asks nothing")

            pullBy(260)
            compare(refreshes.count, 1, "a pull past the threshold asks once")
            loader.sourceComponent = undefined
        }
    }
}
