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
            objectName: "nav-sidebar-toggle"
            icon: "sidebar"
            mirrored: header.sidebar.rightToLeft
            color: Qt.rgba(header.onSurface.r, header.onSurface.g, header.onSurface.b, header.m.sidebarToggleAlpha)
            label: header.sidebar.labels ? header.sidebar.collapseLabel : header.sidebar.expandLabel
            onTapped: header.sidebar.toggle()
        }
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
                active: header.sidebar.toggleAvailable && header.sidebar.labels
                sourceComponent: toggleButton
                width: active && item ? item.implicitWidth : 0
                height: active && item ? item.implicitHeight : 0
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
        anchors.centerIn: parent
        active: !header.sidebar.labels && header.sidebar.toggleAvailable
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
