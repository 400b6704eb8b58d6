import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Shapes
import Velnoria
import Velnoria.Core

// A text field of the sign-in pages. With `obscurable` it is a password
// field: masked when created, never copied or cut, kept from predictive
// input, with an eye button that shows or hides the text.
TextField {
    id: field

    cursorDelegate: AppTextCursor {}

    property bool obscurable: false
    property bool obscured: true
    property string glyph: ""
    property real topRadius: 16
    property real bottomRadius: 16

    height: 52
    readonly property real leadingPad: glyph !== "" ? 44 : 14
    readonly property real trailingPad: obscurable ? 44 : 14
    leftPadding: L10n.rightToLeft ? trailingPad : leadingPad
    rightPadding: L10n.rightToLeft ? leadingPad : trailingPad
    // Set, the start of the line follows the layout: an empty field's caret
    // stands where its placeholder begins.
    horizontalAlignment: TextInput.AlignLeft
    color: Theme.textColor
    placeholderTextColor: Qt.rgba(Theme.textColor.r, Theme.textColor.g, Theme.textColor.b, 0.5)
    font.pixelSize: KitMetrics.typography.bodyLarge
    KitTextScale.enabled: true
    echoMode: obscurable && obscured ? TextInput.Password : TextInput.Normal
    inputMethodHints: obscurable ? (Qt.ImhSensitiveData | Qt.ImhNoPredictiveText | Qt.ImhHiddenText)
                                 : Qt.ImhNoAutoUppercase
    Accessible.name: placeholderText

    background: Item {
        // Its own top and bottom corners, so that the fields of a group read
        // as one block rounded only at its outer corners.
        Shape {
            objectName: "field-outline"
            anchors.fill: parent
            layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software
            layer.samples: 4
            layer.smooth: true
            ShapePath {
                strokeWidth: field.activeFocus ? 2 : 0
                strokeColor: field.activeFocus ? Theme.primary : "transparent"
                fillColor: Qt.rgba(Theme.textColor.r, Theme.textColor.g, Theme.textColor.b, 0.07)
                PathSvg {
                    path: KitMetrics.roundedRectPath(field.width, field.height, field.topRadius, field.bottomRadius)
                }
            }
        }
        KitIcon {
            visible: field.glyph !== ""
            anchors.verticalCenter: parent.verticalCenter
            x: L10n.rightToLeft ? parent.width - 14 - 20 : 14
            name: field.glyph
            size: 20
            opacity: 0.55
        }
    }

    MediaFocusable {
        objectName: "password-eye"
        visible: field.obscurable
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        width: 32
        height: 32
        radius: 16
        activeFocusOnTab: false
        semanticLabel: field.obscured ? L10n.authShowPassword : L10n.authHidePassword
        Accessible.checkable: true
        Accessible.checked: !field.obscured
        onTapped: field.obscured = !field.obscured
        KitIcon { anchors.centerIn: parent; name: field.obscured ? "eye" : "eyeOff"; size: 20; opacity: 0.7 }
    }
}
