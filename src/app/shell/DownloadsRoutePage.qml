import QtQuick
import Velnoria
import Velnoria.Core

// The downloads page as its route builds it: its own controller, made and
// disposed with the page, and the location's "from" as given.
DownloadsScreen {
    // The page takes the focus its route's loader holds: with nothing
    // downloaded its back button is its one stop, and a key user opening it
    // sees the ring there at once.
    focus: true
    from: Router.queryValue("from")
    ctl: DownloadsController {}
}
