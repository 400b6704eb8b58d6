import QtQuick
import Velnoria
import Velnoria.Core

// Whether a Telegram chat is linked, to whom and since when, with the one
// action that fits: connect, disconnect or retry.
Item {
    id: row

    readonly property TelegramConnectionController controller: TelegramConnectionController {}
    readonly property int state_: controller.state

    implicitHeight: column.implicitHeight + 24
    height: implicitHeight
    Component.onDestruction: controller.dispose()

    function connect() {
        ModalController.showAppSheet(connectSheet, { title: L10n.telegramConnectTitle }).then(function (linked) {
            row.controller.connectFinished(linked === true)
        })
    }
    function disconnect() {
        ModalController.showAppDialog({
            title: L10n.telegramDisconnectTitle,
            message: L10n.telegramDisconnectMessage,
            actions: [
                { label: L10n.settingsCancel, isPrimary: true, onPressed: function (dialog) { dialog.pop(false) } },
                { label: L10n.telegramDisconnect, destructive: true, onPressed: function (dialog) { dialog.pop(true) } }
            ]
        }).then(function (confirmed) { if (confirmed === true) row.controller.confirmDisconnect() })
    }

    Column {
        id: column
        x: 16
        y: 12
        width: parent.width - 32
        spacing: 6
        Row {
            width: parent.width
            spacing: 16
            KitIcon { name: "sendFilled"; size: 22; Accessible.ignored: true; anchors.verticalCenter: parent.verticalCenter }
            Column {
                width: parent.width - 38
                Accessible.role: Accessible.Grouping
                KitText { width: parent.width; text: L10n.telegramRowTitle; font.weight: Font.DemiBold; horizontalAlignment: Text.AlignLeft }
                KitText {
                    objectName: "telegram-row-status"
                    width: parent.width
                    text: row.controller.statusLine
                    textFormat: Text.PlainText
                    opacity: 0.7
                    font.pixelSize: 13
                    horizontalAlignment: Text.AlignLeft
                }
                KitText {
                    objectName: "telegram-row-since"
                    width: parent.width
                    visible: text !== ""
                    text: row.controller.sinceLine
                    textFormat: Text.PlainText
                    opacity: 0.6
                    font.pixelSize: 12
                    horizontalAlignment: Text.AlignLeft
                }
            }
        }
        Item {
            width: parent.width
            height: action.item ? action.item.height : 0
            // The action is built anew for every state, and a reload (after
            // the connect sheet, a disconnect, a retry) passes through one
            // without any: the focus the old button had waits on this loader
            // and goes on to the next button.
            Loader {
                id: action
                anchors.right: parent.right
                onLoaded: if (activeFocus) item.forceActiveFocus()
                sourceComponent: row.state_ === TelegramConnectionEnums.NotConnected ? connectButton
                               : row.state_ === TelegramConnectionEnums.Connected ? disconnectButton
                               : row.state_ === TelegramConnectionEnums.Failed ? retryButton : null
            }
        }
    }
    Component { id: connectSheet; TelegramConnectSheet {} }
    Component {
        id: connectButton
        AppButton {
            objectName: "telegram-row-connect"
            label: L10n.telegramConnect
            semanticLabel: L10n.telegramConnectTitle
            onPressed: row.connect()
        }
    }
    Component {
        id: disconnectButton
        AppButton {
            objectName: "telegram-row-disconnect"
            label: L10n.telegramDisconnect
            semanticLabel: L10n.telegramDisconnectLabel
            style: KitEnums.AppButtonStyle.destructive
            loading: row.controller.disconnecting
            onPressed: row.disconnect()
        }
    }
    Component {
        id: retryButton
        AppRetryButton { objectName: "telegram-row-retry"; onPressed: row.controller.reload() }
    }
}
