import QtQuick
import Velnoria
import Velnoria.Core

// A small red count. It never grows with the text scale and adds nothing for
// screen readers: the icon button it sits on reports the count.
Rectangle {
    id: badge

    property int count: 0
    // Whether it sits on a dark background (the red differs slightly).
    property bool darkContext: Theme.dark

    implicitWidth: Math.max(KitMetrics.badge.countMinSize, label.implicitWidth + 2 * KitMetrics.badge.countPaddingH)
    implicitHeight: Math.max(KitMetrics.badge.countMinSize, label.implicitHeight + 2 * KitMetrics.badge.countPaddingV)
    radius: KitMetrics.badge.countRadius
    color: KitMetrics.destructiveColor(darkContext)
    Accessible.ignored: true

    // A plain Text, not the kit's: the kit's text grows with the
    // television text scale and this one must not.
    Text {
        id: label
        objectName: "countText"
        anchors.centerIn: parent
        textFormat: Text.PlainText
        verticalAlignment: Text.AlignVCenter
        font.family: Theme.fontFamily !== "" ? Theme.fontFamily : Qt.application.font.family
        // A left-to-right mark keeps "99+" in that order inside Persian text.
        text: "\u200E" + KitMetrics.countBadgeText(badge.count)
        color: "white"
        font.pixelSize: KitMetrics.badge.countFontSize
        font.weight: Font.Bold
        // Line height as a multiple of the font size, not of the font's own
        // line spacing.
        lineHeightMode: Text.FixedHeight
        lineHeight: KitMetrics.badge.countFontSize * KitMetrics.badge.countLineHeight
        horizontalAlignment: Text.AlignHCenter
    }
}
