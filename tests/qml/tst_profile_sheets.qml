import QtQuick
import QtTest
import Velnoria
import Velnoria.Core

// The switcher and the editor's avatar picker by keyboard, in both languages.
Item {
    id: scene
    width: 900
    height: 800

    Item {
        anchors.fill: parent
        palette.windowText: Theme.textColor
        LayoutMirroring.enabled: L10n.rightToLeft
        LayoutMirroring.childrenInherit: true

        Loader {
            id: switcher
            width: 500
            height: 300
            active: false
            sourceComponent: Component { ProfileSwitcherSheet {} }
        }
        Loader {
            id: picker
            y: 320
            width: 500
            active: false
            sourceComponent: Component {
                ProfileAvatarPicker {
                    width: 500
                    onSelected: (index) => selectedIndex = index
                }
            }
        }
    }

    TestCase {
        name: "ProfileSheets"
        when: windowShown

        function cleanup() {
            switcher.active = false
            picker.active = false
            testLanguage.set("en")
            ActiveProfileId.value = "p1"
        }

        function test_switcherTilesByArrowsAndEnter() {
            switcher.active = true
            tryVerify(function () { return findChild(switcher.item, "profile-tile-p2") !== null })
            const first = findChild(switcher.item, "profile-tile-p1")
            first.forceActiveFocus()
            keyClick(Qt.Key_Right)
            verify(findChild(switcher.item, "profile-tile-p2").activeFocus)
            keyClick(Qt.Key_Return)
            // No exit PIN is stored: the switch goes ahead to the profile's page.
            tryCompare(Router, "location", "/profile/p2")
        }

        function test_pickerByArrowsInPersian() {
            testLanguage.set("fa")
            picker.active = true
            const first = findChild(picker.item, "avatar-0")
            first.forceActiveFocus()
            // Right to left: the next avatar stands to the left.
            keyClick(Qt.Key_Left)
            verify(findChild(picker.item, "avatar-1").activeFocus)
            keyClick(Qt.Key_Return)
            compare(picker.item.selectedIndex, 1)
            // Mirrored: the first avatar stands at the right.
            verify(first.mapToItem(scene, 0, 0).x > findChild(picker.item, "avatar-1").mapToItem(scene, 0, 0).x)
        }
    }
}
