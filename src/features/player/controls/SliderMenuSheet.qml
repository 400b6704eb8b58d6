import QtQuick
import QtQuick.Controls
import Velnoria
import Velnoria.Core

// A titled slider whose value text is read out as it changes; every move
// reaches `changed` at once, not only at the end of a drag. Speed and volume
// open it with their own range, steps and format.
Column {
    id: sheet

    property AppModalRoute modalRoute: null
    property string title: ""
    property real value: 0
    property real from: 0
    property real to: 1
    // 0: continuous.
    property int divisions: 0
    // "speed" or "percent".
    property string format: "percent"
    property var onChanged: null

    readonly property string valueText: format === "speed" ? L10n.texts.speedMenuValue(slider.value)
                                                           : Math.round(slider.value * 100) + "%"
    palette.windowText: AppModalTokens.text
    spacing: 12

    Item {
        width: sheet.width
        height: titleText.implicitHeight
        KitText {
            id: titleText
            x: 4
            text: sheet.title
            font.pixelSize: 17
            font.weight: Font.DemiBold
        }
        KitText {
            objectName: "slider-sheet-value"
            anchors.right: parent.right
            anchors.rightMargin: 4
            text: sheet.valueText
            font.pixelSize: 17
            font.weight: Font.DemiBold
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
    Slider {
        id: slider
        objectName: "slider-sheet-slider"
        x: 4
        width: sheet.width - 8
        from: sheet.from
        to: sheet.to
        value: sheet.value
        stepSize: sheet.divisions > 0 ? (sheet.to - sheet.from) / sheet.divisions : 0
        snapMode: sheet.divisions > 0 ? Slider.SnapAlways : Slider.NoSnap
        focus: true
        Accessible.name: sheet.title
        onMoved: if (sheet.onChanged) sheet.onChanged(value)
    }
}
