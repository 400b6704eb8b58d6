import QtQuick
import Velnoria
import Velnoria.Core

// Every item of one explore rail as a list, with a way back.
RoutePageFrame {
    id: page

    readonly property ExploreRailScreenState railState: ExploreRailScreenState {
        railKey: Router.params.key !== undefined ? Router.params.key : ""
    }

    title: L10n.exploreTitle

    AppIconButton {
        id: backButton
        objectName: "explore-rail-back"
        anchors.left: parent.left
        anchors.leftMargin: 8
        y: 8
        icon: page.LayoutMirroring.enabled ? "chevronRight" : "chevronLeft"
        style: KitEnums.AppIconButtonStyle.glass
        label: L10n.exploreBack
        onPressed: page.railState.back()
    }

    Loader {
        anchors.top: backButton.bottom
        anchors.topMargin: 8
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        sourceComponent: page.railState.status === ExploreRailScreenState.Loading ? loading
                       : page.railState.status === ExploreRailScreenState.Content ? list : panel
    }

    Component {
        id: loading
        Item { KitSpinner { anchors.centerIn: parent; width: 32; height: 32 } }
    }
    Component {
        id: panel
        StatePanel {
            readonly property bool failed: page.railState.status === ExploreRailScreenState.Error
            icon: failed ? "cloudOff" : "inbox"
            title: failed ? L10n.homeErrorTitle : L10n.homeEmptyTitle
            message: failed ? L10n.homeErrorMessage : ""
            actionLabel: failed ? L10n.homeRetry : ""
            actionEnabled: failed
            onAction: page.railState.reload()
        }
    }
    Component {
        id: list
        ListView {
            objectName: "explore-rail-list"
            clip: true
            header: KitText {
                x: 16
                width: ListView.view.width - 32
                height: 44
                text: page.railState.title
                font.pixelSize: 20
                font.bold: true
                horizontalAlignment: Text.AlignLeft
            }
            footer: Item { width: 1; height: 24 + AppShellScope.bottomInset }
            model: page.railState.items
            delegate: MediaFocusable {
                id: row
                required property var modelData
                required property int index
                width: ListView.view.width
                height: 64
                radius: 14
                readonly property string subtitle: FocusKit.displaySubtitle(String(modelData.subtitle || ""), modelData.kind,
                                                                            L10n.localeName)
                semanticLabel: modelData.title + (L10n.rightToLeft ? "، " : ", ") + subtitle
                onTapped: page.railState.openItem(index)
                KitIcon {
                    id: kindIcon
                    anchors.left: parent.left
                    anchors.leftMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    name: FocusKit.glyphFor(row.modelData.kind)
                    size: 20
                    opacity: 0.7
                }
                ArtworkImage {
                    id: art
                    anchors.left: kindIcon.right
                    anchors.leftMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    width: 44
                    height: 44
                    borderRadius: 8
                    artSeed: row.modelData.artSeed
                    artworkUrl: row.modelData.artworkUrl ? String(row.modelData.artworkUrl) : ""
                    circle: row.modelData.kind === 5
                }
                Column {
                    anchors.left: art.right
                    anchors.leftMargin: 12
                    anchors.right: parent.right
                    anchors.rightMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    KitText { width: parent.width; text: row.modelData.title; font.weight: Font.DemiBold; elide: Text.ElideRight; horizontalAlignment: Text.AlignLeft }
                    KitText { width: parent.width; text: row.subtitle; opacity: 0.54; font.pixelSize: 12; elide: Text.ElideRight; horizontalAlignment: Text.AlignLeft }
                }
            }
        }
    }
}
