import QtQuick
import Velnoria
import Velnoria.Core

// Wraps a page's content and places focus when the page is first shown and
// whenever it becomes the current page again: on the section and item that
// last held focus on `routeKey` (key users and televisions), else on the
// page's first focus stop. `current` follows the page's place in its
// navigator; `navigator` is the item holding the pages, when there is one.
PageInitialFocusArea {
    id: area

    default property alias content: holder.data

    objectName: "DpadInitialFocus"
    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    Item {
        id: holder
        anchors.fill: parent
    }
}
