import QtQuick
import Velnoria
import Velnoria.Core

// A rounded chevron pointing forward in the reading direction.
KitIcon {
    name: "forward"
    mirrored: LayoutMirroring.enabled
    size: 16
}
