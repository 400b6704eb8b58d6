import QtQuick
import Velnoria
import Velnoria.Core

// A page with a title and a subtitle (the path asked for on Not Found) and a
// "Back" that pops when there is history, else goes home.
FocusScope {
    id: stub

    property string title: ""
    property string subtitle: ""

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 560)
        spacing: 0

        KitText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: stub.title
            textFormat: Text.PlainText
            font.pixelSize: 32
            wrapMode: Text.Wrap
        }
        Item { width: 1; height: 8 }
        KitText {
            objectName: "stub-subtitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: stub.subtitle
            textFormat: Text.PlainText
            opacity: 0.54
            font.pixelSize: 16
            wrapMode: Text.WrapAnywhere
        }
        Item { width: 1; height: 24 }
        AppButton {
            id: back
            objectName: "stub-back"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 160
            style: KitEnums.AppButtonStyle.secondary
            // The chevron points against the reading direction.
            icon: stub.LayoutMirroring.enabled ? "chevronRight" : "chevronLeft"
            label: L10n.shellBack
            focus: true
            onPressed: Navigation.appBack("/")
        }
    }
}
