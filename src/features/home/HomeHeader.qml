import QtQuick
import Velnoria
import Velnoria.Core

// The page title with the account button.
Item {
    id: header

    property real horizontalPadding: 16

    signal accountRequested()

    implicitHeight: row.implicitHeight + 16 + Platform.safeAreaTop

    Row {
        id: row
        x: header.horizontalPadding
        y: 8 + Platform.safeAreaTop
        width: header.width - 2 * header.horizontalPadding
        spacing: 12

        KitText {
            id: title
            objectName: "home-title"
            width: row.width - account.width - row.spacing
            height: account.height
            text: L10n.homeTitle
            font.pixelSize: 30
            font.bold: true
            font.letterSpacing: L10n.rightToLeft ? 0 : -0.5
            elide: Text.ElideRight
            maximumLineCount: 1
            horizontalAlignment: Text.AlignLeft
            Accessible.role: Accessible.Heading
        }

        SectionFocusScope {
            id: account
            sectionId: "home:header"
            width: accountButton.item ? accountButton.item.width : 0
            height: accountButton.item ? accountButton.item.height : 0

            // The section's one item: focus comes back to it by its key.
            SectionFocusItem {
                itemKey: "account"
                frameRadius: 12
                width: account.width
                height: account.height
                // Rebuilt whenever the signed-in user changes.
                SessionBuilder {
                    id: accountButton
                    focus: true
                    guest: Component {
                        AppIconButton {
                            objectName: "homeAccountButton"
                            focus: true
                            icon: "personCircleFilled"
                            style: KitEnums.AppIconButtonStyle.glass
                            label: L10n.homeSignIn
                            onPressed: header.accountRequested()
                        }
                    }
                    signedIn: Component {
                        AppIconButton {
                            objectName: "homeAccountButton"
                            focus: true
                            style: KitEnums.AppIconButtonStyle.glass
                            label: L10n.texts.accountCardOpenProfile(AuthController.displayName)
                            onPressed: header.accountRequested()
                            SessionAvatar {
                                objectName: "homeAccountAvatar"
                                anchors.centerIn: parent
                                width: 34
                                height: 34
                            }
                        }
                    }
                }
            }
        }
    }
}
