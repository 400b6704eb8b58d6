import QtQuick
import Velnoria
import Velnoria.Core

// One download: artwork, title, where it stands, a progress bar while it
// moves (or the watched part of a finished film), and the buttons its status
// allows. Everything shown comes from the controller's entry.
FocusScope {
    id: row

    required property var entry
    required property DownloadsController controller

    readonly property string itemId: entry.id || ""
    readonly property string title: entry.title || ""

    signal removeRequested()
    signal moreRequested()

    implicitHeight: Math.max(72, column.implicitHeight + 20)
    activeFocusOnTab: false

    function firstButton() {
        return actionsRow.children.length > 0 ? actionsRow.children[0] : null
    }

    Rectangle {
        anchors.fill: parent
        radius: 14
        color: Qt.rgba(Theme.textColor.r, Theme.textColor.g, Theme.textColor.b, 0.06)
        border.width: 1
        border.color: Qt.rgba(Theme.textColor.r, Theme.textColor.g, Theme.textColor.b, 0.08)
    }

    TapHandler {
        enabled: row.entry.playable === true
        onTapped: row.controller.openItem(row.itemId)
    }

    ArtworkImage {
        id: art
        anchors.left: parent.left
        anchors.leftMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        width: 52
        height: 52
        borderRadius: 8
        artSeed: row.entry.artSeed || 0
        artworkUrl: row.entry.artUrl || ""
    }

    Column {
        id: column
        anchors.left: art.right
        anchors.leftMargin: 12
        anchors.right: actionsRow.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4

        KitText {
            width: parent.width
            text: row.title
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignLeft
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: 15
            font.weight: Font.DemiBold
        }
        Flow {
            width: parent.width
            spacing: 8
            KitText {
                objectName: "download-status-line"
                text: row.entry.statusLine || ""
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignLeft
                font.pixelSize: 12
                opacity: 0.7
            }
            AppTextButton {
                objectName: "download-change-setting"
                visible: row.entry.wifiBlocked === true
                label: L10n.downloadRowChangeSetting
                semanticLabel: row.entry.changeSettingLabel || ""
                size: KitEnums.AppButtonSize.small
                onPressed: Navigation.goOrReplace("/settings")
            }
        }
        Rectangle {
            visible: row.entry.hasProgress === true
            width: parent.width
            height: 3
            radius: 1.5
            color: Theme.progressTrack
            Rectangle {
                objectName: "download-progress"
                // Anchored, so it fills from the start side in Persian too.
                anchors.left: parent.left
                width: parent.width * (row.entry.progress || 0)
                height: parent.height
                radius: parent.radius
                color: Theme.primary
            }
        }
    }

    Row {
        id: actionsRow
        anchors.right: parent.right
        anchors.rightMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        spacing: 0

        // One slot per place: Pause turning into Resume changes the button
        // in its slot, which keeps the focus, so a second Enter resumes.
        Repeater {
            model: (row.entry.actions || []).length
            delegate: Loader {
                required property int index
                readonly property string action: (row.entry.actions || [])[index] || ""
                focus: index === 0
                sourceComponent: action === "busy" ? busy : button
            }
        }
    }

    Component {
        id: busy
        Item {
            width: 44
            height: 44
            KitSpinner { anchors.centerIn: parent; width: 20; height: 20 }
        }
    }

    Component {
        id: button
        AppIconButton {
            readonly property string action: parent ? parent.action : ""
            objectName: action === "export" ? "export-" + row.itemId : "download-" + action + "-" + row.itemId
            style: KitEnums.AppIconButtonStyle.plain
            size: KitEnums.AppButtonSize.small
            activeFocusOnTab: true
            destructive: action === "delete"
            icon: ({ resume: "play", pause: "pause", retry: "refresh", "delete": "delete", more: "more",
                     "export": "share" })[action] || ""
            label: ({ resume: row.entry.resumeLabel, pause: row.entry.pauseLabel, retry: row.entry.retryLabel,
                      "delete": row.entry.deleteLabel, more: row.entry.moreLabel,
                      "export": row.entry.exportLabel })[action] || ""
            onPressed: {
                if (action === "resume") row.controller.resume(row.itemId)
                else if (action === "pause") row.controller.pause(row.itemId)
                else if (action === "retry") row.controller.retry(row.itemId)
                else if (action === "delete") row.removeRequested()
                else if (action === "more") row.moreRequested()
                else if (action === "export") row.controller.exportItem(row.itemId)
            }
        }
    }
}
