import QtQuick

// The gate's pill button: Enter, Return, Space and Select activate it; the
// border lights while it has the keyboard focus or the pointer is over it.
// `primary` picks the gate's two styles; the update screen sets its own.
Rectangle {
    id: button

    property string label: ""
    property bool primary: false
    property color background: primary ? "#9184D9" : "#1AFFFFFF"
    property color foreground: primary ? "#10111B" : "white"
    property color borderColor: "transparent"
    property color highlightBorderColor: "#B5ABFC"
    property bool expand: false
    property string hint: ""
    property int fontSize: 15
    property int fontWeight: Font.DemiBold
    signal pressed()

    readonly property bool highlighted: activeFocus || hover.hovered
    implicitWidth: Math.max(44, text.implicitWidth + 44)
    implicitHeight: Math.max(44, text.implicitHeight + 24)
    width: expand && parent ? parent.width : implicitWidth
    radius: 24
    color: background
    border.width: 2
    border.color: highlighted ? highlightBorderColor : borderColor
    activeFocusOnTab: true

    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.description: hint
    Accessible.onPressAction: button.pressed()

    Text {
        id: text
        anchors.centerIn: parent
        text: button.label
        textFormat: Text.PlainText
        color: button.foreground
        font.pixelSize: button.fontSize
        font.weight: button.fontWeight
        Accessible.ignored: true
    }
    HoverHandler { id: hover; cursorShape: Qt.PointingHandCursor }
    TapHandler { onTapped: button.pressed() }
    // Game pad A is not listed: no key event for it reaches a Qt 6.4 application on Linux.
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space
                || event.key === Qt.Key_Select) {
            event.accepted = true
            button.pressed()
        }
    }
}
