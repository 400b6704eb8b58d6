import QtQuick
import Velnoria
import Velnoria.Core

// A one-line glass text field with a placeholder; a password field gets a
// show/hide control. `accepted` runs on Enter.
FocusScope {
    id: field

    property alias text: input.text
    property string placeholder: ""
    property string accessibleName: placeholder
    property bool password: false
    property int maximumLength: 32767
    property bool revealed: false
    signal accepted()
    signal edited(string text)

    implicitHeight: 48
    width: parent ? parent.width : 0
    height: implicitHeight

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: Qt.rgba(AppModalTokens.text.r, AppModalTokens.text.g, AppModalTokens.text.b, 0.06)
        border.width: input.activeFocus ? 2 : 1
        border.color: input.activeFocus ? Theme.primary : AppModalTokens.outline
    }
    TextInput {
        id: input
        cursorDelegate: AppTextCursor {}
        objectName: field.objectName + "-input"
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 14 + (eye.visible ? eye.width + 8 : 0)
        // Set, the start of the line follows the layout: an empty field's
        // caret stands where its placeholder begins.
        horizontalAlignment: TextInput.AlignLeft
        verticalAlignment: TextInput.AlignVCenter
        color: AppModalTokens.text
        selectionColor: AppModalTokens.accent
        font.pixelSize: KitMetrics.typography.bodyLarge
        font.family: Theme.fontFamily !== "" ? Theme.fontFamily : Qt.application.font.family
        KitTextScale.enabled: true
        echoMode: field.password && !field.revealed ? TextInput.Password : TextInput.Normal
        inputMethodHints: field.password ? Qt.ImhSensitiveData | Qt.ImhNoPredictiveText : Qt.ImhNone
        maximumLength: field.maximumLength
        focus: true
        activeFocusOnTab: true
        clip: true
        Accessible.role: Accessible.EditableText
        Accessible.name: field.accessibleName
        Accessible.passwordEdit: field.password
        Keys.onReturnPressed: field.accepted()
        Keys.onEnterPressed: field.accepted()
        onTextEdited: field.edited(text)
        KitText {
            anchors.fill: parent
            verticalAlignment: Text.AlignVCenter
            visible: input.text === ""
            text: field.placeholder
            textFormat: Text.PlainText
            opacity: 0.5
            horizontalAlignment: Text.AlignLeft
        }
    }
    AppTextButton {
        id: eye
        objectName: field.objectName + "-reveal"
        visible: field.password
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        label: field.revealed ? L10n.settingsHidePassword : L10n.settingsShowPassword
        onPressed: field.revealed = !field.revealed
    }
}
