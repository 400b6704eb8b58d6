import QtQuick
import Velnoria
import Velnoria.Core

// The featured carousel: a full-width pager below 600 wide, a looping peek
// carousel from 600. One focus stop; arrows move in reading order and never
// wrap, Enter or Space opens the current slide. The rules live in
// HomeHeroSliderState; this file only paints where they say.
FocusScope {
    id: slider

    property var slides: []
    property real horizontalPadding: 16

    signal open(int index)

    readonly property HomeHeroSliderState sliderState: HomeHeroSliderState {
        count: slider.slides.length
        width: slider.width
        height: slider.height
        rightToLeft: slider.LayoutMirroring.enabled
    }
    // The fractional page on screen; settles on the state's current page.
    property real position: sliderState.currentPage
    readonly property bool highlighted: activeFocus && InputModality.isKeyDriven
    // The peek cards' focus rings are built the first time the keyboard
    // reaches the carousel, then kept: a Home the keyboard never takes
    // there builds none. They are armed a turn later, so that first ring
    // fades in as a ring already built does.
    property bool ringsWanted: false
    property bool ringsArmed: false
    onHighlightedChanged: if (highlighted && !ringsWanted) { ringsWanted = true; armRings.start() }
    Timer { id: armRings; interval: 0; onTriggered: slider.ringsArmed = true }

    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: L10n.texts.homeFeatured(slides.length > 0 ? String(slides[sliderState.currentSlide].title) : "")
    Accessible.onPressAction: slider.open(sliderState.currentSlide)

    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
            slider.open(sliderState.currentSlide)
            event.accepted = true
        } else {
            event.accepted = sliderState.handleKey(event.key)
        }
    }

    Connections {
        target: slider.sliderState
        function onAnimateTo(page) {
            move.stop()
            move.from = slider.position
            move.to = page
            move.start()
        }
        function onCurrentPageChanged() {}
    }
    NumberAnimation {
        id: move
        target: slider
        property: "position"
        duration: 300
        easing.type: Easing.OutCubic
        onFinished: slider.sliderState.onPageChanged(Math.round(slider.position))
    }
    // A rebuilt carousel (new slides, a width across 600) jumps, unanimated.
    Connections {
        target: slider.sliderState
        function onChanged() {
            if (!move.running) slider.position = slider.sliderState.currentPage
        }
    }

    // Dragging sideways moves the slides with the pointer; the release
    // settles on a page (a quick flick goes one on). Ended on deactivation:
    // this Qt reports a cancel after an ordinary release.
    DragHandler {
        id: drag
        target: null
        yAxis.enabled: false
        enabled: slider.slides.length > 1
        property real startPosition: 0
        onActiveChanged: {
            if (active) {
                move.stop()
                startPosition = slider.position
                return
            }
            const page = slider.sliderState.dragTarget(startPosition, slider.position, centroid.velocity.x)
            move.stop()
            move.from = slider.position
            move.to = page
            move.start()
        }
        onTranslationChanged: if (active) slider.position = slider.sliderState.dragPosition(startPosition, translation.x)
    }

    // The slides' pictures at the card size, asked for once the carousel is
    // shown, so a card coming into view has its picture at hand.
    Item {
        visible: false
        Repeater {
            model: precache.active ? slider.slides : []
            delegate: Image {
                required property var modelData
                readonly property string url: slider.sliderState.pictureOf(modelData)
                readonly property real dpr: Screen.devicePixelRatio > 0 ? Screen.devicePixelRatio : 1
                asynchronous: true
                cache: true
                source: url !== "" && FocusKit.isFetchableArtworkUrl(url)
                        ? FocusKit.artworkUrlForSize(url, slider.sliderState.cardWidth, dpr) : ""
                sourceSize: FocusKit.artworkDecodeSize(slider.sliderState.cardWidth, slider.sliderState.cardHeight, dpr)
            }
        }
    }
    Timer {
        id: precache
        property bool active: false
        // After the first frame of the carousel.
        interval: 0
        running: slider.visible && slider.sliderState.peek && slider.sliderState.cardWidth > 0
        onTriggered: active = true
    }

    // Phone pager: one slide at a time, full width.
    Item {
        anchors.fill: parent
        visible: !slider.sliderState.peek
        clip: true

        // The kit's focus ring, in the gap the slide leaves while focused:
        // the pager fills the width, so a ring outside it would be off screen.
        FocusFrameOverlay {
            objectName: "focusFrame"
            inset: 0
            radius: 4
            shown: slider.highlighted
        }
        Repeater {
            model: slider.sliderState.peek ? 0 : slider.slides.length
            delegate: ArtworkImage {
                required property int index
                property real inset: slider.highlighted ? 10 : 0
                readonly property real offset: (index - slider.position) * slider.width
                x: (slider.LayoutMirroring.enabled ? -offset : offset) + inset
                y: inset
                width: slider.width - 2 * inset
                height: slider.height - 2 * inset
                visible: Math.abs(index - slider.position) < 1
                artSeed: slider.slides[index].artSeed
                artworkUrl: slider.sliderState.pictureOf(slider.slides[index])
                Behavior on inset { NumberAnimation { duration: 150 } }
                TapHandler { onTapped: slider.open(index) }
            }
        }
    }

    // Peek carousel: the current card in the middle, neighbours smaller and veiled.
    Item {
        id: peekArea
        y: 16
        width: slider.width
        height: slider.sliderState.cardHeight
        visible: slider.sliderState.peek

        Repeater {
            // Farthest first, so the nearest card lies on top.
            model: slider.sliderState.peek ? slider.sliderState.byDistance(slider.position).reverse() : []
            delegate: Item {
                id: card
                required property int modelData
                readonly property real distance: modelData - slider.position
                // The card size is read here so the box follows it: a call
                // alone does not tell the binding when the size arrives, and
                // the slides may come before the slider has its size.
                readonly property rect box: slider.sliderState.cardWidth > 0
                                            ? slider.sliderState.rectFor(modelData, slider.position) : Qt.rect(0, 0, 0, 0)
                readonly property var slide: slider.slides[slider.sliderState.realOf(modelData)]
                objectName: "hero-peek-card-" + (modelData - slider.sliderState.loopBase)
                x: box.x
                y: box.y
                width: box.width
                height: box.height
                opacity: slider.sliderState.opacityAt(distance)

                // Strongest under the current card, gone one step away; the
                // card's opaque picture hides the rest, which is not drawn.
                SoftShadow {
                    anchors.fill: parent
                    radius: 16
                    blur: 28
                    offsetY: 10
                    color: "black"
                    casterOpaque: true
                    opacity: slider.sliderState.shadowAt(card.distance)
                    visible: opacity > 0
                }
                ArtworkImage {
                    anchors.fill: parent
                    borderRadius: 16
                    artSeed: card.slide ? card.slide.artSeed : 0
                    artworkUrl: card.slide ? slider.sliderState.pictureOf(card.slide) : ""
                }
                Rectangle {
                    anchors.fill: parent
                    radius: 16
                    color: "black"
                    opacity: slider.sliderState.veilAt(card.distance)
                }
                Loader {
                    anchors.fill: parent
                    active: slider.ringsWanted
                    sourceComponent: Rectangle {
                        radius: 16
                        color: "transparent"
                        border.width: 3
                        border.color: slider.ringsArmed && slider.highlighted
                                      && card.modelData === slider.sliderState.currentPage ? "white" : "transparent"
                        Behavior on border.color { ColorAnimation { duration: 150 } }
                    }
                }
            }
        }
        TapHandler {
            onTapped: (point) => {
                const page = slider.sliderState.hitTest(point.position, slider.position)
                if (page >= 0 && slider.sliderState.tapPage(page))
                    slider.open(slider.sliderState.currentSlide)
            }
        }
    }

    // Page dots: a tap anywhere on their pad moves to the next slide.
    PageDots {
        id: dots
        objectName: "hero-dots"
        count: slider.slides.length
        current: slider.sliderState.currentSlide
        // Under the peek cards they lie on the page itself, which is light in
        // the light theme; over the phone pager's picture they stay white.
        color: slider.sliderState.peek ? Theme.textColor : "white"
        width: implicitWidth
        height: Theme.minTapTarget
        y: slider.sliderState.peek ? slider.height - height : slider.height - height - 10 + 12
        x: slider.sliderState.peek ? (slider.width - width) / 2
           : (slider.LayoutMirroring.enabled ? slider.horizontalPadding : slider.width - width - slider.horizontalPadding)
        onAdvance: slider.sliderState.advanceSlide()
    }
}
