import QtQuick
import Velnoria
import Velnoria.Core

// A centred icon, title, optional message and one action.
Column {
    id: state

    property string icon: ""
    property string title: ""
    property string message: ""
    property string actionLabel: ""
    signal action()

    spacing: 12

    KitIcon { anchors.horizontalCenter: parent.horizontalCenter; name: state.icon; size: 48; opacity: 0.6 }
    KitText {
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(implicitWidth, state.width)
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: state.title
        font.pixelSize: 24
    }
    KitText {
        anchors.horizontalCenter: parent.horizontalCenter
        visible: state.message !== ""
        width: Math.min(implicitWidth, state.width)
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: state.message
        opacity: 0.6
        font.pixelSize: KitMetrics.typography.bodyMedium
    }
    AppButton {
        anchors.horizontalCenter: parent.horizontalCenter
        width: 160
        style: KitEnums.AppButtonStyle.secondary
        label: state.actionLabel
        onPressed: state.action()
    }
}
