import QtQuick
import Velnoria
import Velnoria.Core

// Kind chips (when there is a choice to make) and the sort menu of a section.
SectionFocusScope {
    id: bar

    property var kinds: []
    property string kindFilter: ""
    property string sort: "recent"
    property real horizontalPadding: 16
    signal kindChosen(string kind)
    signal sortChosen(string sort)

    readonly property var chipKinds: kindFilter !== "" && kinds.indexOf(kindFilter) < 0 ? kinds.concat([kindFilter]) : kinds
    readonly property bool chipsShown: kinds.length >= 2 || kindFilter !== ""

    function pluralLabel(kind) { return LibraryTexts.kindPlural(kind) }
    readonly property string sortLabel: sort === "title" ? L10n.librarySortTitle : L10n.librarySortRecent
    readonly property real s: Math.max(1, Theme.textScale)

    height: Math.max(44 * Math.min(s, 1.5), 44)

    // What the sort anchor holds beside its label: the padding at both ends,
    // the arrows glyph, the chevron and the gaps between them.
    readonly property real labelSpare: 2 * KitMetrics.button.contentPadding + 16 + 12 + 2 * Theme.buttonIconGap
    // The label's natural width, in the anchor's font.
    KitText {
        id: labelWidth
        visible: false
        text: bar.sortLabel
        font.pixelSize: Theme.buttonMetrics(KitEnums.AppButtonSize.regular).fontSize
        font.weight: KitMetrics.button.labelWeight
    }

    Flickable {
        id: chips
        visible: bar.chipsShown
        x: bar.LayoutMirroring.enabled ? sortItem.width + 8 + bar.horizontalPadding : bar.horizontalPadding
        width: bar.width - 2 * bar.horizontalPadding - sortItem.width - 8
        height: bar.height
        contentWidth: chipRow.width
        clip: true
        flickableDirection: Flickable.HorizontalFlick
        Row {
            id: chipRow
            spacing: 8
            // The chips start at the leading edge in both directions.
            x: bar.LayoutMirroring.enabled ? Math.max(0, chips.width - width) : 0
            y: (chips.height - height) / 2
            SectionFocusItem {
                itemKey: "kind:all"
                AppChip {
                    objectName: "library-kind-all"
                    label: L10n.libraryAll
                    selected: bar.kindFilter === ""
                    onPressed: bar.kindChosen("")
                }
            }
            Repeater {
                model: bar.chipKinds
                SectionFocusItem {
                    id: chip
                    required property string modelData
                    itemKey: "kind:" + modelData
                    AppChip {
                        objectName: "library-kind-" + chip.modelData
                        label: bar.pluralLabel(chip.modelData)
                        selected: bar.kindFilter === chip.modelData
                        onPressed: bar.kindChosen(chip.modelData)
                    }
                }
            }
        }
    }
    SectionFocusItem {
        id: sortItem
        itemKey: "sort"
        anchors.right: parent.right
        anchors.rightMargin: bar.horizontalPadding
        anchors.verticalCenter: parent.verticalCenter
        AppPopupMenu {
            id: menu
            menuWidth: 216
            items: [
                { key: "library-sort-recent", label: L10n.librarySortRecent, selected: bar.sort !== "title",
                  onSelected: function () { bar.sortChosen("recent") } },
                { key: "library-sort-title", label: L10n.librarySortTitle, selected: bar.sort === "title",
                  onSelected: function () { bar.sortChosen("title") } }
            ]
            AppButton {
                id: trigger
                objectName: "library-sort-trigger"
                // At least the usual anchor width, and as wide as its label
                // needs in either language; only a bar too narrow for it
                // cuts the label.
                width: Math.min(Math.max(168 * Math.min(bar.s, 1.3), Math.ceil(labelWidth.implicitWidth) + bar.labelSpare),
                                Math.max(0, bar.width - 2 * bar.horizontalPadding))
                style: KitEnums.AppButtonStyle.secondary
                semanticLabel: bar.sortLabel
                label: bar.sortLabel
                child: Row {
                    spacing: Theme.buttonIconGap
                    KitIcon { anchors.verticalCenter: parent.verticalCenter; name: "swapVert"; size: 16; color: palette.windowText }
                    KitText {
                        objectName: "library-sort-label"
                        anchors.verticalCenter: parent.verticalCenter
                        // One line: a long label ends in an ellipsis inside the anchor.
                        width: Math.min(implicitWidth, trigger.width - bar.labelSpare)
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        text: bar.sortLabel
                        color: palette.windowText
                        font.pixelSize: Theme.buttonMetrics(KitEnums.AppButtonSize.regular).fontSize
                        font.weight: KitMetrics.button.labelWeight
                    }
                    KitIcon { anchors.verticalCenter: parent.verticalCenter; name: "chevronDown"; size: 12; color: palette.windowText }
                }
                onPressed: menu.open()
            }
        }
    }
}
