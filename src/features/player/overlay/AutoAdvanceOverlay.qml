import QtQuick
import Velnoria
import Velnoria.Core

// The next-episode countdown in the skip slot. Play Now takes the focus, so a
// keyboard user who does nothing lands on it.
FocusScope {
    id: card
    objectName: "auto-advance-overlay"

    property int seconds: 0
    property string label: ""
    signal playNow()
    signal cancel()

    // At most 260 wide: the two buttons share the room inside the insets.
    implicitWidth: 260
    implicitHeight: panelColumn.implicitHeight + 32

    Rectangle {
        anchors.fill: parent
        radius: 16
        color: "#CC1D1F2C"
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.14)
    }
    Column {
        id: panelColumn
        x: 16
        y: 16
        width: parent.width - 32
        spacing: 0
        KitText {
            objectName: "auto-advance-seconds"
            // Western digits in both languages: a plain number, not the language's.
            text: L10n.texts.playerOverlayNextEpisodeIn(card.seconds)
            textFormat: Text.PlainText
            color: Qt.rgba(1, 1, 1, 0.7)
        }
        Item { width: 1; height: 4 }
        KitText {
            width: parent.width
            text: card.label
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: 15
            font.weight: Font.DemiBold
            color: "white"
        }
        Item { width: 1; height: 12 }
        Row {
            spacing: 8
            AppButton {
                id: cancelButton
                objectName: "auto-advance-cancel"
                label: L10n.playerOverlayCancel
                semanticLabel: L10n.playerOverlayCancelAutoAdvance
                style: KitEnums.AppButtonStyle.secondary
                width: (panelColumn.width - 8) / 2
                onPressed: card.cancel()
                KeyNavigation.right: playNowButton
            }
            AppButton {
                id: playNowButton
                objectName: "auto-advance-play-now"
                label: L10n.playerOverlayPlayNow
                semanticLabel: L10n.playerOverlayPlayNextNow
                style: KitEnums.AppButtonStyle.primary
                width: (panelColumn.width - 8) / 2
                focus: true
                onPressed: card.playNow()
                KeyNavigation.left: cancelButton
            }
        }
    }
    Component.onCompleted: playNowButton.forceActiveFocus()
}
