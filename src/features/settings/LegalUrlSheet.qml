import QtQuick
import Velnoria
import Velnoria.Core

// An address the system would not open, offered for copying; the sheet stays
// open after the copy.
Row {
    id: sheet

    property AppModalRoute modalRoute: null
    property string address: ""
    signal copy(string url)

    spacing: 12
    palette.windowText: AppModalTokens.text

    KitText {
        width: sheet.width - copyButton.width - sheet.spacing
        anchors.verticalCenter: parent.verticalCenter
        text: sheet.address
        textFormat: Text.PlainText
        wrapMode: Text.WrapAnywhere
        maximumLineCount: 2
        elide: Text.ElideRight
        horizontalAlignment: Text.AlignLeft
    }
    AppIconButton {
        id: copyButton
        objectName: "legal-copy-link"
        anchors.verticalCenter: parent.verticalCenter
        icon: "share"
        label: L10n.settingsCopyLink
        focus: true
        onPressed: sheet.copy(sheet.address)
    }
}
