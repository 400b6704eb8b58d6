import QtQuick
import Velnoria
import Velnoria.Core

// A sheet with a heading and content, and a popup menu opened from a button
// inside it: the sheet floats from 600 wide and docks below (try --size
// 500x800); the menu opens above its anchor when there is no room below.
Item {
    id: scene
    width: 1280
    height: 800

    palette.windowText: Theme.textColor
    LayoutMirroring.enabled: L10n.rightToLeft
    LayoutMirroring.childrenInherit: true

    ScenePage {
        anchors.fill: parent
    }

    ModalHost {}

    Component {
        id: speedSheet
        Column {
            id: content
            property var modalRoute
            property alias sortMenu: menu
            spacing: 12

            Repeater {
                model: [0.5, 1.0, 1.25, 1.5, 2.0]
                AppActionSheetRow {
                    width: content.width
                    label: modelData === 1.0 ? L10n.kitSampleNormalSpeed : L10n.texts.speedMenuValue(modelData)
                    selected: modelData === 1.0
                    bold: selected
                    trailing: selected ? check : null
                    onTapped: content.modalRoute.pop(modelData)
                }
            }
            Row {
                spacing: 12
                AppPopupMenu {
                    id: menu
                    menuWidth: 240
                    items: [
                        { label: L10n.kitSampleNewest, selected: true, onSelected: function () {} },
                        { label: L10n.kitSampleOldest, onSelected: function () {} },
                        { label: L10n.kitSampleTitle, icon: "sort", onSelected: function () {} },
                        { label: L10n.kitSampleMostPopular }
                    ]
                    AppButton {
                        label: L10n.kitSampleSortBy
                        icon: "sort"
                        onPressed: menu.open()
                    }
                }
                AppButton {
                    label: L10n.kitSampleSave
                    style: KitEnums.AppButtonStyle.primary
                }
            }
            Component {
                id: check
                KitIcon { name: "check"; size: 18; color: AppModalTokens.accent }
            }
        }
    }

    Timer {
        interval: 50
        running: true
        onTriggered: {
            ModalController.showAppSheet(speedSheet, { title: L10n.kitSamplePlaybackSpeed })
            menuTimer.start()
        }
    }
    Timer {
        id: menuTimer
        interval: 400
        onTriggered: {
            // The content of the open sheet: find its sort menu and open it.
            const found = scene.findMenu(scene)
            if (found) found.open()
        }
    }

    function findMenu(item) {
        for (let i = 0; i < item.children.length; ++i) {
            const child = item.children[i]
            if (child.sortMenu !== undefined) return child.sortMenu
            const deeper = findMenu(child)
            if (deeper) return deeper
        }
        return null
    }
}
