import QtQuick
import Velnoria
import Velnoria.Core

// "/profiles": the account's viewing profiles, one row each, and a row to
// add one. Opening another profile or a new one asks for the exit PIN when
// administration needs it.
CappedPageScaffold {
    id: page

    readonly property ProfileManagementModel model: ProfileManagementModel {}

    // The account page's side margin, and the room its focus frame takes
    // outside a row.
    readonly property real sideMargin: 20
    readonly property real frameRoom: 6

    title: L10n.profileManage
    initialFocus: true
    backAction: function () { Navigation.appBack("/auth") }

    Item {
        width: page.columnWidth
        height: parent ? parent.height : 0

        KitSpinner {
            anchors.centerIn: parent
            visible: page.model.status === "loading"
            radius: 14
        }
        StatePanel {
            anchors.fill: parent
            visible: page.model.status === "error"
            icon: "warning"
            title: L10n.profileLoadFailed
            message: L10n.profileCheckConnection
            actionLabel: L10n.profileRetry
            actionEnabled: true
            onAction: page.model.reload()
        }
        SignInRequest {
            objectName: "profiles-sign-in"
            anchors.centerIn: parent
            width: Math.min(parent.width - 32, 420)
            visible: page.model.status === "signIn"
            title: L10n.profileSignInTitle
            message: L10n.profileSignInMessage
            actionLabel: L10n.profileSignInAction
            onSignIn: page.model.signIn()
        }
        // The rows stand as far in from the sides as the account page's;
        // the list reaches a little further, to hold their focus frames.
        SectionFocusScope {
            id: section
            sectionId: "profiles:list"
            anchors.fill: parent
            anchors.leftMargin: page.sideMargin - page.frameRoom
            anchors.rightMargin: page.sideMargin - page.frameRoom
            visible: page.model.status === "ready"
            focus: true

            ListView {
                id: list
                objectName: "profile-list"
                anchors.fill: parent
                clip: true
                spacing: 6
                focus: true
                keyNavigationEnabled: true
                // Always draggable, so a short list can be pulled to refresh too.
                flickableDirection: Flickable.VerticalFlick
                boundsBehavior: Flickable.DragAndOvershootBounds
                ScrollMemory { flickable: list; key: "profile-management-scroll" }
                // Pulling past the top lists again: the page shows its spinner,
                // then the outcome, and the pull ends with the request.
                PullToRefresh {
                    objectName: "profile-list-refresh"
                    z: 2
                    width: list.width
                    y: list.originY - height
                    flickable: list
                    refreshing: page.model.status === "loading"
                    onRefresh: page.model.reload()
                }
                model: page.model.status === "ready" ? page.model.profiles.concat([{ add: true }]) : []
                // Back from the editor, the list starts on the row that was
                // opened: the profile saved, or, when that one is gone, the
                // first row.
                onModelChanged: currentIndex = section.rememberedIndex(page.model.profiles.map(p => p.id).concat(["add"]))
                header: KitText {
                    x: page.frameRoom
                    width: list.width - 2 * page.frameRoom
                    bottomPadding: 14
                    wrapMode: Text.Wrap
                    opacity: 0.6
                    text: L10n.profileManageIntro
                    font.pixelSize: KitMetrics.typography.bodyMedium
                }
                footer: Item { width: 1; height: AppShellScope.bottomInset + 24 }
                delegate: SectionFocusItem {
                    id: cell
                    required property var modelData
                    required property int index
                    itemKey: modelData.add === true ? "add" : modelData.id
                    x: page.frameRoom
                    width: list.width - 2 * page.frameRoom
                    height: 64

                    MediaFocusable {
                        id: row
                        readonly property var modelData: cell.modelData
                        readonly property bool isAdd: modelData.add === true
                        objectName: isAdd ? "profile-add" : "profile-row-" + modelData.id
                        width: cell.width
                        height: cell.height
                        radius: 14
                        focus: true
                        // The list keeps the focused row in view.
                        onActiveFocusChanged: if (activeFocus) list.currentIndex = cell.index
                        semanticLabel: isAdd ? L10n.profileAdd : modelData.accessibleLabel
                        onTapped: page.model.open(isAdd ? "" : modelData.id)
                        Rectangle {
                            anchors.fill: parent
                            radius: 14
                            color: Qt.rgba(Theme.textColor.r, Theme.textColor.g, Theme.textColor.b, 0.06)
                        }
                        Row {
                            anchors.fill: parent
                            anchors.leftMargin: 12
                            anchors.rightMargin: 12
                            spacing: 12
                            Item {
                                width: 40
                                height: 40
                                anchors.verticalCenter: parent.verticalCenter
                                ArtworkImage {
                                    anchors.fill: parent
                                    visible: !row.isAdd
                                    circle: true
                                    artSeed: row.isAdd ? 0 : row.modelData.avatarSeed
                                    placeholderIcon: "person"
                                }
                                KitIcon {
                                    anchors.centerIn: parent
                                    visible: row.isAdd
                                    name: "add"
                                    color: Theme.primary
                                }
                            }
                            Column {
                                anchors.verticalCenter: parent.verticalCenter
                                width: parent.width - 40 - trailing.width - 24
                                // Both lines start at the avatar's side, also for a
                                // name written left to right in Persian.
                                KitText {
                                    width: parent.width
                                    horizontalAlignment: Text.AlignLeft
                                    elide: Text.ElideRight
                                    text: row.isAdd ? L10n.profileAdd : row.modelData.name
                                    font.pixelSize: KitMetrics.typography.bodyLarge
                                    color: row.isAdd ? Theme.primary : palette.windowText
                                }
                                KitText {
                                    width: parent.width
                                    horizontalAlignment: Text.AlignLeft
                                    visible: !row.isAdd
                                    text: row.isAdd ? "" : row.modelData.levelLabel
                                    opacity: 0.6
                                    font.pixelSize: KitMetrics.typography.bodySmall
                                }
                            }
                            Row {
                                id: trailing
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 8
                                AppBadge {
                                    visible: !row.isAdd && row.modelData.active
                                    text: L10n.profileActive
                                    anchors.verticalCenter: parent.verticalCenter
                                }
                                KitIcon {
                                    objectName: "profile-padlock"
                                    visible: !row.isAdd && !row.modelData.active && row.modelData.restricted
                                    name: "lock"
                                    size: 16
                                    anchors.verticalCenter: parent.verticalCenter
                                }
                                DirectionalChevron { anchors.verticalCenter: parent.verticalCenter; size: 18 }
                            }
                        }
                    }
                }
            }
        }
    }
}
