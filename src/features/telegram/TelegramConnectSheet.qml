import QtQuick
import Velnoria
import Velnoria.Core

// One linking attempt: the code, the way to hand it to the bot, and the wait;
// it closes itself with true once the chat is linked. Closing it ends the
// attempt (no timer or answer outlives it).
Column {
    id: sheet

    property AppModalRoute modalRoute: null
    readonly property TelegramLinkController controller: TelegramLinkController {
        onLinked: if (sheet.modalRoute && !sheet.modalRoute.done) sheet.modalRoute.pop(true)
    }
    readonly property int phase: controller.phase

    spacing: 14
    palette.windowText: AppModalTokens.text
    Component.onCompleted: controller.restart()
    Component.onDestruction: controller.dispose()

    KitText {
        width: parent.width
        text: L10n.telegramIntro
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignLeft
    }
    // minting or linked
    StatusLine {
        objectName: "telegram-connect-minting"
        visible: sheet.phase === TelegramEnums.Minting || sheet.phase === TelegramEnums.Linked
        text: L10n.telegramPreparing
    }
    Column {
        width: parent.width
        spacing: 10
        visible: sheet.phase === TelegramEnums.Waiting && sheet.controller.hasCode
        AppButton {
            objectName: "telegram-connect-open"
            label: L10n.telegramOpen
            focus: parent.visible
            onPressed: sheet.controller.openLink()
        }
        KitText { text: L10n.telegramYourCode; opacity: 0.7; horizontalAlignment: Text.AlignLeft; width: parent.width }
        Row {
            spacing: 16
            TextEdit {
                objectName: "telegram-connect-code"
                anchors.verticalCenter: parent.verticalCenter
                text: sheet.controller.code
                readOnly: true
                selectByMouse: true
                textFormat: TextEdit.PlainText
                color: AppModalTokens.text
                font.pixelSize: 28
                font.bold: true
                font.letterSpacing: 4
                KitTextScale.enabled: true
                LayoutMirroring.enabled: false
                horizontalAlignment: TextEdit.AlignLeft
            }
            AppButton {
                objectName: "telegram-connect-copy"
                anchors.verticalCenter: parent.verticalCenter
                label: L10n.telegramCopyCode
                style: KitEnums.AppButtonStyle.secondary
                onPressed: sheet.controller.copyCode()
            }
        }
        KitText {
            objectName: "telegram-connect-hint"
            width: parent.width
            visible: text !== ""
            text: sheet.controller.hint
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            opacity: 0.8
            horizontalAlignment: Text.AlignLeft
        }
        StatusLine { objectName: "telegram-connect-waiting"; text: L10n.telegramWaiting }
    }
    Column {
        width: parent.width
        spacing: 10
        visible: sheet.phase === TelegramEnums.Expired || (sheet.phase === TelegramEnums.Waiting && !sheet.controller.hasCode)
        KitText { objectName: "telegram-connect-expired"; text: L10n.telegramExpired; horizontalAlignment: Text.AlignLeft }
        AppButton {
            objectName: "telegram-connect-new-code"
            label: L10n.telegramNewCode
            focus: parent.visible
            onPressed: sheet.controller.restart()
        }
    }
    Column {
        width: parent.width
        spacing: 10
        visible: sheet.phase === TelegramEnums.Failed
        KitText { objectName: "telegram-connect-failed"; text: L10n.telegramMintFailed; horizontalAlignment: Text.AlignLeft }
        AppRetryButton {
            objectName: "telegram-connect-retry"
            focus: parent.visible
            onPressed: sheet.controller.restart()
        }
    }

    component StatusLine: Row {
        property string text: ""
        spacing: 10
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        Accessible.description: text
        KitSpinner { width: 16; height: 16; anchors.verticalCenter: parent.verticalCenter; Accessible.ignored: true }
        KitText { text: parent.text; opacity: 0.8; Accessible.ignored: true; anchors.verticalCenter: parent.verticalCenter }
    }
}
