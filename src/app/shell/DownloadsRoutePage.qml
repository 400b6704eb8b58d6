import QtQuick
import Velnoria
import Velnoria.Core

// The downloads page as its route builds it: its own controller, made and
// disposed with the page, and the location's "from" as given.
DownloadsScreen {
    from: Router.queryValue("from")
    ctl: DownloadsController {}
}
