import QtQuick
import QtTest
import Velnoria
import Velnoria.Core

// The media card's sizes, its plain-text titles, its spoken label and its
// mirroring in Persian; the artwork's address, decode size and corners.
Item {
    id: scene
    width: 800
    height: 600

    LayoutMirroring.enabled: L10n.rightToLeft
    LayoutMirroring.childrenInherit: true

    Row {
        spacing: 20
        GlassMediaCard {
            id: poster
            width: 140
            item: ({ title: "<b>Bold</b> & <i>co</i>", subtitle: "2019 · Drama", kind: "movie", artSeed: 3,
                     views: 1200, releasedAt: "2024-05-03T12:00:00Z",
                     artworkUrl: "http://127.0.0.1:9/media-file/a1?w=1280&h=1" })
            playEnabled: true
            quickDownloadEnabled: true
        }
        GlassMediaCard {
            id: artist
            width: 140
            item: ({ title: "Artist", subtitle: "Artist", kind: "artist", artSeed: -1, views: 99,
                     artworkUrl: "http://127.0.0.1:9/media-file/ar1" })
        }
        GlassMediaCard {
            id: bare
            width: 140
            item: ({ title: "Song", subtitle: "Band", kind: "song", artSeed: 1, artworkUrl: "file:///etc/passwd" })
            quickDownloadEnabled: true
        }
    }

    Column {
        y: 420
        width: 600
        GlassSectionHeader { id: linkHeader; width: parent.width; title: "New"; actionLabel: "See all"; actionEnabled: true }
        GlassSectionHeader {
            id: actionHeader; width: parent.width; title: "Seasons"; actionLabel: "Download all"; actionEnabled: true
            role: GlassSectionHeader.ActionRole.Action
        }
        GlassSectionHeader {
            id: clearHeader; width: parent.width; title: "Recent"; actionLabel: "Clear"; actionEnabled: true
            role: GlassSectionHeader.ActionRole.Destructive
        }
    }

    RoundedClip { id: wideClip; width: 100; height: 60; radius: 50 }

    ResumeFractionBar {
        id: halfWatched
        y: 560
        width: 100
        height: 4
        fraction: 0.5
        trackColor: "#0000ff"
        fillColor: "#ff0000"
    }

    SignalSpy { id: tapSpy; target: poster; signalName: "tapped" }
    SignalSpy { id: playSpy; target: poster; signalName: "playRequested" }
    SignalSpy { id: headerSpy; target: actionHeader; signalName: "action" }

    TestCase {
        name: "MediaCard"
        when: windowShown

        function cleanup() { testLanguage.set("en") }

        function test_heights() {
            compare(FocusKit.heightFor(1, 1.0, 140), 286)
            compare(FocusKit.heightFor(2, 1.0, 140), 200)
            fuzzyCompare(FocusKit.heightFor(1, 1.3, 140), 302.8, 1e-9)
            // Rows sized by heightFor leave 12 px below the card.
            compare(poster.height + 12, FocusKit.heightFor(1, Theme.textScale, 140))
            compare(artist.height + 12, FocusKit.heightFor(2, Theme.textScale, 140))
        }

        function test_titlesArePlainText() {
            const title = findChild(poster, "cardTitle")
            compare(title.textFormat, Text.PlainText)
            compare(title.text, "<b>Bold</b> & <i>co</i>")
            compare(findChild(poster, "cardSubtitle").textFormat, Text.PlainText)
        }

        function test_metaLineAndLabel() {
            verify(findChild(poster, "cardMeta").visible)
            verify(findChild(poster, "cardViews").text !== "")
            verify(findChild(poster, "cardDate").text !== "")
            verify(poster.Accessible.name.startsWith("<b>Bold</b> & <i>co</i>, 2019 · Drama, "))
            verify(poster.Accessible.name.indexOf(" views, Released ") > 0)
            // Artists: no meta line, and none in the label.
            verify(!findChild(artist, "cardMeta").visible)
            compare(artist.Accessible.name, "Artist, Artist")
            compare(findChild(artist, "cardTitle").horizontalAlignment, Text.AlignHCenter)
            compare(bare.Accessible.name, "Song, Band")
        }

        function test_actionGroup() {
            verify(findChild(poster, "actionDivider").visible)
            verify(!findChild(bare, "actionDivider").visible)
            verify(findChild(bare, "downloadAction") !== null)
            // A card without actions shows no pill (and builds none).
            const artistPill = findChild(artist, "actionPill")
            verify(artistPill === null || !artistPill.parent.visible)
            mouseClick(findChild(poster, "playAction"))
            compare(playSpy.count, 1)
            compare(tapSpy.count, 0)
        }

        function test_artworkAddress() {
            const image = findChild(poster, "artworkImage")
            const ratio = Screen.devicePixelRatio
            compare(String(image.source),
                    FocusKit.artworkUrlForSize("http://127.0.0.1:9/media-file/a1?w=1280&h=1", 140, ratio))
            // A poster is taller than wide: only its height is limited.
            compare(image.sourceSize.height, Math.round(210 * ratio))
            // Anything but a web address shows the placeholder and builds
            // no picture to fetch it.
            compare(findChild(bare, "artworkImage"), null)
            verify(findChild(bare, "artworkGlyph").visible)
        }

        function test_artworkCorners() {
            // Artists are cut to a circle, every other kind to the card's
            // corner radius, and the picture exactly like its placeholder.
            const artistShape = findChild(artist, "artworkShape")
            verify(artistShape.circle)
            compare(artistShape.effectiveRadius, artistShape.width / 2)
            compare(findChild(artist, "artworkImageClip").effectiveRadius, artistShape.effectiveRadius)
            const posterShape = findChild(poster, "artworkShape")
            verify(!posterShape.circle)
            compare(posterShape.effectiveRadius, FocusKit.metrics.cardRadius)
            compare(findChild(poster, "artworkImageClip").effectiveRadius, FocusKit.metrics.cardRadius)
            // A radius past half the shorter side cannot bend the edges inwards.
            compare(wideClip.effectiveRadius, 30)
            wideClip.circle = true
            compare(wideClip.effectiveRadius, 30)
            wideClip.circle = false
            wideClip.height = 200
            compare(wideClip.effectiveRadius, 50)
        }

        // The fill is cut straight at the fraction, corners and all; only
        // the bar's own ends are round. Persian fills from the right.
        function test_watchedFractionIsCutStraight() {
            for (const language of ["en", "fa"]) {
                testLanguage.set(language)
                waitForRendering(halfWatched)
                const image = grabImage(halfWatched)
                const fa = language === "fa"
                const lastFilled = fa ? 50 : 49
                const firstTrack = fa ? 49 : 50
                for (const y of [0, 3]) {
                    verify(Qt.colorEqual(image.pixel(lastFilled, y), "#ff0000"),
                           language + ": the fill's end corner at row " + y + " is " + image.pixel(lastFilled, y))
                    verify(Qt.colorEqual(image.pixel(firstTrack, y), "#0000ff"), language + ": the track after the fill")
                }
                verify(Qt.colorEqual(image.pixel(fa ? 75 : 25, 2), "#ff0000"))
            }
        }

        function test_partsBuiltWhenNeeded() {
            // The shimmer and the action tooltips are loaded by address only
            // when asked for; the addresses must still lead to them.
            const shimmer = findChild(bare, "artworkShimmer")
            compare(shimmer.status, Loader.Null)
            shimmer.active = true
            compare(shimmer.status, Loader.Ready)
            compare(shimmer.item.radius, 0)
            shimmer.active = false
            const play = findChild(poster, "playAction")
            mouseMove(play, play.width / 2, play.height / 2)
            tryVerify(() => findChild(play, "cardActionTip") !== null)
            const tip = findChild(play, "cardActionTip")
            compare(tip.text, L10n.texts.kitFocusCardPlay(poster.title))
            tryVerify(() => tip.opened, 2000)
            mouseMove(scene, scene.width - 1, scene.height - 1)
            tryVerify(() => findChild(play, "cardActionTip") === null)
        }

        function test_persianMirrorsTheCard() {
            const pill = findChild(poster, "actionPill")
            const endX = pill.mapToItem(poster, pill.width, 0).x
            fuzzyCompare(endX, poster.width - 6, 0.5)
            testLanguage.set("fa")
            waitForRendering(scene)
            const startX = pill.mapToItem(poster, 0, 0).x
            fuzzyCompare(startX, 6, 0.5)
            const title = findChild(poster, "cardTitle")
            compare(title.effectiveHorizontalAlignment, Text.AlignRight)
            verify(poster.Accessible.name.startsWith("<b>Bold</b> & <i>co</i>، "))
        }

        function test_metaLineChainsItsParts() {
            // The eye, the count, the separator and the date follow one
            // another from the reading side; the date takes what is left.
            const meta = findChild(poster, "cardMeta")
            const views = findChild(poster, "cardViews")
            const date = findChild(poster, "cardDate")
            let v = views.mapToItem(meta, 0, 0)
            let d = date.mapToItem(meta, 0, 0)
            verify(v.x > 0)
            verify(d.x > v.x + views.width)
            fuzzyCompare(d.x + date.width, meta.width, 0.5)
            testLanguage.set("fa")
            waitForRendering(scene)
            v = views.mapToItem(meta, 0, 0)
            d = date.mapToItem(meta, 0, 0)
            verify(v.x + views.width < meta.width)
            verify(d.x + date.width < v.x)
            fuzzyCompare(d.x, 0, 0.5)
        }

        // A link chip leads with the forward chevron; an action or a
        // destructive chip carries none. A press first marks the chip as the
        // place a download's dot flies from, then runs the action.
        function test_sectionHeaderChip() {
            compare(findChild(linkHeader, "headerChip").leading, "forward")
            compare(findChild(actionHeader, "headerChip").leading, "")
            compare(findChild(clearHeader, "headerChip").leading, "")
            verify(findChild(clearHeader, "headerChip").destructive)
            DownloadBulb.fireFromLastOrigin(scene)
            verify(!DownloadBulb.hasLastOrigin())
            headerSpy.clear()
            mouseClick(findChild(actionHeader, "headerChip"))
            compare(headerSpy.count, 1)
            verify(DownloadBulb.hasLastOrigin())
            DownloadBulb.fireFromLastOrigin(scene)
        }

        function test_pressDimsAndEnterTaps() {
            tapSpy.clear()
            mousePress(bare, 70, 70)
            tryCompare(findChild(bare, "artworkShape").parent.parent, "opacity", Theme.pressedOpacity)
            mouseRelease(bare, 70, 70)
            tryCompare(findChild(bare, "artworkShape").parent.parent, "opacity", 1)
            poster.forceActiveFocus()
            keyClick(Qt.Key_Space)
            compare(tapSpy.count, 1)
        }
    }
}
