import QtQuick
import Velnoria
import Velnoria.Core

// The video chrome's top bar: close, then the actions that fit inline, the
// rest in "More options".
PlayerControlBar {
    id: topBar
    objectName: "video-top-bar"

    required property PlayerOverlayModel model
    property bool isFullscreen: false
    signal toggleFullscreen()

    readonly property bool hasMenuSubtitles: model.subtitleOptions.length > 0
    readonly property var item: model.item

    // The surface's save and download state for the item on screen.
    readonly property PlayerMediaActions media: PlayerMediaActions { source: topBar.model }
    Component.onDestruction: media.dispose()

    onLeadingPressed: model.close()
    PlayerSheetLauncher { id: sheets }
    actions: {
        const list = []
        if (model.isEpisode)
            list.push({ id: "episodes", icon: "list", label: L10n.playerOverlayEpisodes, primary: true, rank: 1,
                        run: () => sheets.showEpisodes(topBar.model) })
        const download = media.downloadAction
        if (download.id)
            list.push(Object.assign({ rank: 2, run: () => topBar.media.pressDownload(topBar, () => topBar.model.close()) },
                                    download))
        if (hasMenuSubtitles)
            list.push({ id: "subtitles", icon: topBar.model.selectedSubtitleIndex >= 0 ? "subtitlesFilled" : "subtitles", label: L10n.playerControlsSubtitles, primary: true, rank: 3,
                        run: () => sheets.showSubtitles(topBar.model) })
        else if (model.canToggleSubtitles)
            list.push({ id: "subtitles", icon: model.subtitlesOn ? "subtitlesFilled" : "subtitles", primary: true, rank: 3, selected: model.subtitlesOn,
                        label: model.subtitlesOn ? L10n.playerControlsSubtitlesOff : L10n.playerControlsSubtitlesOn,
                        run: () => topBar.model.toggleSubtitles() })
        const save = media.saveAction
        if (save.id)
            list.push(Object.assign({ run: () => topBar.media.pressSave(topBar, () => topBar.model.close()) }, save))
        list.push({ id: "mute", icon: PlayerRules.volumeIcon(Playback.isMuted ? 0 : Playback.volume),
                    label: Playback.isMuted || Playback.volume <= 0.0001 ? L10n.playerControlsUnmute : L10n.playerControlsMute,
                    primary: true, rank: 5, run: () => Playback.toggleMute(),
                    activate: () => sheets.showVolume(), longPress: () => sheets.showVolume() })
        list.push({ id: "fullscreen", icon: isFullscreen ? "exitFullscreen" : "fullscreen",
                    label: isFullscreen ? L10n.playerOverlayExitFullscreen : L10n.playerOverlayEnterFullscreen,
                    primary: true, rank: 6, run: () => topBar.toggleFullscreen() })
        list.push({ id: "speed", icon: "speed", label: L10n.playerControlsPlaybackSpeed, primary: false, rank: 0,
                    run: () => sheets.showSpeed() })
        if (model.qualityOptions.length > 0)
            list.push({ id: "quality", icon: "hd", label: L10n.playerControlsVideoQuality, primary: false, rank: 0,
                        enabled: model.selectedQualityIndex >= 0, run: () => sheets.showQuality(topBar.model) })
        list.push({ id: "volume", icon: "sliders", label: L10n.playerControlsVolume, primary: false, rank: 0,
                    run: () => sheets.showVolume() })
        return list
    }
}
