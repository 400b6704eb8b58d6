import QtQuick
import Velnoria
import Velnoria.Core

// Opens the player's sheets: speed and volume sliders, the quality, subtitle
// and episode pickers.
QtObject {
    id: launcher

    property Component sliderSheet: Component { SliderMenuSheet {} }
    property Component episodeSheet: Component { EpisodePickerSheet {} }

    function showSpeed() {
        return ModalController.showAppSheet(sliderSheet, { properties: {
            title: L10n.playerControlsSpeed, value: Playback.speed, from: 0.25, to: 2.0, divisions: 7,
            format: "speed", onChanged: (v) => Playback.setSpeed(v) } })
    }
    function showVolume() {
        return ModalController.showAppSheet(sliderSheet, { properties: {
            title: L10n.playerControlsVolume, value: Playback.volume, from: 0, to: 1, divisions: 0,
            format: "percent", onChanged: (v) => Playback.setVolume(v) } })
    }
    function indexes(n) {
        const out = []
        for (let i = 0; i < n; ++i) out.push(i)
        return out
    }
    function showQuality(model) {
        const labels = model.qualityOptions
        SettingsOptionPickerSheet.show({ title: L10n.playerControlsQuality, options: indexes(labels.length),
                                         current: model.selectedQualityIndex, labelOf: (i) => labels[i],
                                         onSelected: (i) => model.selectQuality(i) })
    }
    function showSubtitles(model) {
        const labels = model.subtitleOptions
        // Off first, then the manifest's subtitles (index − 1).
        SettingsOptionPickerSheet.show({ title: L10n.playerControlsSubtitles, options: indexes(labels.length + 1),
                                         current: model.selectedSubtitleIndex + 1,
                                         labelOf: (i) => i === 0 ? L10n.playerControlsOff : labels[i - 1],
                                         onSelected: (i) => model.selectSubtitle(i - 1) })
    }
    function showEpisodes(model) {
        return ModalController.showAppSheet(episodeSheet, { properties: { model: model } })
    }
}
