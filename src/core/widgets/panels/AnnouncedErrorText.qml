import QtQuick
import Velnoria
import Velnoria.Core

// An error line that screen readers announce when it appears or changes.
KitText {
    color: Theme.error
    font.pixelSize: KitMetrics.typography.bodySmall
    wrapMode: Text.Wrap
    Accessible.role: Accessible.AlertMessage
    Accessible.name: text
}
