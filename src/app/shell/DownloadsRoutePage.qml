import QtQuick
import Velnoria
import Velnoria.Core

// The downloads page as its route builds it: its own controller, made and
// disposed with the page, and the location's "from" as given.
DownloadsScreen {
    // With nothing downloaded the page takes the focus its route's loader
    // holds: its back button is its one stop, and a key user opening it sees
    // the ring there at once. With rows, the focus is left to the row the
    // page comes back to (the page's focus keeper finds it, or the nearest
    // one). Decided once, as the page is built: a list that empties or fills
    // while it is shown never takes the focus from where it is shown.
    Component.onCompleted: focus = ctl.showsEmptyPage
    from: Router.queryValue("from")
    ctl: DownloadsController {}
}
