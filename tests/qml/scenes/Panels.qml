import QtQuick
import Velnoria
import Velnoria.Core

// State panels: the card and compact panels, AsyncView in its four states
// (loading skeleton, built-in error with retry, built-in empty, content),
// shimmer shapes, an announced error line and a note.
Item {
    id: scene
    width: 1280
    height: 800

    palette.windowText: Theme.textColor
    LayoutMirroring.enabled: L10n.rightToLeft
    LayoutMirroring.childrenInherit: true

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    AsyncResult { id: failed }
    AsyncResult { id: empty }
    AsyncResult { id: pending }
    AsyncResult { id: loaded }
    Component.onCompleted: {
        failed.reject("offline")
        empty.resolve([])
        loaded.resolve([L10n.kitSampleDrama, L10n.kitSampleComedy, L10n.kitSampleDocumentary])
    }

    Component {
        id: skeleton
        Column {
            spacing: 12
            ShimmerPlaceholder { width: 260; height: 140; radius: 12 }
            ShimmerPlaceholder { width: 200; height: 14; radius: 7; shape: KitEnums.ShimmerShape.line }
            ShimmerPlaceholder { width: 140; height: 14; radius: 7; shape: KitEnums.ShimmerShape.line }
        }
    }

    Row {
        id: top
        x: 24
        y: 24
        spacing: 16

        StatePanel {
            width: 400
            height: 360
            icon: "download"
            title: L10n.kitSampleNoDownloads
            message: L10n.kitSampleNoDownloadsMessage
            actionLabel: L10n.kitSampleBrowse
            actionEnabled: true
        }
        StatePanel {
            width: 400
            height: 360
            variant: KitEnums.StatePanelVariant.compact
            icon: "cloudOff"
            title: L10n.kitStateErrorTitle
            message: L10n.kitStateErrorMessage
            actionLabel: L10n.kitButtonRetry
            actionEnabled: true
        }
        Column {
            spacing: 16
            Row {
                spacing: 16
                ShimmerPlaceholder { width: 64; height: 64; shape: KitEnums.ShimmerShape.circle }
                ShimmerPlaceholder { width: 300; height: 64; radius: 12 }
            }
            ShimmerPlaceholder { width: 380; height: 16; radius: 8; shape: KitEnums.ShimmerShape.line }
            AnnouncedErrorText { width: 380; text: L10n.kitSampleNameRequired }
            DemoNote { width: 380; text: L10n.kitSampleDemoNote }
            DemoNote { width: 380; text: L10n.kitSampleDemoNote; visible: false }
        }
    }

    Row {
        x: 24
        y: top.y + top.height + 24
        spacing: 16

        Repeater {
            model: [pending, failed, empty, loaded]
            Rectangle {
                width: 293
                height: 360
                radius: 12
                color: "transparent"
                border.width: 1
                border.color: Theme.divider
                AsyncView {
                    anchors.fill: parent
                    result: modelData
                    isEmpty: function (list) { return list.length === 0 }
                    loadingBuilder: skeleton
                    retryEnabled: true
                    builder: Component {
                        Column {
                            property var asyncData
                            padding: 24
                            spacing: 12
                            Repeater {
                                model: parent.asyncData
                                AppChip { label: modelData; selected: index === 0 }
                            }
                        }
                    }
                }
            }
        }
    }
}
