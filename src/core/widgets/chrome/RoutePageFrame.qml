import QtQuick
import Velnoria
import Velnoria.Core

// Sets a routed page into the shell or full screen. In the shell the content
// keeps clear of the system insets except at the bottom (the shell owns it)
// and a backdrop fills the whole page behind it, down to the window's bottom
// behind the shell's floating controls; full screen, the content
// keeps clear of every inset over the backdrop or the background colour.
// A non-empty `title` makes the window title "<title> — VELNORIA".
Item {
    id: frame

    property bool inShell: true
    property Component backdrop: null
    property color backgroundColor: Theme.background
    property string title: ""
    default property alias content: body.data
    readonly property alias contentItem: body

    Rectangle {
        anchors.fill: parent
        visible: !frame.inShell && frame.backdrop === null
        color: frame.backgroundColor
    }
    Loader {
        anchors.fill: parent
        // The shell ends the page above its floating controls; the backdrop
        // goes on behind them, so no seam shows where the page ends.
        anchors.bottomMargin: frame.inShell ? -AppShellScope.belowPage : 0
        active: frame.backdrop !== null
        sourceComponent: frame.backdrop
    }
    Loader {
        active: frame.title !== ""
        sourceComponent: PageTitle { title: frame.title }
    }
    Item {
        id: body
        anchors.fill: parent
        anchors.topMargin: Platform.safeAreaTop
        anchors.leftMargin: Platform.safeAreaLeft
        anchors.rightMargin: Platform.safeAreaRight
        anchors.bottomMargin: frame.inShell ? 0 : Platform.safeAreaBottom
    }
}
