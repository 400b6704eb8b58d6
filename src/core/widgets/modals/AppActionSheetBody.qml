import QtQuick
import Velnoria
import Velnoria.Core

// An action sheet: a card of actions (scrolling when there are many) over a
// separate cancel card that always stays visible. Choosing an action closes
// the sheet first and then runs the action.
FocusScope {
    id: body

    property AppModalRoute route

    readonly property bool hasTitle: route !== null && route.hasTitle
    readonly property real radius: KitMetrics.modal.actionSheetRadius

    implicitHeight: column.implicitHeight + KitMetrics.modal.actionSheetGap + cancelCard.height
    focus: true

    function choose(action) {
        body.route.pop()
        if (action && typeof action.onSelected === "function") action.onSelected()
    }

    AppModalSurface {
        id: group
        width: parent.width
        height: Math.max(0, parent.height - KitMetrics.modal.actionSheetGap - cancelCard.height)
        radius: body.radius

        Flickable {
            anchors.fill: parent
            contentWidth: width
            contentHeight: column.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds

            Column {
                id: column
                width: parent.width

                Item {
                    visible: body.hasTitle
                    width: parent.width
                    height: visible ? title.implicitHeight + KitMetrics.modal.actionSheetTitlePaddingTop
                                      + KitMetrics.modal.actionSheetTitlePaddingBottom : 0
                    KitText {
                        id: title
                        x: KitMetrics.modal.actionSheetTitlePaddingH
                        y: KitMetrics.modal.actionSheetTitlePaddingTop
                        width: parent.width - 2 * KitMetrics.modal.actionSheetTitlePaddingH
                        text: body.route ? body.route.sheetTitle : ""
                        color: AppModalTokens.secondaryText
                        font.pixelSize: KitMetrics.typography.titleSmall
                        font.weight: Font.DemiBold
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                    }
                }

                Repeater {
                    model: body.route ? body.route.actions : []
                    delegate: Column {
                        id: entry
                        required property var modelData
                        required property int index
                        width: column.width

                        Rectangle {
                            visible: entry.index > 0 || body.hasTitle
                            width: parent.width
                            height: 1
                            color: AppModalTokens.divider
                        }
                        AppActionSheetRow {
                            width: parent.width
                            label: entry.modelData.label
                            icon: entry.modelData.icon !== undefined ? entry.modelData.icon : ""
                            destructive: entry.modelData.destructive === true
                            autofocus: entry.index === 0
                            onTapped: body.choose(entry.modelData)
                        }
                    }
                }
            }
        }
    }

    AppModalSurface {
        id: cancelCard
        y: parent.height - height
        width: parent.width
        height: cancelRow.implicitHeight
        radius: body.radius

        AppActionSheetRow {
            id: cancelRow
            objectName: "app-action-sheet-cancel"
            width: parent.width
            label: body.route ? body.route.cancelLabel : ""
            bold: true
            centered: true
            onTapped: body.route.pop()
        }
    }
}
