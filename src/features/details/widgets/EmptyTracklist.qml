import QtQuick
import Velnoria
import Velnoria.Core

// An album without tracks: its meta line, then a queue glyph over "No tracks
// yet", centred.
Column {
    id: empty

    // A `MetaLine`, or null for none.
    property Component metaLine: null

    spacing: 8

    Loader {
        anchors.left: parent.left
        active: empty.metaLine !== null
        visible: item !== null && item.shown
        width: item ? Math.min(item.implicitWidth, empty.width) : 0
        sourceComponent: empty.metaLine
    }
    Column {
        width: empty.width
        spacing: 8
        topPadding: 12
        bottomPadding: 12
        KitIcon {
            name: "listNotes"
            size: 32
            opacity: 0.4
            anchors.horizontalCenter: parent.horizontalCenter
        }
        KitText {
            objectName: "noTracks"
            anchors.horizontalCenter: parent.horizontalCenter
            text: L10n.detailNoTracksYet
            color: Qt.rgba(Theme.textColor.r, Theme.textColor.g, Theme.textColor.b, 0.6)
        }
    }
}
