import QtQuick
import Velnoria
import Velnoria.Core

// The artist row as a focus section of its own: the page remembers it as
// the section left when it opens the artist, so Back comes to the row.
SectionFocusScope {
    id: section

    property var artist: undefined

    signal tapped()

    height: link.height

    SectionFocusItem {
        width: parent.width
        height: link.height
        itemKey: section.artist !== undefined ? section.artist.id : ""
        ArtistLink {
            id: link
            width: parent.width
            artist: section.artist
            onTapped: section.tapped()
        }
    }
}
