import QtQuick
import Velnoria
import Velnoria.Core

// One sidebar entry: a focusable row with icon and label (on a flat glass chip
// while selected), or a plain icon button when the rail is collapsed.
SectionFocusItem {
    id: entry

    property string icon: ""
    property string selectedIcon: ""
    property string label: ""
    property bool selected: false
    property bool labels: true
    property color activeColor: Theme.activeNavColor
    property color idleColor: Theme.onSurface

    readonly property var m: ChromeRules.metrics
    readonly property color color: selected ? activeColor : idleColor
    readonly property string glyph: selected && selectedIcon !== "" ? selectedIcon : icon
    // The focus stop inside, for tests and the traversal.
    readonly property Item control: labels ? row : button

    plain: true
    height: labels ? row.implicitHeight : button.implicitHeight

    // The row and the button swap as the rail's width passes the label
    // threshold: focus held by the one going away goes on to the other
    // rather than falling back to the sidebar.
    property bool holdsFocus: false
    function noteFocus(control) {
        if (control.activeFocus) holdsFocus = true
        else if (control.visible) holdsFocus = false
    }
    // A focus the sidebar placed provisionally stays provisional on the
    // other control: it is still the same entry.
    onLabelsChanged: {
        if (!holdsFocus) return
        const leaving = labels ? button : row
        Qt.callLater(() => {
            // The whole rail gone (the window narrowed to the tab bar): the
            // shell hands the focus on, and the entry must not take it back
            // onto a control no one sees.
            if (!entry.holdsFocus || !entry.control.visible) return
            const provisional = ProvisionalFocus.filled && ProvisionalFocus.item === leaving
            entry.control.forceActiveFocus()
            if (provisional) ProvisionalFocus.markProvisional(entry.control)
        })
    }

    MediaFocusable {
        id: row
        objectName: "nav-entry-row"
        visible: entry.labels
        enabled: visible
        width: entry.width
        implicitHeight: Math.max(labelText.implicitHeight, entry.m.sidebarEntryIconSize) + 2 * entry.m.sidebarEntryPaddingV
        height: implicitHeight
        radius: entry.m.sidebarEntryRadius
        semanticLabel: entry.label
        onActiveFocusChanged: entry.noteFocus(row)
        Accessible.checkable: true
        Accessible.checked: entry.selected
        onTapped: entry.activated()

        Rectangle {
            anchors.fill: parent
            radius: entry.m.sidebarEntryRadius
            visible: entry.selected
            color: Theme.glassColor
            border.width: 1
            border.color: Qt.rgba(Theme.onSurface.r, Theme.onSurface.g, Theme.onSurface.b, 0.1)
        }
        Row {
            anchors.fill: parent
            anchors.leftMargin: entry.m.sidebarEntryPaddingH
            anchors.rightMargin: entry.m.sidebarEntryPaddingH
            spacing: entry.m.sidebarEntryIconGap
            KitIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: entry.glyph
                size: entry.m.sidebarEntryIconSize
                color: entry.color
            }
            KitText {
                id: labelText
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - entry.m.sidebarEntryIconSize - parent.spacing
                text: entry.label
                color: entry.color
                font.pixelSize: entry.m.bodyLargeSize
                font.weight: entry.selected ? Font.DemiBold : Font.Normal
                elide: Text.ElideRight
                maximumLineCount: 1
                horizontalAlignment: Text.AlignLeft
                Accessible.ignored: true
            }
        }
    }

    ChromeIconButton {
        id: button
        objectName: "nav-entry-button"
        visible: !entry.labels
        enabled: visible
        anchors.horizontalCenter: parent.horizontalCenter
        icon: entry.glyph
        color: entry.color
        label: entry.label
        selected: entry.selected
        onActiveFocusChanged: entry.noteFocus(button)
        onTapped: entry.activated()
    }
}
