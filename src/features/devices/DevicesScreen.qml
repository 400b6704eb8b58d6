import QtQuick
import Velnoria
import Velnoria.Core

// The devices signed in to the account; any but this one can be signed out.
CappedPageScaffold {
    id: page

    readonly property DevicesController controller: DevicesController {}
    readonly property var scrollBucket: Navigation.scrollBucketFor(Router.location)

    title: L10n.devicesTitle
    initialFocus: true
    backAction: function () { Navigation.appBack("/auth") }

    function confirmRevoke(id) {
        ModalController.showAppDialog({
            title: L10n.devicesConfirmTitle,
            message: L10n.devicesConfirmMessage,
            actions: [
                { label: L10n.settingsCancel, onPressed: function (dialog) { dialog.pop(false) } },
                { label: L10n.devicesSignOut, destructive: true, onPressed: function (dialog) { dialog.pop(true) } }
            ]
        }).then(function (confirmed) { if (confirmed === true) page.controller.confirmRevoke(id) })
    }

    Loader {
        anchors.fill: parent
        focus: true
        // The body comes after a load: its first stop takes the focus once
        // it is there, unless a person already put it somewhere.
        onLoaded: page.placeInitialFocus()
        sourceComponent: !page.controller.hasRepository ? noBackend
                       : page.controller.loading && page.controller.rows.length === 0 && !page.controller.failed ? spinner
                       : page.controller.needsSignIn ? signIn
                       : page.controller.failed ? failed
                       : page.controller.rows.length === 0 ? empty : list
    }
    Component {
        id: noBackend
        StatePanel { icon: "cloudOff"; title: L10n.devicesNoBackendTitle; message: L10n.devicesNoBackendMessage }
    }
    Component { id: spinner; Item { KitSpinner { anchors.centerIn: parent; width: 32; height: 32 } } }
    // A guest is asked to sign in, as the profile list asks.
    Component {
        id: signIn
        Item {
            SignInRequest {
                objectName: "devices-sign-in"
                anchors.centerIn: parent
                width: Math.min(parent.width - 32, 420)
                title: L10n.devicesSignInTitle
                message: L10n.devicesSignInMessage
                onSignIn: page.controller.signIn()
            }
        }
    }
    Component {
        id: failed
        StatePanel {
            icon: "cloudOff"
            title: L10n.sideErrorTitle
            message: L10n.devicesErrorMessage
            actionLabel: L10n.sideRetry
            actionEnabled: true
            onAction: page.controller.reload()
        }
    }
    Component {
        id: empty
        StatePanel { icon: "devices"; title: L10n.devicesEmptyTitle; message: L10n.devicesEmptyMessage }
    }
    Component {
        id: list
        ListView {
            id: devicesList
            objectName: "devices-list"
            clip: true
            // Pulled down past the top and let go: a reload; the list stays
            // and only the spinner over the top edge shows it running.
            boundsBehavior: Flickable.DragOverBounds
            PullToRefresh {
                objectName: "devices-pull"
                z: 2
                width: devicesList.width
                y: -height
                flickable: devicesList
                refreshing: page.controller.loading
                onRefresh: page.controller.reload()
            }
            Component.onCompleted: if (page.scrollBucket && page.scrollBucket.hasOffset("devices-scroll"))
                                       contentY = page.scrollBucket.offset("devices-scroll")
            onContentYChanged: if (page.scrollBucket && contentY >= 0) page.scrollBucket.setOffset("devices-scroll", contentY)
            model: page.controller.rows
            footer: Item { width: 1; height: AppShellScope.bottomInset + 24 }

            // A device signed out takes its row, and the rows are built anew:
            // the focus its button held falls back to the list, where no
            // ring shows. It goes on to the sign-out button nearest the row
            // it left, else to the page's first stop.
            property int focusedRow: 0
            Connections {
                target: devicesList.Window.window
                function onActiveFocusItemChanged() { if (devicesList.focusFellBack()) Qt.callLater(devicesList.refocus) }
            }
            // The list itself, or a row made its current one, holds the focus.
            function focusFellBack() {
                const f = devicesList.Window.activeFocusItem
                return f !== null && !f.activeFocusOnTab && (f === devicesList || f.parent === devicesList.contentItem)
            }
            function refocus() {
                if (!focusFellBack()) return
                for (let step = 0; step < count; ++step) {
                    for (const at of [focusedRow + step, focusedRow - step]) {
                        const row = at >= 0 && at < count ? itemAtIndex(at) : null
                        if (row && row.signOutButton.visible) {
                            row.signOutButton.forceActiveFocus(Qt.TabFocusReason)
                            return
                        }
                    }
                }
                page.placeInitialFocus()
            }

            delegate: Item {
                id: tile
                required property var modelData
                required property int index
                readonly property Item signOutButton: out
                width: ListView.view.width
                height: 68
                Row {
                    anchors.fill: parent
                    anchors.leftMargin: 16
                    anchors.rightMargin: 16
                    spacing: 16
                    KitIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        size: 24
                        name: tile.modelData.icon
                    }
                    Column {
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - 40 - trailing.width - 16
                        KitText { width: parent.width; text: tile.modelData.title; textFormat: Text.PlainText; elide: Text.ElideRight; horizontalAlignment: Text.AlignLeft }
                        KitText {
                            objectName: "device-subtitle-" + tile.modelData.id
                            width: parent.width
                            text: tile.modelData.subtitle
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            opacity: 0.64
                            font.pixelSize: 12
                            horizontalAlignment: Text.AlignLeft
                        }
                    }
                    Item {
                        id: trailing
                        width: Math.max(badge.visible ? badge.width : 0, out.visible ? out.width : 0)
                        height: parent.height
                        AppBadge {
                            id: badge
                            visible: tile.modelData.isCurrent
                            anchors.verticalCenter: parent.verticalCenter
                            text: L10n.sideThisDevice
                        }
                        AppIconButton {
                            id: out
                            objectName: "device-sign-out-" + tile.modelData.id
                            visible: !tile.modelData.isCurrent
                            anchors.verticalCenter: parent.verticalCenter
                            icon: "signOut"
                            destructive: true
                            label: tile.modelData.signOutLabel
                            loading: tile.modelData.revoking
                            onActiveFocusChanged: if (activeFocus) devicesList.focusedRow = tile.index
                            onPressed: if (!tile.modelData.revoking) page.confirmRevoke(tile.modelData.id)
                        }
                    }
                }
            }
        }
    }
}
