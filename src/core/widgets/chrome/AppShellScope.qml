pragma Singleton
import QtQuick

// What a page learns about the shell around it: the room the docked controls
// take at the bottom and where the Downloads button sits. Zero and none while
// no shell is shown (onboarding, Not Found).
QtObject {
    property bool isInShell: false
    property real dockClearance: 0
    // The dock and the Downloads button floating above it: what a page keeps
    // free at its end so its last row can scroll clear of both.
    property real pageClearance: 0
    // The system inset below the window is zero on the desktop.
    readonly property real bottomInset: Math.max(dockClearance, pageClearance)
    // The Downloads button's centre in window coordinates, or null.
    property var downloadsFabPosition: null
    // The shell's controller, for the pages' scroll reports; null outside.
    property var controller: null
}
