import QtQuick
import Velnoria
import Velnoria.Core

// The heading a sheet draws itself when its route has no title.
KitText {
    color: AppModalTokens.text
    font.pixelSize: KitMetrics.typography.titleMedium
    font.weight: Font.DemiBold
    wrapMode: Text.Wrap
    maximumLineCount: 2
    elide: Text.ElideRight
    horizontalAlignment: Text.AlignLeft
    Accessible.role: Accessible.Heading
    Accessible.name: text
}
