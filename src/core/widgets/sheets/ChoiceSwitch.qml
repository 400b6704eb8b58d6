import QtQuick
import Velnoria
import Velnoria.Core

// The switch of the sheets: primary-coloured track when on, white thumb.
Rectangle {
    id: toggle

    property bool checked: false
    signal toggled()

    readonly property var m: ChromeRules.metrics

    implicitWidth: m.switchWidth
    implicitHeight: m.switchHeight
    radius: height / 2
    color: checked ? Theme.primary : AppModalTokens.outline
    Accessible.ignored: true

    Rectangle {
        width: parent.height - 2 * toggle.m.switchThumbInset
        height: width
        radius: width / 2
        color: "white"
        y: toggle.m.switchThumbInset
        x: toggle.checked !== toggle.LayoutMirroring.enabled ? parent.width - width - toggle.m.switchThumbInset
                                                             : toggle.m.switchThumbInset
        Behavior on x { NumberAnimation { duration: Theme.pressDimMs * 2; easing.type: Easing.OutCubic } }
    }
}
