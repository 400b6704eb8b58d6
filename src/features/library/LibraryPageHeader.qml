import QtQuick
import Velnoria
import Velnoria.Core

// The top of a library page: a toolbar (back button, then the actions at the
// trailing end) when there is anything to put in it, the title and a one-line
// subtitle.
Column {
    id: header

    property string title: ""
    property string subtitle: ""
    property string sectionId: ""
    property real horizontalPadding: 16
    property bool showBack: false
    // The buttons at the trailing end of the toolbar (one Row of them).
    property Component actions: null
    signal back()

    readonly property bool toolbarShown: showBack || actions !== null

    x: horizontalPadding
    width: parent ? parent.width - 2 * horizontalPadding : 0
    topPadding: toolbarShown ? 8 : 24

    SectionFocusScope {
        id: toolbar
        sectionId: header.sectionId
        visible: header.toolbarShown
        width: header.width
        height: visible ? 44 : 0

        SectionFocusItem {
            itemKey: "back"
            visible: header.showBack
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            AppIconButton {
                objectName: header.sectionId + ":back"
                icon: header.LayoutMirroring.enabled ? "chevronRight" : "chevronLeft"
                style: KitEnums.AppIconButtonStyle.glass
                label: L10n.libraryBack
                onPressed: header.back()
            }
        }
        Loader {
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            sourceComponent: header.actions
        }
    }
    Item { width: 1; height: header.toolbarShown && header.title !== "" ? 8 : 0 }
    KitText {
        width: header.width
        visible: header.title !== ""
        text: header.title
        textFormat: Text.PlainText
        font.pixelSize: 30
        font.weight: Font.Bold
        font.letterSpacing: -0.5
        maximumLineCount: 2
        wrapMode: Text.Wrap
        elide: Text.ElideRight
        horizontalAlignment: Text.AlignLeft
        Accessible.role: Accessible.Heading
    }
    Item { width: 1; height: header.subtitle !== "" && header.title !== "" ? 4 : 0 }
    KitText {
        width: header.width
        visible: header.subtitle !== ""
        text: header.subtitle
        textFormat: Text.PlainText
        opacity: 0.6
        elide: Text.ElideRight
        horizontalAlignment: Text.AlignLeft
    }
}
