import QtQuick
import QtTest
import Velnoria
import Velnoria.Core

Item {
    id: scene
    width: 800
    height: 600

    AsyncResult { id: result }

    Item {
        id: page
        anchors.fill: parent
        palette.windowText: Theme.textColor
        LayoutMirroring.enabled: L10n.rightToLeft
        LayoutMirroring.childrenInherit: true

        StatePanel {
            id: compactNoAction
            width: 300
            height: 300
            variant: KitEnums.StatePanelVariant.compact
            icon: "inbox"
            title: "Nothing"
            message: "Nothing at all."
            actionLabel: "Retry"
        }
        StatePanel {
            id: cardWithAction
            x: 300
            width: 300
            height: 300
            icon: "inbox"
            title: "Nothing"
            message: "Nothing at all."
            actionLabel: "Browse"
            actionEnabled: true
        }
        StatePanel {
            id: compactLongAction
            y: 300
            width: 500
            height: 300
            variant: KitEnums.StatePanelVariant.compact
            icon: "tune"
            title: "Nothing"
            message: "Nothing at all."
            actionLabel: "Retry"
            actionEnabled: true
        }
        AsyncView {
            id: view
            y: 300
            width: 400
            height: 300
            result: result
            loadingBuilder: Component { Item { objectName: "loading" } }
            builder: Component { Item { objectName: "content"; property var asyncData } }
            isEmpty: function (list) { return list.length === 0 }
        }
        ShimmerPlaceholder { id: negative; x: 500; y: 300; width: -20; height: 10 }
        ShimmerPlaceholder { id: circle; x: 500; y: 330; width: 40; height: 40; radius: 3; shape: KitEnums.ShimmerShape.circle }
        DemoNote { id: hiddenNote; x: 500; y: 400; text: "Note"; visible: false }
    }

    SignalSpy { id: actionSpy; target: cardWithAction; signalName: "action" }

    TestCase {
        name: "KitPanels"
        when: windowShown

        function init() {
            result.reset()
            view.errorBuilder = null
            view.retryEnabled = false
        }
        function cleanup() { testLanguage.set("en") }

        function test_actionOnlyWithLabelAndAction() {
            verify(!findChild(compactNoAction, "stateAction").visible)
            const action = findChild(cardWithAction, "stateAction")
            verify(action.visible)
            compare(action.width, 160)
            mouseClick(action)
            compare(actionSpy.count, 1)
        }

        // A compact panel's action is 96 wide at the least and widens for a
        // label that would not fit, drawing it at its full size.
        function test_compactActionFitsItsLabel_data() {
            return [{ tag: "Persian retry", label: "تلاش مجدد", widened: true },
                     { tag: "Persian", label: "پاک کردن فیلترها", widened: true },
                     { tag: "English", label: "Clear filters", widened: true }]
        }
        function test_compactActionFitsItsLabel(data) {
            compactLongAction.actionLabel = data.label
            const action = findChild(compactLongAction, "stateAction")
            waitForRendering(action)
            compare(action.width > 96, data.widened)
            compare(findChild(action, "buttonContent").scale, 1)
            verify(action.width <= compactLongAction.width)
        }

        function test_asyncBranches() {
            verify(findChild(view, "loading"))
            result.resolve([])
            compare(view.branch, KitEnums.AsyncBranch.empty)
            verify(findChild(view, "stateRetry") && !findChild(view, "stateRetry").visible)
            result.reset()
            result.resolve(["a"])
            const content = findChild(view, "content")
            verify(content)
            compare(content.asyncData, ["a"])
        }

        function test_errorFallsBackToBuiltInMessage() {
            view.errorBuilder = function (error) { return null }
            result.reject("offline")
            compare(view.branch, KitEnums.AsyncBranch.error)
            const retry = findChild(view, "stateRetry")
            verify(retry && !retry.visible)
            view.retryEnabled = true
            verify(retry.visible)
        }

        function test_persianEmptyMessage() {
            testLanguage.set("fa")
            result.resolve([])
            verify(findChild(view, "stateRetry") !== null)
            compare(L10n.kitStateEmptyTitle, "هنوز چیزی اینجا نیست")
            const texts = []
            const walk = (item) => {
                if (item.text !== undefined && typeof item.text === "string") texts.push(item.text)
                for (let i = 0; i < item.children.length; ++i) walk(item.children[i])
            }
            walk(view)
            verify(texts.indexOf("هنوز چیزی اینجا نیست") >= 0, texts.join("|"))
        }

        function test_shimmerShapes() {
            compare(negative.shapeWidth, 0)
            compare(negative.animated, !Theme.reducedMotion)
            compare(circle.shape, KitEnums.ShimmerShape.circle)
            compare(hiddenNote.height, 0)
        }
    }
}
