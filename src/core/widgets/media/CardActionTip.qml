import QtQuick
import QtQuick.Controls.Basic
import Velnoria.Core

// The tooltip of a card action, over the action it names after the usual
// delay. CardActionGroup loads it by address while the pointer rests on an
// action, so a screen of cards does not load the Controls module for
// tooltips nobody has asked for.
Item {
    id: tip

    property string text: ""

    ToolTip {
        objectName: "cardActionTip"
        visible: true
        delay: Theme.tooltipDelayMs
        text: tip.text
    }
}
