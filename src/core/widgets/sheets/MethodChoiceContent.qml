import QtQuick
import Velnoria
import Velnoria.Core

// How to do something: a switch to remember the choice over one row per
// option; a tap closes the sheet with {value, remember}.
Column {
    id: methodSheet

    property AppModalRoute modalRoute: null
    property string title: ""
    property var options: []
    property string rememberLabel: ""
    property bool remember: false

    readonly property var m: ChromeRules.metrics

    palette.windowText: AppModalTokens.text

    SheetHeading {
        width: methodSheet.width
        text: methodSheet.title
    }
    Item { width: 1; height: methodSheet.m.headingGap }

    MediaFocusable {
        id: rememberRow
        objectName: "method-remember"
        width: methodSheet.width
        height: Math.max(rememberText.implicitHeight, toggle.implicitHeight) + 2 * methodSheet.m.tilePaddingV
        radius: methodSheet.m.groupRadius
        semanticLabel: methodSheet.rememberLabel
        Accessible.role: Accessible.CheckBox
        Accessible.checkable: true
        Accessible.checked: methodSheet.remember
        onTapped: methodSheet.remember = !methodSheet.remember

        KitText {
            id: rememberText
            anchors.left: parent.left
            anchors.right: toggle.left
            anchors.leftMargin: methodSheet.m.tilePaddingH
            anchors.rightMargin: methodSheet.m.tilePaddingH
            anchors.verticalCenter: parent.verticalCenter
            text: methodSheet.rememberLabel
            color: AppModalTokens.text
            font.pixelSize: KitMetrics.typography.bodyLarge
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
            Accessible.ignored: true
        }
        ChoiceSwitch {
            id: toggle
            objectName: "method-remember-switch"
            anchors.right: parent.right
            anchors.rightMargin: methodSheet.m.tilePaddingH
            anchors.verticalCenter: parent.verticalCenter
            checked: methodSheet.remember
        }
    }
    Item { width: 1; height: methodSheet.m.headingGap }

    SheetGroup {
        width: methodSheet.width
        Repeater {
            model: methodSheet.options
            delegate: SheetListTile {
                required property var modelData
                required property int index
                objectName: "method-option-" + index
                width: methodSheet.width
                icon: modelData.icon
                title: modelData.label
                onTapped: methodSheet.modalRoute.pop(MethodChoices.result(modelData.value, methodSheet.remember))
            }
        }
    }
}
