import QtQuick
import QtQuick.Window
import Velnoria
import Velnoria.Core

// The playing video with its chrome. VideoChromeModel decides when the chrome
// shows and what a key does; this lays out the video, the tap target, the
// episode cards, the chrome, the double-tap indicator and the skip slot.
FocusScope {
    id: surface
    objectName: "VideoPlayerSurface"

    required property PlayerOverlayModel model
    property PlaybackAnnouncerState announcer
    readonly property var item: model.item
    readonly property int kind: item ? item.kind : 0
    readonly property bool hasSkipSlot: model.countdownShowing || model.isEpisode
    // libmpv paints every pixel of the window, bars included: what lies
    // under the video would be drawn for nothing in each frame.
    readonly property bool videoCoversWindow: videoView.item !== null && videoView.item.drawsOntoWindow
    property Item lastChromeFocus: null

    readonly property VideoChromeModel chrome: VideoChromeModel {
        playing: Playback.phase === PlaybackControlEnums.PlaybackPhaseKind.playing
        accessibleNavigation: a11y.active
        overlayOpen: PlayerOverlayController.isOpen
        onFocusSurfaceRequested: if (surface.inside(surface.Window.activeFocusItem, chromeLayer)) surface.forceActiveFocus()
        onRestoreChromeFocusRequested: restoreFocus.restart()
    }
    AccessibleNavigation { id: a11y }
    ScreenAwake { active: Playback.isPlaying && PlayerOverlayController.isOpen }
    WindowKeyFilter {
        window: surface.Window.window
        onKeyPressed: if (surface.inside(surface.Window.activeFocusItem, surface)) surface.chrome.onAnyKey()
    }
    Connections {
        target: surface.Window.window
        function onActiveFocusItemChanged() {
            const f = surface.Window.activeFocusItem
            if (surface.inside(f, chromeLayer)) surface.lastChromeFocus = f
        }
        function onVisibilityChanged(visibility) {
            if (visibility === Window.Minimized || visibility === Window.Hidden) Playback.onPageHidden()
        }
    }
    // After the chrome is drawn again the focus returns to where it was in it.
    Timer {
        id: restoreFocus
        interval: 0
        onTriggered: {
            if (!surface.activeFocus || !surface.chrome.controlsVisible) return
            const last = surface.lastChromeFocus
            if (last && last.visible && last.enabled && surface.inside(last, chromeLayer)) last.forceActiveFocus()
            else topBar.forceActiveFocus()
        }
    }
    Component.onDestruction: chrome.dispose()

    function inside(item, ancestor) {
        for (let p = item; p; p = p.parent)
            if (p === ancestor) return true
        return false
    }

    // An arrow that no control took seeks, with focus on the seek bar so
    // the next arrows go on from there.
    function seekWithKey(forward) {
        seekBar.forceActiveFocus()
        seekBar.step(forward)
    }

    Keys.onPressed: (event) => {
        event.accepted = surface.chrome.onSurfaceKey(event.key, surface.activeFocus && !surface.inside(surface.Window.activeFocusItem, chromeLayer))
    }

    // 1. The video, or the film placeholder without a video view. On a
    // television the picture also covers the overscan padding.
    TvOverscanBleed {
        objectName: "video-overscan-bleed"
        anchors.fill: parent
        Rectangle {
            anchors.fill: parent
            color: "black"
            visible: !surface.videoCoversWindow
        }
        Loader {
            id: videoView
            anchors.fill: parent
            active: surface.model.videoController !== null
            sourceComponent: MpvVideoItem {
                objectName: "video-view"
                controller: surface.model.videoController
            }
        }
    }
    // Subtitles from the engine's current line, in the player's style and
    // size, standing clear of the seek band while the chrome shows.
    Rectangle {
        objectName: "video-subtitle"
        readonly property string line: surface.model.videoController ? surface.model.videoController.subtitleText : ""
        readonly property real scale: PlayerRules.subtitleScale(SettingsService.subtitleFontSize)
        visible: line !== ""
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: surface.chrome.subtitleBottom
        Behavior on anchors.bottomMargin { enabled: !Theme.reducedMotion; NumberAnimation { duration: 200 } }
        width: Math.min(subtitleText.implicitWidth + 16, parent.width - 32)
        height: subtitleText.implicitHeight + 8
        color: "#AA000000"
        Text {
            id: subtitleText
            anchors.centerIn: parent
            width: Math.min(implicitWidth, surface.width - 48)
            text: parent.line
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            color: "white"
            font.pixelSize: 32 * parent.scale
            font.weight: Font.Normal
            KitTextScale.enabled: true
            lineHeightMode: Text.FixedHeight
            lineHeight: 1.4 * font.pixelSize
        }
    }
    KitIcon {
        anchors.centerIn: parent
        visible: surface.model.videoController === null
        name: "film"
        size: 64
        color: Qt.rgba(1, 1, 1, 0.24)
    }

    // 2. Buffering.
    Rectangle {
        anchors.fill: parent
        visible: Playback.isBuffering
        color: Qt.rgba(0, 0, 0, 0.38)
        KitSpinner {
            anchors.centerIn: parent
            radius: 16
            color: Qt.rgba(1, 1, 1, 0.7)
            Accessible.role: Accessible.Indicator
            Accessible.name: L10n.playerOverlayBuffering
        }
    }

    // 3. The tap target: one tap toggles the chrome, two seek and leave it
    // as it is. The handler reports the first tap of every double tap as a
    // single one, so a single tap waits out the double-tap interval first.
    Item {
        objectName: "video-surface-tap-target"
        anchors.fill: parent
        // A single tap is waiting to toggle the chrome.
        readonly property bool toggleDue: singleTapWait.running
        Accessible.role: Accessible.Button
        Accessible.name: surface.chrome.controlsVisible ? L10n.playerOverlayHideControls : L10n.playerOverlayShowControls
        Accessible.onPressAction: surface.chrome.toggleControls()
        Timer {
            id: singleTapWait
            interval: Qt.styleHints.mouseDoubleClickInterval
            onTriggered: surface.chrome.toggleControls()
        }
        TapHandler {
            onSingleTapped: singleTapWait.restart()
            onDoubleTapped: (eventPoint) => {
                singleTapWait.stop()
                const offset = surface.chrome.doubleTap(eventPoint.position.x, surface.width, surface.kind)
                if (offset !== 0) Playback.seekByMs(offset)
            }
        }
    }

    // 4. Episode cards near the end while the chrome is hidden.
    EpisodeNavSideCards {
        anchors.fill: parent
        visible: surface.model.isEpisode && !surface.model.countdownShowing && !surface.chrome.controlsVisible
                 && surface.model.inEndWindow
        model: surface.model
        slotReserve: surface.chrome.bottomReserve(surface.hasSkipSlot)
    }

    // 5. The chrome.
    FocusScope {
        id: chromeLayer
        objectName: "video-controls-overlay"
        anchors.fill: parent
        opacity: surface.chrome.controlsVisible ? 1 : 0
        // Shown as soon as it is called, while it still fades in: a control
        // hidden until the fade's first frame could not take the focus a
        // key gives back to it.
        visible: surface.chrome.controlsVisible || opacity > 0
        enabled: surface.chrome.controlsVisible
        focus: true
        Behavior on opacity { enabled: !Theme.reducedMotion; NumberAnimation { duration: 200 } }

        // Pointer held anywhere on the chrome keeps it up.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.NoButton
        }
        Rectangle {
            anchors.fill: parent
            gradient: Gradient {
                GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0.54) }
                GradientStop { position: 0.3; color: "transparent" }
                GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.87) }
            }
        }
        EpisodeNavSideCards {
            anchors.fill: parent
            visible: surface.model.isEpisode && !surface.model.countdownShowing
            model: surface.model
            slotReserve: surface.chrome.bottomReserve(surface.hasSkipSlot)
        }
        VideoTopBar {
            id: topBar
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            focus: true
            model: surface.model
            isFullscreen: surface.chrome.isFullscreen
            onToggleFullscreen: surface.chrome.toggleFullscreen()
            KeyNavigation.down: seekBar
        }
        VideoTitleBlock {
            anchors.top: topBar.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            line1: surface.model.titleLine1
            line2: surface.model.titleLine2
        }
        Column {
            id: seekBand
            objectName: "video-seek-band"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.leftMargin: 20
            anchors.rightMargin: 20
            anchors.bottomMargin: 24
            spacing: 12
            onHeightChanged: surface.chrome.seekBandHeight = height + 24
            Component.onCompleted: surface.chrome.seekBandHeight = height + 24
            SeekBarWithTimes {
                id: seekBar
                width: parent.width
                overVideo: true
                onScrubStarted: { surface.chrome.pointerDown(); surface.model.scrubStart() }
                onScrubEnded: { surface.chrome.pointerUp(); surface.model.scrubEnd() }
                KeyNavigation.up: topBar
                KeyNavigation.down: transport
            }
            TransportRow {
                id: transport
                width: parent.width
                kind: surface.kind
                maxGap: 24
                isPlaying: Playback.phase === PlaybackControlEnums.PlaybackPhaseKind.playing
                episodeNavigation: surface.model.isEpisode
                hasPrevious: surface.model.previousEpisode !== undefined
                hasNext: surface.model.nextEpisode !== undefined
                hasStop: true
                onPlayPause: Playback.toggle()
                onPrevious: surface.model.playPreviousEpisode()
                onNext: surface.model.playNextEpisodeCard()
                onSkip: (ms) => Playback.seekByMs(ms)
                onStop: { Playback.stop(true); surface.model.close() }
                KeyNavigation.up: seekBar
            }
        }
        // Presses on the controls keep the chrome up while they last.
        TapHandler {
            acceptedButtons: Qt.LeftButton
            grabPermissions: PointerHandler.ApprovesTakeOverByAnything
            gesturePolicy: TapHandler.DragThreshold
            onPressedChanged: pressed ? surface.chrome.pointerDown() : surface.chrome.pointerUp()
            onCanceled: surface.chrome.pointerUp()
            enabled: surface.chrome.controlsVisible
            target: null
        }
    }

    // 6. The double-tap indicator.
    DoubleTapSeekIndicator {
        anchors.fill: parent
        visible: surface.chrome.indicatorShown
        forward: surface.chrome.indicatorForward
        seconds: surface.chrome.indicatorSeconds
        restartKey: surface.chrome.indicatorKey
        label: forward ? L10n.playerControlsFastForward : L10n.playerControlsRewind
    }

    // 7. The skip slot: the countdown, else Skip Intro / Skip Recap.
    Item {
        id: skipSlot
        objectName: "video-skip-slot"
        visible: surface.hasSkipSlot && slotContent.item !== null
        width: slotContent.item ? slotContent.item.implicitWidth : 0
        height: slotContent.item ? slotContent.item.implicitHeight : 0
        anchors.right: parent.right
        anchors.rightMargin: 20
        y: surface.height - surface.chrome.slotBottom - height
        onHeightChanged: surface.chrome.slotChildHeight = height
        Loader {
            id: slotContent
            active: surface.model.countdownShowing || surface.model.skipKind !== PlayerOverlayModel.None
            sourceComponent: surface.model.countdownShowing ? countdown : skipButton
        }
    }
    Component {
        id: countdown
        AutoAdvanceOverlay {
            seconds: surface.model.countdownSeconds
            label: surface.model.countdownLabel
            onPlayNow: surface.model.playNowFromAutoAdvance()
            onCancel: surface.model.cancelAutoAdvance()
        }
    }
    Component {
        id: skipButton
        AppButton {
            objectName: "video-skip-button"
            icon: "forwardToEnd"
            label: surface.model.skipKind === PlayerOverlayModel.Intro ? L10n.playerOverlaySkipIntro : L10n.playerOverlaySkipRecap
            style: KitEnums.AppButtonStyle.secondary
            width: Math.max(160, implicitWidth)
            onPressed: surface.model.skipKind === PlayerOverlayModel.Intro ? surface.model.skipIntro() : surface.model.skipRecap()
        }
    }
}
