import QtQuick
import Velnoria
import Velnoria.Core

// The artist's genres as badges, each label shortened to fit the width the
// row has (less the badge's own padding and border).
Flow {
    id: chips

    property var genres: []
    // The badge's text size as the text scale draws it.
    readonly property font labelFont: Qt.font({ family: Theme.fontFamily, pixelSize: Math.round(12 * Theme.textScale),
                                                weight: Font.DemiBold })

    spacing: 8

    Repeater {
        model: chips.genres
        AppBadge {
            required property string modelData
            objectName: "artist-genre-" + modelData
            text: DetailKit.fitGenreLabel(modelData, chips.labelFont, chips.width - 24)
        }
    }
}
