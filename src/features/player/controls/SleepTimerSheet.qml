import QtQuick
import Velnoria
import Velnoria.Core

// Off and four running times; the tick stays on what the controller holds
// while the sheet is up, so a timer that ends (or is set elsewhere) moves it
// at once. A tap sets the timer (none for Off) and closes the sheet.
Column {
    id: sheet
    objectName: "sleep-timer-sheet"

    property AppModalRoute modalRoute: null
    property QtObject controller: Playback
    // The row that takes the focus, fixed when the sheet opens: a tick that
    // moves later leaves the keys where they are.
    property int openedOn: -1
    Component.onCompleted: openedOn = controller.sleepTimerMinutes

    palette.windowText: AppModalTokens.text

    SheetHeading {
        width: sheet.width
        text: L10n.playerControlsSleepTimerTitle
    }
    Item { width: 1; height: ChromeRules.metrics.headingGap }

    SheetGroup {
        width: sheet.width
        Repeater {
            // Minutes; 0 is Off.
            model: [0, 15, 30, 45, 60]
            delegate: PickerCheckTile {
                required property int modelData
                required property int index
                objectName: "sleep-timer-" + modelData
                width: sheet.width
                title: modelData === 0 ? L10n.playerControlsOff : L10n.texts.playerControlsMinutes(modelData)
                // The controller reads 0 while no timer runs.
                selected: modelData === sheet.controller.sleepTimerMinutes
                focus: modelData === sheet.openedOn
                onTapped: {
                    sheet.controller.setSleepTimerMinutes(modelData)
                    if (sheet.modalRoute) sheet.modalRoute.pop(null)
                }
            }
        }
    }
}
