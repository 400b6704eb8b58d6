import QtQuick
import Velnoria
import Velnoria.Core

// The fixed head of the song and album pages: the cover centred at a size
// that follows the width, the title, the subtitle (a link when the page
// gives it somewhere to go), the meta line and the action bar, over a wash
// of the cover's colour and a scrim into the page background. The back
// button stands at the top start corner.
FocusScope {
    id: hero

    property var item: undefined
    property string subtitle: ""
    property bool subtitleLinked: false
    // The focus section of the linked subtitle; see HeroSubtitleLink.
    property string subtitleSectionId: ""
    // A `MetaLine`, or null for none.
    property Component metaLine: null
    // The page's `DetailActionBar`; it takes the hero's first focus.
    property Component actionBar: null
    // Called by the back button; without it the button goes back in the
    // app's history, else to "/".
    property var backAction: null
    // Colour changes land at once instead of fading in.
    property bool powerSaving: false
    readonly property real topInset: Platform.safeAreaTop
    readonly property real coverSize: DetailKit.audioDetailCoverSize(width > 0 ? width : hero.Window.width)
    readonly property bool hasItem: item !== undefined && item !== null

    signal subtitleTapped()

    implicitHeight: topInset + 24 + content.height + 20

    CoverPaletteBuilder {
        id: palette
        artSeed: hero.hasItem ? hero.item.artSeed : 0
        source: hero.hasItem && hero.item.artworkUrl ? String(hero.item.artworkUrl) : ""
        dark: Theme.dark
    }
    // Its colours come from the cover shown below, not from a second download.
    CoverImageReader {
        image: cover.readyImage
        source: cover.artworkUrl
        builder: palette
    }

    // The colour the wash draws; a new cover colour fades in over 500 ms
    // unless the page saves power or motion is reduced.
    property color washColor: palette.color
    Behavior on washColor {
        enabled: !hero.powerSaving && !Theme.reducedMotion
        ColorAnimation { duration: 500; easing.type: Easing.OutCubic }
    }

    Rectangle {
        objectName: "audio-hero-wash"
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0.0; color: Qt.rgba(hero.washColor.r, hero.washColor.g, hero.washColor.b, 0.55) }
            GradientStop { position: 1.0; color: Qt.rgba(hero.washColor.r, hero.washColor.g, hero.washColor.b, 0) }
        }
    }
    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0.0; color: "transparent" }
            GradientStop { position: 1.0; color: Qt.rgba(Theme.background.r, Theme.background.g, Theme.background.b, 0.85) }
        }
    }

    // First in the focus chain, so Up from the action bar reaches it; drawn
    // over the content.
    Item {
        property var detailSectionId: "hero-back"
        z: 1
        x: LayoutMirroring.enabled ? parent.width - width - 8 : 8
        y: hero.topInset + 4
        width: back.width
        height: back.height
        HeroBackButton {
            id: back
            onPressed: {
                if (typeof hero.backAction === "function") hero.backAction()
                else Navigation.appBack("/")
            }
        }
    }

    Column {
        id: content
        x: 24
        y: hero.topInset + 24
        width: hero.width - 48

        ArtworkImage {
            id: cover
            objectName: hero.hasItem ? "art-" + hero.item.id : ""
            anchors.horizontalCenter: parent.horizontalCenter
            width: hero.coverSize
            height: hero.coverSize
            borderRadius: 20
            artSeed: hero.hasItem ? hero.item.artSeed : 0
            artworkUrl: hero.hasItem && hero.item.artworkUrl ? String(hero.item.artworkUrl) : ""
            placeholderIcon: FocusKit.glyphFor(hero.hasItem && hero.item.kind === 1 ? 1 : 0)
        }
        Item { width: 1; height: 20 }
        KitText {
            objectName: "detailTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: hero.hasItem ? hero.item.title : ""
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            color: Theme.textColor
            font.pixelSize: 28
            font.weight: Font.Bold
        }
        Item { width: 1; height: 6 }
        HeroSubtitleLink {
            width: parent.width
            text: hero.subtitle
            linked: hero.subtitleLinked
            sectionId: hero.subtitleSectionId
            onTapped: hero.subtitleTapped()
        }
        Item { width: 1; height: 10; visible: metaLoader.visible }
        Loader {
            id: metaLoader
            anchors.horizontalCenter: parent.horizontalCenter
            active: hero.metaLine !== null
            // A meta line with nothing to show takes no room.
            visible: item !== null && item.shown
            width: item ? Math.min(item.implicitWidth, parent.width) : 0
            sourceComponent: hero.metaLine
        }
        Item { width: 1; height: 18 }
        Loader {
            objectName: "audio-hero-actions"
            // Centred when the bar tells how wide its buttons are, else the
            // bar lays itself out across the column.
            anchors.horizontalCenter: parent.horizontalCenter
            width: item && item.implicitWidth > 0 ? Math.min(item.implicitWidth, parent.width) : parent.width
            focus: true
            sourceComponent: hero.actionBar
            onLoaded: item.focus = true
        }
    }
}
