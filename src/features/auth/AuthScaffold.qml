import QtQuick
import QtQuick.Shapes
import Velnoria
import Velnoria.Core

// The frame of the sign-in pages: a "Continue as guest" close button, then
// one centred column at most 440 wide at every window width, headed by a
// badge, the title and the subtitle.
RoutePageFrame {
    id: scaffold

    property string heading: ""
    property string subtitle: ""
    // The glyph of the badge above the heading.
    property string badgeIcon: "musicNotes"
    // The badge glyph's colour; unset, the text colour at 85 %.
    property color badgeColor: "transparent"
    property var onClose: null
    default property alias body: bodyColumn.data

    title: heading

    // Escape (and the system back key) leaves the way the close button does:
    // back to the page the sign-in was opened from, whose entry the sign-in
    // page took over, rather than a step further back in the history.
    Keys.onPressed: (event) => {
        if ((event.key === Qt.Key_Escape || event.key === Qt.Key_Back) && scaffold.onClose) {
            event.accepted = true
            scaffold.onClose()
        }
    }

    // Two soft glows behind the form: toward the upper start corner and,
    // fainter, toward the lower end side; they follow the reading direction.
    backdrop: Component {
        Shape {
            id: glows
            objectName: "auth-backdrop"
            enabled: false
            readonly property bool rtl: L10n.rightToLeft
            readonly property real reach: Math.max(width, height) * 0.6
            AuthGlowPath {
                cx: glows.rtl ? glows.width * 0.85 : glows.width * 0.15
                cy: glows.height * 0.1
                reach: glows.reach
                strength: 0.07
                areaWidth: glows.width
                areaHeight: glows.height
            }
            AuthGlowPath {
                cx: glows.rtl ? glows.width * 0.1 : glows.width * 0.9
                cy: glows.height * 0.8
                reach: glows.reach
                strength: 0.04
                areaWidth: glows.width
                areaHeight: glows.height
            }
        }
    }

    AppCloseButton {
        objectName: "auth-close"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.margins: 12
        style: KitEnums.AppIconButtonStyle.glass
        closeLabel: L10n.authContinueAsGuest
        onPressed: if (scaffold.onClose) scaffold.onClose()
    }

    Flickable {
        anchors.fill: parent
        anchors.topMargin: 60
        // The form ends with the page, above the controls floating below it.
        clip: true
        contentHeight: column.implicitHeight + 32 + AppShellScope.bottomInset
        boundsBehavior: Flickable.StopAtBounds
        Column {
            id: column
            objectName: "auth-column"
            x: (parent.width - width) / 2
            width: Math.min(440, scaffold.width - 40)
            spacing: 16
            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 64
                height: 64
                radius: 32
                color: Qt.rgba(Theme.textColor.r, Theme.textColor.g, Theme.textColor.b, 0.08)
                KitIcon {
                    objectName: "auth-badge-icon"
                    anchors.centerIn: parent
                    name: scaffold.badgeIcon
                    size: 30
                    readonly property bool tinted: scaffold.badgeColor.a > 0
                    color: tinted ? scaffold.badgeColor : palette.windowText
                    opacity: tinted ? 1 : 0.85
                }
            }
            KitText {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: scaffold.heading
                font.pixelSize: 28
                font.weight: Font.Bold
                Accessible.role: Accessible.Heading
            }
            KitText {
                width: parent.width
                visible: scaffold.subtitle !== ""
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: scaffold.subtitle
                opacity: 0.6
                font.pixelSize: KitMetrics.typography.bodyMedium
            }
            Column {
                id: bodyColumn
                width: parent.width
                spacing: 10
            }
        }
    }
}
