import QtQuick
import Velnoria
import Velnoria.Core

// Where an artist's popular tracks would be when the service has none.
Column {
    topPadding: 20
    bottomPadding: 20
    spacing: 8
    KitIcon {
        name: "musicOff"
        size: 36
        color: Theme.textColor
        opacity: 0.3
        anchors.horizontalCenter: parent.horizontalCenter
    }
    KitText {
        objectName: "noTracks"
        anchors.horizontalCenter: parent.horizontalCenter
        text: L10n.detailNoTracksYet
        textFormat: Text.PlainText
        color: Theme.textColor
    }
}
