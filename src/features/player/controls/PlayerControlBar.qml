import QtQuick
import Velnoria
import Velnoria.Core

// The top bar of both player bodies: the leading close button and, at the
// end, the actions that fit inline; the rest go to the "More options" menu.
// An action: { id, icon, label, selected (bool or undefined), enabled,
// primary, rank, run }.
FocusScope {
    id: bar

    property string leadingIcon: "chevronDown"
    property string leadingLabel: L10n.playerOverlayClosePlayer
    property var actions: []
    signal leadingPressed()

    readonly property real tap: Theme.minTapTarget
    readonly property var layout: PlayerRules.barLayout(actions.map(a => ({ id: a.id, primary: a.primary, rank: a.rank })),
                                                        width - 24, tap)
    function actionById(id) {
        for (let i = 0; i < actions.length; ++i)
            if (actions[i].id === id) return actions[i]
        return null
    }
    readonly property alias overflowMenu: menu

    implicitHeight: tap + 24

    // Left and right walk the bar's buttons where they lie on screen and
    // stop at its ends: an arrow given up here would seek the item.
    Keys.onPressed: (event) => {
        if ((event.key === Qt.Key_Left || event.key === Qt.Key_Right)
                && (event.modifiers & ~Qt.KeypadModifier) === Qt.NoModifier) {
            event.accepted = true
            SectionFocus.move(bar.Window.activeFocusItem, event.key, bar)
        }
    }

    PlayerIconButton {
        id: leading
        objectName: "player-bar-leading"
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        icon: bar.leadingIcon
        label: bar.leadingLabel
        glass: true
        focus: true
        onPressed: bar.leadingPressed()
    }

    Rectangle {
        id: group
        visible: inlineRow.count > 0 || menu.visible
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        height: bar.tap
        width: row.width + 8
        radius: height / 2
        color: Qt.rgba(1, 1, 1, 0.10)
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.14)

        Row {
            id: row
            x: 4
            Repeater {
                id: inlineRow
                model: bar.layout.inline
                delegate: PlayerIconButton {
                    required property string modelData
                    readonly property var action: bar.actionById(modelData)
                    objectName: "player-bar-" + modelData
                    icon: action ? action.icon : ""
                    label: action ? action.label : ""
                    selected: action ? action.selected === true : false
                    enabled: action ? action.enabled !== false : false
                    // The mute button: a press toggles, keyboard activation and a long press open the volume sheet.
                    handlesActivation: action ? action.activate !== undefined : false
                    handlesLongPress: action ? action.longPress !== undefined : false
                    // The mute button answers a press at once and shows no tooltip.
                    showsTooltip: !handlesActivation
                    onPressed: if (action) action.run()
                    onActivated: if (action) action.activate()
                    onLongPressed: if (action) action.longPress()
                }
            }
            // The kit's popup menu, as every other menu: below the button or
            // above it when there is no room, kept inside the window.
            AppPopupMenu {
                id: menu
                objectName: "player-overflow-menu"
                visible: bar.layout.overflow.length > 0
                menuWidth: 240
                items: bar.layout.overflow.map(function (id) {
                    const action = bar.actionById(id)
                    const item = { key: "player-menu-" + id, label: action ? action.label : "",
                                   icon: action ? action.icon : "" }
                    if (action && action.selected !== undefined) item.selected = action.selected === true
                    if (action && action.enabled !== false) item.onSelected = action.run
                    return item
                })
                onClosed: overflowAnchor.forceActiveFocus()
                PlayerIconButton {
                    id: overflowAnchor
                    objectName: "player-bar-overflow"
                    icon: "more"
                    label: L10n.playerControlsMoreOptions
                    onPressed: menu.open()
                }
            }
        }
    }
}
