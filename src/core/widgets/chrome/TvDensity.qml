import QtQuick
import Velnoria
import Velnoria.Core

// The television layout around the whole interface: on a television the
// content stands inside the overscan padding, which shows the page
// background, and its text follows the larger scale (Theme.textScale);
// elsewhere the content fills the area untouched on a transparent ground.
Item {
    id: density

    default property alias content: inner.data
    // What the content sees of the area.
    readonly property real contentWidth: inner.width
    readonly property real contentHeight: inner.height

    Rectangle {
        objectName: "tv-density-background"
        anchors.fill: parent
        color: FormFactorScope.isTv ? Theme.background : "transparent"
        visible: FormFactorScope.isTv
    }

    Item {
        id: inner
        objectName: "tv-density-content"
        x: FormFactorScope.overscanHorizontal
        y: FormFactorScope.overscanVertical
        width: Math.max(0, density.width - 2 * FormFactorScope.overscanHorizontal)
        height: Math.max(0, density.height - 2 * FormFactorScope.overscanVertical)
    }
}
