import QtQuick
import Velnoria

// The line glyphs of media surfaces (kinds, the eye of the view count, the
// card actions), drawn from a 24-unit grid so they stay sharp at any size.
// `filled` glyphs are painted solid; `mirrored` flips a glyph for
// right-to-left layouts (a chevron). Every glyph of one size and colour is
// one shared texture, so a screen of cards holds no buffer per glyph. Like
// every C++ item that does not ask for it, it stays out of the accessibility
// tree.
VectorGlyph {
    readonly property bool filled: name === "playSolid"

    color: palette.windowText
    implicitWidth: size
    implicitHeight: size
}
