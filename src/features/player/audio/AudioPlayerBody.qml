import QtQuick
import Velnoria
import Velnoria.Core

// Songs, albums, podcasts: the bar, an error banner, the artwork or the synced
// lyrics, the title, the seek bar and the transport row.
FocusScope {
    id: body
    objectName: "audio-player-body"

    required property PlayerOverlayModel model
    property PlaybackAnnouncerState announcer
    readonly property var item: model.item
    readonly property int kind: item ? item.kind : 0
    readonly property bool songLike: bodyState.hasShuffleAndRepeat
    readonly property bool showLyrics: bodyState.showLyrics
    readonly property AudioBodyModel bodyState: AudioBodyModel {
        itemId: body.item ? body.item.id : ""
        kind: body.kind
        hasLyrics: body.model.lyrics.length > 0
    }

    readonly property PlayerMediaActions media: PlayerMediaActions { source: body.model }
    Component.onDestruction: media.dispose()

    PlayerSheetLauncher { id: sheets }
    Component {
        id: upNextSheet
        UpNextSheet { model: body.model }
    }
    Component {
        id: sleepTimerSheet
        SleepTimerSheet {}
    }

    PlayerControlBar {
        id: bar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        focus: true
        onLeadingPressed: body.model.close()
        KeyNavigation.down: body.showLyrics && lyricsPanel.visible ? lyricsPanel : seekBar
        actions: {
            const list = []
            if (body.model.lyrics.length > 0)
                list.push({ id: "lyrics", icon: body.showLyrics ? "textFormat" : "quote", primary: true, rank: 1,
                            selected: body.showLyrics,
                            label: body.showLyrics ? L10n.playerControlsHideLyrics : L10n.playerControlsShowLyrics,
                            run: () => body.bodyState.toggleLyrics() })
            list.push({ id: "up-next", icon: "list", label: L10n.playerControlsUpNext, primary: true, rank: 2,
                        run: () => ModalController.showAppSheet(upNextSheet, { properties: {} }) })
            list.push({ id: "mute", icon: PlayerRules.volumeIcon(Playback.isMuted ? 0 : Playback.volume),
                        label: Playback.isMuted || Playback.volume <= 0.0001 ? L10n.playerControlsUnmute : L10n.playerControlsMute,
                        primary: true, rank: 3, run: () => Playback.toggleMute(),
                        activate: () => sheets.showVolume(), longPress: () => sheets.showVolume() })
            const save = body.media.saveAction
            if (save.id)
                list.push(Object.assign({ run: () => body.media.pressSave(body, () => body.model.close()) }, save))
            const download = body.media.downloadAction
            if (download.id)
                list.push(Object.assign({ rank: 0, run: () => body.media.pressDownload(body, () => body.model.close()) },
                                        download))
            const telegram = body.media.telegramAction
            if (telegram.id)
                list.push(Object.assign({ run: () => body.media.pressTelegram(body, () => body.model.close()) }, telegram))
            list.push({ id: "sleep-timer", icon: Playback.sleepTimerActive ? "moonFilled" : "moon", label: L10n.playerControlsSleepTimer, primary: false, rank: 0,
                        selected: Playback.sleepTimerActive, run: () => body.showSleepTimer() })
            list.push({ id: "speed", icon: "speed", label: L10n.playerControlsPlaybackSpeed, primary: false, rank: 0,
                        run: () => sheets.showSpeed() })
            if (body.model.qualityOptions.length > 0)
                list.push({ id: "quality", icon: "hd", label: L10n.playerControlsVideoQuality, primary: false, rank: 0,
                            enabled: body.model.selectedQualityIndex >= 0, run: () => sheets.showQuality(body.model) })
            if (body.model.subtitleOptions.length > 0)
                list.push({ id: "subtitles", icon: body.model.selectedSubtitleIndex >= 0 ? "subtitlesFilled" : "subtitles", label: L10n.playerControlsSubtitles, primary: false, rank: 0,
                            run: () => sheets.showSubtitles(body.model) })
            list.push({ id: "volume", icon: "sliders", label: L10n.playerControlsVolume, primary: false, rank: 0,
                        run: () => sheets.showVolume() })
            return list
        }
    }

    // An arrow that no control took seeks, with focus on the seek bar so
    // the next arrows go on from there.
    function seekWithKey(forward) {
        seekBar.forceActiveFocus()
        seekBar.step(forward)
    }

    function showSleepTimer() {
        return ModalController.showAppSheet(sleepTimerSheet, { properties: {} })
    }

    PlaybackErrorBanner {
        id: banner
        visible: body.model.showError
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        height: visible ? implicitHeight : 0
        message: body.model.errorMessage
        retrying: body.model.retrying
        onRetry: body.model.retry()
        onDismiss: body.model.dismissError()
    }

    Column {
        id: column
        anchors.top: banner.bottom
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 8
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(420, body.width - 48)

        Item {
            id: stage
            width: parent.width
            height: column.height - title.height - subtitle.height - seekBar.height - transport.height - 50
            ArtworkImage {
                id: art
                visible: !lyricsPanel.visible
                width: Math.min(stage.width, stage.height)
                height: width
                anchors.centerIn: parent
                artSeed: body.item ? body.item.artSeed : 0
                artworkUrl: body.item && body.item.artworkUrl ? body.item.artworkUrl : ""
                placeholderIcon: "musicNote"
                borderRadius: 24
            }
            LyricsPanel {
                id: lyricsPanel
                anchors.fill: parent
                visible: body.bodyState.lyricsShown
                lines: body.model.lyrics
                onSeek: (timeMs) => body.model.lyricSeek(timeMs)
                KeyNavigation.up: bar
                KeyNavigation.down: seekBar
            }
            KitSpinner {
                anchors.centerIn: parent
                visible: Playback.isBuffering
                radius: 16
                color: "white"
                Accessible.role: Accessible.Indicator
                Accessible.name: L10n.playerOverlayBuffering
            }
        }
        Item { width: 1; height: 16 }
        KitText {
            id: title
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: body.item ? body.item.title : ""
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: 22
            font.weight: Font.DemiBold
            color: "white"
        }
        Item { width: 1; height: 6 }
        KitText {
            id: subtitle
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: body.item ? FocusKit.displaySubtitle(body.item.subtitle || "", body.kind, L10n.localeName) : ""
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            color: Qt.rgba(1, 1, 1, 0.54)
        }
        Item { width: 1; height: 16 }
        SeekBarWithTimes {
            id: seekBar
            width: parent.width
            onScrubStarted: body.model.scrubStart()
            onScrubEnded: body.model.scrubEnd()
            KeyNavigation.up: lyricsPanel.visible ? lyricsPanel : bar
            KeyNavigation.down: transport
        }
        Item { width: 1; height: 12 }
        TransportRow {
            id: transport
            width: parent.width
            kind: body.kind
            maxGap: 20
            isPlaying: Playback.phase === PlaybackControlEnums.PlaybackPhaseKind.playing
            hasShuffle: body.songLike
            shuffleEnabled: body.model.shuffleEnabled
            hasRepeat: body.songLike
            repeatMode: Playback.repeatMode
            onPlayPause: Playback.toggle()
            onPrevious: Playback.previous()
            onNext: Playback.next()
            onSkip: (ms) => Playback.seekByMs(ms)
            onShuffle: Playback.setShuffle(!transport.shuffleEnabled)
            onRepeat: body.model.cycleRepeat()
            KeyNavigation.up: seekBar
        }
    }
}
