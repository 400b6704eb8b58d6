import QtQuick
import Velnoria
import Velnoria.Core

// The sidebar's header: icon, product name, toggle and subtitle with labels;
// the toggle alone (or the icon when there is none) without.
Item {
    id: header

    required property Item sidebar
    readonly property var m: ChromeRules.metrics
    readonly property color onSurface: Theme.onSurface

    implicitHeight: sidebar.labels ? wide.implicitHeight : m.sidebarCollapsedHeaderHeight

    Component {
        id: toggleButton
        ChromeIconButton {
            // Only the one shown goes by the toggle's name.
            objectName: visible ? "nav-sidebar-toggle" : "nav-sidebar-toggle-hidden"
            icon: "sidebar"
            mirrored: header.sidebar.rightToLeft
            color: Qt.rgba(header.onSurface.r, header.onSurface.g, header.onSurface.b, header.m.sidebarToggleAlpha)
            label: header.sidebar.labels ? header.sidebar.collapseLabel : header.sidebar.expandLabel
            onTapped: header.sidebar.toggle()
            onActiveFocusChanged: header.noteToggleFocus(this)
        }
    }

    // The toggle is one stop drawn in two places: in the title row with
    // labels, alone without. Pressed by key it swaps places as the rail's
    // width passes the label threshold, and the focus goes with it rather
    // than falling back to the sidebar, where no ring shows.
    property bool toggleHeld: false
    function noteToggleFocus(button) {
        if (button.activeFocus) toggleHeld = true
        else if (button.visible) toggleHeld = false
    }
    readonly property Item shownToggle: sidebar.labels ? wideToggle.item : narrowToggle.item
    onShownToggleChanged: {
        if (!toggleHeld) return
        Qt.callLater(() => {
            const toggle = header.shownToggle
            if (header.toggleHeld && toggle && toggle.visible) toggle.forceActiveFocus()
        })
    }

    Column {
        id: wide
        visible: header.sidebar.labels
        width: parent.width

        Row {
            id: titleRow
            width: parent.width
            height: Math.max(title.implicitHeight, wideToggle.height)
            Item { width: header.m.sidebarHeaderInnerGap; height: 1 }
            KitIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: header.sidebar.headerIcon
                size: header.m.sidebarHeaderIconSize
                color: Qt.rgba(header.onSurface.r, header.onSurface.g, header.onSurface.b,
                               header.m.sidebarHeaderIconAlpha)
            }
            Item { width: header.m.sidebarHeaderInnerGap; height: 1 }
            KitText {
                id: title
                anchors.verticalCenter: parent.verticalCenter
                width: titleRow.width - 2 * header.m.sidebarHeaderInnerGap - header.m.sidebarHeaderIconSize
                       - wideToggle.width
                text: header.sidebar.headerTitle
                color: header.onSurface
                font.pixelSize: header.m.titleLargeSize
                font.weight: Font.Bold
                // Wide fonts shrink a little before they elide the name.
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: header.m.bodyLargeSize
                elide: Text.ElideRight
                maximumLineCount: 1
                horizontalAlignment: Text.AlignLeft
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Loader {
                id: wideToggle
                anchors.verticalCenter: parent.verticalCenter
                active: header.sidebar.toggleAvailable
                visible: header.sidebar.labels
                enabled: visible
                sourceComponent: toggleButton
                width: visible && item ? item.implicitWidth : 0
                height: visible && item ? item.implicitHeight : 0
            }
        }
        Item { width: 1; height: header.m.sidebarSubtitleGap }
        KitText {
            // Padding rather than x, so the indent follows the reading side.
            width: parent.width
            leftPadding: header.LayoutMirroring.enabled ? 0 : header.m.sidebarSubtitleIndent
            rightPadding: header.LayoutMirroring.enabled ? header.m.sidebarSubtitleIndent : 0
            text: header.sidebar.headerSubtitle
            color: Qt.rgba(header.onSurface.r, header.onSurface.g, header.onSurface.b, header.m.sidebarSubtitleAlpha)
            font.pixelSize: header.m.labelMediumSize
            font.weight: Font.DemiBold
            elide: Text.ElideRight
            maximumLineCount: 1
            horizontalAlignment: Text.AlignLeft
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
    }

    Loader {
        id: narrowToggle
        anchors.centerIn: parent
        active: header.sidebar.toggleAvailable
        visible: !header.sidebar.labels
        enabled: visible
        sourceComponent: toggleButton
    }
    KitIcon {
        anchors.centerIn: parent
        visible: !header.sidebar.labels && !header.sidebar.toggleAvailable
        name: header.sidebar.headerIcon
        size: header.m.sidebarHeaderIconSize
        color: Qt.rgba(header.onSurface.r, header.onSurface.g, header.onSurface.b, header.m.sidebarHeaderIconAlpha)
    }
}
