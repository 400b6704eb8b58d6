import QtQuick
import Velnoria
import Velnoria.Core

// The buttons of a dialog: side by side when there are at most two and every
// label fits its half, else stacked with the last action on top. One action
// is drawn prominent by a fixed rule (never a destructive one). Each action's
// `onPressed(route)` closes the dialog itself when it wants to.
Item {
    id: area

    property AppModalRoute route
    readonly property var actions: route && route.actions ? route.actions : []
    readonly property int count: actions.length
    readonly property int primaryIndex: KitMetrics.dialogPrimaryIndex(traits())
    // The button that holds the focus when the dialog opens, so its ring
    // tells a keyboard user what Enter does: the prominent action, else the
    // first that destroys nothing (Cancel before a destructive Delete).
    readonly property int focusIndex: initialFocusIndex()
    readonly property bool stacked: KitMetrics.dialogActionsStacked(width, labelWidths())
    readonly property real gap: KitMetrics.modal.actionGap
    readonly property real slotWidth: stacked || count === 0 ? width : (width - (count - 1) * gap) / count
    readonly property real buttonHeight: KitMetrics.buttonHeight(KitEnums.AppButtonSize.regular, -1, Theme.textScale)

    implicitHeight: count === 0 ? 0 : stacked ? count * buttonHeight + (count - 1) * gap : buttonHeight

    function traits() {
        const out = []
        for (let i = 0; i < count; ++i)
            out.push({ isPrimary: actions[i].isPrimary === true, destructive: actions[i].destructive === true })
        return out
    }
    function initialFocusIndex() {
        if (primaryIndex >= 0) return primaryIndex
        for (let i = 0; i < count; ++i)
            if (actions[i].destructive !== true && typeof actions[i].onPressed === "function") return i
        return count > 0 ? 0 : -1
    }
    // One line of each label in the buttons' font (15, weight 600, scaled).
    function labelWidths() {
        const out = []
        for (let i = 0; i < count; ++i)
            out.push(KitMetrics.textAdvance(actions[i].label, Theme.fontFamily,
                                            Theme.buttonMetrics(KitEnums.AppButtonSize.regular).fontSize
                                            * Theme.textScale, Font.DemiBold))
        return out
    }

    Repeater {
        model: area.count
        delegate: AppButton {
            id: actionButton
            required property int index
            readonly property var action: area.actions[index]
            // Stacked, the last action is on top; side by side, the first
            // stands at the start (the right in Persian).
            readonly property int slot: area.stacked ? area.count - 1 - index : index
            readonly property real startX: area.stacked ? 0 : slot * (area.slotWidth + area.gap)
            x: area.LayoutMirroring.enabled ? area.width - width - startX : startX
            y: area.stacked ? slot * (area.buttonHeight + area.gap) : 0
            width: area.slotWidth
            focus: index === area.focusIndex
            label: action.label
            enabled: typeof action.onPressed === "function"
            style: index === area.primaryIndex ? KitEnums.AppButtonStyle.primary
                 : action.destructive === true ? KitEnums.AppButtonStyle.destructive
                 : KitEnums.AppButtonStyle.secondary
            onPressed: action.onPressed(area.route)
        }
    }
}
