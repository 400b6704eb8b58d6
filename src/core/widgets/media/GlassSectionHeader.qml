import QtQuick
import QtQuick.Layouts
import Velnoria
import Velnoria.Core

// The title row above a rail or section, with an optional action chip (shown
// only when `actionLabel` is set and `actionEnabled`); a destructive chip is
// drawn red.
// `actionOrigin` holds the chip's scene rectangle when `action` fires, for
// animations that start from it.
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
    property rect actionOrigin: Qt.rect(0, 0, 0, 0)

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
                destructive: header.role === GlassSectionHeader.ActionRole.Destructive
                onPressed: {
                    const origin = chip.mapToItem(null, 0, 0)
                    header.actionOrigin = Qt.rect(origin.x, origin.y, chip.width, chip.height)
                    header.action()
                }
            }
        }
    }
}
