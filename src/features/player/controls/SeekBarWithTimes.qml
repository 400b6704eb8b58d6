import QtQuick
import Velnoria
import Velnoria.Core

// The seek bar with the elapsed time at its start and the remaining time at
// its end, always left to right. Drags and arrow keys go through the
// controller's seek debouncer; the bar shows the pending target.
Item {
    id: root

    property bool overVideo: false
    property string semanticLabel: L10n.playerControlsSeekPosition
    // The surrounding player's scrub notifications.
    signal scrubStarted()
    signal scrubEnded()

    // The playback position is followed only while the bar is shown: a
    // closed player that took every position report would keep the window
    // redrawing for a bar nobody sees.
    property real shownProgress: 0
    Binding on shownProgress {
        when: root.visible
        value: Playback.displayProgress
        restoreMode: Binding.RestoreNone
    }
    readonly property real display: dragging ? dragValue : shownProgress
    property bool dragging: false
    property real dragValue: 0
    readonly property var labels: {
        L10n.rightToLeft // re-evaluated on a language switch
        return PlayerRules.timeLabels(Playback.durationMs, root.display)
    }

    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true
    implicitHeight: track.height + times.height
    activeFocusOnTab: true
    readonly property bool focusHighlight: activeFocus && InputModality.isKeyDriven

    Accessible.role: Accessible.Slider
    Accessible.name: semanticLabel
    Accessible.description: labels.elapsed

    function seekTo(v) {
        Playback.seekTo(Math.max(0, Math.min(1, v)))
    }
    // A bar taken away mid-drag (the body changed under the finger) still
    // ends its scrub, or the player would go on holding progress back.
    Component.onDestruction: if (dragging) { dragging = false; scrubEnded() }

    // One keyboard step ahead or back.
    function step(forward) {
        const size = PlayerRules.keyboardStep(Playback.durationMs)
        seekTo(root.display + (forward ? size : -size))
    }

    Keys.onPressed: (event) => {
        if ((event.key === Qt.Key_Right || event.key === Qt.Key_Left) && event.modifiers === Qt.NoModifier) {
            event.accepted = true
            step(event.key === Qt.Key_Right)
        }
    }

    Item {
        id: track
        objectName: "seek-bar-track"
        width: parent.width
        height: 28

        // The kit's frame round the bar, for keyboard focus only.
        FocusFrameOverlay {
            objectName: "focusFrame"
            inset: 0
            radius: 0
            shown: root.focusHighlight
        }
        Rectangle {
            id: groove
            x: 8
            width: parent.width - 16
            height: 4
            radius: 2
            anchors.verticalCenter: parent.verticalCenter
            color: Qt.rgba(1, 1, 1, 0.24)
            Rectangle {
                width: parent.width * root.display
                height: parent.height
                radius: 2
                color: Theme.accent
            }
        }
        Rectangle {
            width: 14
            height: 14
            radius: 7
            color: "white"
            anchors.verticalCenter: parent.verticalCenter
            x: groove.x + groove.width * root.display - width / 2
        }
        // A drag scrubs (the player keeps its chrome and records no progress
        // meanwhile); a tap on the track only seeks.
        MouseArea {
            anchors.fill: parent
            preventStealing: true
            property real pressX: 0
            function fractionAt(mx) { return Math.max(0, Math.min(1, (mx - groove.x) / groove.width)) }
            onPressed: (mouse) => { pressX = mouse.x }
            onPositionChanged: (mouse) => {
                if (!root.dragging && Math.abs(mouse.x - pressX) >= Qt.styleHints.startDragDistance) {
                    root.dragging = true
                    root.dragValue = fractionAt(pressX)
                    root.scrubStarted()
                }
                if (root.dragging) root.dragValue = fractionAt(mouse.x)
            }
            onReleased: (mouse) => {
                root.seekTo(fractionAt(mouse.x))
                if (!root.dragging) return
                root.dragging = false
                root.scrubEnded()
            }
            onCanceled: { if (root.dragging) { root.dragging = false; root.scrubEnded() } }
        }
    }
    // The times keep the font's own digit widths: Qt 6.4 cannot switch on an OpenType feature such as tabular figures.
    Item {
        id: times
        anchors.top: track.bottom
        x: 8
        width: parent.width - 16
        height: elapsed.implicitHeight
        KitText {
            id: elapsed
            objectName: "seek-bar-elapsed"
            text: root.labels.elapsed
            font.pixelSize: 12
            color: Qt.rgba(1, 1, 1, 0.72)
            // A hard 1-pixel edge over video, not a soft shadow: Qt 6.4 text cannot blur one, and an effect layer per ticking label costs a pass.
            style: root.overVideo ? Text.Raised : Text.Normal
            styleColor: "#99000000"
        }
        KitText {
            objectName: "seek-bar-remaining"
            anchors.right: parent.right
            text: root.labels.remaining
            font.pixelSize: 12
            color: Qt.rgba(1, 1, 1, 0.72)
            // The same hard edge as the elapsed time's, for the same reason.
            style: root.overVideo ? Text.Raised : Text.Normal
            styleColor: "#99000000"
        }
    }
}
