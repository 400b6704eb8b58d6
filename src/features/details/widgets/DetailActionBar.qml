import QtQuick
import Velnoria
import Velnoria.Core

// The play button (the page's first focus), then shuffle, save, download
// and "More actions"; in follow mode the follow button stands above the
// row. Left and Right walk the row in reading order (mirrored in Persian).
FocusScope {
    id: bar

    property DetailScreenState detail: null
    readonly property bool mirrored: LayoutMirroring.enabled
    readonly property string sectionId: detail ? detail.sectionPrefix + ":actions" : ""
    property var detailSectionId: sectionId

    implicitHeight: column.height

    Column {
        id: column
        width: bar.width
        spacing: 12

        AppButton {
            id: followButton
            objectName: "detail-follow"
            anchors.left: parent.left
            visible: bar.detail !== null && bar.detail.followMode && bar.detail.hasSave
            label: bar.detail ? bar.detail.saveLabel : ""
            icon: bar.detail ? bar.detail.saveIcon : ""
            style: bar.detail && bar.detail.saved ? KitEnums.AppButtonStyle.secondary : KitEnums.AppButtonStyle.primary
            onPressed: bar.detail.toggleSaved()
            Keys.onDownPressed: (event) => { playButton.forceActiveFocus(); event.accepted = true }
        }

        Row {
            id: row
            anchors.left: parent.left
            spacing: 8

            AppButton {
                id: playButton
                objectName: "detail-play"
                focus: true
                label: bar.detail ? bar.detail.playLabel : ""
                icon: "play"
                style: KitEnums.AppButtonStyle.primary
                enabled: bar.detail ? bar.detail.playEnabled : false
                onPressed: bar.detail.play(false)
            }
            AppIconButton {
                objectName: "detail-shuffle"
                visible: bar.detail ? bar.detail.hasShuffle : false
                icon: "sort"
                label: L10n.detailShuffle
                style: KitEnums.AppIconButtonStyle.glass
                onPressed: bar.detail.shuffle()
            }
            AppIconButton {
                objectName: "detail-save"
                visible: bar.detail ? bar.detail.hasSave && !bar.detail.followMode : false
                icon: bar.detail ? bar.detail.saveIcon : ""
                selected: bar.detail ? bar.detail.saved : false
                label: bar.detail ? bar.detail.saveLabel : ""
                style: KitEnums.AppIconButtonStyle.glass
                onPressed: bar.detail.toggleSaved()
            }
            AppIconButton {
                objectName: "detail-download"
                visible: bar.detail ? bar.detail.hasDownload : false
                icon: bar.detail && bar.detail.downloadState === "done" ? "check" : "download"
                loading: bar.detail ? bar.detail.downloadState === "active" : false
                label: L10n.detailDownload
                style: KitEnums.AppIconButtonStyle.glass
                onPressed: bar.detail.download(false)
            }
            AppIconButton {
                id: moreButton
                objectName: "detail-more"
                visible: bar.detail ? bar.detail.menuEntries.length > 0 : false
                icon: "more"
                label: L10n.detailMoreActions
                style: KitEnums.AppIconButtonStyle.glass
                onPressed: bar.openMore()
            }
        }
    }

    function buttons() {
        const list = []
        if (followButton.visible) list.push(followButton)
        for (let i = 0; i < row.children.length; ++i) {
            const b = row.children[i]
            if (b.visible && b.enabled) list.push(b)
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
        ModalController.showAppActionSheet({ title: L10n.detailMoreActions, actions: actions,
                                             cancelLabel: L10n.detailCancel })
    }

    function menuChosen(id) {
        // The playlist sheet opens after the action sheet has gone.
        if (id === "playlist") Qt.callLater(function() { AddToPlaylistSheet.show(bar.detail.item) })
        else bar.detail.runMenuEntry(id)
    }
}
