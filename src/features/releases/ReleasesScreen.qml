import QtQuick
import Velnoria
import Velnoria.Core

// The published installers: the latest release with this platform's files
// first, then the older versions, each expandable to its files.
CappedPageScaffold {
    id: page

    // Only an in-app path is a place to return to; else the settings page.
    readonly property string from: Router.inAppQueryValue("from")
    readonly property ReleasesController controller: ReleasesController {}
    readonly property var scrollBucket: Navigation.scrollBucketFor(Router.location)

    title: L10n.releasesTitle
    initialFocus: true
    backAction: function () { Navigation.appBack(page.from !== "" ? page.from : "/settings") }
    Component.onDestruction: controller.dispose()

    Loader {
        anchors.fill: parent
        focus: true
        sourceComponent: page.controller.body === "spinner" ? spinner
                       : page.controller.body === "failed" ? failed
                       : page.controller.body === "empty" ? empty : list
    }
    Component { id: spinner; Item { KitSpinner { anchors.centerIn: parent; width: 32; height: 32 } } }
    Component {
        id: failed
        StatePanel {
            icon: "cloudOff"
            title: L10n.sideErrorTitle
            message: L10n.releasesErrorMessage
            actionLabel: L10n.sideRetry
            actionEnabled: true
            onAction: page.controller.reload()
        }
    }
    Component {
        id: empty
        StatePanel { icon: "box"; title: L10n.releasesEmptyTitle; message: L10n.releasesEmptyMessage }
    }
    Component {
        id: list
        Flickable {
            id: scroller
            objectName: "releases-scroll"
            clip: true
            // Only up and down: rings and cards never make it wider.
            contentWidth: width
            flickableDirection: Flickable.VerticalFlick
            contentHeight: column.height + AppShellScope.bottomInset + 24
            // Pulled down past the top and let go: a reload, with the
            // spinner over the top edge while it runs.
            boundsBehavior: Flickable.DragOverBounds
            PullToRefresh {
                objectName: "releases-pull"
                z: 2
                width: scroller.width
                y: -height
                flickable: scroller
                refreshing: page.controller.loading
                onRefresh: page.controller.reload()
            }
            Component.onCompleted: if (page.scrollBucket && page.scrollBucket.hasOffset("releases-scroll"))
                                       contentY = page.scrollBucket.offset("releases-scroll")
            onContentYChanged: if (page.scrollBucket && contentY >= 0) page.scrollBucket.setOffset("releases-scroll", contentY)
            // 20 free at the sides, as the settings and account pages keep:
            // on a narrow window the cards never touch the window's edges.
            DpadTraversalPolicy {
                x: 20
                width: scroller.width - 40
                height: column.height
                focus: true
                SectionFocusScope {
                    sectionId: "releases-list"
                    width: parent.width
                    height: column.height
                    focus: true
                    Column {
                        id: column
                        width: parent.width
                        spacing: 12
                        KitText { text: L10n.releasesLatest; font.pixelSize: 18; font.weight: Font.DemiBold; width: parent.width; horizontalAlignment: Text.AlignLeft }
                        KitText {
                            visible: text !== ""
                            text: page.controller.versionLine
                            opacity: 0.6
                            font.pixelSize: 13
                            width: parent.width
                            horizontalAlignment: Text.AlignLeft
                        }
                        KitText {
                            visible: text !== ""
                            text: page.controller.notes
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            width: parent.width
                            horizontalAlignment: Text.AlignLeft
                        }
                        Repeater {
                            model: page.controller.latestRows
                            delegate: FileCard {}
                        }
                        KitText {
                            visible: page.controller.olderRows.length > 0
                            text: L10n.releasesOlder
                            font.pixelSize: 18
                            font.weight: Font.DemiBold
                            width: parent.width
                            horizontalAlignment: Text.AlignLeft
                        }
                        Repeater {
                            model: page.controller.olderRows
                            delegate: Column {
                                id: older
                                required property var modelData
                                width: column.width
                                spacing: 12
                                SectionFocusItem {
                                    itemKey: "release-version-" + older.modelData.version
                                    width: parent.width
                                    height: versionRow.height
                                    MediaFocusable {
                                        id: versionRow
                                        objectName: "release-version-" + older.modelData.version
                                        width: parent.width
                                        height: 56
                                        radius: 12
                                        semanticLabel: older.modelData.title
                                        Accessible.role: Accessible.Button
                                        Accessible.checkable: true
                                        Accessible.checked: older.modelData.expanded
                                        onTapped: page.controller.toggleExpanded(older.modelData.version)
                                        Column {
                                            anchors.left: parent.left
                                            anchors.leftMargin: 12
                                            anchors.verticalCenter: parent.verticalCenter
                                            KitText { text: older.modelData.title; textFormat: Text.PlainText; horizontalAlignment: Text.AlignLeft }
                                            KitText { text: older.modelData.subtitle; textFormat: Text.PlainText; opacity: 0.6; font.pixelSize: 12; horizontalAlignment: Text.AlignLeft }
                                        }
                                        KitIcon {
                                            anchors.right: parent.right
                                            anchors.rightMargin: 12
                                            anchors.verticalCenter: parent.verticalCenter
                                            name: "chevronDown"
                                            size: 20
                                            rotation: older.modelData.expanded ? 180 : 0
                                            Behavior on rotation { enabled: !Theme.reducedMotion; NumberAnimation { duration: 200 } }
                                        }
                                    }
                                }
                                Repeater {
                                    model: older.modelData.expanded ? older.modelData.files : []
                                    delegate: FileCard {}
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    component FileCard: SectionFocusItem {
        id: holder
        required property var modelData
        itemKey: "release-file-" + modelData.id
        width: parent ? parent.width : 0
        height: card.height
        ReleaseFileCard {
            id: card
            file: holder.modelData
            onDownload: page.controller.download(holder.modelData.id)
            onShare: page.controller.share(holder.modelData.id)
        }
    }
}
