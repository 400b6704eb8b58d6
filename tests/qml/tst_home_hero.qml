import QtQuick
import QtTest
import Velnoria
import Velnoria.Core

// The hero slider by real keys: arrows in reading order that never wrap, and
// Enter opening the current slide, in both directions.
Item {
    id: scene
    width: 900
    height: 500

    property int opened: -1

    Item {
        id: holder
        anchors.fill: parent
        LayoutMirroring.enabled: false
        LayoutMirroring.childrenInherit: true
        // Slides before a size, as when the feed answers before the page
        // is laid out.
        HomeHeroSlider {
            id: late
            objectName: "late-hero"
            y: 420
            width: 0
            height: 0
            slides: [{ title: "A", artSeed: 1 }, { title: "B", artSeed: 2 }]
        }
        HomeHeroSlider {
            id: hero
            width: 800
            height: 420
            slides: [{ title: "A", artSeed: 1 }, { title: "B", artSeed: 2 }, { title: "C", artSeed: 3 }]
            onOpen: (index) => scene.opened = index
        }
    }

    TestCase {
        name: "HomeHero"
        when: windowShown

        function init() {
            holder.LayoutMirroring.enabled = false
            hero.width = 800
            hero.sliderState.onPageChanged(hero.sliderState.loopBase)
            hero.forceActiveFocus()
            scene.opened = -1
        }

        function test_cardsFollowALateSize() {
            late.width = 800
            late.height = 420
            let cards = []
            tryVerify(() => {
                cards = []
                const stack = [late]
                while (stack.length > 0) {
                    const item = stack.pop()
                    if (String(item.objectName).startsWith("hero-peek-card")) cards.push(item)
                    for (let i = 0; i < item.children.length; ++i) stack.push(item.children[i])
                }
                return cards.length > 0
            }, 2000)
            for (const card of cards) tryVerify(() => card.width > 100 && card.height > 50, 2000, "a card kept the size it had before the slider had one")
            late.width = 0
        }

        function step(key, slide) {
            keyClick(key)
            tryCompare(hero.sliderState, "currentSlide", slide, 2000)
        }

        // The dots' pad is a tap target: as tall as the kit's minimum, which
        // grows on a television.
        function test_dotsPadIsATapTarget() {
            const dots = findChild(hero, "hero-dots")
            compare(dots.height, 44)
            testFormFactor.setTv(true)
            compare(dots.height, 48)
            testFormFactor.setTv(false)
            compare(dots.height, 44)
        }

        function test_leftToRight() {
            step(Qt.Key_Right, 1)
            step(Qt.Key_Right, 2)
            keyClick(Qt.Key_Right)
            wait(400)
            compare(hero.sliderState.currentSlide, 2)
            step(Qt.Key_Left, 1)
            keyClick(Qt.Key_Return)
            compare(scene.opened, 1)
        }

        function test_rightToLeft() {
            holder.LayoutMirroring.enabled = true
            step(Qt.Key_Left, 1)
            const next = hero.sliderState.rectFor(hero.sliderState.currentPage + 1, hero.sliderState.currentPage)
            verify(next.x + next.width / 2 < hero.width / 2)
            keyClick(Qt.Key_Right)
            tryCompare(hero.sliderState, "currentSlide", 0, 2000)
            keyClick(Qt.Key_Right)
            wait(400)
            compare(hero.sliderState.currentSlide, 0)
        }

        function test_narrowKeepsSlide() {
            step(Qt.Key_Right, 1)
            step(Qt.Key_Right, 2)
            hero.width = 500
            compare(hero.sliderState.peek, false)
            compare(hero.sliderState.currentSlide, 2)
            hero.width = 800
            compare(hero.sliderState.currentSlide, 2)
        }
    }
}
