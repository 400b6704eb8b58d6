import QtQuick
import QtQuick.Controls
import Velnoria
import Velnoria.Core

// A glass search field: a magnifier at the leading edge, the text, and a
// clear button at the trailing edge while there is text. Clearing empties
// the field, reports it as an edit and keeps focus in the field.
TextField {
    id: field

    cursorDelegate: AppTextCursor {}

    property string semanticLabel: ""
    // The text shown while empty.
    property string hint: ""
    property real fieldHeight: 44

    signal cleared()

    height: fieldHeight
    implicitHeight: fieldHeight
    placeholderText: hint
    placeholderTextColor: Qt.rgba(palette.windowText.r, palette.windowText.g, palette.windowText.b, 0.5)
    color: palette.windowText
    selectByMouse: true
    font.family: Theme.fontFamily !== "" ? Theme.fontFamily : Qt.application.font.family
    font.pixelSize: Math.min(15, fieldHeight * 0.4)
    KitTextScale.enabled: true
    horizontalAlignment: TextInput.AlignLeft
    verticalAlignment: TextInput.AlignVCenter
    leftPadding: LayoutMirroring.enabled ? clearSlot.width + 4 : icon.width + 20
    rightPadding: LayoutMirroring.enabled ? icon.width + 20 : clearSlot.width + 4
    Accessible.role: Accessible.EditableText
    Accessible.name: semanticLabel !== "" ? semanticLabel : hint

    background: Rectangle {
        radius: field.height / 2
        color: Qt.rgba(1, 1, 1, 0.08)
        border.width: field.activeFocus ? 2 : 1
        border.color: field.activeFocus ? Theme.primary : Qt.rgba(1, 1, 1, 0.14)
    }

    KitIcon {
        id: icon
        name: "search"
        size: Math.min(20, field.height * 0.5)
        color: Qt.rgba(field.color.r, field.color.g, field.color.b, 0.7)
        anchors.verticalCenter: parent.verticalCenter
        anchors.left: parent.left
        anchors.leftMargin: 12
    }

    Item {
        id: clearSlot
        width: field.height
        height: field.height
        anchors.right: parent.right
        AppIconButton {
            objectName: "search-field-clear"
            anchors.centerIn: parent
            visible: field.text.length > 0
            icon: "close"
            label: L10n.kitSearchClear
            showTooltip: false
            // Reached by pointer; the keyboard clears with the usual keys.
            activeFocusOnTab: false
            onPressed: {
                field.clear()
                field.textEdited()
                field.cleared()
                field.forceActiveFocus()
            }
        }
    }
}
