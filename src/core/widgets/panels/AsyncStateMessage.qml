import QtQuick
import Velnoria
import Velnoria.Core

// The built-in message of AsyncView: an icon, a title, a message and, when
// asked, a retry button.
Item {
    id: message

    property string icon: ""
    property string title: ""
    property string text: ""
    property bool showRetry: false
    signal retry()

    readonly property real naturalWidth: Math.max(KitMetrics.panel.messageIconSize, titleText.implicitWidth,
                                                  messageText.implicitWidth,
                                                  showRetry ? Theme.retryButtonWidth : 0)
    implicitWidth: naturalWidth + 2 * KitMetrics.panel.messagePadding
    implicitHeight: column.implicitHeight + 2 * KitMetrics.panel.messagePadding

    Column {
        id: column
        anchors.centerIn: parent
        width: Math.max(0, Math.min(message.naturalWidth, message.width - 2 * KitMetrics.panel.messagePadding))

        KitIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: message.icon
            size: KitMetrics.panel.messageIconSize
            color: Qt.rgba(Theme.onSurface.r, Theme.onSurface.g, Theme.onSurface.b, KitMetrics.panel.iconAlpha)
        }
        Item { width: 1; height: KitMetrics.panel.messageIconGap }
        KitText {
            id: titleText
            width: column.width
            text: message.title
            color: Theme.onSurface
            font.pixelSize: KitMetrics.typography.titleMedium
            font.weight: Font.Medium
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        Item { width: 1; height: KitMetrics.panel.messageTitleGap }
        KitText {
            id: messageText
            width: column.width
            text: message.text
            color: Qt.rgba(Theme.onSurface.r, Theme.onSurface.g, Theme.onSurface.b, KitMetrics.panel.messageAlpha)
            font.pixelSize: KitMetrics.typography.bodySmall
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        Item { width: 1; height: KitMetrics.panel.messageRetryGap; visible: message.showRetry }
        AppRetryButton {
            objectName: "stateRetry"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: message.showRetry
            width: Theme.retryButtonWidth
            onPressed: message.retry()
        }
    }
}
