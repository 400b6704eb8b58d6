import QtQuick
import Velnoria
import Velnoria.Core

// A name for a playlist: Save (enabled only for a name that is more than
// white space) and Enter close the sheet with the trimmed name; Enter on an
// empty name closes it with none.
Column {
    id: nameSheet

    property AppModalRoute modalRoute: null
    property string title: ""
    property string initialName: ""

    readonly property var m: ChromeRules.metrics

    palette.windowText: AppModalTokens.text
    spacing: 0

    readonly property string trimmed: ChromeRules.trimmedName(field.text)

    function save() {
        if (nameSheet.trimmed !== "" && nameSheet.modalRoute) nameSheet.modalRoute.pop(nameSheet.trimmed)
    }
    function submit() {
        if (!nameSheet.modalRoute) return
        nameSheet.modalRoute.pop(nameSheet.trimmed !== "" ? nameSheet.trimmed : undefined)
    }

    SheetHeading {
        width: nameSheet.width
        text: nameSheet.title
    }
    Item { width: 1; height: 16 }
    Rectangle {
        objectName: "playlist-name-box"
        width: nameSheet.width
        height: nameSheet.m.nameFieldHeight
        radius: nameSheet.m.groupRadius
        color: AppModalTokens.divider
        border.width: field.activeFocus ? Theme.focusRingWidth : 0
        border.color: AppModalTokens.accent

        TextInput {
            id: field
            cursorDelegate: AppTextCursor {}
            objectName: "playlist-name-field"
            anchors.fill: parent
            anchors.leftMargin: nameSheet.m.tilePaddingH
            anchors.rightMargin: nameSheet.m.tilePaddingH
            verticalAlignment: TextInput.AlignVCenter
            text: nameSheet.initialName
            color: AppModalTokens.text
            selectionColor: AppModalTokens.accent
            font.pixelSize: KitMetrics.typography.bodyLarge
            font.family: Theme.fontFamily !== "" ? Theme.fontFamily : Qt.application.font.family
            KitTextScale.enabled: true
            focus: true
            clip: true
            Accessible.role: Accessible.EditableText
            Accessible.name: L10n.playlistNameField
            Keys.onReturnPressed: nameSheet.submit()
            Keys.onEnterPressed: nameSheet.submit()

            KitText {
                anchors.fill: parent
                visible: field.text === ""
                text: L10n.playlistNameField
                color: AppModalTokens.secondaryText
                font.pixelSize: KitMetrics.typography.bodyLarge
                horizontalAlignment: Text.AlignLeft
            }
        }
    }
    Item { width: 1; height: 20 }
    AppButton {
        objectName: "playlist-name-save"
        anchors.right: parent.right
        style: KitEnums.AppButtonStyle.primary
        label: L10n.playlistNameSave
        enabled: nameSheet.trimmed !== ""
        onPressed: nameSheet.save()
    }
}
