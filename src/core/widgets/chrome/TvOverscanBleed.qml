import QtQuick
import Velnoria
import Velnoria.Core

// Lets its content (the video picture) cover the television overscan
// padding around the area it is given, centred on that area, while the
// shell's gate allows it; elsewhere the content fills the area as it is.
Item {
    id: bleed

    default property alias content: inner.data
    readonly property bool bleeding: FormFactorScope.isTv && FormFactorScope.overscanBleedEnabled

    Item {
        id: inner
        objectName: "tv-overscan-bleed-content"
        x: bleed.bleeding ? -FormFactorScope.overscanHorizontal : 0
        y: bleed.bleeding ? -FormFactorScope.overscanVertical : 0
        width: bleed.width + (bleed.bleeding ? 2 * FormFactorScope.overscanHorizontal : 0)
        height: bleed.height + (bleed.bleeding ? 2 * FormFactorScope.overscanVertical : 0)
    }
}
