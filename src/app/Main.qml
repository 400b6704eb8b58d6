import QtQuick
import QtQuick.Window

Window {
    id: root
    width: 1280
    height: 800
    visible: true
    title: "VELNORIA"

    // The location asked for on the command line; the router takes it over.
    property string initialLocation: "/"
    color: "#0b0d12"

    Text {
        anchors.centerIn: parent
        text: "VELNORIA"
        color: "#f2f4f8"
        font.pixelSize: 48
        font.letterSpacing: 8
        textFormat: Text.PlainText
    }
}
