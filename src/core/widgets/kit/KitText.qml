import QtQuick
import Velnoria
import Velnoria.Core

// Text of the kit: always plain (titles and messages come from outside), in
// the language's font, in the surroundings' text colour unless told.
Text {
    textFormat: Text.PlainText
    color: palette.windowText
    font.family: Theme.fontFamily !== "" ? Theme.fontFamily : Qt.application.font.family
    verticalAlignment: Text.AlignVCenter
}
