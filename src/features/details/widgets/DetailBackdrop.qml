import QtQuick
import Velnoria
import Velnoria.Core

// The wash behind a detail page: the cover's colour (or the seed's while
// none is extracted) as a vertical gradient, the cover colour moved towards
// the page background until text on it stays readable.
Item {
    id: backdrop

    property real artSeed: 0
    property string artworkUrl: ""
    readonly property CoverPaletteBuilder palette: CoverPaletteBuilder {
        artSeed: backdrop.artSeed
        source: backdrop.artworkUrl
        dark: Theme.dark
    }
    readonly property color tint: palette.extracted
                                  ? CoverPaletteBuilder.tint(palette.color, Theme.background, Theme.textColor)
                                  : palette.color
    readonly property real topAlpha: palette.extracted ? 0.85 : 0.32
    readonly property real midAlpha: palette.extracted ? 0.3 : 0.1

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0.0; color: Qt.rgba(backdrop.tint.r, backdrop.tint.g, backdrop.tint.b, backdrop.topAlpha) }
            GradientStop { position: 0.45; color: Qt.rgba(backdrop.tint.r, backdrop.tint.g, backdrop.tint.b, backdrop.midAlpha) }
            GradientStop { position: 1.0; color: "transparent" }
        }
        Behavior on opacity { enabled: !Theme.reducedMotion; NumberAnimation { duration: 240; easing.type: Easing.OutCubic } }
    }
}
