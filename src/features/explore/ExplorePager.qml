import QtQuick
import Velnoria
import Velnoria.Core

// Numbered pages under the results: previous, the visible pages with gaps,
// next, and "Page n of m" below. Absent for a single page.
Column {
    id: pager

    property int current: 1
    property int count: 1
    property real windowWidth: 0
    property ExploreScreenState rules: null

    signal pageRequested(int page)

    readonly property var entries: rules ? rules.visiblePages(current, count, windowWidth >= 480 ? 1 : 0) : []

    visible: count > 1
    spacing: 8

    SectionFocusScope {
        sectionId: "explore-results:pager"
        anchors.horizontalCenter: parent.horizontalCenter
        width: pagerRow.width
        height: pagerRow.height
        Row {
            id: pagerRow
            spacing: 8
            AppIconButton {
                objectName: "explore-pager-previous"
                icon: pager.LayoutMirroring.enabled ? "chevronRight" : "chevronLeft"
                style: KitEnums.AppIconButtonStyle.glass
                label: L10n.explorePreviousPage
                enabled: pager.current > 1
                onPressed: pager.pageRequested(pager.current - 1)
            }
            Repeater {
                model: pager.entries
                delegate: Loader {
                    required property int modelData
                    anchors.verticalCenter: parent.verticalCenter
                    sourceComponent: modelData === 0 ? gap : chip
                    Component {
                        id: gap
                        KitText { text: "…"; Accessible.ignored: true }
                    }
                    Component {
                        id: chip
                        AppChip {
                            objectName: "explore-page-" + modelData
                            label: pager.rules.digits(String(modelData))
                            semanticLabel: L10n.texts.explorePageLabel(pager.rules.digits(String(modelData)))
                            selected: modelData === pager.current
                            onPressed: if (modelData !== pager.current) pager.pageRequested(modelData)
                        }
                    }
                }
            }
            AppIconButton {
                objectName: "explore-pager-next"
                icon: pager.LayoutMirroring.enabled ? "chevronLeft" : "chevronRight"
                style: KitEnums.AppIconButtonStyle.glass
                label: L10n.exploreNextPage
                enabled: pager.current < pager.count
                onPressed: pager.pageRequested(pager.current + 1)
            }
        }
    }
    KitText {
        objectName: "explore-pager-caption"
        anchors.horizontalCenter: parent.horizontalCenter
        text: L10n.texts.explorePageOf(pager.rules.digits(String(pager.current)),
                                       pager.rules.digits(String(pager.count)))
        opacity: 0.54
        font.pixelSize: 12
    }
}
