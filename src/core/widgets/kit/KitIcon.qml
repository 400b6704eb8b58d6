import QtQuick
import Velnoria

// A glyph of the kit's one set, drawn from a 24-unit grid so it stays sharp
// at every size and takes any colour. Glyphs that point along the reading
// direction follow the layout; `mirrored` can be set to say otherwise.
KitGlyph {
    color: palette.windowText
    mirrored: LayoutMirroring.enabled
    implicitWidth: size
    implicitHeight: size
}
