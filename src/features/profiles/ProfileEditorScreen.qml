import QtQuick
import QtQuick.Controls.Basic
import Velnoria
import Velnoria.Core

// "/profiles/new" and "/profiles/:id/edit": name, avatar, content level and,
// for restricted levels, the exit PIN. Saving and deleting another profile
// (or changing the active profile's own level) asks for the exit PIN when
// administration needs it.
CappedPageScaffold {
    id: page

    property string profileId: Router.params.id || ""
    readonly property ProfileEditorModel model: ProfileEditorModel {
        profileId: page.profileId
        onToastRequested: (text, isError) => ChromeToasts.show(text, isError ? ChromeToasts.Error : ChromeToasts.Information)
    }
    Component.onCompleted: model.start()

    title: model.isNew ? L10n.profileNewTitle : L10n.profileEditTitle
    initialFocus: true
    backAction: function () { Navigation.goOrReplace("/profiles") }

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
            width: Math.min(parent.width, 420)
            visible: page.model.status === "notFound" || page.model.status === "error"
            icon: page.model.status === "notFound" ? "personX" : "warning"
            title: page.model.status === "notFound" ? L10n.profileUnknown : L10n.profileLoadFailed
            message: page.model.status === "notFound" ? L10n.profileNotExist : ""
            actionLabel: L10n.profileManage
            onAction: Navigation.goOrReplace("/profiles")
        }

        // The form scrolls: with the exit-PIN section it is taller than a
        // short window, and Save and Delete stay within reach.
        Flickable {
            id: scroller
            objectName: "profile-editor-scroll"
            anchors.fill: parent
            visible: page.model.status === "ready"
            contentHeight: Math.max(height, form.implicitHeight + 48 + AppShellScope.bottomInset)
            boundsBehavior: Flickable.StopAtBounds
            clip: true

            // Keys moving down the form bring the focused control into view.
            Connections {
                target: scroller.Window.window
                function onActiveFocusItemChanged() {
                    const item = scroller.Window.activeFocusItem
                    for (let p = item; p; p = p.parent)
                        if (p === form) { SectionFocus.scrollIntoView(item); return }
                }
            }
            Column {
                id: form
                objectName: "profile-editor-form"
                y: 24
                x: (scroller.width - width) / 2
                width: Math.min(scroller.width - 32, 500)
                spacing: 12

                ArtworkImage {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 96
                    height: 96
                    circle: true
                    artSeed: page.model.avatarIndex * 37 + 101
                    placeholderIcon: "person"
                }
                GlassSectionHeader { width: parent.width; title: L10n.profileName }
                TextField {
                    id: nameField
                    cursorDelegate: AppTextCursor {}
                    objectName: "profile-name"
                    KitTextScale.enabled: true
                    width: parent.width
                    // A new profile starts on its name. Bound to the route, not to
                    // the model, whose every change would hand the focus back here.
                    focus: page.profileId === ""
                    maximumLength: 100
                    // Set, the start of the line follows the layout: an
                    // empty field's caret stands where its placeholder begins.
                    horizontalAlignment: TextInput.AlignLeft
                    text: page.model.name
                    placeholderText: L10n.profileName
                    Accessible.name: L10n.profileName
                    color: Theme.textColor
                    placeholderTextColor: Qt.rgba(Theme.textColor.r, Theme.textColor.g, Theme.textColor.b, 0.5)
                    background: Rectangle {
                        radius: 12
                        color: Qt.rgba(Theme.textColor.r, Theme.textColor.g, Theme.textColor.b, 0.06)
                        border.width: nameField.activeFocus ? 2 : 0
                        border.color: Theme.primary
                    }
                    onTextEdited: page.model.name = text
                    onAccepted: page.model.save()
                    KeyNavigation.down: avatars
                }
                AnnouncedErrorText {
                    objectName: "profile-name-error"
                    visible: page.model.nameError !== ""
                    leftPadding: 4
                    text: page.model.nameError
                }
                GlassSectionHeader { width: parent.width; title: L10n.profileAvatar }
                ProfileAvatarPicker {
                    id: avatars
                    width: parent.width
                    selectedIndex: page.model.avatarIndex
                    onSelected: (index) => page.model.avatarIndex = index
                }
                GlassSectionHeader { width: parent.width; title: L10n.profileContentLevel }
                Row {
                    id: levels
                    objectName: "profile-levels"
                    spacing: 6
                    Repeater {
                        model: [["kids", L10n.profileLevelKids], ["teen", L10n.profileLevelTeen], ["adult", L10n.profileLevelAdult]]
                        AppButton {
                            objectName: "level-" + modelData[0]
                            width: 110
                            size: KitEnums.AppButtonSize.small
                            style: page.model.level === modelData[0] ? KitEnums.AppButtonStyle.primary
                                                                     : KitEnums.AppButtonStyle.secondary
                            label: modelData[1]
                            Accessible.checkable: true
                            Accessible.checked: page.model.level === modelData[0]
                            onPressed: page.model.level = modelData[0]
                        }
                    }
                }
                KitText {
                    width: parent.width
                    wrapMode: Text.Wrap
                    opacity: 0.6
                    font.pixelSize: KitMetrics.typography.bodySmall
                    text: page.model.level === "adult" ? L10n.profileLevelNoteAdult : L10n.profileLevelNoteRestricted
                }
                ExitPinSection {
                    width: parent.width
                    visible: page.model.level !== "adult"
                    hasPin: page.model.pinStored
                    onSetOrChange: page.model.setOrChangePin()
                    onRemove: page.model.removePin()
                }
                AnnouncedErrorText {
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: page.model.saveFailed
                    text: L10n.profileSaveFailed
                }
                AppButton {
                    objectName: "profile-save"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 200
                    size: KitEnums.AppButtonSize.large
                    style: KitEnums.AppButtonStyle.primary
                    loading: page.model.busy
                    label: L10n.profileSave
                    onPressed: page.model.save()
                }
                AppButton {
                    objectName: "profile-delete-action"
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: !page.model.isNew
                    enabled: !page.model.busy
                    width: 200
                    icon: "delete"
                    style: KitEnums.AppButtonStyle.destructive
                    label: L10n.profileDeleteProfile
                    onPressed: page.model.deleteProfile()
                }
            }
        }
    }
}
