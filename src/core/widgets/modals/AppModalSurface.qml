import QtQuick
import Qt5Compat.GraphicalEffects
import Velnoria
import Velnoria.Core

// The surface every modal is drawn on: the dark modal fill with a hairline
// border, a soft shadow, a faint top sheen, and the modal palette for its
// content (modals are dark under either theme). With `bottomRadius` 0 the
// lower corners are square (a sheet docked to the window's bottom edge).
Item {
    id: surface

    property real radius: Theme.sheetCornerRadius
    property real bottomRadius: radius
    default property alias content: contentLayer.data

    // Square bottom corners: the rounded shape reaches below the surface by
    // one radius, past the window's bottom edge where it is docked.
    readonly property real overhang: bottomRadius > 0 ? 0 : radius

    palette.windowText: AppModalTokens.text
    palette.text: AppModalTokens.text
    palette.buttonText: AppModalTokens.text
    palette.window: AppModalTokens.surface
    palette.base: AppModalTokens.surface

    RectangularGlow {
        x: 0
        y: AppModalTokens.shadowOffsetY
        width: surface.width
        height: surface.height + surface.overhang
        visible: GraphicsInfo.api !== GraphicsInfo.Software
        glowRadius: AppModalTokens.shadowBlur / 2
        spread: 0
        color: AppModalTokens.shadow
        cornerRadius: surface.radius + glowRadius
    }

    Rectangle {
        id: fill
        width: parent.width
        height: parent.height + surface.overhang
        radius: surface.radius
        color: AppModalTokens.surface
        border.width: AppModalTokens.hairlineWidth
        border.color: AppModalTokens.hairline
    }

    Rectangle {
        width: parent.width
        height: parent.height + surface.overhang
        radius: surface.radius
        gradient: Gradient {
            GradientStop { position: 0; color: AppModalTokens.sheenTop }
            GradientStop { position: 1; color: AppModalTokens.sheenBottom }
        }
    }

    // The highlight along the top edge, following the rounded corners.
    Item {
        width: parent.width
        height: Math.max(surface.radius, 2)
        clip: true
        Rectangle {
            width: parent.width
            height: surface.height + surface.overhang
            radius: surface.radius
            color: "transparent"
            border.width: AppModalTokens.hairlineWidth
            border.color: AppModalTokens.topHighlight
        }
    }

    // Taps on the surface stay on it instead of reaching the barrier.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onWheel: (wheel) => wheel.accepted = true
    }

    // The content lives apart from the decoration so it repaints on its own.
    Item {
        id: contentLayer
        anchors.fill: parent
    }
}
