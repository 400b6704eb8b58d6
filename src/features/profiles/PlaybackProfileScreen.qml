import QtQuick
import QtQuick.Controls.Basic
import Velnoria
import Velnoria.Core

// "/profile/:id": switching lands here. Opening it makes the profile the
// active one unless the switch crosses the exit-PIN lock without a pass;
// then it shows the locked state and offers the PIN.
CappedPageScaffold {
    id: page

    property string profileId: Router.params.id || ""
    readonly property PlaybackProfileModel model: PlaybackProfileModel { profileId: page.profileId }

    title: L10n.profilePageTitle
    initialFocus: true

    Flickable {
        width: page.columnWidth
        height: Math.max(content.implicitHeight + 48 + AppShellScope.bottomInset, 320)
        contentHeight: content.implicitHeight + 48
        Column {
            id: content
            objectName: "profile-page-" + page.model.status
            y: 24
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(parent.width - 48, 420)
            spacing: 14

            KitSpinner {
                objectName: "profile-page-spinner"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: page.model.status === "loading"
                width: 28
                height: 28
                strokeWidth: 2
            }
            ArtworkImage {
                anchors.horizontalCenter: parent.horizontalCenter
                visible: page.model.status === "found"
                width: 96
                height: 96
                circle: true
                artSeed: page.model.artSeed
                placeholderIcon: "person"
            }
            KitIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                visible: page.model.status === "locked"
                name: "lock"
                size: 40
                opacity: 0.54
            }
            KitText {
                anchors.horizontalCenter: parent.horizontalCenter
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                visible: page.model.status !== "loading"
                font.pixelSize: 28
                text: page.model.status === "found" ? L10n.texts.profileWatchingAs(page.model.name)
                    : page.model.status === "locked" ? L10n.profileLockedTitle
                    : page.model.status === "notFound" ? L10n.profileUnknown
                    : L10n.profileLoadFailed
            }
            KitText {
                anchors.horizontalCenter: parent.horizontalCenter
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                opacity: 0.54
                visible: text !== ""
                font.pixelSize: KitMetrics.typography.bodyMedium
                text: page.model.status === "found" ? L10n.profilePositionsStay
                    : page.model.status === "locked" ? L10n.texts.profileLockedMessage(page.model.name)
                    : page.model.status === "notFound" ? L10n.profileNotExist : ""
            }
            AppButton {
                objectName: "profile-unlock"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: page.model.status === "locked"
                width: 160
                style: KitEnums.AppButtonStyle.primary
                icon: "lockOpen"
                label: L10n.profilePinEnterTitle
                onPressed: page.model.unlock()
            }
            AppButton {
                objectName: "profile-home"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: page.model.status !== "loading"
                width: 160
                style: KitEnums.AppButtonStyle.secondary
                icon: "home"
                label: L10n.profileHome
                onPressed: Navigation.go("/")
            }
        }
    }
}
