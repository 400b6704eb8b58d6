import QtQuick
import Velnoria
import Velnoria.Core

// Wraps the shell's sidebar. At start-up, while nothing else holds focus, it
// focuses the active entry (`activeIndex` among the focus stops of `scope`,
// the wrapped sidebar when unset) and marks that focus provisional until the
// next key press, so a page still placing its own focus may take it: one
// that places it itself, or one under `pages` whose own chain of focus
// settles on an item (when its content arrives, say). While the mark lasts
// the focus follows `activeIndex`; when `activeId` changes it moves focus to
// the new entry for good unless the user is working in the sidebar.
NavInitialFocusArea {
    id: area

    default property alias content: holder.data

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    // Statics of the process-wide mark, also reachable as ProvisionalFocus.
    function markProvisional(item) { ProvisionalFocus.markProvisional(item) }
    function clearProvisional() { ProvisionalFocus.clearProvisional() }

    Item {
        id: holder
        anchors.fill: parent
    }
}
