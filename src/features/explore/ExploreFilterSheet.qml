import QtQuick
import QtQuick.Layouts
import Velnoria
import Velnoria.Core

// The content of the filters sheet: one section per facet of the tab over an
// edited copy of the filter, then Reset and Show results. Only Show results
// hands anything back (the draft's location); any other way out changes
// nothing.
Item {
    id: sheet

    property AppModalRoute modalRoute: null
    // The page's location when the sheet opened.
    property string location: ""

    readonly property ExploreFilterSheetState draft: ExploreFilterSheetState {
        location: sheet.location
    }
    readonly property color onSurface: AppModalTokens.text
    readonly property real maxHeight: 0.7 * (Window.height > 0 ? Window.height : 800)
    readonly property color dim: Qt.rgba(onSurface.r, onSurface.g, onSurface.b, 0.6)

    palette.windowText: onSurface
    height: Math.min(maxHeight, sectionsColumn.height + footer.height + 16)

    function finish() {
        if (!sheet.modalRoute || sheet.modalRoute.done) return
        sheet.modalRoute.pop(sheet.draft.draftLocation)
    }

    // The sheet closing by any way drops a pending artist lookup.
    Component.onDestruction: draft.close()
    Connections {
        target: sheet.modalRoute
        function onFinished() { sheet.draft.close() }
    }

    // The sheet opens with the keys on its first stop, as a page does: the
    // first section's once the facets are there, "Show results" when they
    // could not be fetched.
    DpadInitialFocus {
        id: firstFocus
        anchors.fill: parent
        // Sized by the sheet, never by what it holds: the sheet's height
        // follows the sections inside it.
        implicitWidth: 0
        implicitHeight: 0
        active: sheet.draft.phase !== ExploreFilterSheetState.Loading

        Flickable {
            id: scroll
            objectName: "explore-filter-sheet-scroll"
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: footer.top
            anchors.bottomMargin: 16
            contentWidth: width
            contentHeight: sectionsColumn.height
            boundsBehavior: Flickable.StopAtBounds
            clip: true

            Column {
                id: sectionsColumn
                width: scroll.width
                spacing: 20

                Item {
                    visible: sheet.draft.phase === ExploreFilterSheetState.Loading
                    width: parent.width
                    height: visible ? 96 : 0
                    KitSpinner {
                        anchors.centerIn: parent
                        radius: 16
                        color: Theme.primary
                    }
                }
                KitText {
                    objectName: "explore-filter-sheet-error"
                    visible: sheet.draft.phase === ExploreFilterSheetState.Failed
                    width: parent.width
                    topPadding: 24
                    bottomPadding: 24
                    text: L10n.exploreErrorMessage
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                }

                // One slot per section, counted rather than listed: every edit
                // hands out a new list, and a listed model would build each
                // section anew and take the focus from the chip or slider handle
                // that made the edit.
                Repeater {
                    model: sheet.draft.sections.length
                    delegate: Loader {
                        required property int index
                        width: sectionsColumn.width
                        readonly property var section: sheet.draft.sections[index]
                        sourceComponent: {
                            switch (section.kind) {
                            case "tags": return tagSection
                            case "artist": return artistSection
                            case "year": return yearSection
                            default: return ratingSection
                            }
                        }
                    }
                }
            }
        }

        RowLayout {
            id: footer
            objectName: "explore-filter-sheet-footer"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            spacing: 12
            AppButton {
                objectName: "explore-filter-reset"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                style: KitEnums.AppButtonStyle.secondary
                label: L10n.exploreFilterReset
                enabled: sheet.draft.resetEnabled
                onPressed: sheet.draft.reset()
            }
            AppButton {
                objectName: "explore-filter-show"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                label: L10n.exploreFilterShowResults
                onPressed: sheet.finish()
            }
        }
    }

    component SectionHeader: RowLayout {
        property string label: ""
        property string count: ""
        width: parent ? parent.width : 0
        KitText {
            Layout.fillWidth: true
            text: parent.label
            textFormat: Text.PlainText
            font.pixelSize: KitMetrics.typography.titleSmall
            font.weight: Font.Bold
            horizontalAlignment: Text.AlignLeft
            elide: Text.ElideRight
        }
        KitText {
            text: parent.count
            font.pixelSize: KitMetrics.typography.bodySmall
            color: sheet.dim
        }
    }

    Component {
        id: tagSection
        Column {
            id: tags
            readonly property var s: parent.section
            spacing: 10
            SectionHeader { label: tags.s.label; count: tags.s.countText }
            AppSearchField {
                objectName: "explore-facet-filter-" + tags.s.key
                visible: tags.s.many
                width: parent.width
                fieldHeight: 40
                hint: tags.s.placeholder
                Component.onCompleted: text = tags.s.query
                onTextEdited: sheet.draft.setSectionQuery(tags.s.key, text)
            }
            KitText {
                visible: tags.s.noMatch !== ""
                width: parent.width
                text: tags.s.noMatch
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: KitMetrics.typography.bodyMedium
                color: sheet.dim
                horizontalAlignment: Text.AlignLeft
            }
            Flow {
                width: parent.width
                spacing: 8
                Repeater {
                    // Counted too: choosing a chip keeps it, and its focus.
                    model: tags.s.options.length
                    delegate: AppChip {
                        required property int index
                        readonly property var option: tags.s.options[index] || ({})
                        objectName: "explore-facet-" + tags.s.key + "-" + option.value
                        label: option.label || ""
                        selected: option.selected === true
                        onPressed: sheet.draft.toggleTag(tags.s.key, option.value)
                    }
                }
            }
            AppTextButton {
                objectName: "explore-facet-more-" + tags.s.key
                x: LayoutMirroring.enabled ? parent.width - width : 0
                visible: tags.s.moreLabel !== ""
                label: tags.s.moreLabel
                onPressed: sheet.draft.toggleExpanded(tags.s.key)
            }
        }
    }

    Component {
        id: artistSection
        Column {
            id: artist
            readonly property var s: parent.section
            spacing: 10
            SectionHeader { label: artist.s.label; count: artist.s.countText }
            AppSearchField {
                objectName: "explore-artist-search"
                width: parent.width
                fieldHeight: 40
                hint: artist.s.placeholder
                onTextEdited: sheet.draft.artistQueryChanged(text)
                // Reset empties the query the field still shows.
                readonly property string draftQuery: artist.s.query
                onDraftQueryChanged: if (text !== draftQuery) text = draftQuery
                Component.onCompleted: text = draftQuery
            }
            AppChip {
                objectName: "explore-artist-selected"
                x: LayoutMirroring.enabled ? parent.width - width : 0
                visible: artist.s.artistChip !== ""
                label: artist.s.artistChip
                selected: true
                pressable: false
                deletable: true
                deleteLabel: L10n.texts.exploreFacetRemove(artist.s.artistChip)
                onDeleteRequested: sheet.draft.clearArtist()
            }
            KitSpinner {
                visible: artist.s.searching
                radius: 10
                x: LayoutMirroring.enabled ? parent.width - width : 0
            }
            Flow {
                visible: artist.s.results.length > 0
                width: parent.width
                spacing: 8
                Repeater {
                    model: artist.s.results
                    delegate: AppChip {
                        required property var modelData
                        required property int index
                        objectName: "explore-artist-result-" + index
                        label: modelData.title
                        onPressed: sheet.draft.pickArtist(index)
                    }
                }
            }
            KitText {
                visible: artist.s.noMatch !== ""
                width: parent.width
                text: artist.s.noMatch
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: KitMetrics.typography.bodyMedium
                color: sheet.dim
                horizontalAlignment: Text.AlignLeft
            }
        }
    }

    Component {
        id: yearSection
        Column {
            id: year
            readonly property var s: parent.section
            spacing: 6
            RowLayout {
                width: parent.width
                KitText {
                    Layout.fillWidth: true
                    text: year.s.title
                    font.pixelSize: KitMetrics.typography.titleSmall
                    font.weight: Font.Bold
                    horizontalAlignment: Text.AlignLeft
                }
                AppTextButton {
                    objectName: "explore-year-any"
                    visible: !year.s.any
                    label: L10n.exploreFilterAny
                    onPressed: sheet.draft.moveYear(year.s.min, year.s.max)
                }
            }
            KitText {
                objectName: "explore-year-value"
                width: parent.width
                horizontalAlignment: Text.AlignLeft
                text: year.s.valueText
                color: sheet.dim
            }
            AppRangeSlider {
                objectName: "explore-year-slider"
                width: parent.width
                from: year.s.min
                to: year.s.max
                stepSize: year.s.stepSize
                low: year.s.low
                high: year.s.high
                lowLabel: year.s.lowLabel
                highLabel: year.s.highLabel
                activeColor: sheet.onSurface
                semanticLabel: year.s.title
                onMoved: (lo, hi) => sheet.draft.moveYear(lo, hi)
            }
        }
    }

    Component {
        id: ratingSection
        Column {
            id: rating
            readonly property var s: parent.section
            spacing: 6
            KitText {
                objectName: "explore-rating-title"
                width: parent.width
                text: rating.s.title
                font.pixelSize: KitMetrics.typography.titleSmall
                font.weight: Font.Bold
                horizontalAlignment: Text.AlignLeft
            }
            AppRangeSlider {
                id: ratingSlider
                objectName: "explore-rating-slider"
                width: parent.width
                from: rating.s.min
                to: rating.s.max
                stepSize: rating.s.stepSize
                low: rating.s.low
                high: rating.s.high
                lowLabel: rating.s.lowLabel
                highLabel: rating.s.highLabel
                activeColor: sheet.onSurface
                semanticLabel: rating.s.title
                onMoved: (lo, hi) => sheet.draft.moveRating(lo, hi)
            }
            // One tick label per whole number, spread across the width.
            Item {
                width: parent.width
                height: 16
                Repeater {
                    model: rating.s.ticks
                    delegate: KitText {
                        required property string modelData
                        required property int index
                        readonly property real share: rating.s.ticks.length > 1 ? index / (rating.s.ticks.length - 1) : 0
                        text: modelData
                        font.pixelSize: 11
                        color: sheet.dim
                        x: Math.max(0, Math.min(parent.width - width,
                                                (LayoutMirroring.enabled ? 1 - share : share) * (parent.width - 12) + 6 - width / 2))
                    }
                }
            }
        }
    }
}
