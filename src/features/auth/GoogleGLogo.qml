import QtQuick
import Velnoria

// The G mark at the start of the Google button, 18 × 18. Screen readers skip
// it: the button already says "Google".
GoogleGMarkPainter {
    implicitWidth: 18
    implicitHeight: 18
    Accessible.ignored: true
}
