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

    // Where in `keys` (the item keys of a list's rows, in order) the item
    // that last held focus here stands, else 0: a list built again or
    // reopened makes that row its current one, so focus comes back to it
    // however it enters.
    function rememberedIndex(keys) {
        const at = keys.indexOf(SectionFocusRegistry.lastItem(sectionId))
        return at < 0 ? 0 : at
    }
}
