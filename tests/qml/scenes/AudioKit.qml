import QtQuick
import Velnoria
import Velnoria.Core

// The audio page kit: the song hero of a seeded item with its meta line and
// explicit badge, track rows (with and without a duration, explicit, with a
// subtitle, with downloads disabled), an album without tracks and a film's
// advisory chips.
Item {
    id: scene
    width: 1280
    height: 800

    palette.windowText: Theme.textColor
    LayoutMirroring.enabled: L10n.rightToLeft
    LayoutMirroring.childrenInherit: true

    readonly property TrackDetailScreenState song: TrackDetailScreenState { routeId: "sg1" }

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    AudioDetailHero {
        id: hero
        width: 520
        item: ({ id: "scene-song", title: "Afterglow over the Old Bazaar of Tabriz at Dusk",
                 artSeed: 3, kind: 0, artworkUrl: "" })
        subtitle: "Neda Rahimi"
        subtitleLinked: true
        metaLine: Component { MetaLine { parts: ["3:42", "", "  ", "Synth-pop"]; explicit: true } }
        actionBar: Component { DetailActionBar { detail: scene.song } }
        powerSaving: true
    }

    Column {
        x: hero.width + 24
        width: parent.width - x - 24
        y: 24
        spacing: 16

        TrackList {
            width: parent.width
            sectionId: "scene:tracks"
            items: [
                { id: "t1", title: "Afterglow", subtitle: "Neda Rahimi", isExplicit: true, source: { durationMs: 222000 } },
                { id: "t2", title: "Static Bloom (no duration)", subtitle: "", isExplicit: false, source: { durationMs: 0 } },
                { id: "t3", title: "A very long title that runs on past the width of the row", subtitle: "feat. Guest Singer",
                  isExplicit: true, source: { durationMs: 3725000 } }
            ]
            showSubtitle: function(index) { return index === 2 }
            downloadAction: function(index, force) {}
        }
        TrackRow {
            width: parent.width
            position: 11
            item: ({ id: "t12", title: "Downloads switched off", isExplicit: false, source: { durationMs: 185000 } })
            downloadsDisabled: true
        }
        DetailSection {
            width: parent.width
            title: L10n.detailTracklist
            EmptyTracklist {
                width: parent.width
                metaLine: Component { MetaLine { parts: ["", "0 tracks"] } }
            }
        }
        AdvisoryChips {
            width: parent.width
            advisories: ["violence", "Drug-Use", "fear", "flashing lights", "language", "nudity"]
        }
        AudioSideRail {
            width: parent.width
            title: "nothing below, no room taken"
            items: []
        }
    }
}
