import QtQuick
import Velnoria
import Velnoria.Core

// The scrolling frame of the account hub: a centred column of at most 600,
// 20 free at the sides, 24 at the top and the dock clearance at the bottom.
Flickable {
    id: frame

    property string scrollKey: ""
    default property alias items: column.data

    contentHeight: column.implicitHeight + 24 + AppShellScope.bottomInset + 24
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    // The offset is kept per location under the view's own key.
    ScrollMemory { flickable: frame; key: frame.scrollKey }

    Column {
        id: column
        y: 24
        x: (frame.width - width) / 2
        width: Math.min(frame.width - 40, 600)
        spacing: 14
    }
}
