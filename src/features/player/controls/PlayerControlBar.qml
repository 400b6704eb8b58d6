import QtQuick
import QtQuick.Controls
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
    property var pendingRun: null
    readonly property alias overflowMenu: menu

    implicitHeight: tap + 24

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
        visible: inlineRow.count > 0 || overflowAnchor.visible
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
                    onPressed: if (action) action.run()
                    onActivated: if (action) action.activate()
                    onLongPressed: if (action) action.longPress()
                }
            }
            PlayerIconButton {
                id: overflowAnchor
                objectName: "player-bar-overflow"
                visible: bar.layout.overflow.length > 0
                icon: "moreHorizontal"
                label: L10n.playerControlsMoreOptions
                onPressed: menu.open()
            }
        }
    }

    Popup {
        id: menu
        objectName: "player-overflow-menu"
        parent: overflowAnchor
        y: overflowAnchor.height + 4
        x: bar.LayoutMirroring.enabled ? 0 : overflowAnchor.width - width
        width: 240
        padding: 6
        modal: false
        focus: true
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        background: Rectangle {
            radius: 16
            color: "#262838"
            border.color: Qt.rgba(1, 1, 1, 0.14)
        }
        onOpened: {
            for (let i = 0; i < rows.count; ++i) {
                const r = rows.itemAt(i)
                if (r && r.enabled) { r.forceActiveFocus(); break }
            }
        }
        onClosed: {
            overflowAnchor.forceActiveFocus()
            const run = bar.pendingRun
            bar.pendingRun = null
            if (run) run()
        }
        contentItem: Column {
            // A popup's content lives in the window's overlay, outside the
            // bar's mirroring: it takes the bar's own, so in Persian each row
            // puts its icon at the start (the right).
            LayoutMirroring.enabled: bar.LayoutMirroring.enabled
            LayoutMirroring.childrenInherit: true
            Repeater {
                id: rows
                model: bar.layout.overflow
                delegate: FocusScope {
                    id: rowItem
                    required property string modelData
                    required property int index
                    readonly property var action: bar.actionById(modelData)
                    objectName: "player-menu-" + modelData
                    width: 228
                    height: 44
                    enabled: action ? action.enabled !== false : false
                    opacity: enabled ? 1 : 0.38
                    activeFocusOnTab: enabled
                    Accessible.role: Accessible.MenuItem
                    Accessible.name: action ? action.label : ""
                    Accessible.checkable: action ? action.selected !== undefined : false
                    Accessible.checked: action ? action.selected === true : false
                    function choose() {
                        if (!enabled || !action) return
                        bar.pendingRun = action.run
                        menu.close()
                    }
                    Keys.onPressed: (event) => {
                        if (KitMetrics.isActivateKey(event.key)) { event.accepted = true; choose() }
                        else if (event.key === Qt.Key_Down || event.key === Qt.Key_Up) {
                            event.accepted = true
                            const step = event.key === Qt.Key_Down ? 1 : -1
                            for (let i = index + step; i >= 0 && i < rows.count; i += step) {
                                const r = rows.itemAt(i)
                                if (r && r.enabled) { r.forceActiveFocus(); break }
                            }
                        }
                    }
                    Rectangle {
                        anchors.fill: parent
                        radius: 10
                        color: rowItem.activeFocus || rowMouse.containsMouse ? Qt.rgba(1, 1, 1, 0.10) : "transparent"
                        border.width: rowItem.activeFocus && InputModality.isKeyDriven ? 2 : 0
                        border.color: Qt.rgba(1, 1, 1, 0.8)
                    }
                    KitIcon {
                        id: rowGlyph
                        objectName: "player-menu-icon"
                        anchors.left: parent.left
                        anchors.leftMargin: 10
                        anchors.verticalCenter: parent.verticalCenter
                        name: rowItem.action ? rowItem.action.icon : ""
                        size: 20
                        color: "white"
                    }
                    KitText {
                        anchors.left: rowGlyph.right
                        anchors.leftMargin: 12
                        anchors.right: check.left
                        anchors.verticalCenter: parent.verticalCenter
                        text: rowItem.action ? rowItem.action.label : ""
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: "white"
                    }
                    KitIcon {
                        id: check
                        anchors.right: parent.right
                        anchors.rightMargin: 10
                        anchors.verticalCenter: parent.verticalCenter
                        name: "checkCircle"
                        size: 18
                        color: "white"
                        visible: rowItem.action ? rowItem.action.selected === true : false
                    }
                    MouseArea {
                        id: rowMouse
                        anchors.fill: parent
                        hoverEnabled: true
                        onClicked: rowItem.choose()
                    }
                }
            }
        }
    }
}
