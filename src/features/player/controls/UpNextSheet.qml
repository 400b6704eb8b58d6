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
    // One focus section, its rows known by id: the row last focused is the
    // one focus comes back to when the list is built again or the sheet
    // reopened.
    SectionFocusScope {
        id: section
        visible: Playback.upcomingQueue.length > 0
        sectionId: "up-next-sheet"
        width: sheet.width
        height: visible ? list.height : 0
        focus: true
        ListView {
            id: list
            width: parent.width
            height: Math.min(contentHeight, (sheet.Window.height || 800) / 2)
            clip: true
            model: Playback.upcomingQueue
            focus: true
            keyNavigationEnabled: true
            boundsBehavior: Flickable.StopAtBounds
            onModelChanged: currentIndex = section.rememberedIndex(Playback.upcomingQueue.map(x => x.id))
            delegate: SectionFocusItem {
                id: row
                required property var modelData
                required property int index
                objectName: "up-next-" + modelData.id
                itemKey: modelData.id
                plain: false
                frameRadius: 12
                // The list clips: the frame goes round the row's own edge,
                // the tile standing that far inside it.
                frameInset: 0
                semanticLabel: modelData.title
                width: list.width
                height: 64 + 2 * FocusKit.metrics.frameInset
                onActivated: row.play()
                Keys.onDeletePressed: (event) => { event.accepted = true; sheet.model.removeFromQueue(row.index, row.modelData.id) }
                function play() { sheet.model.playFromQueue(row.index, sheet) }
                Rectangle {
                    id: tile
                    anchors.fill: parent
                    anchors.margins: FocusKit.metrics.frameInset
                    radius: 12 - FocusKit.metrics.frameInset
                    color: Theme.glassColor
                }
                Column {
                    anchors.left: tile.left
                    anchors.leftMargin: 16
                    anchors.verticalCenter: tile.verticalCenter
                    width: tile.width - 32 - removeButton.width
                    // Set, not left to the text: a Latin title in Persian
                    // would otherwise stand at the left.
                    KitText { objectName: "up-next-title"; width: parent.width; horizontalAlignment: Text.AlignLeft; text: row.modelData.title; textFormat: Text.PlainText; elide: Text.ElideRight; maximumLineCount: 1 }
                    KitText { width: parent.width; horizontalAlignment: Text.AlignLeft; text: FocusKit.displaySubtitle(row.modelData.subtitle || "", row.modelData.kind, L10n.localeName); textFormat: Text.PlainText; elide: Text.ElideRight; maximumLineCount: 1; opacity: 0.6 }
                }
                MouseArea { anchors.fill: parent; onClicked: row.play() }
                AppIconButton {
                    id: removeButton
                    anchors.right: tile.right
                    anchors.rightMargin: 8
                    anchors.verticalCenter: tile.verticalCenter
                    icon: "minusCircleFilled"
                    destructive: true
                    label: L10n.texts.playerControlsRemoveFromQueue(row.modelData.title)
                    onPressed: sheet.model.removeFromQueue(row.index, row.modelData.id)
                }
            }
        }
    }
}
