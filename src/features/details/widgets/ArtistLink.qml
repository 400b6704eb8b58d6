import QtQuick
import Velnoria
import Velnoria.Core

// The artist's round picture, name and a chevron; opens the artist.
FocusScope {
    id: link
    objectName: "artist-link"

    property var artist: undefined
    property var detailSectionId: "artist-link"

    signal tapped()

    height: 64
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: L10n.texts.detailArtistLabel(artist ? artist.title : "")

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: link.activeFocus ? Qt.rgba(Theme.textColor.r, Theme.textColor.g, Theme.textColor.b, 0.08) : "transparent"
        border.width: link.activeFocus && InputModality.isKeyDriven ? Theme.focusRingWidth : 0
        border.color: Theme.accent
    }
    ArtworkImage {
        id: picture
        anchors.left: parent.left
        anchors.leftMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        width: 48
        height: 48
        circle: true
        borderRadius: 24
        // The placeholder of the art seed alone: the row leads to the
        // artist, it does not show the artist's picture.
        artSeed: link.artist ? link.artist.artSeed : 0
        // The generated picture of the art seed alone: the link stands for
        // the artist, not for one of their photos.
        artworkUrl: ""
        placeholderIcon: "person"
    }
    KitText {
        anchors.left: picture.right
        anchors.leftMargin: 12
        anchors.right: parent.right
        anchors.rightMargin: 40
        horizontalAlignment: Text.AlignLeft
        anchors.verticalCenter: parent.verticalCenter
        text: link.artist ? link.artist.title : ""
        textFormat: Text.PlainText
        elide: Text.ElideRight
        color: Theme.textColor
        font.weight: Font.DemiBold
    }
    DirectionalChevron {
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
    }
    MouseArea { anchors.fill: parent; onClicked: link.tapped() }
    Keys.onPressed: (event) => {
        if (!DpadKeys.isActivation(event.key, event.modifiers)) return
        event.accepted = true
        if (!event.isAutoRepeat) link.tapped()
    }
}
