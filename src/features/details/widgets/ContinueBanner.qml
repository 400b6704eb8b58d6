import QtQuick
import Velnoria
import Velnoria.Core

// A thumbnail, title and subtitle, the watched fraction and "Resume".
FocusScope {
    id: banner

    property real artSeed: 0
    property string title: ""
    property string subtitle: ""
    property real fraction: 0
    property var detailSectionId: "continue"

    signal tapped()

    height: 84
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: L10n.texts.detailResumeLabel(title)

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: Qt.rgba(Theme.textColor.r, Theme.textColor.g, Theme.textColor.b, 0.06)
        border.width: banner.activeFocus && InputModality.isKeyDriven ? Theme.focusRingWidth : 0
        border.color: Theme.accent
    }
    ArtworkImage {
        id: thumb
        anchors.left: parent.left
        anchors.leftMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        width: 112
        height: 63
        artSeed: banner.artSeed
        borderRadius: 8
        placeholderIcon: "playFilled"
    }
    Column {
        anchors.left: thumb.right
        anchors.leftMargin: 12
        anchors.right: resume.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
        KitText {
            horizontalAlignment: Text.AlignLeft
            width: parent.width
            text: banner.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            color: Theme.textColor
            font.weight: Font.Medium
        }
        KitText {
            horizontalAlignment: Text.AlignLeft
            width: parent.width
            text: banner.subtitle
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            color: Qt.rgba(Theme.textColor.r, Theme.textColor.g, Theme.textColor.b, 0.6)
        }
        ResumeFractionBar {
            width: parent.width
            fraction: Math.max(0, Math.min(1, banner.fraction))
        }
    }
    Row {
        id: resume
        // The button's own label already says "Resume".
        Accessible.ignored: true
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6
        KitIcon { name: "play"; size: 18; color: Theme.accent; anchors.verticalCenter: parent.verticalCenter }
        KitText { text: L10n.detailResume; color: Theme.accent; font.weight: Font.Medium }
    }
    MouseArea { anchors.fill: parent; onClicked: banner.tapped() }
    Keys.onPressed: (event) => {
        if (!DpadKeys.isActivation(event.key, event.modifiers)) return
        event.accepted = true
        if (!event.isAutoRepeat) banner.tapped()
    }
}
