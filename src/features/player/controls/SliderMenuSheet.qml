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
        // At the start and the end of the reading direction, each.
        KitText {
            id: titleText
            objectName: "slider-sheet-title"
            anchors.left: parent.left
            anchors.leftMargin: 4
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

        // Keyboard focus shows the kit's frame round the whole slider.
        readonly property bool focusHighlight: activeFocus && InputModality.isKeyDriven
        FocusFrameOverlay {
            objectName: "focusFrame"
            shown: slider.focusHighlight
            radius: FocusKit.metrics.itemFrameRadius
        }

        // The track runs between the thumb's centres at either end, so the
        // filled part (from the start of the reading direction: the left,
        // the right in Persian) ends under the thumb's centre.
        background: Item {
            x: slider.leftPadding + slider.handle.width / 2
            y: slider.topPadding + slider.availableHeight / 2 - height / 2
            width: slider.availableWidth - slider.handle.width
            height: 4
            Rectangle {
                anchors.fill: parent
                radius: 2
                color: Qt.rgba(AppModalTokens.text.r, AppModalTokens.text.g, AppModalTokens.text.b, 0.24)
            }
            Rectangle {
                objectName: "slider-sheet-fill"
                x: slider.mirrored ? slider.visualPosition * parent.width : 0
                width: (slider.mirrored ? 1 - slider.visualPosition : slider.visualPosition) * parent.width
                height: parent.height
                radius: 2
                color: Theme.primary
            }
        }
        handle: Rectangle {
            objectName: "slider-sheet-thumb"
            x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
            y: slider.topPadding + slider.availableHeight / 2 - height / 2
            width: 20
            height: 20
            radius: 10
            color: "white"
            border.width: 1
            border.color: Qt.rgba(0, 0, 0, 0.16)
        }
    }
}
