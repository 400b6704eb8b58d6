import QtQuick
import Velnoria
import Velnoria.Core

// The one focus frame of the application: an accent ring `inset` pixels
// outside its parent, faded in each time it appears (at once with reduced
// motion) and gone at once when focus leaves. Place it as the first child of
// the framed item; it never takes pointer input.
Rectangle {
    id: frame

    property bool shown: false
    property real inset: FocusKit.metrics.frameInset

    anchors.fill: parent
    anchors.margins: -inset
    color: Qt.rgba(Theme.onSurface.r, Theme.onSurface.g, Theme.onSurface.b, FocusKit.metrics.frameFillAlpha)
    border.width: FocusKit.metrics.frameBorder
    border.color: Theme.accent
    opacity: 0
    visible: opacity > 0
    z: -1
    Accessible.ignored: true

    onShownChanged: {
        fade.stop()
        if (shown) fade.start()
        else opacity = 0
    }
    Component.onCompleted: if (shown) opacity = 1

    NumberAnimation {
        id: fade
        target: frame
        property: "opacity"
        from: 0
        to: 1
        duration: Theme.focusRingMs
        easing.type: Easing.OutCubic
    }
}
