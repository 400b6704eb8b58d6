import QtQuick
import Velnoria
import Velnoria.Core

// The frosted side rail on the leading edge: a header, one entry per
// top-level section, and a footer the shell supplies. It keeps no state: the
// shell says whether it is expanded and which entry is selected, and hears
// `select(index)` and `toggle()`. The width animates between collapsed and
// expanded, and the labels follow the width the panel has at each frame.
Item {
    id: sidebar

    // [{icon, selectedIcon (optional), label}]
    property var items: []
    property int selectedIndex: -1
    property bool expanded: true
    property string headerTitle: ""
    property string headerIcon: ""
    property string headerSubtitle: ""
    // Whether the header offers the toggle at all.
    property bool toggleAvailable: false
    property string expandLabel: ""
    property string collapseLabel: ""
    // Built with a `labels` property that follows whether labels are shown.
    property Component footer: null

    signal select(int index)
    signal toggle()

    readonly property bool rightToLeft: LayoutMirroring.enabled
    readonly property real leadingInset: rightToLeft ? Platform.safeAreaRight : Platform.safeAreaLeft
    readonly property real targetWidth: ChromeRules.sidebarOuterWidth(expanded, leadingInset)
    property real shownWidth: targetWidth
    readonly property real panelWidth: ChromeRules.sidebarPanelWidth(shownWidth, leadingInset)
    readonly property bool labels: ChromeRules.sidebarShowsLabels(expanded, panelWidth)
    readonly property var m: ChromeRules.metrics
    readonly property color entryColor: Qt.rgba(Theme.onSurface.r, Theme.onSurface.g, Theme.onSurface.b,
                                                m.sidebarEntryAlpha)

    Behavior on shownWidth {
        NumberAnimation {
            duration: ChromeRules.sidebarAnimationMs(Theme.reducedMotion)
            easing.type: Easing.OutCubic
        }
    }

    implicitWidth: shownWidth
    width: shownWidth
    palette.windowText: Theme.onSurface

    Rectangle {
        id: panel
        objectName: "nav-sidebar-panel"
        anchors.fill: parent
        anchors.leftMargin: sidebar.leadingInset + ChromeRules.sidebarMargin
        anchors.rightMargin: ChromeRules.sidebarMargin
        anchors.topMargin: Platform.safeAreaTop + ChromeRules.sidebarMargin
        anchors.bottomMargin: ChromeRules.sidebarMargin
        radius: sidebar.m.sidebarPanelRadius
        color: Theme.glassColor
        border.width: 1
        border.color: Qt.rgba(Theme.onSurface.r, Theme.onSurface.g, Theme.onSurface.b, 0.14)
        clip: true

        Item {
            id: content
            anchors.fill: parent
            anchors.leftMargin: sidebar.m.sidebarContentPaddingH
            anchors.rightMargin: sidebar.m.sidebarContentPaddingH
            anchors.topMargin: sidebar.m.sidebarContentPaddingV
            anchors.bottomMargin: sidebar.m.sidebarContentPaddingV

            readonly property real footerMax: Math.max(0, sidebar.m.sidebarFooterMaxShare
                                                          * (height - sidebar.m.sidebarFooterReserve))
            readonly property real footerHeight: footerLoader.item
                                                 ? Math.min(footerLoader.item.implicitHeight, footerMax) : 0

            Flickable {
                id: scroller
                width: parent.width
                height: parent.height - (footerLoader.item ? content.footerHeight + sidebar.m.sidebarFooterGap : 0)
                contentWidth: width
                contentHeight: column.implicitHeight
                clip: true
                boundsBehavior: Flickable.StopAtBounds

                Column {
                    id: column
                    width: parent.width
                    spacing: 0

                    SidebarHeader {
                        width: column.width
                        sidebar: sidebar
                    }
                    Item { width: 1; height: sidebar.m.sidebarHeaderGap }

                    SectionFocusScope {
                        id: entries
                        sectionId: "nav-sidebar"
                        width: column.width
                        height: entryColumn.implicitHeight

                        Column {
                            id: entryColumn
                            width: parent.width
                            spacing: sidebar.m.sidebarEntryGap

                            Repeater {
                                model: sidebar.items
                                delegate: NavSidebarEntry {
                                    required property var modelData
                                    required property int index
                                    objectName: "nav-sidebar-entry-" + index
                                    itemKey: "entry-" + index
                                    width: entryColumn.width
                                    icon: modelData.icon
                                    selectedIcon: modelData.selectedIcon !== undefined ? modelData.selectedIcon : ""
                                    label: modelData.label
                                    selected: index === sidebar.selectedIndex
                                    labels: sidebar.labels
                                    activeColor: Theme.activeNavColor
                                    idleColor: sidebar.entryColor
                                    onActivated: sidebar.select(index)
                                }
                            }
                        }
                    }
                }
            }

            // Capped below its natural height on a short window, the footer
            // scrolls on its own rather than losing its lower part. It clips,
            // so it reaches past the content by a focus ring's width on every
            // side: the rings around its full-width buttons stay whole.
            Flickable {
                id: footerScroller
                objectName: "nav-sidebar-footer"
                readonly property real ringReach: FocusKit.metrics.frameInset
                x: -ringReach
                anchors.bottom: parent.bottom
                anchors.bottomMargin: -ringReach
                width: parent.width + 2 * ringReach
                height: content.footerHeight + 2 * ringReach
                contentWidth: width
                contentHeight: (footerLoader.item ? footerLoader.item.implicitHeight : 0) + 2 * ringReach
                clip: true
                boundsBehavior: Flickable.StopAtBounds

                Loader {
                    id: footerLoader
                    x: footerScroller.ringReach
                    y: footerScroller.ringReach
                    width: parent.width - 2 * footerScroller.ringReach
                    active: sidebar.footer !== null
                    sourceComponent: sidebar.footer
                    onLoaded: if ("labels" in item) item.labels = Qt.binding(() => sidebar.labels)
                }
            }
        }
    }
}
