import QtQuick
import Velnoria
import Velnoria.Core

// One line of facts under a title ("2021 · Drama"), blank parts left out,
// cut with an ellipsis, and the explicit badge after it. Its implicit width
// is what it needs, so a parent can centre it.
Item {
    id: meta

    property var parts: []
    property bool explicit: false
    readonly property string text: DetailKit.metaLineText(parts || [])
    readonly property real badgeSpace: explicit ? badge.implicitWidth + 8 : 0
    // Whether there is anything to show; parents close up around an empty line.
    readonly property bool shown: text !== "" || explicit

    implicitWidth: (text !== "" ? line.implicitWidth : 0) + (text !== "" ? badgeSpace : badge.implicitWidth)
    implicitHeight: Math.max(line.implicitHeight, explicit ? badge.implicitHeight : 0)
    visible: shown

    Row {
        // At the start of a line wider than the text: the right in Persian.
        anchors.left: parent.left
        height: parent.height
        spacing: 8
        KitText {
            id: line
            objectName: "meta-line"
            visible: meta.text !== ""
            width: Math.min(implicitWidth, Math.max(0, meta.width - meta.badgeSpace))
            height: parent.height
            text: meta.text
            elide: Text.ElideRight
            maximumLineCount: 1
            color: Qt.rgba(Theme.textColor.r, Theme.textColor.g, Theme.textColor.b, 0.7)
            font.pixelSize: 14
        }
        ExplicitBadge {
            id: badge
            objectName: "meta-explicit"
            visible: meta.explicit
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
