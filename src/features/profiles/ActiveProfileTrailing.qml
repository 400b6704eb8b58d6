import QtQuick
import Velnoria
import Velnoria.Core

// The active profile's name and a chevron, for the hub's "Switch profile" row.
Row {
    id: trailing
    readonly property ActiveProfileNameModel model: ActiveProfileNameModel {}
    spacing: 6
    KitText {
        objectName: "active-profile-name"
        anchors.verticalCenter: parent.verticalCenter
        width: Math.min(implicitWidth, 140)
        elide: Text.ElideRight
        visible: text !== ""
        text: trailing.model.name
        opacity: 0.55
        font.pixelSize: KitMetrics.typography.bodyMedium
    }
    DirectionalChevron { anchors.verticalCenter: parent.verticalCenter }
}
