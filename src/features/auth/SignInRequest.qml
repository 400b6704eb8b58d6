import QtQuick
import Velnoria
import Velnoria.Core

// What a page shows a guest when the service wants a signed-in user: a
// person glyph, the request and a primary "Sign In" without a glyph, as the
// library asks. The button takes the focus while the request shows.
Column {
    id: request

    property string title: ""
    property string message: ""
    property string actionLabel: L10n.hubSignIn
    signal signIn()

    spacing: 12

    KitIcon {
        anchors.horizontalCenter: parent.horizontalCenter
        name: "personCircle"
        size: 48
    }
    KitText {
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: request.title
        font.pixelSize: KitMetrics.typography.titleMedium
        font.weight: Font.DemiBold
    }
    KitText {
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        opacity: 0.7
        text: request.message
        font.pixelSize: KitMetrics.typography.bodyMedium
    }
    AppButton {
        objectName: request.objectName !== "" ? request.objectName + "-action" : ""
        anchors.horizontalCenter: parent.horizontalCenter
        label: request.actionLabel
        style: KitEnums.AppButtonStyle.primary
        focus: request.visible
        onPressed: request.signIn()
    }
}
