import QtQuick
import Velnoria
import Velnoria.Core

// The page of one artist at "/artist/:id".
DetailScaffold {
    id: page

    property string routeId: Router.params.id !== undefined ? Router.params.id : ""
    readonly property ArtistDetailScreenState artistState: ArtistDetailScreenState { routeId: page.routeId }

    detail: artistState
    heroShape: "circle"
    heroExtra: followers
    oneColumn: [factsRow, genresRow, popular, releases, about, aliases, fans]
    sideColumn: [about, aliases]
    mainColumn: [factsRow, genresRow, popular, releases, fans]
    // Problems are reported against a playable item; an artist has none.
    reportSlot: null

    Component {
        id: followers
        KitText {
            horizontalAlignment: Text.AlignLeft
            objectName: "artist-followers-count"
            visible: text !== ""
            text: page.artistState.followersLine
            opacity: 0.7
            color: Theme.textColor
        }
    }
    Component {
        id: factsRow
        ArtistFactsRow {
            objectName: "artist-facts-row"
            visible: page.artistState.facts.length > 0
            height: visible ? implicitHeight : 0
            leftPadding: 16
            rightPadding: 16
            topPadding: 8
            entries: page.artistState.facts
        }
    }
    Component {
        id: genresRow
        Item {
            objectName: "artist-genres-row"
            visible: page.artistState.genres.length > 0
            height: visible ? chips.implicitHeight + 8 : 0
            // Announced once as a whole, never focused.
            Accessible.role: Accessible.StaticText
            Accessible.name: page.artistState.genresLabel
            ArtistGenreChips {
                id: chips
                x: 16
                y: 8
                width: parent.width - 32
                genres: page.artistState.genres
                Accessible.ignored: true
            }
        }
    }
    Component {
        id: popular
        DetailSection {
            title: L10n.detailPopularTracks
            detailSectionId: page.artistState.sectionPrefix + ":tracks"
            Column {
                width: parent.width
                spacing: 8
                MetaLine {
                    objectName: "artist-popular-meta"
                    // Full width: the line stands at its start (the right in Persian).
                    width: parent.width
                    parts: [page.artistState.popularMeta]
                }
                NoTracksGlyph {
                    visible: page.artistState.topSongs.length === 0
                    width: parent.width
                }
                TrackList {
                    width: parent.width
                    sectionId: page.artistState.sectionPrefix + ":tracks"
                    items: page.artistState.topSongs
                    onTapped: (index) => page.artistState.playTop(index)
                }
            }
        }
    }
    Component {
        id: releases
        ArtistCatalogSection {
            id: catalogSection
            onScrollIntoView: page.scrollToTop(catalogSection)
            catalog: page.artistState.catalog
            artistId: page.artistState.routeId
            detail: page.artistState
        }
    }
    Component {
        id: about
        DetailSection {
            title: L10n.detailAbout
            detailSectionId: "about"
            AboutCard {
                width: parent.width
                artSeed: page.artistState.item ? page.artistState.item.artSeed : 0
                text: page.artistState.biography
                // Beside the main column the card has room to show it all.
                collapsible: !page.twoColumn
                note: page.artistState.biographyGenerated ? L10n.detailAiSummary : ""
            }
        }
    }
    Component {
        id: aliases
        DetailSection {
            objectName: "artist-aliases-section"
            visible: page.artistState.aliases !== ""
            height: visible ? implicitHeight : 0
            title: L10n.detailAlsoKnownAs
            // A glass card across the section, as the About card beside it.
            Rectangle {
                width: parent.width
                height: aliasText.implicitHeight + 32
                radius: 12
                color: Theme.glassColor
                border.width: 1
                border.color: Theme.divider
                KitText {
                    id: aliasText
                    x: 16
                    y: 16
                    width: parent.width - 32
                    horizontalAlignment: Text.AlignLeft
                    text: page.artistState.aliases
                    wrapMode: Text.Wrap
                    // 1.4 times the font size, as in the About card.
                    lineHeightMode: Text.FixedHeight
                    lineHeight: Math.round(1.4 * font.pixelSize)
                    color: Qt.rgba(Theme.textColor.r, Theme.textColor.g, Theme.textColor.b, 0.8)
                }
            }
        }
    }
    Component {
        id: fans
        DetailRail {
            scaffold: page
            detail: page.artistState
            title: L10n.detailFansAlsoLike
            sectionId: page.artistState.sectionPrefix + ":related"
            items: page.artistState.relatedArtists
        }
    }
}
