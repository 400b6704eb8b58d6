import QtQuick
import Velnoria
import Velnoria.Core

// The collapsing head of the film, series, podcast and artist pages: a
// centred column of artwork, title, subtitle and the page's actions. As the
// page scrolls it slides away at half speed and fades; film and series show
// their backdrop picture behind it. The back button stays at the top until
// the head has scrolled past it.
FocusScope {
    id: hero

    property DetailScreenState detail: null
    // "square", "poster" or "circle".
    property string shape: "square"
    // Shown above the actions (the artist's followers line).
    property Component extra: null
    // The page's action block; without one, the action bar of `detail`.
    property Component actions: null
    // The page's cover colours, taken from the artwork the head shows.
    property CoverPaletteBuilder coverPalette: null
    // How far the page has scrolled.
    property real scrollOffset: 0
    // The page frame already keeps its content clear of the top inset.
    property real topInset: 0

    readonly property var item: detail ? detail.item : undefined
    readonly property size artSize: shape === "poster" ? Qt.size(100, 150)
                                  : shape === "circle" ? Qt.size(168, 168) : Qt.size(184, 184)
    readonly property real expandedHeight: 48 + topInset + content.implicitHeight
    readonly property real offset: Math.max(0, Math.min(scrollOffset, expandedHeight))
    readonly property real t: expandedHeight > 0 ? offset / expandedHeight : 0
    readonly property string backdropUrl: !item ? ""
                                          : item.backdropUrl ? String(item.backdropUrl)
                                          : item.artworkUrl ? String(item.artworkUrl) : ""

    implicitHeight: expandedHeight
    height: expandedHeight

    // The cover colours come from the pictures shown here, whichever shows
    // the palette's address.
    CoverImageReader {
        image: artwork.readyImage
        source: artwork.artworkUrl
        builder: hero.coverPalette
    }
    CoverImageReader {
        image: backdropArt.readyImage
        source: backdropArt.artworkUrl
        builder: hero.coverPalette
    }

    // What is still on screen of the head; everything is drawn relative to
    // its top, as if the head shrank from the bottom.
    Item {
        id: shown
        y: hero.offset
        width: hero.width
        height: hero.expandedHeight - hero.offset
        clip: true

        ArtworkImage {
            id: backdropArt
            visible: hero.shape === "poster"
            y: -hero.offset / 2
            width: parent.width
            height: hero.expandedHeight
            opacity: (1 - hero.t) * 0.55
            artSeed: hero.item ? hero.item.artSeed : 0
            // Fetched only where it is drawn: films and series.
            artworkUrl: visible ? hero.backdropUrl : ""
            borderRadius: 0
        }
        Rectangle {
            anchors.fill: parent
            gradient: Gradient {
                GradientStop { position: 0; color: "transparent" }
                GradientStop { position: 1; color: Qt.rgba(Theme.background.r, Theme.background.g, Theme.background.b, 0.85) }
            }
        }

        // Before the content in the focus order, so Up from the actions
        // reaches it and Down from the last action leaves the head.
        HeroBackButton {
            z: 2
            anchors.left: parent.left
            anchors.leftMargin: 8
            y: hero.topInset + 4
            onPressed: Navigation.appBack("/")
        }

        Column {
            id: content
            y: 48 + hero.topInset - hero.offset / 2
            width: parent.width
            opacity: 1 - hero.t

            ArtworkImage {
                id: artwork
                objectName: "detail-hero-artwork"
                anchors.horizontalCenter: parent.horizontalCenter
                width: hero.artSize.width
                height: hero.artSize.height
                artSeed: hero.item ? hero.item.artSeed : 0
                artworkUrl: hero.item && hero.item.artworkUrl ? String(hero.item.artworkUrl) : ""
                borderRadius: hero.shape === "circle" ? width / 2 : 16
                circle: hero.shape === "circle"
                placeholderIcon: hero.item ? FocusKit.glyphFor(hero.item.kind) : ""
            }
            Item { width: 1; height: 16 }
            KitText {
                objectName: "detailTitle"
                x: 24
                width: parent.width - 48
                horizontalAlignment: Text.AlignHCenter
                text: hero.item ? hero.item.title : ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                color: Theme.textColor
                font.pixelSize: 28
                font.weight: Font.Bold
            }
            Item { width: 1; height: 6 }
            HeroSubtitleLink {
                x: 24
                width: parent.width - 48
                text: hero.detail ? hero.detail.heroSubtitle : ""
                // The song and album pages link their subtitle until they
                // have a hero of their own.
                linked: hero.detail ? hero.detail.heroSubtitleLinked : false
                onTapped: hero.detail.openSubtitle()
            }
            Item { width: 1; height: 12 }
            Loader {
                id: extraLoader
                objectName: "detail-hero-extra"
                x: 16
                width: parent.width - 32
                active: hero.extra !== null
                visible: item !== null && item.visible
                sourceComponent: hero.extra
            }
            // With nothing to show above it, the action bar stands alone.
            Item { objectName: "detail-hero-extra-gap"; width: 1; height: extraLoader.visible ? 12 : 0 }
            Loader {
                id: actionsLoader
                x: 16
                width: parent.width - 32
                focus: true
                sourceComponent: hero.actions !== null ? hero.actions : actionBar
            }
            Item { width: 1; height: 12 }
        }
    }

    Component {
        id: actionBar
        DetailActionBar {
            detail: hero.detail
            focus: true
        }
    }
}
