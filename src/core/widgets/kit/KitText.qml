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
}
