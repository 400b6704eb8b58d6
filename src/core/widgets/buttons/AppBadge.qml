import QtQuick
import Velnoria
import Velnoria.Core

// A quiet pill with a short text, sized to its content.
Rectangle {
    id: badge

    property string text: ""

    implicitWidth: label.implicitWidth + 2 * KitMetrics.badge.paddingH
    implicitHeight: label.implicitHeight + 2 * KitMetrics.badge.paddingV
    radius: height / 2
    color: Theme.badgeFill
    border.width: 1
    border.color: Theme.badgeBorder

    Accessible.role: Accessible.StaticText
    Accessible.name: text

    KitText {
        id: label
        anchors.centerIn: parent
        text: badge.text
        color: Theme.badgeText
        font.pixelSize: KitMetrics.badge.fontSize
        font.weight: Font.DemiBold
        Accessible.ignored: true
    }
}
