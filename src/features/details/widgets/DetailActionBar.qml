import QtQuick
import Velnoria
import Velnoria.Core

// The play button (the page's first focus), then shuffle, save, download
// and "More actions"; in follow mode the follow button stands above them.
// One row while Play keeps a usable width beside the round buttons, else
// Play on its own line and the buttons flowing below (DetailActionLayout).
// Left and Right walk the controls in reading order (mirrored in Persian).
FocusScope {
    id: bar

    property DetailScreenState detail: null
    // No page turns downloads off today; the bar still honours it.
    property bool downloadsDisabled: false
    // The platform's text size; the scenes show the bar at other sizes.
    property real textScale: Theme.textScale
    readonly property bool mirrored: LayoutMirroring.enabled
    readonly property string sectionId: detail ? detail.sectionPrefix + ":actions" : ""
    property var detailSectionId: sectionId

    readonly property bool followShown: detail !== null && detail.followMode && detail.hasSave
    readonly property int iconCount: (shuffleItem.visible ? 1 : 0) + (saveItem.visible ? 1 : 0)
                                     + (downloadSlot.shown ? 1 : 0) + (moreItem.visible ? 1 : 0)
    readonly property var layout: DetailActionLayout.compute(width, iconCount, Theme.minTapTarget, textScale)

    implicitHeight: section.height

    SectionFocusScope {
        id: section
        sectionId: bar.sectionId
        width: bar.width
        height: controls.y + controls.height
        focus: true

        SectionFocusItem {
            id: followItem
            itemKey: "save"
            anchors.left: parent.left
            visible: bar.followShown
            AppButton {
                id: followButton
                objectName: "detail-follow-button"
                width: Math.min(bar.width, 360)
                textScale: bar.textScale
                label: bar.detail ? bar.detail.saveLabel : ""
                semanticLabel: bar.detail ? bar.detail.saveSemanticLabel : ""
                icon: bar.detail ? bar.detail.saveIcon : ""
                style: bar.detail && bar.detail.saved ? KitEnums.AppButtonStyle.secondary
                                                     : KitEnums.AppButtonStyle.primary
                onPressed: bar.detail.toggleSaved()
                Keys.onDownPressed: (event) => { playButton.forceActiveFocus(); event.accepted = true }
            }
        }

        Item {
            id: controls
            y: bar.followShown ? followItem.height + 10 : 0
            // Up goes to what stands above: from the buttons flowing under
            // Play to Play, else to the Follow button over the bar; only past
            // those does it leave the bar.
            Keys.onUpPressed: (event) => {
                let inIcons = false
                for (let p = bar.Window.activeFocusItem; p && !bar.layout.oneRow; p = p.parent)
                    if (p === icons) inIcons = true
                if (inIcons && playButton.enabled) playButton.forceActiveFocus(Qt.TabFocusReason)
                else if (bar.followShown && followButton.enabled) followButton.forceActiveFocus(Qt.TabFocusReason)
                else event.accepted = false
            }
            width: bar.width
            height: bar.layout.oneRow ? Math.max(playItem.height, icons.height)
                                      : playItem.height + (icons.visibleChildren.length > 0 ? 10 + icons.height : 0)

            SectionFocusItem {
                id: playItem
                itemKey: "play"
                anchors.left: parent.left
                y: bar.layout.oneRow ? (controls.height - height) / 2 : 0
                AppButton {
                    id: playButton
                    objectName: "detail-play"
                    focus: true
                    width: bar.layout.playWidth
                    textScale: bar.textScale
                    label: bar.detail ? bar.detail.playLabel : ""
                    icon: "playFilled"
                    style: bar.detail && bar.detail.followMode ? KitEnums.AppButtonStyle.secondary
                                                               : KitEnums.AppButtonStyle.primary
                    enabled: bar.detail ? bar.detail.playEnabled : false
                    longPressEnabled: bar.detail ? bar.detail.hasPlayLongPress : false
                    onPressed: bar.detail.play(false)
                    onLongPressed: bar.detail.play(true)
                }
            }

            Flow {
                id: icons
                anchors.left: bar.layout.oneRow ? playItem.right : parent.left
                anchors.leftMargin: bar.layout.oneRow ? 10 : 0
                // Vertical places by y only: an anchor switched off by a
                // binding leaves a stale y behind.
                y: bar.layout.oneRow ? (controls.height - height) / 2 : playItem.height + 10
                width: bar.layout.oneRow ? Math.max(0, bar.width - bar.layout.playWidth - 10) : bar.width
                spacing: 10

                SectionFocusItem {
                    id: shuffleItem
                    itemKey: "shuffle"
                    visible: bar.detail ? bar.detail.hasShuffle : false
                    AppIconButton {
                        id: shuffleButton
                        objectName: "detail-shuffle"
                        icon: "shuffle"
                        label: L10n.detailShuffle
                        style: KitEnums.AppIconButtonStyle.glass
                        onPressed: bar.detail.shuffle()
                    }
                }
                SectionFocusItem {
                    id: saveItem
                    itemKey: "save"
                    visible: bar.detail ? bar.detail.hasSave && !bar.detail.followMode : false
                    AppIconButton {
                        id: saveButton
                        objectName: "detail-save"
                        icon: bar.detail ? bar.detail.saveIcon : ""
                        selected: bar.detail ? bar.detail.saved : false
                        label: bar.detail ? bar.detail.saveLabel : ""
                        style: KitEnums.AppIconButtonStyle.glass
                        onPressed: bar.detail.toggleSaved()
                    }
                }
                SectionFocusItem {
                    id: downloadSlot
                    itemKey: "download"
                    readonly property bool shown: bar.downloadsDisabled || (bar.detail !== null && bar.detail.hasDownload)
                    readonly property Item button: downloadLoader.item
                    visible: shown
                    Loader {
                        id: downloadLoader
                        active: downloadSlot.shown
                        sourceComponent: bar.downloadsDisabled ? disabledDownload : liveDownload
                    }
                }
                SectionFocusItem {
                    id: moreItem
                    itemKey: "more"
                    visible: bar.detail ? bar.detail.menuEntries.length > 0 : false
                    AppIconButton {
                        id: moreButton
                        objectName: "detail-more"
                        icon: "more"
                        label: L10n.detailMoreActions
                        style: KitEnums.AppIconButtonStyle.glass
                        onPressed: bar.openMore()
                    }
                }
            }
        }
    }

    Component {
        id: liveDownload
        DownloadIconButton {
            objectName: "detail-download"
            icon: bar.detail && bar.detail.downloadState === "done" ? "check" : "arrowDownCircle"
            loading: bar.detail ? bar.detail.downloadState === "active" : false
            label: L10n.detailDownload
            style: KitEnums.AppIconButtonStyle.glass
            pressAction: function() { bar.detail.download(false) }
            longPressAction: bar.detail && bar.detail.hasDownloadLongPress ? function() { bar.detail.download(true) }
                                                                           : null
        }
    }
    Component {
        id: disabledDownload
        DisabledDownloadButton {
            objectName: "detail-download"
            style: KitEnums.AppIconButtonStyle.glass
        }
    }

    // The focus stops in reading order.
    function buttons() {
        const list = []
        const candidates = [followButton, playButton, shuffleButton, saveButton, downloadSlot.button, moreButton]
        for (let i = 0; i < candidates.length; ++i) {
            const b = candidates[i]
            if (b && b.visible && b.enabled) list.push(b)
        }
        return list
    }

    function step(forward) {
        const list = buttons()
        let index = -1
        for (let i = 0; i < list.length; ++i) if (list[i].activeFocus) index = i
        const next = index + (forward ? 1 : -1)
        if (index < 0 || next < 0 || next >= list.length) return false
        list[next].forceActiveFocus(Qt.TabFocusReason)
        return true
    }

    // Reading order: Right goes forward in English, backward in Persian.
    Keys.onRightPressed: (event) => event.accepted = step(!bar.mirrored)
    Keys.onLeftPressed: (event) => event.accepted = step(bar.mirrored)

    function openMore() {
        const entries = bar.detail.menuEntries
        const actions = []
        for (let i = 0; i < entries.length; ++i) {
            const id = entries[i].id
            actions.push({ label: entries[i].label, icon: entries[i].icon,
                           onSelected: function() { bar.menuChosen(id) } })
        }
        ModalController.showAppActionSheet({ actions: actions, cancelLabel: L10n.detailCancel })
    }

    function menuChosen(id) {
        // The playlist sheet opens after the action sheet has gone.
        if (id === "playlist") Qt.callLater(function() { AddToPlaylistSheet.show(bar.detail.item) })
        else bar.detail.runMenuEntry(id)
    }
}
