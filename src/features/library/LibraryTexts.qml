pragma Singleton
import QtQuick
import Velnoria.Core

// The plural label of a kind name, for section titles and kind chips.
QtObject {
    function kindPlural(kind) {
        switch (kind) {
        case "song": return L10n.libraryKindPluralSong
        case "album": return L10n.libraryKindPluralAlbum
        case "movie": return L10n.libraryKindPluralMovie
        case "series": return L10n.libraryKindPluralSeries
        case "podcast": return L10n.libraryKindPluralPodcast
        default: return L10n.libraryKindPluralArtist
        }
    }
}
