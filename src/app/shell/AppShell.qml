import QtQuick
import Velnoria
import Velnoria.Core

// The frame around every in-shell page: the sidebar from 600 wide or the tab
// bar below it, the Downloads button, the offline pill, the docked player
// pill, the player layer and the shell's messages. ShellController decides;
// this only lays out.
FocusScope {
    id: shell

    // Before the first key, a page that swaps its body (Home's loading
    // shimmer for its feed) drops the focus its body held onto the loader,
    // where no ring shows: the tab bar takes it back, still provisional.
    Connections {
        target: shell.Window.window
        function onActiveFocusItemChanged() {
            const focused = shell.Window.activeFocusItem
            if (ctl.compact && tabBar.visible && !InputModality.isKeyDriven && focused instanceof Loader)
                Qt.callLater(shell.giveBackToTabBar)
        }
    }
    function giveBackToTabBar() {
        const focused = shell.Window.activeFocusItem
        if (!(focused instanceof Loader) || InputModality.isKeyDriven) return
        tabBar.forceActiveFocus()
        ProvisionalFocus.markProvisional(tabBar)
    }

    // Route name → page Component (AppView.qml has one for every in-shell
    // route that no page unit builds).
    property var pages: ({})

    // The first location in the compact layout: the tab bar takes the focus
    // while nothing else has it, until the next key (a wide layout's hidden
    // tab bar is passed over; the sidebar does the same there).
    Component.onCompleted: ProvisionalFocus.placeWhenUnclaimed(tabBar, 2)

    readonly property ShellController controller: ShellController {
        id: ctl
        windowWidth: shell.width
        playbackActive: Playback.hasStarted
        overlayOpen: PlayerOverlayController.isOpen
        tabBarHasFocus: tabBar.activeFocus && ProvisionalFocus.item !== tabBar
        // The entry's provisional focus is not the user's: a navigation made
        // meanwhile leaves the new page its own first focus.
        sidebarHasFocus: sidebar.activeFocus && ProvisionalFocus.item !== shell.Window.activeFocusItem
        onMoreRequested: MoreSheet.show()
        onTabBarFocusRequested: Qt.callLater(() => tabBar.forceActiveFocus())
        onContentUpdatedRequested: (ms) => toast.showText(L10n.shellContentUpdated, L10n.shellRefresh, ms,
                                                          () => SyncService.applyPending())
        onDeepLinkFailed: (message) => toast.showText(message, "", 3000, null, ChromeToasts.Error)
    }

    readonly property RootBackInterceptor rootBack: RootBackInterceptor {
        onExitMessageRequested: (ms) => exitToast.showText(L10n.shellPressBackAgain, "", ms, null)
        onExitMessageDismissed: exitToast.dismiss()
    }
    // Once the first page is drawn, the page units load in the background.
    readonly property PageUnitWarmUp unitWarmUp: PageUnitWarmUp { window: shell.Window.window }
    // The page's own scrolling hides the compact tab bar and shows it again.
    readonly property ShellScrollWatch scrollWatch: ShellScrollWatch {
        area: content
        onScrolled: (delta, offset, byDrag) => ctl.scrollUpdate(delta, offset, byDrag)
        onScrollEnded: (offset) => ctl.scrollEnd(offset, 0)
    }

    // A system back that no page took.
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Escape || event.key === Qt.Key_Back) {
            event.accepted = true
            // Focus goes back with the page (from the mini player, say), so
            // the page stepped back to can place it where it was left.
            if (!content.activeFocus) content.forceActiveFocus()
            shell.rootBack.handleBack()
        }
    }

    Binding { target: AppShellScope; property: "isInShell"; value: true }
    // The video may bleed into the television overscan padding while the
    // player is up or still sliding away.
    Binding { target: FormFactorScope; property: "overscanBleedEnabled"; value: playerLayer.visible }
    Binding { target: AppShellScope; property: "controller"; value: ctl }
    Binding { target: AppShellScope; property: "belowPage"; value: ctl.pageClearance }
    // Bound to the button's place, which a mapped point alone would not
    // follow: the button rises over the mini player and stands on the left
    // in Persian, and the bulb flies to where it stands now.
    Binding {
        target: AppShellScope
        property: "downloadsFabPosition"
        value: downloadsButton.visible
               ? shell.mapToItem(null, downloadsButton.x + downloadsButton.width / 2,
                                 downloadsButton.y + downloadsButton.height / 2) : null
    }
    Component.onDestruction: {
        AppShellScope.isInShell = false
        AppShellScope.dockClearance = 0
        AppShellScope.pageClearance = 0
        AppShellScope.belowPage = 0
        AppShellScope.controller = null
        AppShellScope.downloadsFabPosition = null
        FormFactorScope.overscanBleedEnabled = true
    }

    // Other buttons pass through to what lies under the pointer.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.BackButton
        onClicked: shell.rootBack.handleBack()
    }

    // The full player is opaque: once it has slid in and holds the focus,
    // the pages under it are hidden, so that none of its frames draws them
    // again and no spinner or shimmer of theirs keeps the window redrawing.
    readonly property bool coveredByPlayer: PlayerOverlayController.isOpen && playerLayer.offset <= 0

    Item {
        id: frame
        anchors.fill: parent
        visible: !shell.coveredByPlayer
        Accessible.ignored: PlayerOverlayController.isOpen
        // Under the open player nothing takes focus: Tab stays in the player.
        enabled: !playerLayer.holdsKeys

        // At start-up, while nothing else holds the focus, the active entry
        // takes it until the next key, following the active entry as the
        // section changes, and giving way as soon as the page settles on a
        // focus of its own; after a navigation made from the sidebar or the
        // tab bar the focus follows the new entry (unless the user is
        // working in the sidebar). The header's toggle comes first among the
        // sidebar's stops; with no entry selected the account card's first
        // stop is the one.
        DpadNavInitialFocus {
            id: navFocus
            objectName: "shell-nav-focus"
            visible: !ctl.compact
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            width: sidebar.width
            scope: sidebar
            pages: content
            activeIndex: (ctl.selectedSidebarIndex >= 0 ? ctl.selectedSidebarIndex : 3)
                         + (ctl.sidebarToggleAvailable ? 1 : 0)
            activeId: String(ctl.focusGeneration)

            NavigationSidebar {
                id: sidebar
                objectName: "shell-sidebar"
                visible: !ctl.compact
                anchors.left: parent.left
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                items: [
                    { icon: "home", selectedIcon: "homeFilled", label: L10n.chromeNavHome },
                    { icon: "search", label: L10n.chromeNavExplore },
                    { icon: "collections", selectedIcon: "collectionsFilled", label: L10n.chromeNavLibrary }
                ]
                selectedIndex: ctl.selectedSidebarIndex
                expanded: ctl.sidebarExpanded
                toggleAvailable: ctl.sidebarToggleAvailable
                headerTitle: L10n.appWindowTitle
                headerIcon: "musicNotes"
                headerSubtitle: L10n.chromeSidebarSubtitle
                expandLabel: L10n.chromeSidebarExpand
                collapseLabel: L10n.chromeSidebarCollapse
                onSelect: (index) => ctl.selectSidebar(index)
                onToggle: ctl.toggleSidebar()
                footer: Component {
                    SidebarAccountCard {
                        expanded: labels
                        location: Router.path
                    }
                }
                // Up and down walk the entries; the sidebar is not below the
                // content's arrow keys. The arrow toward the content enters the
                // page where its focus was left, or (a page built anew) at its
                // remembered section or first stop, so the focus shows at once.
                Keys.onPressed: (event) => {
                    if (event.key === Qt.Key_Up || event.key === Qt.Key_Down)
                        event.accepted = SectionFocus.move(shell.Window.activeFocusItem, event.key, sidebar)
                    else if (event.key === (sidebar.LayoutMirroring.enabled ? Qt.Key_Left : Qt.Key_Right)
                             && event.modifiers === Qt.NoModifier)
                        event.accepted = SectionFocus.enter(content, Router.focusKey, event.key)
                }
            }
        }

        FocusScope {
            id: content
            objectName: "shell-content"
            anchors.left: navFocus.visible ? navFocus.right : parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            // While offline the page starts below the pill, which would
            // otherwise stand over its title.
            anchors.topMargin: offlineIndicator.band
            // The page ends where the controls floating at the bottom begin
            // (the dock, the mini player, the Downloads button), so no row of
            // any page, at any scroll offset, lies under them.
            anchors.bottomMargin: ctl.pageClearance
            focus: true
            // The dock's rows in order: the mini player, then the tab bar.
            KeyNavigation.down: ctl.compact && !dockedMiniPlayer.visible ? tabBar : null
            // An arrow toward the sidebar that nothing in the page could
            // follow enters the sidebar at the page's own entry (the one
            // last focused there on a page outside the three sections).
            Keys.onPressed: (event) => {
                if (ctl.compact && dockedMiniPlayer.visible && event.key === Qt.Key_Down
                        && (event.modifiers & ~Qt.KeypadModifier) === Qt.NoModifier) {
                    event.accepted = true
                    dockedMiniPlayer.focusPill()
                } else if (sidebar.visible && event.key === (content.LayoutMirroring.enabled ? Qt.Key_Right : Qt.Key_Left)
                        && event.modifiers === Qt.NoModifier) {
                    if (ctl.selectedSidebarIndex >= 0)
                        SectionFocusRegistry.remember("nav-sidebar", "entry-" + ctl.selectedSidebarIndex)
                    event.accepted = SectionFocus.restore("nav-sidebar", sidebar)
                }
            }

            // Focus that Tab moved off screen is scrolled into view.
            Connections {
                target: shell.Window.window
                function onActiveFocusItemChanged() {
                    const item = shell.Window.activeFocusItem
                    if (item && content.activeFocus && InputModality.isKeyDriven) SectionFocus.revealIfHidden(item)
                }
            }

            // Arrow keys no page consumed move focus by geometry within the page.
            DpadTraversalPolicy {
                objectName: "shell-traversal"
                anchors.fill: parent

                EdgeSwipeBack {
                    id: edgeSwipe
                    objectName: "shell-edge-swipe"
                    anchors.fill: parent
                    playerOpen: PlayerOverlayController.isOpen

                    Repeater {
                        // One page per page key: a new key builds the page anew.
                        model: [Router.pageKey]
                        delegate: Loader {
                            required property string modelData
                            width: content.width
                            height: content.height
                            focus: true
                            // The page's focus memory is its route's, under
                            // the key the page was built for.
                            FocusRoute.key: Router.focusKeyOf(modelData)
                            // A route of a page unit builds its page through
                            // the unit, once it is loaded.
                            sourceComponent: Router.unit !== "" ? deferredPage : shell.pages[Router.routeName] || null
                            onLoaded: {
                                navFocus.pageShown()
                                // The tab bar's start-up focus is as provisional
                                // as the sidebar's: a page shown meanwhile
                                // places its own first focus.
                                if (ctl.compact && tabBar.activeFocus && ProvisionalFocus.item === tabBar) {
                                    ProvisionalFocus.clearProvisional()
                                    content.forceActiveFocus()
                                }
                            }
                        }
                    }
                }
            }
        }

        Column {
            id: dock
            objectName: "shell-dock"
            visible: ctl.compact
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            GlassMiniPlayer {
                id: dockedMiniPlayer
                width: parent.width
                visible: Playback.hasStarted
                item: Playback.pendingItem ? Playback.pendingItem : Playback.currentItem
                isPlaying: Playback.isPlaying
                loading: Playback.isBuffering || Playback.pendingItem !== undefined && Playback.pendingItem !== null
                errorMessage: Playback.phase === PlaybackControlEnums.PlaybackPhaseKind.failed ? Playback.errorMessage : ""
                showClose: false
                onTogglePlay: ctl.miniPlayerTogglePlay()
                // Closed by key, it goes away with the focus: the focus goes
                // into the page first.
                onClose: {
                    if (activeFocus) shell.focusIntoPage()
                    Playback.closeSession()
                }
                onOpen: PlayerOverlayController.expand()
                // A row of the dock: left and right walk its buttons and go on
                // where the screen has something that way; up enters the page
                // where its focus was left, down reaches the tab bar.
                Keys.onPressed: (event) => {
                    if ((event.modifiers & ~Qt.KeypadModifier) !== Qt.NoModifier) return
                    if (event.key === Qt.Key_Up) {
                        event.accepted = true
                        shell.focusIntoPage()
                    } else if (event.key === Qt.Key_Down) {
                        event.accepted = tabBar.visible && tabBar.enabled
                        if (event.accepted) tabBar.forceActiveFocus()
                    } else if (event.key === Qt.Key_Left || event.key === Qt.Key_Right) {
                        event.accepted = SectionFocus.move(shell.Window.activeFocusItem, event.key, frame)
                    }
                }
            }

            Item {
                id: tabSlot
                objectName: "app-shell-tab-bar-slot"
                width: parent.width
                height: 68 * shown
                clip: true
                property real shown: ctl.tabBarMinimized ? 0 : 1
                Behavior on shown { enabled: !Theme.reducedMotion; NumberAnimation { duration: 240; easing.type: Easing.OutCubic } }
                opacity: shown

                Rectangle {
                    anchors.fill: parent
                    color: Theme.surface
                }
                DpadTabBar {
                    id: tabBar
                    objectName: "shell-tab-bar"
                    anchors.fill: parent
                    count: 5
                    selectedIndex: ctl.selectedTabIndex
                    // More opens its sheet whatever is selected.
                    actionIndex: 4
                    enabled: !ctl.tabBarMinimized
                    onSelect: (index) => ctl.selectTab(index)
                    onActiveFocusChanged: if (activeFocus && InputModality.isKeyDriven) ctl.tabBarHighlighted()
                    // Also when keys take over while the bar already holds the focus.
                    Connections {
                        target: InputModality
                        function onChanged() { if (tabBar.activeFocus && InputModality.isKeyDriven) ctl.tabBarHighlighted() }
                    }
                    // Up is an arrow like any other: the nearest stop above
                    // the bar, or the remembered item of the section it
                    // stands in, whether the page was just opened by the bar
                    // or left by Down. A page with no stop still takes the
                    // focus: never onto its bare scope, where no ring shows.
                    Keys.onUpPressed: (event) => {
                        if (dockedMiniPlayer.visible) dockedMiniPlayer.focusPill()
                        else if (!SectionFocus.move(tabBar, Qt.Key_Up, shell)
                                 && !SectionFocus.enter(content, Router.focusKey, Qt.Key_Up))
                            content.forceActiveFocus()
                    }

                    Row {
                        anchors.fill: parent
                        Repeater {
                            model: [
                                { icon: "home", label: L10n.chromeNavHome },
                                { icon: "collections", label: L10n.chromeNavLibrary },
                                { icon: "search", label: L10n.chromeNavExplore },
                                { icon: "person", label: L10n.shellTabProfile },
                                { icon: "more", label: L10n.shellTabMore }
                            ]
                            delegate: Item {
                                required property var modelData
                                required property int index
                                width: tabBar.width / 5
                                height: tabBar.height
                                readonly property bool selected: index === tabBar.selectedIndex
                                Accessible.role: Accessible.PageTab
                                Accessible.name: index === 4 && ctl.activeDownloads > 0
                                                 ? modelData.label + ", " + L10n.texts.shellItemCount(ctl.activeDownloads)
                                                 : modelData.label
                                Column {
                                    anchors.centerIn: parent
                                    spacing: 2
                                    KitIcon {
                                        objectName: "shell-tab-icon-" + index
                                        anchors.horizontalCenter: parent.horizontalCenter
                                        name: modelData.icon
                                        size: 24
                                        color: selected ? Theme.activeNavColor : Theme.textColor
                                        // 10 beyond the icon's trailing edge, 6 above it.
                                        CountBadge {
                                            objectName: "shell-tab-badge"
                                            visible: index === 4 && ctl.activeDownloads > 0
                                            count: ctl.activeDownloads
                                            x: tabBar.LayoutMirroring.enabled ? -10 : parent.width + 10 - width
                                            y: -6
                                        }
                                    }
                                    KitText {
                                        anchors.horizontalCenter: parent.horizontalCenter
                                        text: modelData.label
                                        textFormat: Text.PlainText
                                        font.pixelSize: 12
                                        color: selected ? Theme.activeNavColor : Theme.textColor
                                    }
                                }
                                TapHandler { onTapped: ctl.selectTab(index) }
                            }
                        }
                    }
                }
            }
        }

        // Over the content's bottom trailing corner.
        GlassMiniPlayer {
            id: cornerMiniPlayer
            visible: !ctl.compact && Playback.hasStarted
            width: 340
            outerPadding: ({ left: 0, top: 0, right: 0, bottom: 0 })
            anchors.right: content.right
            anchors.bottom: parent.bottom
            anchors.rightMargin: 24
            anchors.bottomMargin: 24
            item: Playback.pendingItem ? Playback.pendingItem : Playback.currentItem
            isPlaying: Playback.isPlaying
            loading: Playback.isBuffering || Playback.pendingItem !== undefined && Playback.pendingItem !== null
            errorMessage: Playback.phase === PlaybackControlEnums.PlaybackPhaseKind.failed ? Playback.errorMessage : ""
            showClose: true
            onTogglePlay: ctl.miniPlayerTogglePlay()
            onClose: {
                if (activeFocus) shell.focusIntoPage()
                Playback.closeSession()
            }
            onOpen: PlayerOverlayController.expand()
        }
    }

    OfflineIndicator {
        id: offlineIndicator
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        Accessible.ignored: PlayerOverlayController.isOpen
    }

    // The button floats over the page's rows: under its glass lies the bare
    // page colour, so no row reads through it.
    Rectangle {
        x: downloadsButton.x
        y: downloadsButton.y
        width: downloadsButton.width
        height: downloadsButton.height
        radius: width / 2
        visible: downloadsButton.visible
        color: Theme.background
    }
    AppIconButton {
        id: downloadsButton
        objectName: "app-shell-downloads-fab-slot"
        visible: ctl.downloadsButtonShown
        style: KitEnums.AppIconButtonStyle.glass
        icon: "arrowDownCircle"
        label: L10n.shellDownloads
        badgeCount: ctl.activeDownloads
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.bottom: parent.bottom
        anchors.bottomMargin: ctl.downloadsButtonBottom
        onHeightChanged: ctl.downloadsButtonHeight = height
        Component.onCompleted: ctl.downloadsButtonHeight = height
        Behavior on anchors.bottomMargin { enabled: !Theme.reducedMotion; NumberAnimation { duration: 240; easing.type: Easing.OutCubic } }
        Accessible.ignored: PlayerOverlayController.isOpen
        enabled: !playerLayer.holdsKeys
        onPressed: ctl.openDownloads()
        // Pressed by key it hides on the page it opened: the focus goes to
        // that page, which places it where it was left there, instead of
        // staying on a button no one sees.
        onVisibleChanged: if (!visible && activeFocus) content.forceActiveFocus()
    }

    // The full player stays mounted and slides in while the overlay
    // controller is open. The slide is a share of the layer's height (1 is
    // one screen below), animated only when the open state changes: a window
    // growing at start-up moves the closed layer along with its bottom edge
    // and never draws it.
    Item {
        id: playerLayer
        objectName: "shell-player-layer"
        width: shell.width
        height: shell.height
        property real offset: PlayerOverlayController.isOpen ? 0 : 1
        // Set at the end of each slide: the layer is out of sight and out of
        // the way.
        property bool settledClosed: true
        y: offset * height
        visible: PlayerOverlayController.isOpen || !settledClosed
        enabled: PlayerOverlayController.isOpen
        Behavior on offset {
            enabled: !Theme.reducedMotion && !playerOverlay.closingByDrag
            NumberAnimation { duration: 260; easing.type: Easing.OutCubic }
        }
        onOffsetChanged: if (offset >= 1) settledClosed = true
        Connections {
            target: PlayerOverlayController
            function onChanged() { if (PlayerOverlayController.isOpen) playerLayer.settledClosed = false }
        }
        PlayerOverlay {
            id: playerOverlay
            anchors.fill: parent
            focus: PlayerOverlayController.isOpen
        }
        // Focus goes into the player while it is open and back to where it
        // was (the mini player, the page's Play button) when it closes.
        property bool holdsKeys: false
        // The pages hidden under the player were laid out as empty meanwhile
        // (their lists back at the top): the focus goes back once they are
        // shown and laid out again, so that the page brings it into view.
        property bool focusBackPending: false
        onEnabledChanged: {
            if (enabled) {
                focusBackPending = false
                playerOverlay.forceActiveFocus()
                holdsKeys = true
            } else if (holdsKeys) {
                // Only a player that held the keys gives them back: the
                // layer built closed at start-up must not take the first
                // focus from the placement of the page or the navigation.
                holdsKeys = false
                focusBackPending = true
                if (shell.Window.window) shell.Window.window.update()
            }
        }
        Connections {
            target: shell.Window.window
            enabled: playerLayer.focusBackPending
            function onAfterAnimating() {
                playerLayer.focusBackPending = false
                playerLayer.focusBack()
            }
        }
        function focusBack() {
            if (PlayerOverlayController.isOpen) return
            const back = shell.focusBeforePlayer
            if (back && back.visible && back.enabled) back.forceActiveFocus()
            else shell.focusIntoPage()
        }
    }
    // Focus into the page: where it was left there, else its remembered
    // section's item, else its first stop.
    function focusIntoPage() {
        if (!SectionFocus.enter(content, Router.focusKey, 0)) content.forceActiveFocus()
    }
    // A relayout for a new width (the sidebar giving way to the tab bar, a
    // page laying itself out in one column) may take away the control that
    // held the focus: the focus falls on a bare scope, where no ring shows
    // and no arrow moves. After the relayout the control keeps it, or the
    // nearest stop still shown takes it: the navigation that replaced the
    // one left, else the page where its focus was left there.
    property Item lastStop: null
    // Where it stood: the control itself may be gone with its layout.
    property bool lastStopInSidebar: false
    property bool lastStopInTabBar: false
    // No stop held the focus yet (the window sized at start-up): the first
    // focus is the start-up placement's to give.
    property bool stopSeen: false
    Connections {
        target: shell.Window.window
        function onActiveFocusItemChanged() {
            const item = shell.Window.activeFocusItem
            if (!shell.isStop(item)) return
            shell.lastStop = item
            shell.stopSeen = true
            shell.lastStopInSidebar = shell.within(item, navFocus)
            shell.lastStopInTabBar = shell.within(item, tabSlot)
        }
    }
    function within(item, outer) {
        for (let p = item; p; p = p.parent)
            if (p === outer) return true
        return false
    }
    function isStop(item) {
        return item !== null && item.visible && (item.activeFocusOnTab || item instanceof TextInput || item instanceof TextEdit)
    }
    onWidthChanged: relayoutFocus.pending = true
    Connections {
        id: relayoutFocus
        property bool pending: false
        target: shell.Window.window
        enabled: pending
        function onAfterAnimating() {
            relayoutFocus.pending = false
            shell.keepFocusThroughRelayout()
        }
    }
    function keepFocusThroughRelayout() {
        if (!shell.stopSeen || !InputModality.isKeyDriven || PlayerOverlayController.isOpen
                || shell.isStop(shell.Window.activeFocusItem))
            return
        const last = shell.lastStop
        if (last && last.visible && last.enabled) {
            last.forceActiveFocus()
            return
        }
        if (shell.lastStopInSidebar && ctl.compact && tabBar.visible) tabBar.forceActiveFocus()
        else if (shell.lastStopInTabBar && !ctl.compact) navFocus.requestFocus(false)
        else shell.focusIntoPage()
    }

    // The last item that held the focus while the player was closed. Taken
    // as focus moves rather than when the player opens: by then the player
    // may already have drawn the focus into itself.
    property Item focusBeforePlayer: null
    Connections {
        target: shell.Window.window
        function onActiveFocusItemChanged() {
            const item = shell.Window.activeFocusItem
            if (!item || item === shell || PlayerOverlayController.isOpen) return
            for (let p = item; p; p = p.parent)
                if (p === playerLayer) return
            shell.focusBeforePlayer = item
        }
    }

    ShellToast {
        id: toast
        objectName: "shell-toast"
        // Over the page it speaks of, not the sidebar. At the top it stands
        // below the band every page keeps for its title and back button (a
        // header row is at most 64 high), so it never hides what page this
        // is; at the bottom it stands where the exit hint does, clear of the
        // dock.
        x: content.parent.x + content.x + (content.width - width) / 2
        y: toast.position === ChromeToasts.Bottom ? shell.height - toast.height - ctl.dockClearance - 24 : 72
    }

    ShellToast {
        id: exitToast
        objectName: "shell-exit-toast"
        showsKitRequests: false
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottomMargin: ctl.dockClearance + 24
    }

    Component {
        id: deferredPage
        DeferredRoute {
            // The route's unit when the page is made; it keeps it while the
            // page leaves.
            unit: Router.unit
            focus: true
        }
    }
}
