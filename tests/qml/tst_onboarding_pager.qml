import QtQuick
import QtTest
import Velnoria
import Velnoria.Core

// "Next" by keys moves the pager over 300 ms and lands on the next page, in
// both languages.
Item {
    id: scene
    width: 800
    height: 600

    Item {
        anchors.fill: parent
        LayoutMirroring.enabled: L10n.rightToLeft
        LayoutMirroring.childrenInherit: true
        OnboardingScreen {
            id: screen
            anchors.fill: parent
            focus: true
        }
    }

    TestCase {
        name: "OnboardingPager"
        when: windowShown

        function cleanup() {
            testLanguage.set("en")
            screen.controller.pageIndex = 0
        }

        function walk() {
            const pager = findChild(screen, "onboarding-pager")
            // A language switch settles the pages on a later turn.
            wait(50)
            tryCompare(pager, "currentIndex", 0)
            tryVerify(() => pager.contentX === pager.currentItem.x, 1000)
            findChild(screen, "onboarding-primary").forceActiveFocus()
            keyClick(Qt.Key_Return)
            compare(screen.controller.pageIndex, 1)
            // On its way, not there yet.
            verify(pager.currentIndex !== 1 || pager.moving || pager.contentX !== pager.currentItem.x)
            tryCompare(pager, "currentIndex", 1, 1000)
            compare(pager.contentX, pager.currentItem.x)
            keyClick(Qt.Key_Return)
            tryCompare(pager, "currentIndex", 2, 1000)
            compare(findChild(screen, "onboarding-primary").label, L10n.onboardingGetStarted)
            verify(findChild(screen, "onboarding-add-profile").visible)
        }

        // Tab from "Skip" reaches the dots; the arrow that reads forward in
        // the language chooses the next page, the other the one before.
        function dotsByKeys() {
            const pager = findChild(screen, "onboarding-pager")
            wait(50)
            tryCompare(pager, "currentIndex", 0)
            findChild(screen, "onboarding-skip").forceActiveFocus()
            keyClick(Qt.Key_Tab)
            const dots = findChild(screen, "onboarding-dots")
            verify(dots.activeFocus)
            const forward = L10n.rightToLeft ? Qt.Key_Left : Qt.Key_Right
            const back = L10n.rightToLeft ? Qt.Key_Right : Qt.Key_Left
            keyClick(forward)
            compare(screen.controller.pageIndex, 1)
            tryCompare(pager, "currentIndex", 1, 1000)
            keyClick(back)
            keyClick(back)
            compare(screen.controller.pageIndex, 0)
            verify(dots.activeFocus)
        }
        function test_dotsByKeys() { dotsByKeys() }
        function test_dotsByKeysInPersian() {
            testLanguage.set("fa")
            dotsByKeys()
        }

        function test_nextByKeys() { walk() }
        function test_nextByKeysInPersian() {
            testLanguage.set("fa")
            walk()
        }
    }
}
