import QtQuick
import Velnoria
import Velnoria.Core

// The drag handle at the top of a sheet.
Rectangle {
    implicitWidth: AppModalTokens.grabberWidth
    implicitHeight: AppModalTokens.grabberHeight
    radius: AppModalTokens.grabberHeight / 2
    color: AppModalTokens.grabber
    Accessible.ignored: true
}
