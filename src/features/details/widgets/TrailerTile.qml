import QtQuick
import Velnoria
import Velnoria.Core

// A 16:9 tile of the trailer: artwork, play mark and its length.
FocusScope {
    id: tile

    property real artSeed: 0
    property string durationText: ""
    property var detailSectionId: "trailer"

    signal tapped()

    height: width * 9 / 16
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: durationText !== "" ? (L10n.detailPlayTrailer + (L10n.rightToLeft ? "، " : ", ") + durationText)
                                         : L10n.detailPlayTrailer

    ArtworkImage {
        anchors.fill: parent
        artSeed: tile.artSeed
        borderRadius: 12
    }
    TrailerPlayOverlay {}
    TrailerDurationBadge {
        visible: tile.durationText !== ""
        label: tile.durationText
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 8
    }
    Rectangle {
        anchors.fill: parent
        radius: 12
        color: "transparent"
        border.width: tile.activeFocus && InputModality.isKeyDriven ? Theme.focusRingWidth : 0
        border.color: Theme.accent
    }
    MouseArea { anchors.fill: parent; onClicked: tile.tapped() }
    Keys.onPressed: (event) => {
        if (!DpadKeys.isActivation(event.key, event.modifiers)) return
        event.accepted = true
        if (!event.isAutoRepeat) tile.tapped()
    }
}
