import QtQuick
import Velnoria
import Velnoria.Core

// "/auth/edit": the account's name, username, mobile number and picture.
// Enter moves down the fields and saves from the number.
CappedPageScaffold {
    id: page

    readonly property AccountEditPageModel model: AccountEditPageModel {}
    // Digits only: ASCII, Persian and Arabic-Indic (the controller converts
    // them).
    readonly property string digitClass: "[0-9\u06F0-\u06F9\u0660-\u0669]"

    function openPicker() {
        const route = ModalController.showAppSheet(pickerSheet, {
            title: L10n.avatarPickerTitle,
            properties: { currentId: page.model.currentAvatarId }
        })
        route.then(function (result) {
            if (result && result.id) page.model.pickAvatar(result.id, result.url || "")
        })
    }

    title: L10n.accountEditTitle
    initialFocus: true
    backAction: function () { page.model.back() }
    Component.onCompleted: model.start()

    Component {
        id: pickerSheet
        AvatarPackPickerSheet {}
    }

    Item {
        width: page.columnWidth
        height: parent ? parent.height : 0

        KitSpinner {
            anchors.centerIn: parent
            visible: page.model.status === "loading"
            radius: 14
        }
        ProfileMessageState {
            anchors.centerIn: parent
            width: Math.min(parent.width - 32, 420)
            visible: page.model.status === "error"
            icon: "warning"
            title: L10n.accountEditLoadFailed
            actionLabel: L10n.accountEditRetry
            onAction: page.model.retry()
        }

        Flickable {
            id: scroller
            anchors.fill: parent
            visible: page.model.status === "ready"
            contentHeight: form.implicitHeight + 24 + AppShellScope.bottomInset + 32
            boundsBehavior: Flickable.StopAtBounds
            clip: true

            Column {
                id: form
                objectName: "account-edit-form"
                y: 24
                x: (parent.width - width) / 2
                width: scroller.width - 32
                spacing: 12

                MediaFocusable {
                    id: avatarWrap
                    objectName: "account-edit-avatar"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 96
                    height: 96
                    radius: 48
                    semanticLabel: L10n.accountEditChangePictureLabel
                    onTapped: page.openPicker()
                    AvatarImage {
                        anchors.fill: parent
                        visible: page.model.previewSource !== "session"
                        url: page.model.previewUrl
                        seed: page.model.previewSeed
                    }
                    SessionAvatar {
                        anchors.fill: parent
                        visible: page.model.previewSource === "session"
                        placeholderGlyph: "person"
                    }
                }
                AppButton {
                    objectName: "account-change-avatar-action"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 160
                    size: KitEnums.AppButtonSize.small
                    style: KitEnums.AppButtonStyle.secondary
                    icon: "personCircle"
                    label: L10n.accountEditChangePicture
                    onPressed: page.openPicker()
                }
                Column {
                    width: parent.width
                    spacing: 1.5
                    ObscuredGlassTextField {
                        id: nameField
                        objectName: "account-name"
                        width: parent.width
                        glyph: "person"
                        bottomRadius: 4
                        maximumLength: 60
                        text: page.model.name
                        placeholderText: L10n.accountEditName
                        onTextEdited: page.model.setName(text)
                        onAccepted: usernameField.forceActiveFocus()
                    }
                    ObscuredGlassTextField {
                        id: usernameField
                        objectName: "account-username"
                        width: parent.width
                        glyph: "at"
                        topRadius: 4
                        maximumLength: 30
                        text: page.model.username
                        placeholderText: L10n.accountEditUsername
                        inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText | Qt.ImhPreferLowercase
                        onTextEdited: page.model.setUsername(text)
                        onAccepted: countryField.forceActiveFocus()
                    }
                }
                FieldMessage {
                    objectName: "account-name-message"
                    text: page.model.nameMessage
                    error: page.model.nameMessageIsError
                }
                FieldMessage {
                    objectName: "account-username-message"
                    text: page.model.usernameMessage
                    error: page.model.usernameMessageIsError
                }
                GlassSectionHeader {
                    width: parent.width
                    title: L10n.accountEditMobile
                }
                Item {
                    id: mobileRow
                    objectName: "account-mobile-row"
                    width: parent.width
                    height: 52
                    // Codes and numbers read left to right in both languages.
                    LayoutMirroring.enabled: false
                    LayoutMirroring.childrenInherit: true

                    ObscuredGlassTextField {
                        id: countryField
                        objectName: "account-mobile-country"
                        width: 104
                        leftPadding: 30
                        rightPadding: 14
                        horizontalAlignment: TextInput.AlignLeft
                        text: page.model.mobileCountry
                        placeholderText: L10n.accountEditCode
                        inputMethodHints: Qt.ImhDigitsOnly
                        validator: RegularExpressionValidator { regularExpression: new RegExp(page.digitClass + "{0,3}") }
                        onTextEdited: page.model.setMobileCountry(text)
                        onAccepted: numberField.forceActiveFocus()
                        KitText {
                            x: 14
                            anchors.verticalCenter: parent.verticalCenter
                            text: "+"
                            font.pixelSize: KitMetrics.typography.bodyLarge
                            opacity: 0.7
                        }
                    }
                    ObscuredGlassTextField {
                        id: numberField
                        objectName: "account-mobile-number"
                        x: countryField.width + 8
                        width: parent.width - x
                        leftPadding: 44
                        rightPadding: 14
                        horizontalAlignment: TextInput.AlignLeft
                        text: page.model.mobileNumber
                        placeholderText: L10n.accountEditMobileNumber
                        inputMethodHints: Qt.ImhDialableCharactersOnly
                        validator: RegularExpressionValidator { regularExpression: new RegExp(page.digitClass + "{0,15}") }
                        onTextEdited: page.model.setMobileNumber(text)
                        onAccepted: page.model.save()
                        // On the left in both languages, like the row.
                        KitIcon {
                            x: 14
                            anchors.verticalCenter: parent.verticalCenter
                            name: "phone"
                            size: 20
                            opacity: 0.55
                        }
                    }
                }
                FieldMessage {
                    objectName: "account-mobile-message"
                    text: page.model.mobileMessage
                    error: page.model.mobileMessageIsError
                }
                AnnouncedErrorText {
                    objectName: "account-save-error"
                    width: parent.width
                    visible: text !== ""
                    horizontalAlignment: Text.AlignHCenter
                    textFormat: Text.PlainText
                    text: page.model.saveErrorText
                }
                AppButton {
                    objectName: "account-save"
                    width: parent.width
                    size: KitEnums.AppButtonSize.large
                    style: KitEnums.AppButtonStyle.primary
                    loading: page.model.saving
                    enabled: page.model.canSave
                    label: L10n.accountEditSave
                    onPressed: page.model.save()
                }
                KitText {
                    objectName: "account-email"
                    width: parent.width
                    LayoutMirroring.enabled: false
                    horizontalAlignment: Text.AlignHCenter
                    textFormat: Text.PlainText
                    font.pixelSize: KitMetrics.typography.bodySmall
                    opacity: 0.6
                    text: page.model.email
                }
            }
        }
    }

    // A field's message: an error in the error colour, else a hint.
    component FieldMessage: KitText {
        property bool error: false
        width: parent ? parent.width : 0
        visible: text !== ""
        leftPadding: 4
        rightPadding: 4
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        font.pixelSize: KitMetrics.typography.bodySmall
        color: error ? Theme.error : palette.windowText
        opacity: error ? 1 : 0.6
        Accessible.role: error ? Accessible.AlertMessage : Accessible.StaticText
        Accessible.name: text
    }
}
