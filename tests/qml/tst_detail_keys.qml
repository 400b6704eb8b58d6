import QtQuick
import QtTest
import Velnoria
import Velnoria.Core

// A detail page by real keys: Play holds the first focus, Left and Right
// walk the action bar in reading order (mirrored in Persian), Enter on
// "More actions" opens its sheet and Escape closes it, Down reaches the
// track rows and walks them, and last the problem report.
Item {
    id: scene
    width: 1100
    height: 800

    FocusScope {
        id: frame
        anchors.fill: parent
        focus: true
        palette.windowText: Theme.textColor
        LayoutMirroring.enabled: L10n.rightToLeft
        LayoutMirroring.childrenInherit: true
        Loader {
            id: loader
            anchors.fill: parent
            focus: true
        }
    }
    ModalHost { anchors.fill: parent }

    Component {
        id: albumPage
        AlbumDetailScreen { routeId: "al1"; focus: true }
    }

    Component {
        id: seriesPage
        SeriesDetailScreen { routeId: "sr1"; focus: true }
    }

    Component {
        id: moviePage
        MovieDetailScreen { routeId: "mv1"; focus: true }
    }

    Component {
        id: artistPage
        ArtistDetailScreen { routeId: "ar1"; focus: true }
    }

    TestCase {
        name: "DetailKeys"
        when: windowShown

        function cleanup() {
            while (ModalController.top) ModalController.dismissTop()
            loader.sourceComponent = undefined
            testLanguage.set("en")
            testDetail.restorePlays()
        }

        function open() {
            loader.sourceComponent = albumPage
            const page = loader.item
            tryVerify(() => findChild(page, "detail-play") !== null && findChild(page, "detail-play").enabled, 5000)
            const play = findChild(page, "detail-play")
            tryVerify(() => play.activeFocus, 3000)
            return page
        }

        function run(forward, backward) {
            const page = open()
            const play = findChild(page, "detail-play")
            const shuffle = findChild(page, "detail-shuffle")
            const more = findChild(page, "detail-more")
            keyClick(forward)
            verify(shuffle.activeFocus)
            keyClick(backward)
            verify(play.activeFocus)
            for (let i = 0; i < 6 && !more.activeFocus; ++i) keyClick(forward)
            verify(more.activeFocus)
            keyClick(Qt.Key_Return)
            tryVerify(() => ModalController.count === 1, 3000)
            keyClick(Qt.Key_Escape)
            tryVerify(() => ModalController.count === 0, 3000)

            play.forceActiveFocus()
            const first = findChild(page, "track-sg1")
            verify(first !== null)
            for (let i = 0; i < 4 && !first.activeFocus; ++i) keyClick(Qt.Key_Down)
            verify(first.activeFocus)
            keyClick(Qt.Key_Down)
            verify(!first.activeFocus)
            keyClick(Qt.Key_Up)
            verify(first.activeFocus)
        }

        // Down walks past the last track to the problem report, which opens
        // its sheet for the album.
        function test_reportRowByKeys() {
            const page = open()
            const report = findChild(page, "detailReport")
            verify(report !== null)
            compare(report.mediaId, "al1")
            for (let i = 0; i < 12 && !report.activeFocus; ++i) keyClick(Qt.Key_Down)
            verify(report.activeFocus)
            keyClick(Qt.Key_Return)
            tryVerify(() => ModalController.count === 1, 3000)
        }

        function test_seasonPillsByKeys() {
            loader.sourceComponent = seriesPage
            const page = loader.item
            tryVerify(() => findChild(page, "chip-season-2") !== null, 5000)
            const play = findChild(page, "detail-play")
            tryVerify(() => play.activeFocus, 3000)
            const second = findChild(page, "chip-season-2")
            for (let i = 0; i < 8 && !findChild(page, "chip-season-1").activeFocus; ++i) keyClick(Qt.Key_Down)
            verify(findChild(page, "chip-season-1").activeFocus)
            keyClick(Qt.Key_Right)
            verify(second.activeFocus)
            keyClick(Qt.Key_Return)
            tryCompare(page.seriesState, "selectedSeasonIndex", 1)
        }

        // Down from the season chips reaches the first episode; Up and Down
        // walk the tiles; Enter plays the episode, the context-menu key plays
        // it with the choice of player; the reading-order arrow reaches the
        // tile's download button and the other one comes back.
        function episodes(forward, backward) {
            testDetail.recordPlays()
            loader.sourceComponent = seriesPage
            const page = loader.item
            tryVerify(() => findChild(page, "episode-sr1-s1e2") !== null, 5000)
            tryVerify(() => findChild(page, "detail-play").activeFocus, 3000)
            const chip = findChild(page, "chip-season-1")
            for (let i = 0; i < 8 && !chip.activeFocus; ++i) keyClick(Qt.Key_Down)
            verify(chip.activeFocus)
            const first = findChild(page, "episode-sr1-s1e1")
            const second = findChild(page, "episode-sr1-s1e2")
            keyClick(Qt.Key_Down)
            verify(first.activeFocus)
            keyClick(Qt.Key_Down)
            verify(second.activeFocus)
            keyClick(Qt.Key_Up)
            verify(first.activeFocus)

            keyClick(Qt.Key_Return)
            compare(testDetail.plays, 1)
            compare(testDetail.lastId, "sr1-s1e1")
            verify(!testDetail.lastForcedChoice)
            keyClick(Qt.Key_Menu)
            compare(testDetail.plays, 2)
            verify(testDetail.lastForcedChoice)

            keyClick(forward)
            verify(first.downloadButton !== null && first.downloadButton.activeFocus)
            keyClick(backward)
            verify(first.activeFocus)
            keyClick(Qt.Key_Up)
            verify(chip.activeFocus)
        }
        function test_episodesByKeys() { episodes(Qt.Key_Right, Qt.Key_Left) }
        function test_episodesByKeysPersian() {
            testLanguage.set("fa")
            episodes(Qt.Key_Left, Qt.Key_Right)
        }

        function focusedPlay(component) {
            loader.sourceComponent = component
            const page = loader.item
            tryVerify(() => findChild(page, "detail-play") !== null && findChild(page, "detail-play").enabled, 5000)
            const play = findChild(page, "detail-play")
            tryVerify(() => play.activeFocus, 3000)
            return play
        }

        // A film's Play asks how to play when held (or by the menu key); a
        // plain press does not. The album's Play offers no long press.
        function test_playLongPressForcesTheChoice() {
            testDetail.recordPlays()
            focusedPlay(moviePage)
            keyClick(Qt.Key_Menu)
            tryCompare(testDetail, "plays", 1)
            verify(testDetail.lastForcedChoice)
            keyClick(Qt.Key_Return)
            tryCompare(testDetail, "plays", 2)
            verify(!testDetail.lastForcedChoice)

            focusedPlay(albumPage)
            keyClick(Qt.Key_Menu)
            wait(50)
            compare(testDetail.plays, 2)
        }

        // The artist page puts Follow above Play, and Up from Play reaches it.
        function test_followStandsAbovePlay() {
            const play = focusedPlay(artistPage)
            const follow = findChild(loader.item, "detail-follow-button")
            verify(follow !== null && follow.visible)
            verify(follow.mapToItem(scene, 0, 0).y + follow.height <= play.mapToItem(scene, 0, 0).y)
            verify(findChild(loader.item, "detail-save") === null || !findChild(loader.item, "detail-save").visible)
            keyClick(Qt.Key_Left)
            verify(follow.activeFocus)
        }

        // The artist page ends without a problem report, whichever way it is read.
        function test_artistPageHasNoReport() {
            for (const code of ["en", "fa"]) {
                testLanguage.set(code)
                focusedPlay(artistPage)
                const page = loader.item
                tryVerify(() => findChild(page, "artist-followers-count") !== null, 3000)
                for (let i = 0; i < 12; ++i) keyClick(Qt.Key_Down)
                compare(findChild(page, "detailReport"), null)
                loader.sourceComponent = undefined
            }
        }

        function test_english() { run(Qt.Key_Right, Qt.Key_Left) }
        function test_persian() {
            testLanguage.set("fa")
            run(Qt.Key_Left, Qt.Key_Right)
        }
    }
}
