import QtQuick
import Velnoria
import Velnoria.Core

// The series page's action bar over its state: Play reads "Resume" while an
// episode is under way, else "Play from start", and "Coming soon" (disabled)
// while the selected season has no episodes; the label follows the watch
// history. No shuffle and no download; the save button keeps My List; the
// menu holds the trailer, My List and share, as on the film page.
DetailActionBar {
    id: bar
}
