import QtQuick
import Velnoria
import Velnoria.Core

// The "Offline" pill at the top centre while the service cannot be reached;
// nothing while online. It never takes pointer input, so whatever lies under
// it stays usable.
Item {
    id: indicator

    property bool online: ConnectivityStatus.isOnline
    readonly property var m: ChromeRules.metrics
    // How much of the window's top, below the system inset, the pill takes:
    // a page's header centres its title on a wide window, right where the
    // pill stands, so the shell starts its pages below this band.
    readonly property real band: online ? 0 : m.offlineTopGap + pill.height

    enabled: false
    implicitHeight: online ? 0 : pill.y + pill.height

    Rectangle {
        id: pill
        objectName: "offline-pill"
        visible: !indicator.online
        x: (indicator.width - width) / 2
        y: Platform.safeAreaTop + indicator.m.offlineTopGap
        width: row.implicitWidth + 2 * indicator.m.offlinePaddingH
        height: row.implicitHeight + 2 * indicator.m.offlinePaddingV
        radius: indicator.m.offlineRadius
        color: Qt.rgba(Theme.surfaceContainerHigh.r, Theme.surfaceContainerHigh.g, Theme.surfaceContainerHigh.b, 0.92)
        border.width: 1
        border.color: Qt.rgba(Theme.onSurface.r, Theme.onSurface.g, Theme.onSurface.b, 0.14)
        Accessible.role: Accessible.StaticText
        Accessible.name: L10n.chromeOffline

        Row {
            id: row
            anchors.centerIn: parent
            spacing: indicator.m.offlineGap
            KitIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: "cloudOff"
                size: indicator.m.offlineIconSize
                color: Theme.onSurface
            }
            KitText {
                anchors.verticalCenter: parent.verticalCenter
                text: L10n.chromeOffline
                color: Theme.onSurface
                font.pixelSize: indicator.m.labelSmallSize
                font.weight: Font.DemiBold
            }
        }
    }
}
