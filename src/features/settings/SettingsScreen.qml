import QtQuick
import Velnoria
import Velnoria.Core

// Every user setting in one scrolling list of titled sections, with the
// notification, Telegram, account and about blocks between them. The rows
// come from SettingsPageModel; a choice goes straight to its setter.
CappedPageScaffold {
    id: page

    // An in-app location to go back to when nothing is behind; else "/".
    readonly property string from: Router.inAppQueryValue("from")
    readonly property SettingsPageModel model: SettingsPageModel {}
    readonly property var scrollBucket: Navigation.scrollBucketFor(Router.location)

    title: L10n.settingsTitle
    initialFocus: true
    backAction: function () { Navigation.appBack(page.from !== "" ? page.from : "/") }

    function openPicker(focusId) {
        const sheet = page.model.picker(focusId)
        if (sheet.labels === undefined) return
        const indexes = sheet.labels.map(function (_, i) { return i })
        SettingsOptionPickerSheet.show({
            title: sheet.title,
            options: indexes,
            current: sheet.currentIndex,
            labelOf: function (i) { return sheet.labels[i] },
            onSelected: function (i) { page.model.choose(focusId, i) }
        })
    }

    Component {
        id: modelRow
        SectionFocusItem {
            id: holder
            required property var modelData
            itemKey: modelData.focusId
            width: parent ? parent.width : 0
            height: loader.item ? loader.item.height : 0
            Loader {
                id: loader
                width: parent.width
                sourceComponent: holder.modelData.kind === "toggle" ? toggleRow : pickerRow
            }
            Component {
                id: pickerRow
                SettingsPickerRow {
                    objectName: holder.modelData.focusId
                    icon: holder.modelData.icon
                    label: holder.modelData.label
                    value: holder.modelData.value
                    reason: holder.modelData.reason
                    onTap: page.openPicker(holder.modelData.focusId)
                }
            }
            Component {
                id: toggleRow
                SettingsToggleRow {
                    objectName: holder.modelData.focusId
                    icon: holder.modelData.icon
                    label: holder.modelData.label
                    checked: holder.modelData.checked
                    description: holder.modelData.description
                    reason: holder.modelData.reason
                    onToggled: (value) => page.model.setToggle(holder.modelData.focusId, value)
                }
            }
        }
    }

    Flickable {
        id: scroller
        objectName: "settings-scroll"
        anchors.fill: parent
        contentHeight: list.height + AppShellScope.bottomInset + 32
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        Component.onCompleted: if (page.scrollBucket && page.scrollBucket.hasOffset("settings-scroll"))
                                   contentY = page.scrollBucket.offset("settings-scroll")
        onContentYChanged: if (page.scrollBucket) page.scrollBucket.setOffset("settings-scroll", contentY)

        // 20 free at the sides, as the account pages keep: the cards never
        // touch the window's edge on a narrow window.
        DpadTraversalPolicy {
            x: 20
            width: scroller.width - 40
            height: list.height
            focus: true

            SectionFocusScope {
                id: section
                sectionId: "settings-list"
                width: parent.width
                height: list.height
                focus: true
                // Not to the list itself: it holds focus only for the moment a
                // row built again takes it back.
                onActiveFocusChanged: if (activeFocus && InputModality.isKeyDriven && Window.activeFocusItem !== section)
                                          SectionFocus.scrollIntoView(Window.activeFocusItem)

                Column {
                    id: list
                    width: parent.width
                    spacing: 24
                    topPadding: 8

                    SettingsSection {
                        title: L10n.settingsSectionAppearance
                        Repeater { model: page.model.appearanceRows; delegate: modelRow }
                    }
                    SettingsSection {
                        title: L10n.settingsSectionPlayback
                        Repeater { model: page.model.playbackRows; delegate: modelRow }
                    }
                    SettingsSection {
                        title: L10n.settingsSectionDownloads
                        Repeater { model: page.model.downloadRows; delegate: modelRow }
                    }
                    SettingsSection {
                        title: L10n.settingsSectionAccessibility
                        Repeater { model: page.model.accessibilityRows; delegate: modelRow }
                    }
                    SettingsSection {
                        title: L10n.settingsSectionPrivacy
                        Repeater { model: page.model.privacyRows; delegate: modelRow }
                        SectionFocusItem {
                            itemKey: "privacy-parental-pin"
                            width: parent.width
                            height: pinRow.height
                            ParentalControlsPinRow { id: pinRow }
                        }
                    }
                    NotificationsSection {}
                    TelegramSettingsSection {}
                    AccountSection {}
                    SettingsSection {
                        title: L10n.settingsSectionMisc
                        SectionFocusItem {
                            itemKey: "misc-about"
                            width: parent.width
                            height: aboutRow.height
                            AboutRow { id: aboutRow }
                        }
                    }
                }
            }
        }
    }
}
