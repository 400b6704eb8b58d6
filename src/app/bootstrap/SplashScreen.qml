import QtQuick
import Velnoria.Core
import Velnoria

// The brand screen while the client starts: the mark fades and grows in, a
// band of light crosses it, the name appears letter by letter while its
// spacing tightens, and the whole settles to its final size, in 1600 ms.
// Always left to right; it runs once per instance.
Item {
    id: splash

    readonly property string name: "VELNORIA"
    readonly property int letterCount: name.length
    // Of the 1600 ms run: letters begin at 0.5625, the last one is in at 0.9375.
    readonly property real letterStepMs: letterCount > 1 ? (0.9375 - 0.5625 - 0.15) / (letterCount - 1) * 1600 : 0

    property real markOpacity: 0
    property real markScale: 0.55
    property real sweep: 0
    property real tracking: 0
    property real settle: 1.02
    property bool finished: false

    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    Rectangle {
        anchors.fill: parent
        color: "#161826"
    }

    Column {
        id: content
        anchors.centerIn: parent
        spacing: 26
        scale: splash.settle

        VelMark {
            id: mark
            objectName: "splash-mark"
            anchors.horizontalCenter: parent.horizontalCenter
            size: 96
            opacity: splash.markOpacity
            scale: splash.markScale
            sweep: splash.sweep
        }

        Item {
            id: wordmarkBox
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(letters.implicitWidth, splash.width)
            height: letters.implicitHeight * letters.scale

            Row {
                id: letters
                objectName: "splash-wordmark"
                anchors.centerIn: parent
                // Shrinks to fit a narrow window, never grows.
                scale: Math.min(1, splash.width / Math.max(1, implicitWidth))
                spacing: 8 - 4 * splash.tracking
                Repeater {
                    id: letterRepeater
                    model: splash.letterCount
                    Text {
                        required property int index
                        property real shown: 0
                        text: splash.name.charAt(index)
                        textFormat: Text.PlainText
                        color: "white"
                        font.pixelSize: 22
                        font.bold: true
                        opacity: shown
                        Accessible.ignored: true
                        SequentialAnimation on shown {
                            id: fade
                            running: false
                            PauseAnimation { duration: 0.5625 * 1600 + index * splash.letterStepMs }
                            NumberAnimation { from: 0; to: 1; duration: 0.15 * 1600; easing.type: Easing.BezierSpline; easing.bezierCurve: [0, 0, 0.58, 1, 1, 1] }
                        }
                        function start() { if (Theme.reducedMotion) shown = 1; else fade.start() }
                        function finish() { fade.stop(); shown = 1 }
                        Component.onCompleted: start()
                    }
                }
            }
        }
    }

    ParallelAnimation {
        id: run
        SequentialAnimation {
            PauseAnimation { duration: 150 }
            ParallelAnimation {
                NumberAnimation { target: splash; property: "markOpacity"; from: 0; to: 1; duration: 650; easing.type: Easing.BezierSpline; easing.bezierCurve: [0, 0, 0.58, 1, 1, 1] }
                NumberAnimation { target: splash; property: "markScale"; from: 0.55; to: 1; duration: 650; easing.type: Easing.BezierSpline; easing.bezierCurve: [0.215, 0.61, 0.355, 1, 1, 1] }
            }
        }
        SequentialAnimation {
            PauseAnimation { duration: 500 }
            NumberAnimation { target: splash; property: "sweep"; from: 0; to: 1; duration: 600; easing.type: Easing.BezierSpline; easing.bezierCurve: [0.42, 0, 0.58, 1, 1, 1] }
        }
        SequentialAnimation {
            PauseAnimation { duration: 900 }
            NumberAnimation { target: splash; property: "tracking"; from: 0; to: 1; duration: 600; easing.type: Easing.BezierSpline; easing.bezierCurve: [0, 0, 0.58, 1, 1, 1] }
        }
        SequentialAnimation {
            PauseAnimation { duration: 1500 }
            NumberAnimation { target: splash; property: "settle"; from: 1.02; to: 1; duration: 100; easing.type: Easing.BezierSpline; easing.bezierCurve: [0, 0, 0.58, 1, 1, 1] }
        }
        onFinished: splash.finished = true
    }

    // Reduced motion shows the final composition at once, also when the
    // desktop asks for it while the run is under way.
    function showFinal() {
        if (finished) return
        run.stop()
        markOpacity = 1; markScale = 1; sweep = 0; tracking = 1; settle = 1
        for (let i = 0; i < letterRepeater.count; ++i) letterRepeater.itemAt(i).finish()
        finished = true
    }
    Connections {
        target: Theme
        function onChanged() { if (Theme.reducedMotion) splash.showFinal() }
    }
    Component.onCompleted: {
        if (Theme.reducedMotion) showFinal()
        else run.start()
    }
}
