import QtQuick

// The gate's pill button: Enter, Return, Space and Select activate it; the
// border lights while it has the keyboard focus or the pointer is over it.
Rectangle {
    id: button

    property string label: ""
    property bool primary: false
    signal pressed()

    readonly property bool highlighted: activeFocus || hover.hovered
    implicitWidth: Math.max(44, text.implicitWidth + 44)
    implicitHeight: Math.max(44, text.implicitHeight + 24)
    radius: 24
    color: primary ? "#9184D9" : "#1AFFFFFF"
    border.width: 2
    border.color: highlighted ? "#B5ABFC" : "transparent"
    activeFocusOnTab: true

    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.onPressAction: button.pressed()

    Text {
        id: text
        anchors.centerIn: parent
        text: button.label
        textFormat: Text.PlainText
        color: button.primary ? "#10111B" : "white"
        font.pixelSize: 15
        font.weight: Font.DemiBold
        Accessible.ignored: true
    }
    HoverHandler { id: hover; cursorShape: Qt.PointingHandCursor }
    TapHandler { onTapped: button.pressed() }
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space
                || event.key === Qt.Key_Select) {
            event.accepted = true
            button.pressed()
        }
    }
}
