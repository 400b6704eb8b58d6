import QtQuick
import Velnoria
import Velnoria.Core

// The detail action bar at three widths and text sizes (a row at 600, a
// column at 300, text twice as large at 600), the artist's bar with Follow,
// the save control's icons, and the preview sheet's content for a film and
// a song.
Item {
    id: scene
    width: 1280
    height: 800

    palette.windowText: Theme.textColor
    LayoutMirroring.enabled: L10n.rightToLeft
    LayoutMirroring.childrenInherit: true

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    TrackDetailScreenState { id: track; routeId: "sg1" }
    ArtistDetailScreenState { id: artist; routeId: "ar1" }

    Column {
        id: bars
        x: LayoutMirroring.enabled ? scene.width - width - 24 : 24
        y: 24
        width: 640
        spacing: 28

        DetailActionBar { width: 600; detail: track }
        DetailActionBar { width: 300; detail: track }
        DetailActionBar { width: 600; detail: track; textScale: 2 }
        DetailActionBar { width: 600; detail: artist }
        // The save control's four faces.
        Row {
            spacing: 10
            Repeater {
                model: [["heart", false], ["heartFilled", true], ["bookmarkAdd", false], ["bookmarkCheck", true]]
                AppIconButton {
                    required property var modelData
                    icon: modelData[0]
                    selected: modelData[1]
                    label: modelData[0]
                    style: KitEnums.AppIconButtonStyle.glass
                }
            }
        }
    }

    Column {
        x: LayoutMirroring.enabled ? 24 : scene.width - width - 24
        y: 24
        width: 480
        spacing: 16

        Rectangle {
            width: parent.width
            height: filmPreview.height
            radius: 16
            color: Theme.surface
            MediaPreview {
                id: filmPreview
                width: parent.width
                height: implicitHeight
                item: ({ title: "Midnight Circuit", subtitle: "Sci-fi · 2022", kind: 2, artSeed: 31, views: 1250000,
                         releasedAt: "2022-05-03T00:00:00Z",
                         description: "A courier races through a city that never sleeps to deliver the last copy of a forbidden song." })
                detailsAction: function() {}
                playAction: function() {}
            }
        }
        Rectangle {
            width: parent.width
            height: songPreview.height
            radius: 16
            color: Theme.surface
            MediaPreview {
                id: songPreview
                width: parent.width
                height: implicitHeight
                item: ({ title: "Afterglow", subtitle: "Nova Rey", kind: 0, artSeed: 21, views: 48200 })
                detailsAction: function() {}
                playAction: function() {}
                downloadAction: function() {}
            }
        }
    }
}
