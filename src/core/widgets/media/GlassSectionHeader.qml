import QtQuick
import QtQuick.Layouts
import Velnoria
import Velnoria.Core

// The title row above a rail or section, with an optional action chip (shown
// only when `actionLabel` is set and `actionEnabled`): a link carries a
// chevron pointing on in the reading direction, a destructive chip is drawn
// red. A press records the chip as where a download's dot flies from, in
// case the action starts one, before `action` fires.
Item {
    id: header

    enum ActionRole { Link, Action, Destructive }

    property string title: ""
    property string actionLabel: ""
    property bool actionEnabled: false
    property int role: GlassSectionHeader.ActionRole.Link
    property real leftPadding: 0
    property real rightPadding: 0
    property real topPadding: 0
    property real bottomPadding: 0

    signal action()

    readonly property bool showsAction: actionLabel !== "" && actionEnabled

    implicitHeight: row.implicitHeight + topPadding + bottomPadding

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: header.leftPadding
        anchors.rightMargin: header.rightPadding
        anchors.topMargin: header.topPadding
        anchors.bottomMargin: header.bottomPadding
        spacing: FocusKit.metrics.headerGap

        KitText {
            objectName: "headerTitle"
            text: header.title
            color: Theme.textColor
            elide: Text.ElideRight
            maximumLineCount: 1
            horizontalAlignment: Text.AlignLeft
            font.pixelSize: FocusKit.metrics.titleLargeSize
            font.weight: FocusKit.metrics.titleWeight
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
        }

        Item {
            id: chipBox
            visible: header.showsAction
            implicitWidth: Math.min(chip.implicitWidth,
                                    (header.Window.width > 0 ? header.Window.width : header.width)
                                    * FocusKit.metrics.headerChipMaxFraction)
            implicitHeight: chip.implicitHeight
            Layout.alignment: Qt.AlignVCenter

            AppChip {
                id: chip
                objectName: "headerChip"
                anchors.fill: parent
                label: header.actionLabel
                leading: header.role === GlassSectionHeader.ActionRole.Link ? "forward" : ""
                destructive: header.role === GlassSectionHeader.ActionRole.Destructive
                onPressed: {
                    DownloadBulb.captureOrigin(chip)
                    header.action()
                }
            }
        }
    }
}
