import QtQuick
import QtTest
import Velnoria
import Velnoria.Core

// The library by keys alone, in both languages: from the hub's Songs to the
// likes section, the sort menu to the title sort (a location without a new
// history entry or a new load), and Escape back to the hub.
Item {
    id: scene
    width: 1100
    height: 760

    Item {
        id: host
        anchors.fill: parent
        palette.windowText: Theme.textColor
        LayoutMirroring.enabled: L10n.rightToLeft
        LayoutMirroring.childrenInherit: true
        focus: true
        Keys.onEscapePressed: Navigation.systemBack()
        Repeater {
            model: [Router.pageKey]
            delegate: Loader {
                width: host.width
                height: host.height
                focus: true
                sourceComponent: Router.routeName === "library" ? hub
                               : Router.routeName === "librarySection" ? section
                               : Router.routeName === "libraryPlaylist" ? playlist
                               : Router.routeName === "libraryArtists" ? artists : null
            }
        }
    }
    ModalHost { anchors.fill: parent }
    Component { id: hub; LibraryHubScreen { focus: true } }
    Component { id: section; LibrarySectionScreen { focus: true } }
    Component { id: artists; FollowedArtistsScreen { focus: true } }
    Component { id: playlist; PlaylistDetailScreen { focus: true } }

    TestCase {
        name: "LibraryKeys"
        when: windowShown

        function init() {
            testHistory.attachAppRouter()
            Router.go("/library")
            host.forceActiveFocus()
        }
        function cleanup() {
            testHistory.reset()
            testLanguage.set("en")
        }

        function tabTo(name) {
            let item = findChild(host, name)
            for (let i = 0; i < 40 && !(item && item.activeFocus); ++i) {
                keyClick(Qt.Key_Tab)
                item = findChild(host, name)
            }
            verify(item && item.activeFocus, "reached " + name)
        }

        function run() {
            tryVerify(() => findChild(host, "library-category-songs") !== null, 3000)
            tabTo("library-category-songs")
            keyClick(Qt.Key_Return)
            tryCompare(Router, "location", "/library/likes?kind=song", 3000)
            // The sample likes, less the film a profile-less viewer may not see.
            tryVerify(() => { const l = findChild(host, "library-section-list"); return l && l.count === 1 }, 3000)
            const list = findChild(host, "library-section-list")

            const entries = testHistory.entryCount()
            tabTo("library-sort-trigger")
            keyClick(Qt.Key_Return)
            tryVerify(() => ModalController.count === 1 && ModalController.top.value === 1, 2000)
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Return)
            tryCompare(Router, "location", "/library/likes?kind=song&sort=title", 3000)
            compare(testHistory.entryCount(), entries)
            // The page stayed: the same list shows the rows again, no load.
            compare(findChild(host, "library-section-list"), list)
            compare(list.count, 1)

            tryVerify(() => ModalController.count === 0, 2000)
            keyClick(Qt.Key_Escape)
            tryCompare(Router, "location", "/library", 3000)
        }

        function test_english() { run() }

        // A local playlist follows the service: a rename shows at once, a
        // delete leaves the not-found page; an empty one cannot be played.
        function test_playlistPageFollowsItsPlaylist() {
            const id = PlaylistActions.createPlaylist("  Road  ")
            verify(id !== "")
            Router.go("/library/playlist/" + id)
            tryVerify(() => findChild(host, "playlist-empty") !== null && findChild(host, "playlist-empty").visible, 3000)
            verify(!findChild(host, "playlist-play").enabled)
            verify(!findChild(host, "playlist-shuffle").enabled)
            compare(findChild(host, "playlist-name").text, "Road")
            PlaylistActions.rename(id, "Night drive")
            tryCompare(findChild(host, "playlist-name"), "text", "Night drive")
            PlaylistActions.deletePlaylist(id)
            tryVerify(() => findChild(host, "playlist-not-found").visible, 3000)
        }
        // The hub, the followed artists and a section pulled down past their
        // top load again; the spinner stays until that load has finished.
        function test_pullToRefresh_data() {
            return [{ tag: "hub", location: "/library", list: "library-hub-scroll", pull: "library-hub-refresh" },
                    { tag: "artists", location: "/library/artists", list: "followed-artists-list",
                      pull: "library-artists-refresh" },
                    { tag: "section", location: "/library/likes", list: "library-section-list",
                      pull: "library-section-refresh" }]
        }
        function test_pullToRefresh(data) {
            Router.go(data.location)
            let list = null
            tryVerify(() => (list = findChild(host, data.list)) !== null && list.height > 0, 3000)
            const pull = findChild(host, data.pull)
            verify(pull !== null, "no pull-to-refresh on " + data.location)
            // A pull while the first load runs joins it.
            tryVerify(() => !pull.refreshing, 3000)
            refreshSpy.target = pull
            refreshSpy.clear()
            mousePress(list, list.width / 2, 20)
            for (let d = 1; d <= 20; ++d) mouseMove(list, list.width / 2, 20 + d * 20, 16)
            mouseRelease(list, list.width / 2, 420, Qt.LeftButton, Qt.NoModifier, 16)
            compare(refreshSpy.count, 1)
            tryVerify(() => !pull.refreshing, 3000)
        }
        SignalSpy { id: refreshSpy; signalName: "refresh" }

        function test_persian() {
            testLanguage.set("fa")
            run()
        }

        // Wide: name, subtitle and buttons at the artwork's foot; narrow
        // (by the window): 4 between name and subtitle, the buttons sharing
        // the row. Both directions.
        function playlistHero(language) {
            testLanguage.set(language)
            const id = PlaylistActions.createPlaylist("Hero")
            Router.go("/library/playlist/" + id)
            let play = null
            tryVerify(() => { play = findChild(host, "playlist-play"); return play !== null && play.width > 0 }, 3000)
            let hero = null
            tryVerify(() => { hero = findChild(host, "playlist-hero"); return hero !== null && hero.visible })
            play = findChild(hero, "playlist-play")
            const name = findChild(hero, "playlist-name")
            const subtitle = findChild(hero, "playlist-subtitle")
            const shuffle = findChild(hero, "playlist-shuffle")
            const bottomOf = (item) => item.mapToItem(hero, 0, item.height).y
            const gapUnderName = () => subtitle.mapToItem(hero, 0, 0).y - bottomOf(name)
            tryVerify(() => hero.height === 220)
            tryVerify(() => Math.abs(bottomOf(play) - 220) < 1, 2000, "wide: the buttons end at the artwork's foot")
            tryVerify(() => gapUnderName() === 6, 2000, "wide: 6 under the name, not " + gapUnderName())
            const widePlay = play.width
            const win = scene.Window.window
            const wideWindow = win.width
            win.width = 560
            tryVerify(() => Math.abs(play.width - shuffle.width) < 1 && play.width > widePlay, 3000)
            tryVerify(() => gapUnderName() === 4, 2000, "narrow: 4 under the name, not " + gapUnderName())
            const p = play.mapToItem(hero, 0, 0), s = shuffle.mapToItem(hero, 0, 0)
            fuzzyCompare(Math.min(p.x, s.x), 0, 1)
            fuzzyCompare(Math.max(p.x, s.x) + shuffle.width, hero.width, 1)
            win.width = wideWindow
            PlaylistActions.deletePlaylist(id)
        }
        function test_playlistHeroEnglish() { playlistHero("en") }
        function test_playlistHeroPersian() { playlistHero("fa") }
    }
}
