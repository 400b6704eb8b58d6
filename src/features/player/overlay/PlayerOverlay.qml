import QtQuick
import QtQuick.Window
import Velnoria
import Velnoria.Core

// The full player page. The shell keeps it mounted and slides it in while
// the overlay controller is open; PlayerOverlayModel decides which body shows
// and owns what outlives a body (countdown, skips, progress, Back).
FocusScope {
    id: overlay
    objectName: "player-overlay"

    readonly property PlayerOverlayModel model: PlayerOverlayModel {
        producingFrames: overlay.Window.window !== null
                         && overlay.Window.window.visibility !== Window.Minimized
                         && overlay.Window.window.visibility !== Window.Hidden
        onFrameRequested: if (overlay.Window.window) overlay.Window.window.update()
        onToastRequested: (text) => toast.show(text)
        onAnnouncementRequested: (text) => announcer.announce(text)
    }
    readonly property PlaybackAnnouncerState announcer: PlaybackAnnouncerState {
        enabled: PlayerOverlayController.isOpen
    }

    Connections {
        target: overlay.Window.window
        function onFrameSwapped() { overlay.model.frameSwapped() }
    }
    Component.onDestruction: {
        model.unmount()
        announcer.unmount()
    }

    // Back while open (Escape, Backspace, Alt+Left as in a browser): a
    // countdown is cancelled first, then the player closes. An arrow along
    // the seek bar that no control took seeks.
    Keys.onPressed: (event) => {
        const mods = event.modifiers & ~Qt.KeypadModifier
        if (PlayerRules.isBackKey(event.key, mods)) {
            event.accepted = overlay.model.handleBack()
        } else if ((event.key === Qt.Key_Left || event.key === Qt.Key_Right) && mods === Qt.NoModifier) {
            const body = audioBody.item ? audioBody.item : videoBody.item
            if (body) {
                event.accepted = true
                body.seekWithKey(event.key === Qt.Key_Right)
            }
        }
    }
    // Space plays and pauses wherever focus is in the player; Enter still
    // presses the focused control.
    Shortcut {
        sequence: "Space"
        enabled: PlayerOverlayController.isOpen && overlay.activeFocus
        autoRepeat: false
        onActivated: Playback.toggle()
    }

    // True only while a drag closes the player.
    property bool closingByDrag: false

    Accessible.role: Accessible.Pane
    Accessible.name: L10n.playerOverlayRouteLabel
    // The player is always dark.
    palette.windowText: "white"

    // The mouse's Back button is a Back too. Beneath everything, so it gets
    // only the presses no control took (none takes that button).
    MouseArea {
        objectName: "player-back-button-area"
        anchors.fill: parent
        acceptedButtons: Qt.BackButton
        enabled: PlayerOverlayController.isOpen
        onClicked: overlay.model.handleBack()
    }

    // Dragged down far or fast enough the player closes; the seek bar and
    // the lyrics keep their own drags.
    SwipeToDismiss {
        id: dismiss
        objectName: "player-swipe-dismiss"
        anchors.fill: parent
        onDismissed: {
            // Already out of sight: the shell hides the layer without sliding it again.
            overlay.closingByDrag = true
            overlay.model.close()
            overlay.closingByDrag = false
        }

        Rectangle {
            anchors.fill: parent
            color: "#10111B"
            visible: !(videoBody.item && videoBody.item.videoCoversWindow)
        }

        Loader {
            id: pendingBody
            anchors.fill: parent
            active: overlay.model.body === PlayerOverlayModel.Pending
            focus: active
            sourceComponent: PlayerPendingBody {
                // A loaded body takes the focus its loader is given.
                focus: true
                item: overlay.model.pendingItem
                onClose: overlay.model.close()
            }
        }
        Loader {
            id: audioBody
            anchors.fill: parent
            active: overlay.model.body === PlayerOverlayModel.Audio
            focus: active
            sourceComponent: AudioPlayerBody {
                focus: true
                model: overlay.model
                announcer: overlay.announcer
            }
        }
        Loader {
            id: videoBody
            anchors.fill: parent
            active: overlay.model.body === PlayerOverlayModel.Video
            focus: active
            sourceComponent: VideoPlayerOverlayBody {
                focus: true
                model: overlay.model
                announcer: overlay.announcer
            }
        }
    }

    // The announcer's live region: screen readers speak its name when it changes.
    Item {
        objectName: "playback-announcer-live-region"
        width: 1
        height: 1
        visible: overlay.announcer.liveText !== ""
        Accessible.role: overlay.announcer.liveAssertive ? Accessible.AlertMessage : Accessible.StaticText
        Accessible.name: overlay.announcer.liveText
    }

    Rectangle {
        id: toast
        objectName: "player-toast"
        function show(text) {
            toastText.text = text
            opacity = 1
            toastTimer.restart()
        }
        anchors.top: parent.top
        anchors.topMargin: 24
        anchors.horizontalCenter: parent.horizontalCenter
        width: toastText.implicitWidth + 32
        height: toastText.implicitHeight + 20
        radius: height / 2
        color: "#2C2E40"
        opacity: 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 180 } }
        KitText {
            id: toastText
            anchors.centerIn: parent
            textFormat: Text.PlainText
            color: "white"
        }
        Timer {
            id: toastTimer
            interval: 3000
            onTriggered: toast.opacity = 0
        }
    }
}
