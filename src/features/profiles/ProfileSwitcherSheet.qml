import QtQuick
import Velnoria
import Velnoria.Core

// "Who is watching?": a tile per profile. Leaving a restricted profile for
// an unrestricted one asks for the exit PIN; a cancelled prompt leaves the
// sheet open and nothing switched.
FocusScope {
    id: sheet

    property AppModalRoute modalRoute: null
    // The sheet opens with the keys here: digits or arrows typed at once count.
    focus: true
    readonly property ProfileSwitcherModel model: ProfileSwitcherModel {
        shown: !sheet.modalRoute || !sheet.modalRoute.done
        onCloseRequested: if (sheet.modalRoute) sheet.modalRoute.pop(true)
    }

    width: parent ? parent.width : 400
    implicitHeight: column.implicitHeight
    // Sheets are dark under either theme: their texts take the sheet's colour.
    palette.windowText: AppModalTokens.text

    Column {
        id: column
        width: sheet.width
        spacing: 16

        KitText {
            objectName: "profile-switcher-title"
            anchors.horizontalCenter: parent.horizontalCenter
            text: L10n.profileSwitcherTitle
            font.pixelSize: 22
            Accessible.role: Accessible.Heading
        }
        KitSpinner {
            objectName: "profile-switcher-spinner"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: sheet.model.status === "loading"
            width: 24
            height: 24
            strokeWidth: 2
        }
        KitText {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: sheet.model.status === "error"
            color: Theme.error
            text: L10n.profileLoadFailed
        }
        Flow {
            id: tiles
            objectName: "profile-tiles"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(sheet.width, Math.max(116, sheet.model.profiles.length * 116 - 20))
            spacing: 20
            focus: true
            Repeater {
                id: tileRepeater
                model: sheet.model.profiles
                delegate: MediaFocusable {
                    objectName: "profile-tile-" + modelData.id
                    width: 96
                    height: 80 + 8 + 22
                    radius: 14
                    focus: index === 0
                    semanticLabel: L10n.texts.profileTileLabel(modelData.name)
                    Accessible.selected: modelData.active
                    onTapped: sheet.model.select(modelData.id)
                    // The Flow's children end with the Repeater itself: ask
                    // the Repeater, so the last tile has no neighbour after it.
                    KeyNavigation.right: tileRepeater.itemAt(index + 1)
                    KeyNavigation.left: tileRepeater.itemAt(index - 1)
                    KeyNavigation.down: manage
                    ArtworkImage {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 80
                        height: 80
                        circle: true
                        artSeed: modelData.avatarSeed
                        placeholderIcon: "person"
                    }
                    Rectangle {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 86
                        height: 86
                        y: -3
                        radius: 43
                        color: "transparent"
                        border.width: 2
                        border.color: Theme.primary
                        visible: modelData.active
                    }
                    KitText {
                        objectName: "profile-tile-name"
                        y: 88
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        elide: Text.ElideRight
                        text: modelData.name
                        font.pixelSize: KitMetrics.typography.bodyMedium
                    }
                }
            }
        }
        AppButton {
            id: manage
            objectName: "profile-switcher-manage"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 160
            size: KitEnums.AppButtonSize.small
            style: KitEnums.AppButtonStyle.secondary
            icon: "people"
            label: L10n.profileManage
            onPressed: sheet.model.manage()
        }
    }
}
