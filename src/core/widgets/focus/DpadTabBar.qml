import QtQuick
import Velnoria
import Velnoria.Core

// A row of `count` equal tabs that is one focus stop: left and right move a
// cursor over the tabs in their screen direction (consumed at either end, so
// they never leave the bar), Enter/Space/Select selects the tab under the
// cursor, up and down go on to directional traversal. Give the tabs as
// children (the bar draws the cursor ring over equal slots) or as `builder`, a
// Component whose item has a `cursorIndex` property (-1 while no cursor shows).
Item {
    id: bar

    property int selectedIndex: 0
    property int count: 1
    // A tab that opens something (a sheet) rather than going somewhere:
    // Enter on it acts also while it is the selected one. -1 for none.
    property int actionIndex: -1
    property Component builder: null
    property string semanticLabel: ""
    default property alias content: holder.data

    signal select(int index)

    readonly property alias cursor: state.cursor
    readonly property bool showCursor: state.highlighted
    readonly property bool rightToLeft: LayoutMirroring.enabled

    activeFocusOnTab: true
    Accessible.role: Accessible.PageTabList
    Accessible.name: semanticLabel !== "" ? semanticLabel : L10n.kitFocusTabBarLabel

    DpadTabBarState {
        id: state
        selectedIndex: bar.selectedIndex
        count: bar.count
        actionIndex: bar.actionIndex
        hasFocus: bar.activeFocus
        highlighted: bar.activeFocus && InputModality.isKeyDriven
        onSelectRequested: (index) => bar.select(index)
    }

    Keys.onPressed: (event) => {
        event.accepted = state.handleKey(event.key, bar.rightToLeft, event.isAutoRepeat)
    }

    FocusFrameOverlay {
        shown: bar.showCursor
        radius: FocusKit.metrics.tabBarFrameRadius
    }

    Item {
        id: holder
        anchors.fill: parent
        visible: bar.builder === null
    }

    Loader {
        id: built
        anchors.fill: parent
        active: bar.builder !== null
        sourceComponent: bar.builder
        Binding {
            target: built.item
            property: "cursorIndex"
            value: bar.showCursor ? state.cursor : -1
            when: built.item !== null
        }
    }

    Rectangle {
        readonly property rect ring: FocusKit.tabCursorRing(bar.width, bar.height, bar.count,
                                                            FocusKit.tabCursorSlotFromLeft(state.cursor, bar.count,
                                                                                           bar.rightToLeft))
        objectName: "dpad-tab-bar-cursor"
        visible: bar.builder === null && bar.showCursor && bar.count > 0
        // The ring is placed in screen coordinates already.
        LayoutMirroring.enabled: false
        x: ring.x
        y: ring.y
        width: ring.width
        height: ring.height
        radius: FocusKit.metrics.tabCursorRadius
        color: "transparent"
        border.width: FocusKit.metrics.tabCursorBorder
        border.color: Theme.accent
    }
}
