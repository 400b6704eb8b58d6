import QtQuick
import Velnoria
import Velnoria.Core

// The detail page frame on the sample catalogue: the collapsing hero of a
// film, the loading placeholder of each hero kind, the error view, the
// about card collapsed and expanded with a note, the facts row and genre
// chips with one genre too long for its line.
Item {
    id: scene
    width: 1400
    height: 900

    palette.windowText: Theme.textColor
    LayoutMirroring.enabled: L10n.rightToLeft
    LayoutMirroring.childrenInherit: true

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    MovieDetailScreenState { id: movie; routeId: "mv1" }
    QtObject {
        id: failed
        property int status: DetailScreenState.Error
        function retry() {}
    }

    Item {
        id: heroBox
        width: 420
        height: 560
        clip: true
        DetailBackdrop {
            anchors.fill: parent
            artSeed: movie.item ? movie.item.artSeed : 0
        }
        DetailHero {
            width: parent.width
            detail: movie
            shape: "poster"
        }
    }

    DetailAsyncView {
        y: 560
        width: 420
        height: 340
        controller: failed
    }

    Row {
        x: 440
        y: 16
        spacing: 12
        Repeater {
            model: ["poster", "square", "circle", "audio"]
            DetailShimmer {
                required property string modelData
                required property int index
                width: 220
                height: 470
                kind: modelData
                rows: 1
                seed: index === 1 ? movie.item : undefined
            }
        }
    }

    Column {
        x: 440
        y: 500
        width: 440
        spacing: 12
        AboutCard {
            width: parent.width
            artSeed: 4
            collapsible: true
            note: L10n.detailAiSummary
            text: Array(20).fill(L10n.rightToLeft ? "زندگی‌نامهٔ هنرمند در چند جمله." : "A biography of the artist in a few sentences.").join(" ")
        }
    }

    Column {
        x: 900
        y: 500
        width: 480
        spacing: 16
        AboutCard {
            width: parent.width
            artSeed: 6
            collapsible: true
            expanded: true
            note: L10n.detailAiSummary
            text: Array(6).fill(L10n.rightToLeft ? "زندگی‌نامهٔ هنرمند در چند جمله." : "A biography of the artist in a few sentences.").join(" ")
        }
        ArtistFactsRow {
            width: parent.width
            entries: [
                { icon: "globe", label: "Country", value: L10n.rightToLeft ? "ایران" : "Iran" },
                { icon: "group", label: "Type", value: L10n.rightToLeft ? "گروه" : "Band" },
                { icon: "event", label: "Years", value: "1998 – 2016" },
                { icon: "place", label: "Place of birth", value: "Shiraz" },
                { icon: "badge", label: "Real name", value: "A real name long enough to need two lines of text in the row and then some more" }
            ]
        }
        ArtistGenreChips {
            width: 260
            genres: ["Pop", "Hip-Hop / Rap", "Traditional Persian Classical Fusion Orchestra"]
        }
    }
}
