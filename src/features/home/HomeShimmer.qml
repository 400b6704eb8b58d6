import QtQuick
import Velnoria
import Velnoria.Core

// The first load's placeholder: the header, then a hero box and three rails of
// grey boxes that pulse together (still under reduced motion).
Column {
    id: shimmer

    property Component header: null
    property var metrics

    readonly property real cardWidth: metrics.posterCardWidth
    readonly property color boxColor: Qt.rgba(Theme.textColor.r, Theme.textColor.g, Theme.textColor.b, 0.08)

    Loader { sourceComponent: shimmer.header }

    Column {
        id: body
        width: shimmer.width
        Accessible.ignored: true
        opacity: 1

        SequentialAnimation on opacity {
            running: !Theme.reducedMotion
            loops: Animation.Infinite
            NumberAnimation { from: 1.0; to: 0.45; duration: 1100; easing.type: Easing.InOutQuad }
            NumberAnimation { from: 0.45; to: 1.0; duration: 1100; easing.type: Easing.InOutQuad }
            onRunningChanged: if (!running) body.opacity = 1
        }

        Item {
            width: shimmer.width
            height: shimmer.metrics.heroHeight
            Rectangle {
                readonly property bool wide: shimmer.metrics.isTablet
                color: shimmer.boxColor
                width: wide ? shimmer.metrics.heroPeekCardWidth : parent.width
                height: wide ? width / (16 / 9) : parent.height
                radius: wide ? 16 : 0
                x: (parent.width - width) / 2
                y: wide ? 16 : 0
            }
        }

        Repeater {
            model: 3
            delegate: Column {
                required property int index
                objectName: "home-skeleton-section-" + index
                width: shimmer.width
                Item { width: 1; height: 28 }
                Item {
                    width: parent.width
                    height: 44
                    Rectangle {
                        // At the start of the row, in either direction.
                        x: LayoutMirroring.enabled ? parent.width - width - shimmer.metrics.horizontalPadding
                                                   : shimmer.metrics.horizontalPadding
                        anchors.verticalCenter: parent.verticalCenter
                        width: 160; height: 22; radius: 12
                        color: shimmer.boxColor
                    }
                }
                Item { width: 1; height: 12 }
                Row {
                    id: railRow
                    objectName: "home-skeleton-rail-" + index
                    x: LayoutMirroring.enabled ? shimmer.width - width - shimmer.metrics.horizontalPadding
                                               : shimmer.metrics.horizontalPadding
                    spacing: 20
                    Repeater {
                        model: 6
                        delegate: Column {
                            spacing: 0
                            Rectangle { width: shimmer.cardWidth; height: shimmer.cardWidth * 1.5; radius: 12; color: shimmer.boxColor }
                            Item { width: 1; height: 8 }
                            Rectangle {
                                x: LayoutMirroring.enabled ? shimmer.cardWidth - width : 0
                                width: shimmer.cardWidth * 0.8; height: 14; radius: 12; color: shimmer.boxColor
                            }
                            Item { width: 1; height: 6 }
                            Rectangle {
                                x: LayoutMirroring.enabled ? shimmer.cardWidth - width : 0
                                width: shimmer.cardWidth / 2; height: 12; radius: 12; color: shimmer.boxColor
                            }
                        }
                    }
                }
            }
        }
    }
}
