import QtQuick
import Velnoria
import Velnoria.Core

// Cards or rows for the current tab. The segments keep their order in both
// directions; the cursor counts from the other end in right to left, so Left
// and Right still move the way they point.
AppSegmentedControl {
    id: toggle

    // 0 cards, 1 rows; anything else selects nothing.
    property int layout: 0

    objectName: "explore-layout-toggle"
    width: 96
    height: 44
    fixedOrder: true
    semanticLabel: L10n.exploreLayoutLabel
    selected: layout === 0 || layout === 1 ? layout : -1
    segments: [
        { icon: "grid", label: L10n.exploreLayoutCards },
        { icon: "list", label: L10n.exploreLayoutRows }
    ]
}
