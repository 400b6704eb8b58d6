import QtQuick
import Velnoria
import Velnoria.Core

// The frame of the song and album pages: the detail scaffold whose head is
// the page's own `AudioDetailHero` (fixed, not collapsing) instead of the
// collapsing hero of the other pages.
DetailScaffold {
    // The page's `AudioDetailHero`; it holds the page's first focus (Play).
    property Component hero: null

    heroComponent: hero
    heroShape: "audio"
    shimmerRows: 5
}
