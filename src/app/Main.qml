import QtQuick
import QtQuick.Window
import Velnoria.Core
import Velnoria

Window {
    id: root
    width: 1280
    height: 800
    visible: true
    // While the gate shows, the title speaks the gate's language (the
    // device's or the stored one); the app's texts are not loaded yet.
    title: root.booted || root.gate === null ? L10n.appWindowTitle : root.gate.texts.windowTitle
    color: Theme.background

    // The start: the gate shows until the configuration is ready and the
    // wiring and the splash floor are over; none (a test) opens at once.
    property AppBootstrap bootstrap: null
    property GateViewModel gate: null
    readonly property bool booted: bootstrap === null || bootstrap.booted
    // False while this run's changes are not kept (the profile's folder or
    // its preferences cannot be written): the app runs, and says that
    // nothing done here lasts. ProfileStorage decides.
    readonly property bool profileWritable: ProfileStorage.keepsChanges

    // The notice stands in a band of its own across the top of the window,
    // from the gate's first frame on; the gate, the app and its overlays are
    // laid out below it, so it never hides a title, a control or the video.
    Rectangle {
        id: readOnlyNotice
        objectName: "profile-read-only-notice"
        visible: !root.profileWritable
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        height: visible ? notice.implicitHeight + 20 : 0
        color: "#B3261E"
        Accessible.role: Accessible.AlertMessage
        Accessible.name: notice.text
        Text {
            id: notice
            objectName: "profile-read-only-text"
            // Its height follows the wrapped text, never the band's.
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            anchors.leftMargin: 20
            anchors.rightMargin: 20
            text: root.booted || root.gate === null ? L10n.gateProfileReadOnly : root.gate.texts.profileReadOnly
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            color: "white"
            font.pixelSize: 15
        }
    }

    Item {
        id: belowNotice
        objectName: "below-read-only-notice"
        anchors.top: readOnlyNotice.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        Loader {
            id: gateLoader
            objectName: "bootstrap-gate-layer"
            anchors.fill: parent
            // Kept through the cross-fade, then released.
            active: !root.booted || page.opacity < 1
            focus: !root.booted
            // The same transition run backwards: the gate fades and shrinks
            // to 0.98 as the app comes.
            opacity: 1 - page.opacity
            scale: 0.98 + 0.02 * opacity
            sourceComponent: BootstrapGate { model: root.gate; focus: true }
        }

        Item {
            id: page
            objectName: "app-layer"
            anchors.fill: parent
            // The app fades in over 350 ms and grows from 0.98 as the gate goes.
            opacity: root.booted ? 1 : 0
            scale: 0.98 + 0.02 * opacity
            Behavior on opacity { enabled: !Theme.reducedMotion; NumberAnimation { duration: 350 } }
            visible: opacity > 0
            // Persian mirrors every layout below the root.
            LayoutMirroring.enabled: root.booted && L10n.rightToLeft
            LayoutMirroring.childrenInherit: true
            // The kit's text takes the surrounding text colour from the palette.
            palette.windowText: Theme.textColor

            // On a television everything stands inside the overscan padding.
            TvDensity {
                objectName: "app-tv-density"
                anchors.fill: parent
                Loader {
                    id: appView
                    objectName: "appView"
                    anchors.fill: parent
                    active: root.booted
                    focus: root.booted
                    sourceComponent: root.appViewComponent
                }
            }
        }

        // Over the page and the gate alike.
        Loader {
            anchors.fill: parent
            active: root.booted
            sourceComponent: root.overlaysComponent
        }
    }

    // The app's own types: loaded by address, off the UI thread once the
    // gate has drawn (the splash floor leaves time for it); a window without
    // a start (a test) loads them at once.
    property Component appViewComponent: null
    property Component overlaysComponent: null
    readonly property bool appWanted: bootstrap === null || bootstrap.started
    function loadAppView() {
        if (appViewComponent !== null) return
        const mode = bootstrap === null ? Component.PreferSynchronous : Component.Asynchronous
        appViewComponent = Qt.createComponent("AppView.qml", mode, root)
        overlaysComponent = Qt.createComponent("AppOverlays.qml", mode, root)
    }
    onAppWantedChanged: if (appWanted) loadAppView()
    Component.onCompleted: {
        // A change of theme blends the colours rather than cutting over.
        Theme.animatesChanges = true
        if (appWanted) loadAppView()
    }
    Component.onDestruction: Theme.animatesChanges = false
}
