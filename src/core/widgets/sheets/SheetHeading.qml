import QtQuick
import Velnoria
import Velnoria.Core

// The heading a sheet draws itself when its route has no title: the section
// header's title style on one line, in the modal palette (a sheet is dark in
// both themes, the page's text colour is not).
KitText {
    color: AppModalTokens.text
    font.pixelSize: FocusKit.metrics.titleLargeSize
    font.weight: FocusKit.metrics.titleWeight
    maximumLineCount: 1
    elide: Text.ElideRight
    horizontalAlignment: Text.AlignLeft
    Accessible.role: Accessible.Heading
    Accessible.name: text
}
