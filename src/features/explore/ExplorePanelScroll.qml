import QtQuick
import Velnoria
import Velnoria.Core

// A state panel of the explore page in a scroll view as tall as the body at
// least, centred in it: the area still scrolls, bounces and can be pulled to
// ask again (the indicator closes 400 ms after the pull, without waiting for
// the load).
Flickable {
    id: holder

    default property alias panel: box.data
    signal refresh()

    readonly property Item content: box.children.length > 0 ? box.children[0] : null
    contentWidth: width
    contentHeight: Math.max(height, content ? content.height : 0)
    flickableDirection: Flickable.VerticalFlick
    boundsBehavior: Flickable.DragAndOvershootBounds
    clip: true

    PullToRefresh {
        z: 2
        width: holder.width
        y: -height
        flickable: holder
        refreshing: settle.running
        onRefresh: {
            holder.refresh()
            settle.restart()
        }
        Timer { id: settle; interval: 400 }
    }
    Item {
        id: box
        width: holder.width
        height: holder.contentHeight
    }
}
