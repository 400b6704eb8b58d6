import QtQuick
import Velnoria
import Velnoria.Core

// The queue's upcoming items: tap plays one (through the profile gate), the
// minus removes it.
Column {
    id: sheet
    objectName: "up-next-sheet"

    property AppModalRoute modalRoute: null
    required property PlayerOverlayModel model

    palette.windowText: AppModalTokens.text
    spacing: 8

    Connections {
        target: sheet.model
        function onQueuePlayStarted(from) { if (from === sheet && sheet.modalRoute) sheet.modalRoute.pop(null) }
    }

    SheetHeading {
        width: sheet.width
        text: L10n.playerControlsUpNextTitle
    }
    KitText {
        objectName: "up-next-empty"
        visible: Playback.upcomingQueue.length === 0
        topPadding: 24
        bottomPadding: 24
        text: L10n.playerControlsQueueEmpty
        opacity: 0.54
    }
    ListView {
        id: list
        visible: Playback.upcomingQueue.length > 0
        width: sheet.width
        height: Math.min(contentHeight, (sheet.Window.height || 800) / 2)
        clip: true
        model: Playback.upcomingQueue
        focus: true
        keyNavigationEnabled: true
        delegate: FocusScope {
            id: row
            required property var modelData
            required property int index
            objectName: modelData.id
            width: list.width
            height: 64
            activeFocusOnTab: true
            Accessible.role: Accessible.Button
            Accessible.name: modelData.title
            Keys.onPressed: (event) => {
                if (DpadKeys.isActivation(event.key, event.modifiers)) { event.accepted = true; if (!event.isAutoRepeat) row.play() }
                else if (event.key === Qt.Key_Delete) { event.accepted = true; sheet.model.removeFromQueue(row.index, row.modelData.id) }
            }
            function play() { sheet.model.playFromQueue(row.index, sheet) }
            Rectangle {
                anchors.fill: parent
                anchors.margins: 2
                radius: 12
                color: Theme.glassColor
                border.width: list.currentIndex === row.index && list.activeFocus && InputModality.isKeyDriven ? 2 : 0
                border.color: AppModalTokens.text
            }
            Column {
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 32 - removeButton.width
                KitText { width: parent.width; text: row.modelData.title; textFormat: Text.PlainText; elide: Text.ElideRight; maximumLineCount: 1 }
                KitText {
                    width: parent.width
                    text: FocusKit.displaySubtitle(row.modelData.subtitle, row.modelData.kind, L10n.localeName)
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    opacity: 0.6
                }
            }
            MouseArea { anchors.fill: parent; onClicked: row.play() }
            AppIconButton {
                id: removeButton
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                icon: "cancel"
                destructive: true
                label: L10n.texts.playerControlsRemoveFromQueue(row.modelData.title)
                onPressed: sheet.model.removeFromQueue(row.index, row.modelData.id)
            }
        }
    }
}
