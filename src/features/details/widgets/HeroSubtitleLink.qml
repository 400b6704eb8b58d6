import QtQuick
import Velnoria
import Velnoria.Core

// The line under a hero title: plain text, or a text button when the page
// gives it somewhere to go (`linked`, with `tapped`).
Item {
    id: link

    property string text: ""
    property bool linked: false
    signal tapped()

    implicitHeight: linked ? Math.max(button.implicitHeight, 36) : plain.implicitHeight
    implicitWidth: linked ? button.implicitWidth : plain.implicitWidth

    KitText {
        id: plain
        objectName: "hero-subtitle"
        visible: !link.linked
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: link.text
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 1
        color: Qt.rgba(Theme.textColor.r, Theme.textColor.g, Theme.textColor.b, 0.7)
        font.pixelSize: 16
    }
    AppTextButton {
        id: button
        objectName: "hero-subtitle-link"
        visible: link.linked
        anchors.horizontalCenter: parent.horizontalCenter
        size: KitEnums.AppButtonSize.large
        label: link.text
        onPressed: link.tapped()
    }
}
