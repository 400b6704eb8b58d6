import QtQuick
import Velnoria
import Velnoria.Core

// The head of a detail page: artwork (square, poster or circle), title,
// subtitle (a link when the page offers one), meta line and the action bar;
// side by side from 600 wide, stacked below.
FocusScope {
    id: hero

    property DetailScreenState detail: null
    property string shape: "square"
    property Component extra: null
    property real horizontalPadding: 16
    readonly property var item: detail ? detail.item : undefined
    readonly property bool wide: width >= 600
    readonly property real artSide: wide ? (shape === "poster" ? 180 : 200) : (shape === "poster" ? 140 : 160)
    readonly property real artHeight: shape === "poster" ? artSide * 1.5 : artSide

    implicitHeight: layout.height + 48

    Column {
        id: layout
        x: hero.horizontalPadding
        y: 32
        width: hero.width - 2 * hero.horizontalPadding
        spacing: 20

        Grid {
            columns: hero.wide ? 2 : 1
            columnSpacing: 24
            rowSpacing: 16
            verticalItemAlignment: Grid.AlignBottom
            ArtworkImage {
                width: hero.artSide
                height: hero.artHeight
                artSeed: hero.item ? hero.item.artSeed : 0
                artworkUrl: hero.item && hero.item.artworkUrl ? String(hero.item.artworkUrl) : ""
                borderRadius: hero.shape === "circle" ? hero.artSide / 2 : 12
                circle: hero.shape === "circle"
                placeholderIcon: hero.item ? FocusKit.glyphFor(hero.item.kind) : ""
            }
            Column {
                width: hero.wide ? layout.width - hero.artSide - 24 : layout.width
                spacing: 8
                KitText {
                    horizontalAlignment: Text.AlignLeft
                    objectName: "detailTitle"
                    width: parent.width
                    text: hero.item ? hero.item.title : ""
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: 3
                    elide: Text.ElideRight
                    color: Theme.textColor
                    font.pixelSize: (hero.wide ? 34 : 26) * Theme.textScale
                    font.weight: Font.Bold
                }
                Loader {
                    width: parent.width
                    sourceComponent: hero.detail && hero.detail.heroSubtitleLinked ? subtitleLink : subtitleText
                }
                KitText {
                    horizontalAlignment: Text.AlignLeft
                    width: parent.width
                    visible: text !== ""
                    text: hero.detail ? hero.detail.heroMetaLine : ""
                    textFormat: Text.PlainText
                    color: Qt.rgba(Theme.textColor.r, Theme.textColor.g, Theme.textColor.b, 0.7)
                    font.pixelSize: 14 * Theme.textScale
                    ExplicitBadge {
                        visible: hero.item ? hero.item.isExplicit === true : false
                        x: LayoutMirroring.enabled ? parent.width - parent.implicitWidth - width - 8 : parent.implicitWidth + 8
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
            }
        }

        Loader {
            width: parent.width
            active: hero.extra !== null
            visible: item !== null && item.visible
            sourceComponent: hero.extra
        }

        DetailActionBar {
            width: parent.width
            detail: hero.detail
            focus: true
        }
    }

    Component {
        id: subtitleText
        KitText {
            horizontalAlignment: Text.AlignLeft
            text: hero.detail ? hero.detail.heroSubtitle : ""
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            color: Qt.rgba(Theme.textColor.r, Theme.textColor.g, Theme.textColor.b, 0.7)
            font.pixelSize: 17 * Theme.textScale
        }
    }
    Component {
        id: subtitleLink
        Item {
            implicitHeight: Math.max(linkButton.implicitHeight, 36)
            AppTextButton {
                id: linkButton
                anchors.left: parent.left
                label: hero.detail ? hero.detail.heroSubtitle : ""
                onPressed: hero.detail.openSubtitle()
            }
        }
    }
}
