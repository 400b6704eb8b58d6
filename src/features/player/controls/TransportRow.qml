import QtQuick
import Velnoria
import Velnoria.Core

// The playback buttons under the seek bar, left to right in every language.
// Which buttons stand here comes from the item's kind and the callbacks given.
Flickable {
    id: row

    property int kind: 0
    property bool isPlaying: false
    property bool hasPrevious: true
    property bool hasNext: true
    property bool hasStop: false
    property bool episodeNavigation: false
    property bool hasShuffle: false
    property bool shuffleEnabled: false
    property bool hasRepeat: false
    property int repeatMode: 0 // off, one, all: PlaybackQueueEnums.RepeatMode
    property real maxGap: 20
    signal playPause()
    signal previous()
    signal next()
    signal skip(int offsetMs)
    signal stop()
    signal shuffle()
    signal repeat()

    readonly property var buttons: PlayerRules.transportButtons(kind, hasStop, episodeNavigation, hasShuffle, hasRepeat)
    readonly property var gap: PlayerRules.transportGap(buttons.length, width, maxGap, Theme.minTapTarget)
    readonly property int forwardMs: kind === 4 ? 30000 : 15000 // podcasts skip 30 s ahead

    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true
    implicitHeight: 60

    function moveFocus(from, step) {
        const items = []
        for (let k = 0; k < buttonRow.children.length; ++k) {
            const c = buttonRow.children[k]
            if (c.objectName.startsWith("transport-") && c.visible && c.enabled) items.push(c)
        }
        const i = items.indexOf(from)
        if (i >= 0 && i + step >= 0 && i + step < items.length) items[i + step].forceActiveFocus()
    }
    // Focus given to the row itself (Down from the seek bar) goes on to a
    // button: the one last focused here, else play/pause. The row shows no
    // focus of its own.
    property Item lastFocused: null
    onActiveFocusChanged: {
        if (!activeFocus) return
        let target = lastFocused && lastFocused.visible && lastFocused.enabled ? lastFocused : null
        for (let k = 0; !target && k < buttonRow.children.length; ++k)
            if (buttonRow.children[k].objectName === "transport-playPause") target = buttonRow.children[k]
        if (target) target.forceActiveFocus()
    }
    contentWidth: buttonRow.width
    contentHeight: height
    interactive: gap.scrolls
    clip: gap.scrolls
    boundsBehavior: Flickable.StopAtBounds

    Row {
        id: buttonRow
        objectName: "transport-row"
        // The Flickable's content item does not pass the setting on.
        LayoutMirroring.enabled: false
        LayoutMirroring.childrenInherit: true
        x: row.gap.scrolls ? 0 : (row.width - width) / 2
        height: row.height
        spacing: row.gap.gap
        Repeater {
            model: row.buttons
            delegate: PlayerIconButton {
                id: transportButton
                required property string modelData
                objectName: "transport-" + modelData
                anchors.verticalCenter: parent.verticalCenter
                large: modelData === "playPause"
                prominent: modelData === "playPause"
                glass: modelData !== "playPause"
                icon: ({
                    shuffle: "shuffle",
                    previous: row.episodeNavigation ? "skipPrevious" : "previous",
                    rewind: "seekBack",
                    playPause: row.isPlaying ? "pause" : "playFilled",
                    fastForward: "seekForward",
                    next: row.episodeNavigation ? "skipNext" : "next",
                    stop: "stop",
                    repeat: row.repeatMode === 1 ? "repeatOne" : "repeat"
                })[modelData]
                badge: modelData === "rewind" ? "15" : modelData === "fastForward" ? String(row.forwardMs / 1000) : ""
                selected: modelData === "shuffle" ? row.shuffleEnabled : modelData === "repeat" ? row.repeatMode !== 0 : false
                enabled: modelData === "previous" ? row.hasPrevious : modelData === "next" ? row.hasNext : true
                label: ({
                    shuffle: row.shuffleEnabled ? L10n.playerControlsShuffleOn : L10n.playerControlsShuffleOff,
                    previous: row.episodeNavigation ? L10n.playerControlsPreviousEpisode : L10n.playerControlsPrevious,
                    rewind: L10n.playerControlsRewind,
                    playPause: row.isPlaying ? L10n.playerControlsPause : L10n.playerControlsPlay,
                    fastForward: L10n.playerControlsFastForward,
                    next: row.episodeNavigation ? L10n.playerControlsNextEpisode : L10n.playerControlsNext,
                    stop: L10n.playerControlsStop,
                    repeat: row.repeatMode === 2 ? L10n.playerControlsRepeatAll
                          : row.repeatMode === 1 ? L10n.playerControlsRepeatOne : L10n.playerControlsRepeatOff
                })[modelData]
                onActiveFocusChanged: if (activeFocus) row.lastFocused = transportButton
                // Always left to right: Right moves to the next button in every language.
                Keys.onRightPressed: row.moveFocus(transportButton, 1)
                Keys.onLeftPressed: row.moveFocus(transportButton, -1)
                onPressed: {
                    switch (modelData) {
                    case "shuffle": row.shuffle(); break
                    case "previous": row.previous(); break
                    case "rewind": row.skip(-15000); break
                    case "playPause": row.playPause(); break
                    case "fastForward": row.skip(row.forwardMs); break
                    case "next": row.next(); break
                    case "stop": row.stop(); break
                    case "repeat": row.repeat(); break
                    }
                }
            }
        }
    }
}
