import QtQuick
import Velnoria
import Velnoria.Core

// A centred message block with an optional button, for empty lists and the
// errors that keep the rest of a page.
Item {
    id: empty

    property string icon: ""
    property string title: ""
    property string message: ""
    property string actionLabel: ""
    property string actionIcon: ""
    property bool hasAction: false
    property bool primary: false
    signal action()

    // Puts the focus on the action; false when there is none.
    function focusAction() {
        if (!button.visible) return false
        button.forceActiveFocus()
        return true
    }

    implicitHeight: column.implicitHeight + 80
    width: parent ? parent.width : 0
    height: implicitHeight

    Column {
        id: column
        anchors.horizontalCenter: parent.horizontalCenter
        y: 40
        width: Math.min(420, empty.width - 64)
        spacing: 0

        KitIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: empty.icon
            size: 48
            opacity: 0.38
        }
        Item { width: 1; height: 16 }
        KitText {
            width: parent.width
            text: empty.title
            font.pixelSize: 20
            font.weight: Font.Bold
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        Item { width: 1; height: 8 }
        KitText {
            width: parent.width
            text: empty.message
            opacity: 0.6
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        Item { width: 1; height: button.visible ? 20 : 0 }
        AppButton {
            id: button
            objectName: "library-empty-action"
            visible: empty.hasAction && empty.actionLabel !== ""
            anchors.horizontalCenter: parent.horizontalCenter
            width: 160
            label: empty.actionLabel
            icon: empty.actionIcon
            style: empty.primary ? KitEnums.AppButtonStyle.primary : KitEnums.AppButtonStyle.secondary
            onPressed: empty.action()
        }
    }
}
