import QtQuick
import Velnoria
import Velnoria.Core

// Ten generated avatars; arrows move between them, Enter picks one.
Flow {
    id: picker

    property int selectedIndex: 0
    signal selected(int index)

    spacing: 14

    Repeater {
        model: 10
        delegate: MediaFocusable {
            objectName: "avatar-" + index
            width: 64
            height: 64
            radius: 32
            semanticLabel: L10n.texts.profileAvatarLabel(String(index + 1))
            Accessible.checkable: true
            Accessible.checked: index === picker.selectedIndex
            onTapped: picker.selected(index)
            KeyNavigation.right: index < 9 ? picker.children[index + 1] : null
            KeyNavigation.left: index > 0 ? picker.children[index - 1] : null
            ArtworkImage {
                anchors.fill: parent
                circle: true
                artSeed: index * 37 + 101
                placeholderIcon: "person"
            }
            Rectangle {
                anchors.fill: parent
                anchors.margins: -3
                radius: width / 2
                color: "transparent"
                border.width: 3
                border.color: Theme.primary
                visible: index === picker.selectedIndex
            }
            Rectangle {
                visible: index === picker.selectedIndex
                width: 20
                height: 20
                radius: 10
                color: Theme.primary
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.rightMargin: -2
                anchors.bottomMargin: -2
                KitIcon { anchors.centerIn: parent; name: "check"; size: 16; color: "white" }
            }
        }
    }
}
