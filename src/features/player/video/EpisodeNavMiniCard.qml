import QtQuick
import Velnoria
import Velnoria.Core

// One neighbouring episode: artwork, title and code; the screen-reader label
// replaces the visible texts.
MediaFocusable {
    id: card

    // {id, title, code, label, artworkUrl, artSeed}
    property var episode
    property bool compact: false
    signal tap()

    readonly property real titleFont: compact ? 12 : Math.max(11, Math.min(13, width * 13 / 168))
    readonly property real codeFont: compact ? 10 : Math.max(10, Math.min(11, width * 11 / 168))

    // The kit's focusable: its frame round the 12 corners, its keys and press.
    radius: 12
    activeFocusOnTab: visible
    semanticLabel: episode ? episode.label : ""
    onTapped: card.tap()

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: "#CC1D1F2C"
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.14)
        clip: true
        ArtworkImage {
            id: art
            x: 0
            y: 0
            width: card.compact ? 64 : parent.width
            height: card.compact ? parent.height : parent.width * 0.42
            artSeed: card.episode ? card.episode.artSeed : 0
            artworkUrl: card.episode ? card.episode.artworkUrl : ""
            borderRadius: 12
            Accessible.ignored: true
        }
        Column {
            x: card.compact ? art.width + 8 : 8
            y: card.compact ? 6 : art.height + 6
            width: parent.width - x - (card.compact ? 10 : 8)
            spacing: 1
            KitText {
                width: parent.width
                text: card.episode ? card.episode.title : ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: card.titleFont
                font.weight: Font.DemiBold
                // One line 1.25 times its size high, whatever the font's own
                // line spacing (Persian's is far taller).
                height: lineHeight
                lineHeightMode: Text.FixedHeight
                lineHeight: 1.25 * font.pixelSize
                color: "white"
                Accessible.ignored: true
            }
            KitText {
                width: parent.width
                objectName: "episode-nav-code"
                text: card.episode ? card.episode.code : ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: card.codeFont
                // One line 1.25 times its size high, whatever the font's own
                // line spacing (Persian's is far taller).
                height: lineHeight
                lineHeightMode: Text.FixedHeight
                lineHeight: 1.25 * font.pixelSize
                color: "#99EBEBF5"
                Accessible.ignored: true
            }
        }
    }
}
