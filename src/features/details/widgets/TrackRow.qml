import QtQuick
import Velnoria
import Velnoria.Core

// One numbered row of a track list: the number in the language's digits,
// the title with the explicit badge, an optional subtitle, then the duration
// (when the source has one), add-to-playlist and the download button.
// Enter plays; Left and Right reach the buttons in reading order.
FocusScope {
    id: row

    // 0-based; the row shows it plus one.
    property int position: 0
    property var item: ({})
    property bool showSubtitle: false
    property bool canAddToPlaylist: true
    // Press downloads; long press downloads asking for the method. Without a
    // press action there is no download button, unless downloads are
    // disabled, which shows the disabled one.
    property var downloadAction: null
    property var downloadLongPressAction: null
    property bool downloadsDisabled: false
    // "", "active" or "done": the button turns busy, then to a check.
    property string downloadState: ""
    readonly property string title: item && item.title ? item.title : ""
    readonly property bool hasDuration: item && item.source ? item.source.durationMs > 0 : false
    readonly property bool offersDownload: typeof downloadAction === "function"

    // The row shows its focus ring (to a key user only), as the kit's items do.
    readonly property bool highlight: activeFocus && InputModality.isKeyDriven

    signal tapped()
    signal addToPlaylist()

    height: 60
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: L10n.texts.detailTrackLabel(String(position + 1), title)

    Rectangle {
        anchors.fill: parent
        radius: 10
        color: row.activeFocus || mouse.containsMouse ? Qt.rgba(Theme.textColor.r, Theme.textColor.g, Theme.textColor.b, 0.08)
                                                     : "transparent"
        border.width: row.highlight ? Theme.focusRingWidth : 0
        border.color: Theme.accent
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        onClicked: row.tapped()
    }
    Keys.onPressed: (event) => {
        if (!DpadKeys.isActivation(event.key, event.modifiers)) return
        event.accepted = true
        if (!event.isAutoRepeat) row.tapped()
    }

    KitText {
        id: number
        objectName: "track-number"
        anchors.left: parent.left
        anchors.leftMargin: 8
        width: 32
        anchors.verticalCenter: parent.verticalCenter
        horizontalAlignment: Text.AlignHCenter
        text: DetailKit.localDigits(String(row.position + 1), L10n.localeName)
        color: Qt.rgba(Theme.textColor.r, Theme.textColor.g, Theme.textColor.b, 0.6)
    }
    Column {
        id: texts
        anchors.left: number.right
        anchors.leftMargin: 8
        anchors.right: buttons.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        Row {
            width: parent.width
            spacing: 6
            KitText {
                id: titleText
                width: Math.min(implicitWidth, parent.width - (badge.visible ? badge.width + parent.spacing : 0))
                horizontalAlignment: Text.AlignLeft
                text: row.title
                elide: Text.ElideRight
                maximumLineCount: 1
                color: Theme.textColor
                font.pixelSize: 15
                font.weight: Font.Medium
            }
            ExplicitBadge {
                id: badge
                objectName: "track-explicit"
                visible: row.item ? row.item.isExplicit === true : false
                anchors.verticalCenter: titleText.verticalCenter
                // Never taller than the title's line.
                scale: Math.min(1, titleText.implicitHeight / Math.max(1, implicitHeight))
            }
        }
        KitText {
            objectName: "track-subtitle"
            horizontalAlignment: Text.AlignLeft
            width: parent.width
            visible: row.showSubtitle
            text: row.item && row.item.subtitle ? row.item.subtitle : ""
            elide: Text.ElideRight
            maximumLineCount: 1
            color: Qt.rgba(Theme.textColor.r, Theme.textColor.g, Theme.textColor.b, 0.6)
            font.pixelSize: 13
        }
    }
    Row {
        id: buttons
        anchors.right: parent.right
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
        KitText {
            objectName: "track-duration"
            visible: row.hasDuration
            anchors.verticalCenter: parent.verticalCenter
            text: row.hasDuration ? DetailKit.trackDuration(row.item.source.durationMs) : ""
            color: Qt.rgba(Theme.textColor.r, Theme.textColor.g, Theme.textColor.b, 0.6)
        }
        AppIconButton {
            id: addButton
            objectName: "track-add"
            visible: row.canAddToPlaylist
            icon: "playlist"
            size: KitEnums.AppButtonSize.small
            label: L10n.texts.detailAddTitleToPlaylist(row.title)
            onPressed: row.addToPlaylist()
        }
        DisabledDownloadButton {
            id: disabledDownload
            objectName: "track-download-disabled"
            visible: row.downloadsDisabled
            size: KitEnums.AppButtonSize.small
        }
        DownloadIconButton {
            id: downloadButton
            objectName: "track-download"
            visible: !row.downloadsDisabled && row.offersDownload
            icon: row.downloadState === "done" ? "check" : "arrowDownCircle"
            loading: row.downloadState === "active"
            size: KitEnums.AppButtonSize.small
            label: L10n.texts.detailDownloadTitle(row.title)
            pressAction: row.downloadAction
            longPressAction: row.downloadLongPressAction
        }
    }
    Keys.onRightPressed: (event) => event.accepted = row.walk(!LayoutMirroring.enabled)
    Keys.onLeftPressed: (event) => event.accepted = row.walk(LayoutMirroring.enabled)

    function walk(forward) {
        const stops = [row, addButton, disabledDownload, downloadButton].filter(function(stop) { return stop === row || stop.visible })
        let index = 0
        for (let i = 1; i < stops.length; ++i) if (stops[i].activeFocus) index = i
        const next = index + (forward ? 1 : -1)
        if (next < 0 || next >= stops.length) return false
        stops[next].forceActiveFocus(Qt.TabFocusReason)
        return true
    }
}
