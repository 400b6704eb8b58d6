import QtQuick
import Velnoria
import Velnoria.Core

// The line under a hero title: plain text, or a text button when the page
// gives it somewhere to go (`linked`, with `tapped`).
Item {
    id: link

    property string text: ""
    property bool linked: false
    // The page's focus section for the link: named, the page remembers it as
    // the section left when it opens the artist, so Back comes to the link.
    property string sectionId: ""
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
    Component {
        id: plainButton
        AppTextButton {
            objectName: "hero-subtitle-link"
            size: KitEnums.AppButtonSize.large
            label: link.text
            onPressed: link.tapped()
        }
    }
    Component {
        id: sectionButton
        SectionFocusScope {
            sectionId: link.sectionId
            implicitWidth: inner.implicitWidth
            implicitHeight: inner.implicitHeight
            SectionFocusItem {
                anchors.fill: parent
                itemKey: "subtitle"
                AppTextButton {
                    id: inner
                    objectName: "hero-subtitle-link"
                    anchors.fill: parent
                    size: KitEnums.AppButtonSize.large
                    label: link.text
                    onPressed: link.tapped()
                }
            }
        }
    }
    Loader {
        id: button
        active: link.linked
        visible: link.linked
        anchors.horizontalCenter: parent.horizontalCenter
        sourceComponent: link.sectionId !== "" ? sectionButton : plainButton
    }
}
