import QtQuick
import QtQuick.Layouts
import Velnoria
import Velnoria.Core

// The results toolbar: the filters button with its badge and the sort menu at
// the leading edge, the cards/rows switch at the trailing edge. It holds no
// state; every choice goes out through its signals.
SectionFocusScope {
    id: bar

    property bool filtersShown: false
    property string badge: ""
    property string filtersSemanticLabel: L10n.exploreFilters
    property bool sortShown: false
    property var sortKeys: []
    property var sortLabels: []
    property string selectedSortLabel: ""
    property string selectedSortKey: ""
    property string sortSemanticLabel: ""
    property bool layoutShown: false
    property int layout: 0

    signal filtersRequested()
    signal sortChosen(string key)
    signal layoutChosen(int layout)

    objectName: "explore-toolbar"
    sectionId: "explore:toolbar"
    visible: filtersShown || sortShown || layoutShown
    implicitHeight: visible ? 44 : 0

    RowLayout {
        anchors.fill: parent
        spacing: 8

        SectionFocusItem {
            itemKey: "filters"
            visible: bar.filtersShown
            Layout.preferredWidth: 160
            Layout.maximumWidth: 160
            Layout.fillWidth: true
            Layout.preferredHeight: filtersButton.implicitHeight
            AppButton {
                id: filtersButton
                objectName: "explore-filters-button"
                anchors.fill: parent
                style: KitEnums.AppButtonStyle.secondary
                semanticLabel: bar.filtersSemanticLabel
                child: Component {
                    Row {
                        spacing: 6
                        KitIcon { name: "tune"; size: 18; anchors.verticalCenter: parent.verticalCenter }
                        KitText {
                            text: L10n.exploreFilters
                            font.weight: Font.DemiBold
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        Rectangle {
                            objectName: "explore-filters-badge"
                            visible: bar.badge !== ""
                            anchors.verticalCenter: parent.verticalCenter
                            height: 20
                            width: Math.max(20, badgeText.implicitWidth + 10)
                            radius: 10
                            color: Theme.primary
                            KitText {
                                id: badgeText
                                anchors.centerIn: parent
                                text: bar.badge
                                font.pixelSize: 12
                                font.bold: true
                                color: Theme.onPrimary
                            }
                        }
                    }
                }
                onPressed: bar.filtersRequested()
            }
        }

        SectionFocusItem {
            itemKey: "sort"
            visible: bar.sortShown
            Layout.preferredWidth: 220
            Layout.maximumWidth: 220
            Layout.fillWidth: true
            Layout.preferredHeight: sortTrigger.implicitHeight
            AppPopupMenu {
                id: sortMenu
                anchors.fill: parent
                menuWidth: 240
                onClosed: if (sortTrigger.visible) sortTrigger.forceActiveFocus()
                items: bar.sortKeys.map((key, i) => ({
                    key: "explore-sort-" + key,
                    label: bar.sortLabels[i],
                    selected: key === bar.selectedSortKey,
                    onSelected: () => bar.sortChosen(key)
                }))
                AppButton {
                    id: sortTrigger
                    objectName: "explore-sort-trigger"
                    width: parent.width
                    style: KitEnums.AppButtonStyle.secondary
                    semanticLabel: bar.sortSemanticLabel
                    child: Component {
                        Row {
                            spacing: 6
                            KitIcon { name: "swapVert"; size: 18; anchors.verticalCenter: parent.verticalCenter }
                            KitText {
                                text: bar.selectedSortLabel
                                font.weight: Font.DemiBold
                                elide: Text.ElideRight
                                anchors.verticalCenter: parent.verticalCenter
                            }
                            KitIcon {
                                name: "chevronDown"
                                size: 14
                                color: Qt.rgba(Theme.onSurface.r, Theme.onSurface.g, Theme.onSurface.b, 0.7)
                                anchors.verticalCenter: parent.verticalCenter
                            }
                        }
                    }
                    onPressed: sortMenu.open()
                }
            }
        }

        Item { Layout.fillWidth: true; Layout.preferredHeight: 1 }

        SectionFocusItem {
            itemKey: "layout"
            visible: bar.layoutShown
            Layout.preferredWidth: 96
            Layout.preferredHeight: 44
            ExploreLayoutToggle {
                anchors.fill: parent
                layout: bar.layout
                onChosen: (l) => bar.layoutChosen(l)
            }
        }
    }
}
