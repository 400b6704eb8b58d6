import QtQuick
import Velnoria
import Velnoria.Core

// The window title of a page: its title followed by " — VELNORIA".
Item {
    id: pageTitle

    property string title: ""

    DocumentTitle {
        title: ChromeRules.brandedTitle(pageTitle.title)
    }
}
