import QtQuick
import Velnoria
import Velnoria.Core

// Keeps its content's size and place while busy: the content turns invisible
// and stops taking input, and a spinner sits over its centre.
Item {
    id: swap

    property bool loading: false
    property real spinnerRadius: 9
    property color color: palette.windowText
    default property alias content: inner.data

    implicitWidth: inner.childrenRect.width
    implicitHeight: inner.childrenRect.height

    Item {
        id: inner
        anchors.fill: parent
        opacity: swap.loading ? 0 : 1
        enabled: !swap.loading
    }

    KitSpinner {
        objectName: "spinner"
        anchors.centerIn: parent
        radius: swap.spinnerRadius
        color: swap.color
        visible: swap.loading
    }
}
