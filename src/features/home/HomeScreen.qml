import QtQuick
import QtQuick.Controls
import Velnoria
import Velnoria.Core

// The page of "/": header, hero slider and one card rail per feed section;
// a pulsing placeholder until the first load, then the error or empty panel
// when there is nothing else to show.
RoutePageFrame {
    id: page

    readonly property HomeScreenState homeState: HomeScreenState {}
    readonly property cardMetrics metrics: Theme.cardMetrics(width)
    readonly property real padding: metrics.horizontalPadding

    title: L10n.homeTitle

    Component {
        id: headerComponent
        HomeHeader {
            width: page.width
            horizontalPadding: page.padding
            onAccountRequested: page.homeState.openAccount()
        }
    }

    Loader {
        anchors.fill: parent
        sourceComponent: page.homeState.status === HomeScreenState.Loading ? shimmer
                       : page.homeState.status === HomeScreenState.Content ? content : statePanel
    }

    Component {
        id: content
        Flickable {
            id: flick
            objectName: "homeContent"
            contentWidth: width
            contentHeight: column.height
            boundsBehavior: Flickable.DragAndOvershootBounds
            clip: true

            Column {
                id: column
                width: flick.width
                spacing: 0

                Loader { sourceComponent: headerComponent }

                HomeHeroSlider {
                    width: flick.width
                    visible: page.homeState.slides.length > 0
                    height: visible ? page.metrics.heroHeight : 0
                    slides: page.homeState.slides
                    horizontalPadding: page.padding
                    onOpen: (index) => page.homeState.openSlide(index)
                }

                Repeater {
                    model: page.homeState.sections
                    delegate: Column {
                        id: sectionRow
                        required property var modelData
                        required property int index
                        readonly property int shape: FocusKit.shapeOf(modelData.items[0].kind)
                        readonly property real cardWidth: page.metrics.cardWidthFor(shape)
                        width: flick.width

                        GlassSectionHeader {
                            width: parent.width
                            height: Math.max(44, implicitHeight)
                            title: sectionRow.modelData.title
                            actionLabel: L10n.homeSeeAll
                            actionEnabled: true
                            leftPadding: page.padding
                            rightPadding: page.padding
                            onAction: page.homeState.seeAllSection(sectionRow.index)
                        }
                        HorizontalMediaRail {
                            width: parent.width
                            height: FocusKit.heightFor(sectionRow.shape, Theme.textScale, sectionRow.cardWidth)
                            railId: sectionRow.modelData.railId
                            itemKeys: sectionRow.modelData.keys
                            itemCount: sectionRow.modelData.items.length
                            gap: 20
                            leftPadding: page.padding
                            rightPadding: page.padding
                            snapExtent: sectionRow.cardWidth + 20
                            itemBuilder: GlassMediaCard {
                                property int index: 0
                                width: sectionRow.cardWidth
                                item: sectionRow.modelData.items[index]
                                shape: sectionRow.shape
                                onTapped: page.homeState.openItem(sectionRow.index, index)
                            }
                        }
                    }
                }

                Item { width: 1; height: 96 + Platform.safeAreaBottom }
            }
        }
    }

    Component {
        id: statePanel
        Flickable {
            contentWidth: width
            contentHeight: height
            boundsBehavior: Flickable.DragAndOvershootBounds
            Column {
                width: parent.width
                height: parent.height
                Loader { id: stateHeader; sourceComponent: headerComponent }
                StatePanel {
                    objectName: page.homeState.status === HomeScreenState.Error ? "homeError" : "homeEmpty"
                    width: parent.width
                    height: parent.height - stateHeader.height
                    readonly property bool failed: page.homeState.status === HomeScreenState.Error
                    icon: failed ? "cloudOff" : "inbox"
                    title: failed ? L10n.homeErrorTitle : L10n.homeEmptyTitle
                    message: failed ? L10n.homeErrorMessage : L10n.homeEmptyMessage
                    actionLabel: failed ? L10n.homeRetry : L10n.homeBrowse
                    actionEnabled: true
                    onAction: failed ? page.homeState.reload() : page.homeState.browse()
                }
            }
        }
    }

    Component {
        id: shimmer
        HomeShimmer {
            header: headerComponent
            metrics: page.metrics
        }
    }
}
