import QtQuick
import Velnoria
import Velnoria.Core

// The content of the picture sheet: the service's avatar packs, one section
// each, with the current picture ringed. A tile closes the sheet with
// { id, url } of its picture; a dismissal closes it with nothing.
Column {
    id: sheet

    property AppModalRoute modalRoute: null
    property string currentId: ""

    readonly property AvatarPickerModel model: AvatarPickerModel { currentId: sheet.currentId }
    Component.onCompleted: model.load()

    palette.windowText: AppModalTokens.text
    leftPadding: 20
    rightPadding: 20
    spacing: 16

    Item {
        width: sheet.width - 40
        height: 120
        visible: sheet.model.state === "loading"
        KitSpinner { anchors.centerIn: parent; radius: 14 }
    }
    Column {
        width: sheet.width - 40
        visible: sheet.model.state === "failed"
        spacing: 12
        KitText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            opacity: 0.7
            text: L10n.avatarPickerLoadFailed
        }
        AppRetryButton {
            objectName: "avatar-picker-retry"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 120
            retryLabel: L10n.accountEditRetry
            focus: sheet.model.state === "failed"
            onPressed: sheet.model.load()
        }
    }
    KitText {
        width: sheet.width - 40
        visible: sheet.model.state === "empty"
        horizontalAlignment: Text.AlignHCenter
        opacity: 0.7
        text: L10n.avatarPickerEmpty
    }
    Repeater {
        model: sheet.model.state === "ready" ? sheet.model.sections : []
        delegate: Column {
            required property var modelData
            required property int index
            width: sheet.width - 40
            spacing: 10
            KitText {
                width: parent.width
                text: modelData.name
                textFormat: Text.PlainText
                font.pixelSize: KitMetrics.typography.titleSmall
                font.weight: Font.DemiBold
            }
            Flow {
                width: parent.width
                spacing: 12
                Repeater {
                    model: modelData.avatars
                    delegate: MediaFocusable {
                        required property var modelData
                        objectName: "avatar-option-" + modelData.id
                        width: 64
                        height: 64
                        radius: 32
                        semanticLabel: modelData.label
                        Accessible.selectable: true
                        Accessible.selected: modelData.selected
                        focus: modelData.selected
                        onTapped: sheet.modalRoute.pop({ id: modelData.id, url: modelData.url })
                        AvatarImage {
                            anchors.fill: parent
                            url: modelData.url
                            seed: modelData.seed
                        }
                        Rectangle {
                            anchors.fill: parent
                            anchors.margins: -4
                            radius: width / 2
                            color: "transparent"
                            visible: modelData.selected
                            border.width: 3
                            border.color: Theme.accent
                        }
                    }
                }
            }
        }
    }
}
