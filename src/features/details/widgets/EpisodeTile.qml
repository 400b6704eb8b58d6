import QtQuick
import Velnoria
import Velnoria.Core

// One episode: its thumbnail with the play mark and the watched fraction,
// the title line, the duration and the caption, and a download button.
// `episode` carries the texts the series state wrote (number, titleLine,
// durationText, semanticLabel, downloadLabel, downloadState). A tap plays, a long press (or
// the context-menu key) plays with the choice of player; with
// `downloadsDisabled` the download button only says downloads are coming,
// else it shows when there is a `downloadAction`. Right (Left in Persian)
// moves from the tile to its download button and back.
MediaFocusable {
    id: tile

    property var episode: ({})
    property real artSeed: 0
    property real progress: 0
    property string caption: ""
    property string thumbnailUrl: ""
    property var downloadAction: null
    property var downloadLongPressAction: null
    property bool downloadsDisabled: false
    readonly property bool mirrored: LayoutMirroring.enabled
    readonly property Item downloadButton: download.item
    readonly property color ink: palette.windowText

    radius: 14
    longPressEnabled: true
    semanticLabel: episode.semanticLabel !== undefined ? episode.semanticLabel : ""
    implicitHeight: Math.max(thumb.height, texts.height, download.height) + 16

    Item {
        id: thumb
        anchors.left: parent.left
        y: 8
        width: 132
        height: 74

        ArtworkImage {
            anchors.fill: parent
            artSeed: tile.artSeed + (tile.episode.number !== undefined ? tile.episode.number : 0)
            artworkUrl: tile.thumbnailUrl
            borderRadius: 10
            placeholderIcon: "playFilled"
        }
        TrailerPlayOverlay {}
        // Along the bottom edge; the taller bar inside is cut to its lower
        // 4 pixels so only the bottom corners follow the thumbnail's 10.
        Item {
            objectName: "episodeProgress"
            visible: tile.progress > 0
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 4
            clip: true
            ResumeFractionBar {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: 14
                cornerRadius: 10
                trackColor: Qt.rgba(0, 0, 0, 0.38)
                fraction: tile.progress
            }
        }
    }

    Column {
        id: texts
        anchors.left: thumb.right
        anchors.leftMargin: 12
        anchors.right: download.left
        anchors.rightMargin: download.width > 0 ? 4 : 0
        y: 8

        KitText {
            objectName: "episodeTitleLine"
            width: parent.width
            horizontalAlignment: Text.AlignLeft
            text: tile.episode.titleLine !== undefined ? tile.episode.titleLine : ""
            color: tile.ink
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: KitMetrics.typography.bodyMedium
            font.weight: Font.DemiBold
        }
        KitText {
            width: parent.width
            visible: text !== ""
            topPadding: 2
            horizontalAlignment: Text.AlignLeft
            text: tile.episode.durationText !== undefined ? tile.episode.durationText : ""
            color: Qt.rgba(tile.ink.r, tile.ink.g, tile.ink.b, 0.54)
            font.pixelSize: KitMetrics.typography.bodySmall
        }
        KitText {
            width: parent.width
            visible: text !== ""
            topPadding: 4
            horizontalAlignment: Text.AlignLeft
            text: tile.caption
            color: Qt.rgba(tile.ink.r, tile.ink.g, tile.ink.b, 0.6)
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            font.pixelSize: KitMetrics.typography.bodySmall
        }
    }

    Loader {
        id: download
        anchors.right: parent.right
        y: 8
        // No size of its own: a Loader with one resizes its button to it,
        // and a button of no size draws no focus ring.
        sourceComponent: tile.downloadsDisabled ? disabledButton
                       : typeof tile.downloadAction === "function" ? downloadIconButton : null
    }
    Component {
        id: disabledButton
        DisabledDownloadButton {
            objectName: "episodeDownload"
            size: KitEnums.AppButtonSize.small
            style: KitEnums.AppIconButtonStyle.plain
        }
    }
    Component {
        id: downloadIconButton
        DownloadIconButton {
            objectName: "episodeDownload"
            size: KitEnums.AppButtonSize.small
            style: KitEnums.AppIconButtonStyle.plain
            label: tile.episode.downloadLabel !== undefined ? tile.episode.downloadLabel : ""
            // Under way: the spinner (and no second start); downloaded: a check.
            icon: tile.episode.downloadState === "done" ? "check" : "arrowDownCircle"
            loading: tile.episode.downloadState === "active"
            pressAction: tile.downloadAction
            longPressAction: tile.downloadLongPressAction
        }
    }

    function sideStep(towardButton) {
        const button = download.item
        if (!button || !button.enabled) return false
        if (towardButton && !button.activeFocus) {
            button.forceActiveFocus(Qt.TabFocusReason)
            return true
        }
        if (!towardButton && button.activeFocus) {
            tile.forceActiveFocus(Qt.TabFocusReason)
            return true
        }
        return false
    }
    Keys.onRightPressed: (event) => event.accepted = sideStep(!tile.mirrored)
    Keys.onLeftPressed: (event) => event.accepted = sideStep(tile.mirrored)
}
