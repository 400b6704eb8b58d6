import QtQuick
import QtQuick.Controls
import Velnoria
import Velnoria.Core

// The page at "/downloads": storage used with the bulk actions, the filters,
// the downloads grouped by series and album, the loose ones, and the catalog
// items kept for offline browsing. All state lives in the controller; the
// list's entries change in place, so focus and scrolling survive progress.
CappedPageScaffold {
    id: page

    // Where back leads when the history has nothing behind this page.
    property string from: ""
    // Made with the page by its route, and disposed with it.
    required property DownloadsController ctl

    title: L10n.downloadsPageTitle
    // The list's entries stand this far in from the column's sides, as on
    // the account pages, so a row (and the ring of the one holding focus)
    // never touches the window's edge on a narrow window.
    readonly property real sideMargin: 20
    readonly property real rowWidth: Math.max(0, list.width - 2 * sideMargin)
    backAction: function () { Navigation.appBack(page.ctl.backFallback(page.from)) }

    function confirm(title, message, confirmLabel, onConfirmed) {
        ModalController.showAppDialog({
            title: title,
            message: message,
            actions: [
                { label: L10n.downloadsCancel, isPrimary: true, onPressed: function (dialog) { dialog.pop(false) } },
                { label: confirmLabel, destructive: true,
                  onPressed: function (dialog) { onConfirmed(); dialog.pop(true) } }
            ]
        })
    }
    function confirmRemove(entry) {
        confirm(entry.confirmTitle, L10n.downloadRowRemoveMessage, L10n.downloadsDelete,
                function () { page.ctl.remove(entry.id) })
    }
    function openItemSheet(entry) {
        const labels = { moveUp: L10n.downloadRowMoveUp, moveDown: L10n.downloadRowMoveDown,
                         cancel: L10n.downloadRowCancelDownload, "delete": L10n.downloadRowDeleteDownload }
        const icons = { moveUp: "arrowUp", moveDown: "arrowDown", cancel: "cancel", "delete": "delete" }
        const actions = entry.sheetActions.map(function (action) {
            return {
                label: labels[action], icon: icons[action], destructive: action === "delete", key: "download-item-" + action,
                onSelected: function () {
                    if (action === "moveUp") page.ctl.bump(entry.id)
                    else if (action === "moveDown") page.ctl.sendToBack(entry.id)
                    else if (action === "cancel") page.ctl.cancel(entry.id)
                    else page.confirmRemove(entry)
                }
            }
        })
        ModalController.showAppActionSheet({ title: entry.title, actions: actions, cancelLabel: L10n.downloadsCancel })
    }

    Connections {
        target: Qt.application
        function onStateChanged() { if (Qt.application.state === Qt.ApplicationActive) page.ctl.refreshHistory() }
    }

    // The list changing under the focus (a block that went with its row, a
    // change of identity, a list that empties) or the page built anew never
    // leaves the focus where no ring shows: it goes back to its row, else to
    // the nearest one, else to the page's first stop.
    DownloadsFocusKeeper {
        page: page
        list: list
        controller: page.ctl
    }

    // Nothing downloaded and nothing kept offline.
    Flickable {
        id: emptyView
        objectName: "downloads-empty"
        anchors.fill: parent
        visible: page.ctl.showsEmptyPage
        contentHeight: Math.max(height, emptyCard.height + 64) + AppShellScope.bottomInset
        // Always draggable, even when it fits, so it can be pulled to refresh.
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.DragAndOvershootBounds
        PullToRefresh {
            objectName: "downloads-empty-refresh"
            z: 2
            width: emptyView.width
            y: -height
            flickable: emptyView
            onRefresh: page.ctl.refreshHistory()
        }
        Rectangle {
            id: emptyCard
            width: Math.min(parent.width - 2 * page.sideMargin, 420)
            height: emptyColumn.implicitHeight + 48
            x: (emptyView.width - width) / 2
            y: Math.max(16, (emptyView.height - AppShellScope.bottomInset - height) / 2)
            radius: 20
            color: Qt.rgba(Theme.textColor.r, Theme.textColor.g, Theme.textColor.b, 0.06)
            border.width: 1
            border.color: Qt.rgba(Theme.textColor.r, Theme.textColor.g, Theme.textColor.b, 0.1)
            Column {
                id: emptyColumn
                anchors.centerIn: parent
                width: parent.width - 48
                spacing: 12
                KitIcon { anchors.horizontalCenter: parent.horizontalCenter; name: "download"; size: 56; opacity: 0.4 }
                KitText {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: L10n.downloadsEmptyTitle
                    font.pixelSize: 20
                    font.weight: Font.Bold
                }
                KitText {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: L10n.downloadsEmptyBody
                    opacity: 0.75
                }
            }
        }
    }

    ListView {
        id: list
        objectName: "downloads-list"
        anchors.fill: parent
        visible: !page.ctl.showsEmptyPage
        clip: true
        focus: true
        spacing: 8
        model: page.ctl.entries
        // Arrows move by geometry (the shell's traversal), row to row and
        // section to section, not block to block.
        keyNavigationEnabled: false
        // No entry is current until focus enters one, so the view opens at
        // its top with the storage header and filters in sight.
        currentIndex: -1
        highlightFollowsCurrentItem: false
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.DragAndOvershootBounds
        footer: Item { width: 1; height: AppShellScope.bottomInset + 24 }
        // Leaving and coming back finds the list where it was; measured once
        // the list has placed its header, whose arrival moves its origin.
        ScrollMemory {
            flickable: page.ctl.isEmpty || (list.headerItem
                                            && list.headerItem.height > list.headerItem.topPadding + list.headerItem.bottomPadding
                                            && list.originY <= -list.headerItem.height) ? list : null
            key: "downloads-scroll"
        }
        PullToRefresh {
            objectName: "downloads-refresh"
            z: 2
            width: list.width
            y: list.originY - height
            flickable: list
            onRefresh: page.ctl.refreshHistory()
        }
        // Set once the user scrolls, or when the page comes back to a kept
        // position: until then a header that grows while it lays out keeps
        // the view at its top.
        property bool userMoved: false
        onMovementStarted: userMoved = true
        Component.onCompleted: {
            const bucket = Navigation.scrollBucketFor(Router.location)
            if (bucket && bucket.hasOffset("downloads-scroll") && bucket.offset("downloads-scroll") > 0) userMoved = true
        }
        header: Column {
            x: page.sideMargin
            width: page.rowWidth
            onHeightChanged: if (!list.userMoved) Qt.callLater(list.positionViewAtBeginning)
            spacing: 12
            bottomPadding: 12
            visible: !page.ctl.isEmpty
            height: visible ? implicitHeight : 0

            // Storage used and the bulk actions.
            Rectangle {
                width: parent.width
                height: 72
                radius: 16
                color: Qt.rgba(Theme.textColor.r, Theme.textColor.g, Theme.textColor.b, 0.06)
                Column {
                    anchors.left: parent.left
                    anchors.leftMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    KitText { text: L10n.downloadsStorageUsed; opacity: 0.75; font.pixelSize: 13 }
                    KitText {
                        objectName: "downloads-total"
                        text: page.ctl.totalBytesText
                        font.pixelSize: 18
                        font.weight: Font.Bold
                    }
                }
                Row {
                    id: bulk
                    anchors.right: parent.right
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    // Pause all giving way to Resume all (and back) hands the
                    // focus to the other, so a second Enter undoes the first.
                    property Item pressed: null
                    function handOver() {
                        if (!pressed || pressed.visible) return
                        const other = pressed === pauseAll ? resumeAll : pauseAll
                        if (other.visible) {
                            pressed = null
                            other.forceActiveFocus(Qt.TabFocusReason)
                        }
                    }
                    AppIconButton {
                        id: pauseAll
                        objectName: "downloads-pause-all"
                        visible: page.ctl.canPauseAll
                        activeFocusOnTab: true
                        icon: "pause"
                        label: L10n.downloadsPauseAll
                        onPressed: {
                            bulk.pressed = pauseAll
                            page.ctl.pauseAll()
                        }
                        onVisibleChanged: bulk.handOver()
                        onActiveFocusChanged: if (!activeFocus && visible && bulk.pressed === pauseAll) bulk.pressed = null
                    }
                    AppIconButton {
                        id: resumeAll
                        objectName: "downloads-resume-all"
                        visible: page.ctl.canResumeAll
                        activeFocusOnTab: true
                        icon: "play"
                        label: L10n.downloadsResumeAll
                        onPressed: {
                            bulk.pressed = resumeAll
                            page.ctl.resumeAll()
                        }
                        onVisibleChanged: bulk.handOver()
                        onActiveFocusChanged: if (!activeFocus && visible && bulk.pressed === resumeAll) bulk.pressed = null
                    }
                    AppIconButton {
                        objectName: "downloads-delete-all"
                        visible: page.ctl.canDelete
                        activeFocusOnTab: true
                        icon: "delete"
                        destructive: true
                        label: L10n.downloadsDeleteAll
                        onPressed: page.confirm(L10n.downloadsDeleteAllTitle, L10n.downloadsDeleteAllMessage,
                                                L10n.downloadsDeleteAllConfirm, function () { page.ctl.removeAll() })
                    }
                }
            }

            TextField {
                id: search
                cursorDelegate: AppTextCursor {}
                objectName: "downloads-search"
                width: parent.width
                height: 44
                text: page.ctl.searchQuery
                placeholderText: L10n.downloadsSearchHint
                placeholderTextColor: Qt.rgba(Theme.textColor.r, Theme.textColor.g, Theme.textColor.b, 0.5)
                color: Theme.textColor
                font.family: Theme.fontFamily !== "" ? Theme.fontFamily : Qt.application.font.family
                KitTextScale.enabled: true
                leftPadding: 16
                rightPadding: 16
                horizontalAlignment: TextInput.AlignLeft
                background: Rectangle {
                    radius: 22
                    color: Qt.rgba(Theme.textColor.r, Theme.textColor.g, Theme.textColor.b, 0.08)
                    border.width: search.activeFocus ? 2 : 1
                    border.color: search.activeFocus ? Theme.primary
                                                     : Qt.rgba(Theme.textColor.r, Theme.textColor.g, Theme.textColor.b, 0.14)
                }
                onTextEdited: page.ctl.searchQuery = text
            }

            Repeater {
                model: [page.ctl.kindChips, page.ctl.statusChips]
                delegate: Flickable {
                    id: chipRow
                    required property var modelData
                    required property int index
                    width: parent.width
                    height: 40
                    contentWidth: chips.width
                    flickableDirection: Flickable.HorizontalFlick
                    // Mirrored, the row starts at its right end.
                    Component.onCompleted: if (LayoutMirroring.enabled) contentX = Math.max(0, contentWidth - width)
                    boundsBehavior: Flickable.StopAtBounds
                    clip: true
                    Row {
                        id: chips
                        spacing: 8
                        Repeater {
                            model: chipRow.modelData
                            delegate: AppChip {
                                required property var modelData
                                objectName: (chipRow.index === 0 ? "downloads-kind-" : "downloads-status-") + modelData.value
                                label: modelData.label
                                selected: modelData.selected
                                activeFocusOnTab: true
                                onPressed: {
                                    if (chipRow.index === 0) page.ctl.kindFilter = modelData.value
                                    else page.ctl.statusFilter = modelData.value
                                }
                            }
                        }
                        AppTextButton {
                            objectName: "downloads-clear-filters"
                            visible: chipRow.index === 1 && page.ctl.hasActiveFilters
                            label: L10n.downloadsClearFilters
                            size: KitEnums.AppButtonSize.small
                            onPressed: page.ctl.clearFilters()
                        }
                    }
                }
            }
        }

        // One block per entry: a group (its header, then its rows), the
        // loose downloads, the offline items. Each block's rows are a named
        // focus section that keeps its rows by key, so the row holding focus
        // keeps it while its progress moves, and the page comes back to it.
        delegate: Loader {
            id: cell
            required property string entryType
            required property string entryKey
            required property string sectionId
            required property var entry
            required property var rows
            required property int index
            x: page.sideMargin
            width: page.rowWidth
            focus: ListView.isCurrentItem
            onActiveFocusChanged: if (activeFocus) list.currentIndex = index
            sourceComponent: entryType === "group" ? groupComponent
                           : entryType === "standalone" ? standaloneComponent
                           : entryType === "offline" ? offlineComponent : noMatch

            Component {
                id: groupComponent
                Column {
                    spacing: 8
                    DownloadGroupSection {
                        width: cell.width
                        entry: cell.entry
                        controller: page.ctl
                        onDeleteRequested: page.confirm(cell.entry.confirmTitle, cell.entry.confirmMessage,
                                                        L10n.downloadsDelete,
                                                        function () { page.ctl.removeGroup(cell.entry.groupKey) })
                    }
                    DownloadRowSection {
                        width: cell.width
                        sectionId: cell.sectionId
                        rows: cell.rows
                        controller: page.ctl
                        onRemoveRequested: (entry) => page.confirmRemove(entry)
                        onMoreRequested: (entry) => page.openItemSheet(entry)
                    }
                }
            }
            Component {
                id: standaloneComponent
                DownloadRowSection {
                    width: cell.width
                    sectionId: cell.sectionId
                    rows: cell.rows
                    controller: page.ctl
                    onRemoveRequested: (entry) => page.confirmRemove(entry)
                    onMoreRequested: (entry) => page.openItemSheet(entry)
                }
            }
            Component {
                id: offlineComponent
                Column {
                    spacing: 8
                    KitText {
                        width: cell.width
                        topPadding: 12
                        horizontalAlignment: Text.AlignLeft
                        text: L10n.downloadsAvailableOffline
                        font.pixelSize: 17
                        font.weight: Font.Bold
                    }
                    SectionFocusScope {
                        objectName: cell.sectionId
                        sectionId: cell.sectionId
                        width: cell.width
                        height: offlineColumn.height
                        Column {
                            id: offlineColumn
                            width: parent.width
                            spacing: 8
                            Repeater {
                                model: cell.rows
                                delegate: SectionFocusItem {
                                    id: offlineItem
                                    required property string entryKey
                                    required property var entry
                                    objectName: "offline-item-" + entryKey
                                    itemKey: entryKey
                                    plain: false
                                    semanticLabel: entry.title || ""
                                    frameRadius: FocusKit.metrics.itemFrameRadius
                                    width: offlineColumn.width
                                    height: tile.implicitHeight
                                    onActivated: page.ctl.openOffline(offlineItem.entryKey)
                                    CachedOfflineTile {
                                        id: tile
                                        width: offlineItem.width
                                        entry: offlineItem.entry
                                        controller: page.ctl
                                    }
                                }
                            }
                        }
                    }
                }
            }
            Component {
                id: noMatch
                KitText {
                    width: cell.width
                    objectName: "downloads-no-match"
                    topPadding: 24
                    bottomPadding: 24
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: L10n.downloadsNoMatch
                    opacity: 0.75
                }
            }
        }
    }
}
