import QtQuick
import Velnoria
import Velnoria.Core

// A rounded chevron pointing forward in the reading direction.
ChromeIcon {
    name: "forward"
    mirrored: LayoutMirroring.enabled
    size: 16
}
