import QtQuick
import Velnoria
import Velnoria.Core

// A round account picture: the network image of `url`, with the artwork
// generated from `seed` and a person glyph while it loads, when it fails and
// when there is no address.
ArtworkImage {
    property string url: ""
    property real seed: 0
    circle: true
    artSeed: seed
    artworkUrl: url
    placeholderIcon: "person"
}
