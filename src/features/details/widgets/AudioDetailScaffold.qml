import QtQuick
import Velnoria
import Velnoria.Core

// The frame of the song and album pages: the detail scaffold whose head is
// the page's own `AudioDetailHero` (fixed, not collapsing) instead of the
// collapsing hero of the other pages.
DetailScaffold {
    // The page's `AudioDetailHero`; it holds the page's first focus (Play).
    // The scaffold shows it once it can load a page's own head.
    property Component hero: null

    heroShape: "square"
    shimmerRows: 5
}
