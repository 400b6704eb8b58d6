import QtQuick
import Velnoria
import Velnoria.Core

// The back header of a page: a glass back button (its chevron mirrored in
// right-to-left layouts) and the title. Escape and the system back key run
// the same back action as the button.
FocusScope {
    id: header

    property string title: ""
    signal back()

    readonly property var m: ChromeRules.metrics

    implicitHeight: Math.max(backButton.implicitHeight, titleText.implicitHeight) + 2 * m.headerVerticalInset
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Escape || event.key === Qt.Key_Back) {
            event.accepted = true
            header.back()
        }
    }

    Row {
        anchors.fill: parent
        anchors.leftMargin: header.m.headerStartInset
        anchors.rightMargin: header.m.headerEndInset
        anchors.topMargin: header.m.headerVerticalInset
        anchors.bottomMargin: header.m.headerVerticalInset
        spacing: header.m.headerGap

        ChromeIconButton {
            id: backButton
            objectName: "page-back-button"
            anchors.verticalCenter: parent.verticalCenter
            glass: true
            icon: "back"
            mirrored: header.LayoutMirroring.enabled
            color: Theme.onSurface
            label: L10n.kitButtonBack
            focus: true
            onTapped: header.back()
        }
        KitText {
            id: titleText
            objectName: "page-title"
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - backButton.width - parent.spacing
            text: header.title
            color: Theme.onSurface
            font.pixelSize: header.m.headlineSmallSize
            font.weight: Font.Normal
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignLeft
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
    }
}
