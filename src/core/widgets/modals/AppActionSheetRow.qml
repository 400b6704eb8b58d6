import QtQuick
import Velnoria
import Velnoria.Core

// A row of an action sheet or a popup menu: focusable, hoverable, pressable,
// with an optional leading icon and trailing element. The highlight follows
// whichever came last of keyboard focus and hover, so moving the mouse off
// the focused row clears it while the row keeps the focus. `enabled: false`
// stands for a row without an action.
Item {
    id: row

    property string label: ""
    property string icon: ""
    property bool destructive: false
    property bool bold: false
    property bool centered: false
    property bool selected: false
    property Component trailing: null
    property bool autofocus: false

    signal tapped()

    property bool highlighted: false
    readonly property color contentColor: destructive ? AppModalTokens.error : AppModalTokens.text

    implicitWidth: text.implicitWidth + 2 * KitMetrics.row.paddingH
                   + (leadingIcon.visible ? leadingIcon.width + KitMetrics.row.iconGap : 0)
                   + (trailingItem.active ? trailingItem.width + KitMetrics.row.trailingGap : 0)
    implicitHeight: Math.max(KitMetrics.row.minHeight,
                             Math.max(text.height, trailingItem.height, leadingIcon.height) + 2 * KitMetrics.row.paddingV)
    opacity: enabled ? 1 : KitMetrics.row.disabledOpacity
    activeFocusOnTab: enabled
    focus: autofocus && enabled

    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.checkable: selected
    Accessible.checked: selected
    Accessible.onPressAction: if (row.enabled) row.tapped()

    onActiveFocusChanged: highlighted = activeFocus && InputModality.isKeyDriven
    Keys.onPressed: (event) => {
        if (DpadKeys.isActivation(event.key, event.modifiers)) {
            event.accepted = true
            if (!event.isAutoRepeat) row.tapped()
        }
    }

    Rectangle {
        anchors.fill: parent
        color: row.highlighted || area.pressed ? AppModalTokens.divider : "transparent"
    }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: row.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
        onContainsMouseChanged: row.highlighted = containsMouse
        onClicked: row.tapped()
    }

    Row {
        id: layout
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: KitMetrics.row.paddingH
        anchors.rightMargin: KitMetrics.row.paddingH
        anchors.verticalCenter: parent.verticalCenter
        spacing: 0

        KitIcon {
            id: leadingIcon
            objectName: "row-icon"
            anchors.verticalCenter: parent.verticalCenter
            visible: row.icon !== ""
            name: row.icon
            size: KitMetrics.row.iconSize
            color: row.contentColor
        }
        Item {
            width: leadingIcon.visible ? KitMetrics.row.iconGap : 0
            height: 1
        }
        KitText {
            id: text
            anchors.verticalCenter: parent.verticalCenter
            width: layout.width - (leadingIcon.visible ? leadingIcon.width + KitMetrics.row.iconGap : 0)
                   - (trailingItem.active ? trailingItem.width + KitMetrics.row.trailingGap : 0)
            text: row.label
            color: row.contentColor
            font.pixelSize: KitMetrics.row.fontSize
            font.weight: row.bold ? Font.DemiBold : Font.Normal
            horizontalAlignment: row.centered ? Text.AlignHCenter : Text.AlignLeft
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
        Item {
            width: trailingItem.active ? KitMetrics.row.trailingGap : 0
            height: 1
        }
        Loader {
            id: trailingItem
            anchors.verticalCenter: parent.verticalCenter
            active: row.trailing !== null
            sourceComponent: row.trailing
        }
    }
}
