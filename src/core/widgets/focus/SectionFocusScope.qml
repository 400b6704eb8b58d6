import QtQuick
import Velnoria
import Velnoria.Core

// One named focus section of a page (a rail, a row of buttons, a grid): a
// focus scope that remembers its last focused SectionFocusItem for the whole
// process and is entered there again. `routeKey` names the page, so the
// section that last held focus on it takes focus back when the page is built
// again (keyboard users and televisions only).
SectionFocusArea {
    id: section

    property bool excludeSemantics: false

    rightToLeft: LayoutMirroring.enabled
    objectName: sectionId
    Accessible.ignored: excludeSemantics
}
