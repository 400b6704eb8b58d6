import QtQuick
import Velnoria
import Velnoria.Core

// The signed-in user's round avatar: the picture when the session has one,
// the artwork generated from the session's seed while it loads, when it
// fails and when there is none (no load is started for an empty address).
ArtworkImage {
    property string placeholderGlyph: ""
    circle: true
    artSeed: AuthController.artSeed
    artworkUrl: AuthController.avatarUrl
    placeholderIcon: placeholderGlyph
}
