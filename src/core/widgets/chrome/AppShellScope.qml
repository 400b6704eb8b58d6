pragma Singleton
import QtQuick

// What a page learns about the shell around it: the room the docked controls
// take at the bottom and where the Downloads button sits. Zero and none while
// no shell is shown (onboarding, Not Found).
QtObject {
    property bool isInShell: false
    // What of the docked controls and the Downloads button lies over a page:
    // the shell ends its pages where those controls begin, so inside the
    // shell nothing does and both stay zero.
    property real dockClearance: 0
    property real pageClearance: 0
    // How far the window goes on below the end of the page: the room the
    // shell keeps there for the controls floating at the bottom. A page's
    // backdrop goes on through it to the window's bottom.
    property real belowPage: 0
    // The system inset below the window is zero on the desktop.
    readonly property real bottomInset: Math.max(dockClearance, pageClearance)
    // The Downloads button's centre in window coordinates, or null.
    property var downloadsFabPosition: null
    // The shell's controller, for the pages' scroll reports; null outside.
    property var controller: null
}
