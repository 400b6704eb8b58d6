import QtQuick
import Velnoria
import Velnoria.Core

// The dialog card: a centred title, a message, and the action buttons; the
// whole scrolls when the message is taller than the window.
FocusScope {
    id: dialog

    property AppModalRoute route

    implicitHeight: column.implicitHeight + KitMetrics.modal.dialogPaddingTop + KitMetrics.modal.dialogPaddingBottom
    Accessible.role: Accessible.Dialog
    Accessible.name: route ? route.title : ""

    AppModalSurface {
        anchors.fill: parent
        radius: Theme.dialogCornerRadius

        Flickable {
            anchors.fill: parent
            contentWidth: width
            contentHeight: dialog.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds

            Column {
                id: column
                x: KitMetrics.modal.dialogPaddingH
                y: KitMetrics.modal.dialogPaddingTop
                width: parent.width - 2 * KitMetrics.modal.dialogPaddingH

                KitText {
                    width: parent.width
                    text: dialog.route ? dialog.route.title : ""
                    color: AppModalTokens.text
                    font.pixelSize: KitMetrics.typography.titleMedium
                    font.weight: Font.DemiBold
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                Item {
                    width: 1
                    height: KitMetrics.modal.dialogTitleGap
                }
                KitText {
                    width: parent.width
                    text: dialog.route ? dialog.route.message : ""
                    color: AppModalTokens.secondaryText
                    font.pixelSize: KitMetrics.typography.bodyMedium
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                }
                Item {
                    width: 1
                    visible: actions.count > 0
                    height: KitMetrics.modal.dialogActionsGap
                }
                AppDialogActions {
                    id: actions
                    width: parent.width
                    route: dialog.route
                    visible: count > 0
                }
            }
        }
    }
}
