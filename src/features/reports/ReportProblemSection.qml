import QtQuick
import Velnoria
import Velnoria.Core

// The last row of a detail page: opens the problem report for its title.
MediaFocusable {
    id: row

    property string mediaId: ""

    width: parent ? parent.width : 0
    height: 72
    radius: 14
    semanticLabel: L10n.reportTitle + ". " + L10n.reportRowLine
    onTapped: ModalController.showAppSheet(sheet, { title: L10n.reportTitle, properties: { mediaId: row.mediaId } })

    Component { id: sheet; MediaReportSheet {} }

    Row {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 16
        KitIcon { name: "flag"; size: 24; anchors.verticalCenter: parent.verticalCenter }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 24 - 18 - 32
            KitText { width: parent.width; text: L10n.reportTitle; font.weight: Font.DemiBold; horizontalAlignment: Text.AlignLeft }
            KitText { width: parent.width; text: L10n.reportRowLine; opacity: 0.6; font.pixelSize: 12; horizontalAlignment: Text.AlignLeft }
        }
        DirectionalChevron { size: 18; anchors.verticalCenter: parent.verticalCenter }
    }
}
