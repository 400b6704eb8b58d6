import QtQuick
import Velnoria
import Velnoria.Core

// Text of the kit: always plain (titles and messages come from outside), in
// the language's font, in the surroundings' text colour unless told. Its
// size is the desktop size: on a television it shows that size times the
// text scale, with no multiplier at the call site.
Text {
    textFormat: Text.PlainText
    color: palette.windowText
    font.family: Theme.fontFamily !== "" ? Theme.fontFamily : Qt.application.font.family
    verticalAlignment: Text.AlignVCenter
    KitTextScale.enabled: true
    // A line height as a multiple of the font size, the way the designs give
    // it; Qt's own proportional mode multiplies the font's line spacing,
    // which is already taller than the size. Zero keeps the font's spacing.
    property real lineHeightFactor: 0
    lineHeightMode: lineHeightFactor > 0 ? Text.FixedHeight : Text.ProportionalHeight
    lineHeight: lineHeightFactor > 0 ? lineHeightFactor * font.pixelSize : 1
}
