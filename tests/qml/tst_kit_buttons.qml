import QtQuick
import QtTest
import Velnoria
import Velnoria.Core

Item {
    id: scene
    width: 800
    height: 400

    Item {
        id: page
        anchors.fill: parent
        palette.windowText: Theme.textColor
        LayoutMirroring.enabled: L10n.rightToLeft
        LayoutMirroring.childrenInherit: true

        AppButton { id: regular; x: 20; y: 20; label: "Save"; icon: "add" }
        AppButton { id: scaled; x: 200; y: 20; label: "Save"; textScale: 1.3 }
        AppButton { id: longLabel; x: 380; y: 20; label: "A label far too long to fit in one hundred and sixty pixels" }
        AppButton { id: disabled; x: 560; y: 20; label: "Save"; enabled: false }
        AppButton { id: busy; x: 20; y: 100; label: "Save"; loading: true }
        AppButton { id: small; x: 200; y: 100; label: "Save"; size: KitEnums.AppButtonSize.small }
        AppIconButton { id: plainIcon; x: 20; y: 180; icon: "share"; label: "Share" }
        AppIconButton { id: plainDisabled; x: 80; y: 180; icon: "share"; label: "Share"; enabled: false }
        AppIconButton { id: glassSmall; x: 140; y: 180; icon: "share"; label: "Share"; style: KitEnums.AppIconButtonStyle.glass; size: KitEnums.AppButtonSize.small }
        AppIconButton { id: glassDisabled; x: 200; y: 180; icon: "share"; label: "Share"; style: KitEnums.AppIconButtonStyle.glass; enabled: false }
        AppIconButton { id: badged; x: 260; y: 180; icon: "download"; label: "Downloads"; style: KitEnums.AppIconButtonStyle.glass; badgeCount: 5 }
        AppTextButton { id: textButton; x: 340; y: 180; label: "See all" }
        AppChip { id: deleteOnly; x: 20; y: 260; label: "Drama"; pressable: false; deletable: true }
        CountBadge { id: seven; x: 300; y: 260; count: 7 }
        PlainTappable { id: tappable; x: 360; y: 260; width: 40; height: 40; radius: 20 }
        AppIconButton { id: holdable; x: 440; y: 180; icon: "downloadCircle"; label: "Download"; longPressEnabled: true }
        AppButton { id: holdPlain; x: 20; y: 330; label: "Play" }
        AppChip { id: pressChip; x: 200; y: 330; label: "Comedy" }
        AppActionSheetRow { id: sheetRow; x: 360; y: 330; width: 200; label: "Share" }
    }

    SignalSpy { id: regularSpy; target: regular; signalName: "pressed" }
    SignalSpy { id: disabledSpy; target: disabled; signalName: "pressed" }
    SignalSpy { id: busySpy; target: busy; signalName: "pressed" }
    SignalSpy { id: smallSpy; target: small; signalName: "pressed" }
    SignalSpy { id: glassSpy; target: glassSmall; signalName: "pressed" }
    SignalSpy { id: textSpy; target: textButton; signalName: "pressed" }
    SignalSpy { id: chipPressSpy; target: deleteOnly; signalName: "pressed" }
    SignalSpy { id: chipDeleteSpy; target: deleteOnly; signalName: "deleteRequested" }
    SignalSpy { id: tapSpy; target: tappable; signalName: "tapped" }
    SignalSpy { id: holdPressSpy; target: holdable; signalName: "pressed" }
    SignalSpy { id: holdLongSpy; target: holdable; signalName: "longPressed" }
    SignalSpy { id: plainPressSpy; target: holdPlain; signalName: "pressed" }
    SignalSpy { id: plainLongSpy; target: holdPlain; signalName: "longPressed" }
    SignalSpy { id: chipSpy; target: pressChip; signalName: "pressed" }
    SignalSpy { id: rowSpy; target: sheetRow; signalName: "tapped" }

    TestCase {
        name: "KitButtons"
        when: windowShown

        function init() {
            for (const spy of [regularSpy, disabledSpy, busySpy, smallSpy, glassSpy, textSpy, chipPressSpy,
                               chipDeleteSpy, tapSpy, holdPressSpy, holdLongSpy, plainPressSpy, plainLongSpy, chipSpy, rowSpy])
                spy.clear()
        }
        function cleanup() { testLanguage.set("en") }

        function test_sizeAndTextScale() {
            compare(regular.height, 44)
            verify(regular.width >= 44)
            compare(regular.width, 160)
            fuzzyCompare(scaled.height, 57.2, 0.001)
            scaled.textScale = 2.0
            fuzzyCompare(scaled.height, 57.2, 0.001)
            scaled.textScale = 0.8
            compare(scaled.height, 44)
            scaled.textScale = 1.3
            // Never sized by its label.
            compare(longLabel.width, 160)
            // A long label shrinks to fit (once the row is laid out).
            const label = findChild(longLabel, "buttonLabel")
            tryVerify(() => label.mapToItem(longLabel, label.width, 0).x <= 160)
            verify(findChild(longLabel, "buttonContent").scale < 1)
        }

        function test_disabledIsDimmedAndInert() {
            compare(disabled.opacity, 0.8)
            compare(regular.opacity, 1)
            mouseClick(disabled)
            compare(disabledSpy.count, 0)
        }

        function test_busyKeepsSizeShowsSpinnerIgnoresTaps() {
            compare(busy.width, 160)
            compare(busy.height, 44)
            verify(findChild(busy, "spinner").visible)
            verify(!findChild(regular, "spinner").visible)
            // Busy but not disabled: not dimmed.
            compare(busy.opacity, 1)
            compare(busy.Accessible.description, "Loading")
            mouseClick(busy)
            compare(busySpy.count, 0)
            busy.forceActiveFocus()
            keyClick(Qt.Key_Return)
            compare(busySpy.count, 0)
        }

        function test_keysActivate() {
            regular.forceActiveFocus()
            keyClick(Qt.Key_Return)
            keyClick(Qt.Key_Enter)
            keyClick(Qt.Key_Space)
            compare(regularSpy.count, 3)
            keyClick(Qt.Key_A)
            compare(regularSpy.count, 3)
            textButton.forceActiveFocus()
            keyClick(Qt.Key_Space)
            compare(textSpy.count, 1)
        }

        // An activate key pressed with a modifier is another command (Shift
        // or Control with Return, Space): no kit control runs on it.
        function test_modifiedActivateKeysDoNothing_data() {
            return [
                { tag: "button", control: regular, spy: regularSpy },
                { tag: "icon button", control: glassSmall, spy: glassSpy },
                { tag: "text button", control: textButton, spy: textSpy },
                { tag: "chip", control: pressChip, spy: chipSpy },
                { tag: "plain tappable", control: tappable, spy: tapSpy },
                { tag: "sheet row", control: sheetRow, spy: rowSpy },
            ]
        }
        function test_modifiedActivateKeysDoNothing(data) {
            data.control.forceActiveFocus()
            verify(data.control.activeFocus)
            keyClick(Qt.Key_Return, Qt.ShiftModifier)
            keyClick(Qt.Key_Space, Qt.ControlModifier)
            keyClick(Qt.Key_Enter, Qt.AltModifier | Qt.KeypadModifier)
            keyClick(Qt.Key_Space, Qt.MetaModifier)
            compare(data.spy.count, 0)
            keyClick(Qt.Key_Enter, Qt.KeypadModifier)
            compare(data.spy.count, 1)
        }

        function test_tabReachesButtonsButNotDisabledOnes() {
            regular.forceActiveFocus()
            verify(regular.activeFocusOnTab)
            verify(!disabled.activeFocusOnTab)
        }

        function test_tapTargetIsAtLeast44() {
            compare(small.height, 36)
            // 3 pixels above the drawn button is still inside its 44-pixel target.
            mouseClick(small, small.width / 2, -3)
            compare(smallSpy.count, 1)
            compare(glassSmall.width, 36)
            mouseClick(glassSmall, -3, 18)
            compare(glassSpy.count, 1)
        }

        function test_iconButtons() {
            compare(plainIcon.width, 44)
            compare(plainIcon.height, 44)
            compare(plainDisabled.opacity, 0.4)
            compare(glassDisabled.opacity, 0.8)
            compare(textButton.height, 44)
            verify(textButton.width >= 44)
        }

        function test_badge() {
            const badge = findChild(badged, "countBadge")
            verify(badge.visible)
            compare(badged.Accessible.description, "5 items")
            testLanguage.set("fa")
            compare(badged.Accessible.description, "5 مورد")
            testLanguage.set("en")
            badged.badgeCount = 0
            verify(!badge.visible)
            badged.badgeCount = 100
            compare(findChild(badge, "countText").text, "\u200E99+")
            badged.badgeCount = 5
            // Top edge 2 above, end edge 2 beyond the button's end.
            compare(badge.y, -2)
            compare(badge.x + badge.width, badged.width + 2)
            compare(seven.width, 18)
            compare(seven.height, 18)
        }

        function test_mirroring() {
            const icon = findChild(regular, "buttonIcon")
            const label = findChild(regular, "buttonLabel")
            verify(icon.mapToItem(regular, 0, 0).x < label.mapToItem(regular, 0, 0).x)
            testLanguage.set("fa")
            verify(icon.mapToItem(regular, 0, 0).x > label.mapToItem(regular, 0, 0).x)
            const badge = findChild(badged, "countBadge")
            // The badge follows the end edge, which is the left one in Persian.
            compare(badge.x, -2)
        }

        function test_chipWithOnlyDelete() {
            verify(deleteOnly.enabled)
            compare(deleteOnly.Accessible.role, Accessible.StaticText)
            mouseClick(deleteOnly, 20, deleteOnly.height / 2)
            compare(chipPressSpy.count, 0)
            const mark = findChild(deleteOnly, "chipDelete")
            mouseClick(mark)
            compare(chipDeleteSpy.count, 1)
        }

        function test_plainTappable() {
            tappable.forceActiveFocus()
            keyClick(Qt.Key_Space)
            mouseClick(tappable)
            compare(tapSpy.count, 2)
            tappable.enabled = false
            mouseClick(tappable)
            compare(tapSpy.count, 2)
            verify(!tappable.activeFocusOnTab)
            tappable.enabled = true
        }

        // A long press runs the long-press action instead of the tap; a
        // button that offers none still taps after a long hold.
        function test_longPress() {
            for (const b of [holdable, holdPlain]) findChild(b, "tapArea").pressAndHoldInterval = 30
            mousePress(holdable)
            tryVerify(() => holdLongSpy.count === 1, 2000)
            mouseRelease(holdable)
            compare(holdPressSpy.count, 0)
            mousePress(holdPlain)
            wait(60)
            mouseRelease(holdPlain)
            compare(plainPressSpy.count, 1)
            compare(plainLongSpy.count, 0)
            holdable.forceActiveFocus()
            keyClick(Qt.Key_Menu)
            compare(holdLongSpy.count, 2)
            holdPlain.forceActiveFocus()
            keyClick(Qt.Key_Menu)
            compare(plainLongSpy.count, 0)
        }
    }
}
