import QtQuick
import QtQuick.Window
import Velnoria.Core

Window {
    id: root
    width: 1280
    height: 800
    visible: true
    title: L10n.appWindowTitle
    color: Theme.background

    // The location asked for on the command line; the router takes it over.
    property string initialLocation: "/"

    Item {
        id: page
        anchors.fill: parent
        // Persian mirrors every layout below the root.
        LayoutMirroring.enabled: L10n.rightToLeft
        LayoutMirroring.childrenInherit: true

        Text {
            anchors.centerIn: parent
            text: L10n.appWindowTitle
            color: Theme.textColor
            font.family: Theme.fontFamily
            font.pixelSize: 48
            font.letterSpacing: L10n.rightToLeft ? 0 : 8
            textFormat: Text.PlainText
        }
    }
}
