import QtQuick
import Velnoria
import Velnoria.Core

// The wash behind a detail page: the seed pair of the item until a cover
// colour is known, then the cover's tint, fading from the top. The colours
// are decided in C++; here they only move: over 240 ms when they change,
// at once when the backdrop is first built or motion is reduced.
Item {
    id: backdrop

    property real artSeed: 0
    property string artworkUrl: ""
    // What the page's palette scope carries: the item's seed pair.
    readonly property DetailPaletteScope paletteScope: DetailPaletteScope {
        artSeed: backdrop.artSeed
        dark: Theme.dark
    }
    readonly property CoverPaletteBuilder palette: CoverPaletteBuilder {
        artSeed: backdrop.artSeed
        source: backdrop.artworkUrl
        dark: Theme.dark
    }
    readonly property DetailTint tint: DetailTint {
        artSeed: backdrop.artSeed
        dark: Theme.dark
        hasCover: backdrop.palette.extracted
        coverColor: backdrop.palette.color
        background: Theme.background
        text: Theme.textColor
    }
    readonly property bool animated: built && !Theme.reducedMotion
    property bool built: false
    Component.onCompleted: built = true

    Rectangle {
        objectName: "detail-backdrop-tint"
        anchors.fill: parent
        gradient: Gradient {
            GradientStop {
                position: 0.0
                color: backdrop.tint.top
                Behavior on color { enabled: backdrop.animated; ColorAnimation { duration: 240; easing.type: Easing.OutCubic } }
            }
            GradientStop {
                position: 0.45
                color: backdrop.tint.middle
                Behavior on color { enabled: backdrop.animated; ColorAnimation { duration: 240; easing.type: Easing.OutCubic } }
            }
            GradientStop {
                position: 1.0
                color: backdrop.tint.bottom
                Behavior on color { enabled: backdrop.animated; ColorAnimation { duration: 240; easing.type: Easing.OutCubic } }
            }
        }
    }
}
