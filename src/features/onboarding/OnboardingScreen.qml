import QtQuick
import Velnoria
import Velnoria.Core

// The first-run pages outside the shell: "Skip" at the top, the pages, their
// dots and "Next" or "Get Started" / "Add Profile" below.
FocusScope {
    id: screen

    readonly property OnboardingController controller: OnboardingController { id: ctl }
    readonly property var pages: [
        { icon: "film", title: L10n.onboardingTitle1, body: L10n.onboardingBody1 },
        { icon: "arrowDownCircle", title: L10n.onboardingTitle2, body: L10n.onboardingBody2 },
        { icon: "group", title: L10n.onboardingTitle3, body: L10n.onboardingBody3 }
    ]

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    AppTextButton {
        id: skip
        objectName: "onboarding-skip"
        anchors.top: parent.top
        anchors.topMargin: 12
        anchors.right: parent.right
        anchors.rightMargin: 16
        label: L10n.onboardingSkip
        enabled: !ctl.finishing
        onPressed: ctl.finish(false)
        KeyNavigation.down: primary
    }

    ListView {
        id: pager
        objectName: "onboarding-pager"
        anchors.top: skip.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: dots.top
        orientation: ListView.Horizontal
        snapMode: ListView.SnapOneItem
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        model: screen.pages
        // A swipe that settles on a page chooses it; the programmatic move
        // below passes other pages on its way and chooses none of them.
        onMovementEnded: {
            const index = indexAt(contentX + width / 2, height / 2)
            if (index < 0) return
            currentIndex = index
            ctl.pageIndex = index
        }

        NumberAnimation {
            id: move
            target: pager
            property: "contentX"
            duration: 300
            easing.type: Easing.OutCubic
            property int toIndex: 0
            onFinished: pager.currentIndex = toIndex
        }
        // "Next" and the dots: 300 ms, ease-out cubic; a jump under reduced
        // motion.
        function goToPage(index) {
            if (index === currentIndex && !move.running) return
            move.stop()
            const from = contentX
            positionViewAtIndex(index, ListView.Beginning)
            const to = contentX
            if (Theme.reducedMotion || from === to || !visible) {
                currentIndex = index
                return
            }
            contentX = from
            move.toIndex = index
            move.from = from
            move.to = to
            move.start()
        }
        Connections {
            target: ctl
            function onChanged() { pager.goToPage(ctl.pageIndex) }
        }
        // A new size or direction moves the pages under the view: the chosen
        // page stays in it.
        function keepPage() {
            if (move.running) move.stop()
            positionViewAtIndex(ctl.pageIndex, ListView.Beginning)
            currentIndex = ctl.pageIndex
        }
        // Later: the pages take the new width after the view does.
        onWidthChanged: Qt.callLater(keepPage)
        onEffectiveLayoutDirectionChanged: Qt.callLater(keepPage)
        Component.onCompleted: Qt.callLater(keepPage)
        delegate: OnboardingPage {
            required property var modelData
            width: pager.width
            height: pager.height
            icon: modelData.icon
            title: modelData.title
            body: modelData.body
        }
    }

    Rectangle {
        anchors.fill: dots
        anchors.margins: -6
        radius: height / 2
        color: "transparent"
        border.width: Theme.focusRingWidth
        border.color: Theme.focusRingBorder
        visible: dots.activeFocus && InputModality.isKeyDriven
    }
    // Chosen by pointer or, once Tab reaches it, by the arrows along it.
    Row {
        id: dots
        objectName: "onboarding-dots"
        anchors.bottom: actions.top
        anchors.bottomMargin: 20
        anchors.horizontalCenter: parent.horizontalCenter
        height: 32
        spacing: 7
        activeFocusOnTab: true
        Accessible.role: Accessible.StaticText
        Accessible.name: L10n.texts.onboardingPageOf(ctl.pageIndex + 1, ctl.pageCount)
        Keys.onPressed: (event) => {
            const step = DpadKeys.keyInLayout(event.key) === Qt.Key_Right ? 1
                       : DpadKeys.keyInLayout(event.key) === Qt.Key_Left ? -1 : 0
            if (step === 0 || event.modifiers !== Qt.NoModifier) return
            event.accepted = true
            const next = ctl.pageIndex + step
            if (next >= 0 && next < ctl.pageCount) ctl.pageIndex = next
        }
        Repeater {
            model: ctl.pageCount
            delegate: Rectangle {
                required property int index
                anchors.verticalCenter: parent.verticalCenter
                width: index === ctl.pageIndex ? 18 : 6
                height: 6
                radius: 3
                color: index === ctl.pageIndex ? Theme.accent : Qt.rgba(Theme.textColor.r, Theme.textColor.g, Theme.textColor.b, 0.3)
                Behavior on width { enabled: !Theme.reducedMotion; NumberAnimation { duration: 250; easing.type: Easing.OutCubic } }
                TapHandler { onTapped: ctl.pageIndex = index }
            }
        }
    }

    Column {
        id: actions
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 12

        AppButton {
            id: primary
            objectName: "onboarding-primary"
            width: 200
            size: KitEnums.AppButtonSize.large
            style: KitEnums.AppButtonStyle.primary
            label: ctl.isLastPage ? L10n.onboardingGetStarted : L10n.onboardingNext
            enabled: !ctl.finishing
            focus: true
            onPressed: ctl.isLastPage ? ctl.finish(false) : ctl.next()
            KeyNavigation.down: addProfile.visible ? addProfile : null
            KeyNavigation.up: skip
        }
        AppButton {
            id: addProfile
            objectName: "onboarding-add-profile"
            visible: ctl.isLastPage
            width: 200
            size: KitEnums.AppButtonSize.large
            style: KitEnums.AppButtonStyle.secondary
            label: L10n.onboardingAddProfile
            enabled: !ctl.finishing
            onPressed: ctl.finish(true)
            KeyNavigation.up: primary
        }
    }
    focus: true
    Component.onCompleted: primary.forceActiveFocus()
}
