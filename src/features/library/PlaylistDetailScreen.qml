import QtQuick
import Velnoria
import Velnoria.Core

// "/library/playlist/<id>": one playlist, local or on the service only, with
// Play and Shuffle over its songs and podcast items.
RoutePageFrame {
    id: page

    readonly property real pad: Theme.horizontalPaddingFor(width)
    // The window decides, as for every page of the library, not the width
    // the shell leaves the page.
    readonly property bool wide: (Window.width > 0 ? Window.width : width) >= 600

    title: detail.found ? detail.name : L10n.libraryTitle

    PlaylistDetailState {
        id: detail
        playlistId: Router.params.id !== undefined ? String(Router.params.id) : ""
    }

    // With nothing to play, Play and Shuffle are off and the focus given to
    // their row rests on nothing: it goes on to the rows, or to the empty
    // block's action.
    function passFocusFromActions() {
        if (page.Window.activeFocusItem !== actions) return
        if (detail.rows.length > 0) rows.forceActiveFocus()
        else if (detail.found) emptyBlock.focusAction()
    }
    Connections {
        target: detail
        function onChanged() { Qt.callLater(page.passFocusFromActions) }
    }

    function openOptions() {
        PlaylistOptionsSheet.show(detail.playlistId, detail.name, false, function () {
            Navigation.go("/library/playlists")
        })
    }
    function openTrackOptions(index) {
        const title = detail.itemTitle(index)
        const id = detail.itemId(index)
        ModalController.showAppActionSheet({
            title: title,
            cancelLabel: L10n.libraryCancel,
            actions: [
                { label: L10n.libraryAddToPlaylist, icon: "playlist",
                  onSelected: function () { Qt.callLater(function () { AddToPlaylistSheet.show(id) }) } },
                { label: L10n.libraryRemoveFromPlaylist, icon: "delete", destructive: true,
                  onSelected: function () { Qt.callLater(function () { page.confirmRemove(id, title) }) } }
            ]
        })
    }
    function confirmRemove(id, title) {
        ModalController.showAppDialog({
            title: L10n.texts.libraryRemoveTitle(title),
            message: L10n.texts.libraryRemoveMessage(detail.name),
            actions: [
                { label: L10n.libraryCancel, onPressed: function (dialog) { dialog.pop(false) } },
                { label: L10n.libraryRemove, destructive: true, onPressed: function (dialog) { dialog.pop(true) } }
            ]
        }).then(function (confirmed) { if (confirmed === true) detail.removeItem(id) })
    }

    Component {
        id: optionsButton
        SectionFocusItem {
            itemKey: "action-0"
            AppIconButton {
                objectName: "playlist-options"
                icon: "more"
                style: KitEnums.AppIconButtonStyle.glass
                label: L10n.libraryPlaylistOptions
                onPressed: page.openOptions()
            }
        }
    }
    Flickable {
        id: scroller
        objectName: "playlist-detail-scroll"
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.height
        clip: true

        ScrollMemory { flickable: scroller; key: "playlist-" + detail.playlistId + "-scroll" }

        Column {
            id: column
            width: scroller.width

            LibraryPageHeader {
                sectionId: "library:playlist:" + detail.playlistId + ":toolbar"
                horizontalPadding: page.pad
                showBack: true
                onBack: Navigation.appBack("/library/playlists")
                actions: detail.found ? optionsButton : null
            }
            Item {
                width: parent.width
                height: 120
                visible: !detail.found && detail.loading
                KitSpinner {
                    objectName: "playlist-loading-spinner"
                    anchors.centerIn: parent
                    width: 32
                    height: 32
                    strokeWidth: 2.5
                    color: Theme.primary
                }
            }
            LibraryEmptyState {
                objectName: "playlist-not-found"
                visible: !detail.found && !detail.loading
                icon: "listNotes"
                title: L10n.libraryPlaylistNotFoundTitle
                message: L10n.libraryPlaylistNotFoundMessage
                actionLabel: L10n.libraryBackToLibrary
                hasAction: true
                onAction: Navigation.go("/library")
            }
            Item { width: 1; height: detail.found ? 16 : 0 }
            // The hero: artwork, name, count and duration, Play and Shuffle.
            Item {
                visible: detail.found
                x: page.pad
                width: parent.width - 2 * page.pad
                height: visible ? hero.height : 0
                Item {
                    id: hero
                    objectName: "playlist-hero"
                    width: parent.width
                    readonly property real artSide: page.wide ? 220 : Math.max(160, Math.min(260, width * 0.62))
                    height: page.wide ? Math.max(artSide, heroText.height) : artSide + 16 + heroText.height
                    PlaylistArtwork {
                        id: heroArt
                        items: detail.artworkItems
                        side: hero.artSide
                        cornerRadius: 12
                        anchors.left: page.wide ? parent.left : undefined
                        anchors.horizontalCenter: page.wide ? undefined : parent.horizontalCenter
                        anchors.bottom: page.wide ? parent.bottom : undefined
                        anchors.top: page.wide ? undefined : parent.top
                    }
                    // Wide, the text and the buttons stand at the artwork's
                    // foot; narrow, under it, centred.
                    Column {
                        id: heroText
                        anchors.left: page.wide ? heroArt.right : parent.left
                        anchors.leftMargin: page.wide ? 24 : 0
                        anchors.right: parent.right
                        anchors.bottom: page.wide ? parent.bottom : undefined
                        anchors.top: page.wide ? undefined : heroArt.bottom
                        anchors.topMargin: page.wide ? 0 : 16
                        KitText {
                            objectName: "playlist-name"
                            width: parent.width
                            text: detail.name
                            textFormat: Text.PlainText
                            font.pixelSize: 28
                            font.weight: Font.Bold
                            maximumLineCount: 2
                            wrapMode: Text.Wrap
                            elide: Text.ElideRight
                            horizontalAlignment: page.wide ? Text.AlignLeft : Text.AlignHCenter
                        }
                        Item { width: 1; height: page.wide ? 6 : 4 }
                        KitText {
                            objectName: "playlist-subtitle"
                            width: parent.width
                            text: detail.subtitle
                            opacity: 0.6
                            maximumLineCount: 2
                            wrapMode: Text.Wrap
                            horizontalAlignment: page.wide ? Text.AlignLeft : Text.AlignHCenter
                        }
                        Item { width: 1; height: page.wide ? 20 : 16 }
                        SectionFocusScope {
                            id: actions
                            sectionId: "library:playlist:" + detail.playlistId + ":actions"
                            // Play is the page's first focus.
                            focus: true
                            onActiveFocusChanged: if (activeFocus) Qt.callLater(page.passFocusFromActions)
                            width: parent.width
                            height: 44
                            // Narrow, the two share the row.
                            readonly property real buttonWidth: page.wide ? Theme.buttonWidth : (width - 12) / 2
                            Row {
                                spacing: 12
                                SectionFocusItem {
                                    itemKey: "play"
                                    AppButton {
                                        objectName: "playlist-play"
                                        width: actions.buttonWidth
                                        style: KitEnums.AppButtonStyle.primary
                                        icon: "play"
                                        label: L10n.libraryPlay
                                        enabled: detail.playable
                                        focus: true
                                        onPressed: detail.play(false)
                                    }
                                }
                                SectionFocusItem {
                                    itemKey: "shuffle"
                                    AppButton {
                                        objectName: "playlist-shuffle"
                                        width: actions.buttonWidth
                                        style: KitEnums.AppButtonStyle.secondary
                                        icon: "shuffle"
                                        label: L10n.libraryShuffle
                                        enabled: detail.playable
                                        onPressed: detail.play(true)
                                    }
                                }
                            }
                        }
                    }
                }
            }
            Item { width: 1; height: detail.found ? 24 : 0 }
            SectionFocusScope {
                id: rows
                objectName: "playlist-rows"
                visible: detail.found && detail.rows.length > 0
                sectionId: "library:playlist:" + detail.playlistId
                x: page.pad
                width: parent.width - 2 * page.pad
                height: visible ? rowColumn.height : 0
                Rectangle {
                    anchors.fill: parent
                    radius: 12
                    color: Qt.rgba(Theme.onSurface.r, Theme.onSurface.g, Theme.onSurface.b, 0.05)
                }
                Column {
                    id: rowColumn
                    width: parent.width
                    Repeater {
                        model: detail.rows
                        SectionFocusItem {
                            id: rowCell
                            required property var modelData
                            required property int index
                            itemKey: modelData.id
                            width: rowColumn.width
                            height: row.height
                            Rectangle {
                                visible: rowCell.index > 0
                                x: rowCell.LayoutMirroring.enabled ? 0 : 108
                                width: parent.width - 108
                                height: 0.5
                                color: Qt.rgba(Theme.onSurface.r, Theme.onSurface.g, Theme.onSurface.b, 0.16)
                            }
                            LibraryListRow {
                                id: row
                                objectName: "playlist-row-" + rowCell.index
                                width: parent.width
                                title: rowCell.modelData.title
                                subtitle: rowCell.modelData.subtitle
                                semanticLabel: rowCell.modelData.semanticLabel
                                position: rowCell.modelData.position
                                artSeed: rowCell.modelData.artSeed
                                artworkUrl: rowCell.modelData.artworkUrl
                                circular: rowCell.modelData.circular
                                trailingText: rowCell.modelData.trailing !== undefined ? rowCell.modelData.trailing : ""
                                onTapped: detail.openItem(rowCell.index)
                                onMore: page.openTrackOptions(rowCell.index)
                            }
                        }
                    }
                }
            }
            LibraryEmptyState {
                id: emptyBlock
                objectName: "playlist-empty"
                visible: detail.found && detail.rows.length === 0
                icon: "musicNotes"
                title: L10n.libraryPlaylistEmptyTitle
                message: L10n.libraryPlaylistEmptyMessage
                actionLabel: L10n.libraryBrowse
                actionIcon: "search"
                hasAction: true
                onAction: Navigation.go("/explore")
            }
            Item { width: 1; height: AppShellScope.bottomInset + Platform.safeAreaBottom + 24 }
        }
    }
}
