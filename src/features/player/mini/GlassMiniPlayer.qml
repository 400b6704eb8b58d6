import QtQuick
import Velnoria
import Velnoria.Core

// The docked glass pill: artwork, title, subtitle, play/pause and (on wide
// layouts or while it holds keyboard focus) close. Activating it opens the
// full player. The pill, play/pause and close are three stops of their own,
// so Tab, Shift+Tab and the arrows reach each of them again whichever held
// focus last.
FocusScope {
    id: mini
    objectName: "glass-mini-player"

    property var item
    property bool isPlaying: false
    property bool showClose: false
    property bool loading: false
    // The playback error of the item, said here too: with the full player
    // closed a failed play would otherwise only flip the button back to Play.
    property string errorMessage: ""
    signal togglePlay()
    signal close()
    signal open()

    // Room around the pill: {left, top, right, bottom}; null for the docked
    // default. The shell's corner placement passes none.
    property var outerPadding: null
    readonly property var padding: outerPadding ? outerPadding : ({ left: 20, top: 6, right: 20, bottom: 2 })

    readonly property string subtitle: item ? FocusKit.displaySubtitle(item.subtitle || "", item.kind, L10n.localeName) : ""
    readonly property real pillHeight: PlayerRules.miniPillHeight(Theme.minTapTarget)
    readonly property bool closeShown: showClose || activeFocus

    implicitHeight: padding.top + pillHeight + padding.bottom

    Rectangle {
        id: pill
        objectName: "glass-mini-player-pill"
        x: mini.LayoutMirroring.enabled ? mini.padding.right : mini.padding.left
        y: mini.padding.top
        width: parent.width - mini.padding.left - mini.padding.right
        height: mini.pillHeight
        radius: height / 2
        // The glass as it looks over the bare page, but opaque: the pill
        // floats over the page's rows, which must not read through it.
        color: Qt.tint(Theme.background, Theme.glassColor)
        border.width: 1
        border.color: Qt.rgba(Theme.textColor.r, Theme.textColor.g, Theme.textColor.b, 0.14)
        focus: true
        readonly property bool highlight: activeFocus && InputModality.isKeyDriven
        activeFocusOnTab: true
        // Keys that bubble up from the buttons inside are theirs.
        Keys.onPressed: (event) => {
            if (!pill.activeFocus) return
            if (DpadKeys.isActivation(event.key, event.modifiers)) {
                event.accepted = true
                if (!event.isAutoRepeat) mini.open()
            } else if (event.key === Qt.Key_Menu) {
                // The keyboard's long press, as on every media surface.
                event.accepted = true
                if (!event.isAutoRepeat) mini.confirmClose()
            } else if (event.key === (pill.LayoutMirroring.enabled ? Qt.Key_Left : Qt.Key_Right)) {
                event.accepted = true
                toggle.forceActiveFocus()
            }
        }
        Accessible.role: Accessible.Button
        Accessible.name: mini.item ? L10n.texts.playerControlsMiniLabel(mini.item.title, mini.subtitle)
                                   : L10n.playerControlsNowPlayingLabel
        Accessible.description: mini.errorMessage
        Accessible.onPressAction: mini.open()

        // The kit's focus frame, concentric with the pill.
        FocusFrameOverlay {
            objectName: "focusFrame"
            shown: pill.highlight
            radius: pill.radius + inset
        }
        ArtworkImage {
            id: art
            anchors.left: parent.left
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            width: parent.height - 16
            height: width
            borderRadius: width / 2
            artSeed: mini.item ? mini.item.artSeed : 0
            artworkUrl: mini.item && mini.item.artworkUrl ? mini.item.artworkUrl : ""
            Accessible.ignored: true
        }
        Column {
            anchors.left: art.right
            anchors.leftMargin: 12
            anchors.right: toggle.left
            anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            spacing: 1.8
            // Set, not left to the text: a Latin title in Persian would
            // otherwise stand at the left, away from the artwork.
            KitText {
                objectName: "glass-mini-player-title"
                width: parent.width
                horizontalAlignment: Text.AlignLeft
                text: mini.item ? mini.item.title : ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 14
                KitTextScale.factor: Math.min(Theme.textScale, 1.2)
                font.weight: Font.Medium
                Accessible.ignored: true
            }
            KitText {
                objectName: "glass-mini-player-subtitle"
                readonly property bool failed: mini.errorMessage !== ""
                width: parent.width
                horizontalAlignment: Text.AlignLeft
                text: failed ? mini.errorMessage : mini.subtitle
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: failed ? Theme.error : palette.windowText
                opacity: failed ? 1 : 0.65
                font.pixelSize: 11
                KitTextScale.factor: Math.min(Theme.textScale, 1.2)
                Accessible.ignored: true
            }
        }
        MouseArea {
            anchors.fill: parent
            onClicked: mini.open()
            onPressAndHold: mini.confirmClose()
        }
        AppIconButton {
            id: toggle
            objectName: "glass-mini-player-toggle"
            anchors.right: closeButton.visible ? closeButton.left : parent.right
            anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            icon: mini.isPlaying ? "pause" : "playFilled"
            label: mini.loading ? L10n.playerOverlayBuffering : mini.isPlaying ? L10n.playerControlsPause : L10n.playerControlsPlay
            loading: mini.loading
            onPressed: mini.togglePlay()
            KeyNavigation.left: pill
            KeyNavigation.right: closeButton.visible ? closeButton : null
        }
        AppCloseButton {
            id: closeButton
            objectName: "glass-mini-player-close"
            visible: mini.closeShown
            anchors.right: parent.right
            anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            onPressed: mini.close()
            KeyNavigation.left: toggle
        }
    }
    // The row entered from a neighbour of the dock: at the pill.
    function focusPill() { pill.forceActiveFocus() }
    // A long press ends the session only after the user confirms.
    function confirmClose() {
        ModalController.showAppDialog({
            title: L10n.playerControlsCloseTitle,
            message: L10n.playerControlsCloseMessage,
            actions: [
                { label: L10n.playerOverlayCancel, isPrimary: true, onPressed: function (dialog) { dialog.pop(false) } },
                { label: L10n.kitButtonClose, destructive: true, onPressed: function (dialog) { dialog.pop(true) } }
            ]
        }).then(function (confirmed) {
            // A destroyed mini player reads as null here.
            if (confirmed === true && mini) mini.close()
        })
    }
}
