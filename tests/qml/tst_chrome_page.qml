import QtQuick
import QtTest
import Velnoria
import Velnoria.Core

Item {
    id: scene
    width: 1000
    height: 600

    property int customBacks: 0

    Item {
        id: page
        anchors.fill: parent
        palette.windowText: Theme.textColor
        LayoutMirroring.enabled: L10n.rightToLeft
        LayoutMirroring.childrenInherit: true

        CappedPageScaffold {
            id: scaffold
            anchors.fill: parent
            title: "Library"
            Rectangle { objectName: "body"; width: parent.width; height: 40 }
        }
        OfflineIndicator {
            id: offline
            anchors.left: parent.left
            anchors.right: parent.right
            online: true
        }
    }

    SwipeToDismiss {
        id: dismissable
        property int closes: 0
        x: 0
        y: 0
        width: 300
        height: 400
        visible: false
        onDismissed: closes++
        Rectangle { anchors.fill: parent; color: "gray" }
    }

    Component {
        id: secondPage
        CappedPageScaffold {
            anchors.fill: parent
            title: "Album"
        }
    }

    TestCase {
        name: "ChromePage"
        when: windowShown

        function cleanup() {
            testLanguage.set("en")
            scaffold.backAction = null
            scene.width = 1000
        }

        function test_windowTitleAndCappedColumn() {
            compare(scene.Window.window.title, "Library — VELNORIA")
            const column = findChild(scaffold, "capped-column")
            compare(column.width, 640)
            compare(column.x, (1000 - 640) / 2)
            scene.width = 400
            compare(column.width, 400)

            const over = createTemporaryObject(secondPage, page)
            compare(scene.Window.window.title, "Album — VELNORIA")
            over.destroy()
            tryCompare(scene.Window.window, "title", "Library — VELNORIA")

            testLanguage.set("fa")
            compare(scene.Window.window.title, "Library — VELNORIA")
        }

        function test_escapeGoesToTheParentWithNothingBehind() {
            Navigation.go("/library/playlist/pl1")
            verify(!HistoryService.canGoBack)
            scaffold.forceActiveFocus()
            keyClick(Qt.Key_Escape)
            compare(Router.location, "/library")
            Navigation.go("/explore/genre/x")
            mouseClick(findChild(scaffold, "page-back-button"))
            compare(Router.location, "/explore")
        }

        function test_backActionOfThePage() {
            scaffold.backAction = function () { scene.customBacks++ }
            Navigation.go("/album/a")
            const before = scene.customBacks
            scaffold.forceActiveFocus()
            keyClick(Qt.Key_Escape)
            compare(scene.customBacks, before + 1)
            compare(Router.location, "/album/a")
        }

        function test_persianMirrorsTheHeader() {
            testLanguage.set("fa")
            const back = findChild(scaffold, "page-back-button")
            const pos = back.mapToItem(scene, 0, 0)
            verify(pos.x > scene.width / 2)
            verify(back.mirrored)
            compare(back.label, "بازگشت")
        }

        function test_swipeDownDismissesPastAQuarter() {
            dismissable.visible = true
            const body = findChild(dismissable, "swipe-dismiss-body")
            mousePress(dismissable, 150, 50)
            for (let dy = 10; dy <= 160; dy += 10) mouseMove(dismissable, 150, 50 + dy, 20)
            verify(body.y > 100)
            verify(body.opacity < 1)
            mouseRelease(dismissable, 150, 210, Qt.LeftButton, Qt.NoModifier, 20)
            tryCompare(dismissable, "closes", 1)
            compare(body.y, 0)
            compare(body.opacity, 1)
            dismissable.visible = false
        }

        function test_offlinePill() {
            const pill = findChild(offline, "offline-pill")
            verify(!pill.visible)
            offline.online = false
            verify(pill.visible)
            compare(pill.x, (scene.width - pill.width) / 2)
            offline.online = true
            verify(!pill.visible)
            compare(offline.enabled, false)
        }
    }
}
