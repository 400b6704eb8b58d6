import QtQuick
import Velnoria
import Velnoria.Core

// The empty or error panel of a page: icon, title, message and an optional
// action, as a card or a compact container, centred in its space. The action
// shows only with both a label and `actionEnabled` (an action to run).
Item {
    id: panel

    property string icon: ""
    property string title: ""
    property string message: ""
    property string actionLabel: ""
    // The action's glyph: a retry's unless the action goes somewhere else.
    property string actionIcon: "refresh"
    property bool actionEnabled: false
    property int variant: KitEnums.StatePanelVariant.card

    signal action()

    readonly property kitStatePanelMetrics metrics: KitMetrics.statePanel(variant)
    readonly property bool showAction: actionLabel !== "" && actionEnabled

    // From the content alone: the container's width follows the panel's.
    implicitWidth: container.naturalWidth + 2 * metrics.innerPadding + 2 * metrics.outerPaddingH
    implicitHeight: container.height + 2 * metrics.outerPaddingV

    Rectangle {
        id: container
        anchors.centerIn: parent
        // As wide as its longest line, never wider than the panel allows. The
        // lines are measured apart from the wrapped texts, whose implicit
        // width follows the width this sets.
        readonly property real naturalWidth: Math.max(panel.metrics.iconSize, Math.ceil(titleMetrics.advanceWidth),
                                                      Math.ceil(messageMetrics.advanceWidth),
                                                      panel.showAction ? actionButton.width : 0)
        TextMetrics { id: titleMetrics; font: titleText.font; text: panel.title }
        TextMetrics { id: messageMetrics; font: messageText.font; text: panel.message }
        width: Math.max(0, Math.min(naturalWidth, panel.width - 2 * panel.metrics.outerPaddingH
                                    - 2 * panel.metrics.innerPadding)) + 2 * panel.metrics.innerPadding
        height: column.implicitHeight + 2 * panel.metrics.innerPadding
        radius: panel.metrics.radius
        color: Theme.glassColor
        border.width: 1
        border.color: Theme.divider

        Column {
            id: column
            x: panel.metrics.innerPadding
            y: panel.metrics.innerPadding
            width: container.width - 2 * panel.metrics.innerPadding

            KitIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: panel.icon
                size: panel.metrics.iconSize
                color: Qt.rgba(Theme.onSurface.r, Theme.onSurface.g, Theme.onSurface.b, KitMetrics.panel.iconAlpha)
            }
            Item { width: 1; height: panel.metrics.iconGap }
            KitText {
                id: titleText
                width: parent.width
                text: panel.title
                color: Theme.onSurface
                font.pixelSize: KitMetrics.typography.titleMedium
                font.weight: Font.Medium
                horizontalAlignment: panel.metrics.titleCentered ? Text.AlignHCenter : Text.AlignLeft
                wrapMode: Text.Wrap
            }
            Item { width: 1; height: panel.metrics.titleGap }
            KitText {
                id: messageText
                width: parent.width
                text: panel.message
                color: Qt.rgba(Theme.onSurface.r, Theme.onSurface.g, Theme.onSurface.b, panel.metrics.messageAlpha)
                font.pixelSize: KitMetrics.typography.bodySmall
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
            }
            Item { width: 1; height: KitMetrics.panel.actionGap; visible: panel.showAction }
            AppRetryButton {
                id: actionButton
                objectName: "stateAction"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: panel.showAction
                retryLabel: panel.actionLabel
                icon: panel.actionIcon
                // The variant's width, wider for a label that would not fit
                // it (a Persian one) than to draw that label shrunk.
                width: Math.min(Math.max(panel.metrics.actionWidth, naturalWidth),
                                Math.max(panel.metrics.actionWidth, panel.width - 2 * panel.metrics.outerPaddingH
                                         - 2 * panel.metrics.innerPadding))
                onPressed: panel.action()
            }
        }
    }
}
