import QtQuick
import Velnoria
import Velnoria.Core

// The page of one song at "/track/:id".
AudioDetailScaffold {
    id: page

    property string routeId: Router.params.id !== undefined ? Router.params.id : ""
    readonly property TrackDetailScreenState trackState: TrackDetailScreenState { routeId: page.routeId }

    detail: trackState
    hero: heroView
    oneColumn: [lyrics, albumLink, related, fans, artistSection]
    sideColumn: [artistSection, relatedSide, fansSide]
    mainColumn: [lyrics, albumLink]

    Component {
        id: heroView
        AudioDetailHero {
            item: page.trackState.item
            subtitle: page.trackState.heroSubtitle
            subtitleLinked: page.trackState.heroSubtitleLinked
            subtitleSectionId: page.trackState.sectionPrefix + ":subtitle"
            onSubtitleTapped: page.trackState.openSubtitle()
            metaLine: metaLineView
            actionBar: actionBarView
            powerSaving: true
            // The scaffold loads the hero; Play, inside it, is the page's first focus.
            focus: true
        }
    }
    Component {
        id: metaLineView
        MetaLine {
            parts: page.trackState.metaParts
            explicit: page.trackState.item ? page.trackState.item.isExplicit === true : false
        }
    }
    Component {
        id: actionBarView
        DetailActionBar { detail: page.trackState }
    }

    Component {
        id: lyrics
        DetailSection {
            visible: page.trackState.lyrics !== ""
            height: visible ? implicitHeight : 0
            title: L10n.detailLyrics
            KitText {
                horizontalAlignment: Text.AlignLeft
                width: parent.width
                text: page.trackState.lyrics
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                lineHeightFactor: 1.6
                opacity: 0.7
                color: Theme.textColor
            }
        }
    }
    Component {
        id: albumLink
        DetailSection {
            visible: page.trackState.albumName !== ""
            height: visible ? implicitHeight : 0
            title: L10n.detailFromTheAlbum
            detailSectionId: "album-link"
            FocusScope {
                id: row
                objectName: "track-album-link"
                width: parent.width
                height: 72
                activeFocusOnTab: true
                Accessible.role: Accessible.Button
                Accessible.name: L10n.texts.detailAlbumLabel(page.trackState.albumName)
                Rectangle {
                    anchors.fill: parent
                    radius: 12
                    color: row.activeFocus ? Qt.rgba(Theme.textColor.r, Theme.textColor.g, Theme.textColor.b, 0.08) : "transparent"
                    border.width: row.activeFocus && InputModality.isKeyDriven ? Theme.focusRingWidth : 0
                    border.color: Theme.accent
                }
                ArtworkImage {
                    id: cover
                    anchors.left: parent.left
                    anchors.leftMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    width: 56
                    height: 56
                    borderRadius: 8
                    artSeed: page.trackState.item ? page.trackState.item.artSeed : 0
                    placeholderIcon: "album"
                }
                Column {
                    anchors.left: cover.right
                    anchors.leftMargin: 12
                    anchors.right: parent.right
                    anchors.rightMargin: 40
                    anchors.verticalCenter: parent.verticalCenter
                    KitText {
                        horizontalAlignment: Text.AlignLeft
                        width: parent.width
                        text: page.trackState.albumName
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.weight: Font.DemiBold
                        color: Theme.textColor
                    }
                    KitText {
                        horizontalAlignment: Text.AlignLeft
                        width: parent.width
                        text: page.trackState.albumSubtitle
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: Qt.rgba(Theme.textColor.r, Theme.textColor.g, Theme.textColor.b, 0.6)
                    }
                }
                DirectionalChevron {
                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                }
                MouseArea { anchors.fill: parent; onClicked: page.trackState.openAlbum() }
                Keys.onPressed: (event) => {
                    if (!DpadKeys.isActivation(event.key, event.modifiers)) return
                    event.accepted = true
                    if (!event.isAutoRepeat) page.trackState.openAlbum()
                }
            }
        }
    }
    Component {
        id: related
        AudioRail {
            scaffold: page
            detail: page.trackState
            title: L10n.detailRelated
            railId: page.trackState.sectionPrefix + ":related"
            items: page.trackState.related
        }
    }
    Component {
        id: fans
        AudioRail {
            scaffold: page
            detail: page.trackState
            title: L10n.detailUsersAlsoLiked
            railId: page.trackState.sectionPrefix + ":users-also-liked"
            items: page.trackState.fansAlsoLike
        }
    }
    Component {
        id: relatedSide
        AudioSideRail {
            detail: page.trackState
            title: L10n.detailRelated
            sectionId: page.trackState.sectionPrefix + ":related-side"
            items: page.trackState.related
        }
    }
    Component {
        id: fansSide
        AudioSideRail {
            detail: page.trackState
            title: L10n.detailUsersAlsoLiked
            sectionId: page.trackState.sectionPrefix + ":users-also-liked-side"
            items: page.trackState.fansAlsoLike
        }
    }
    Component {
        id: artistSection
        DetailSection {
            visible: page.trackState.artist !== undefined
            height: visible ? implicitHeight : 0
            title: L10n.detailArtist
            detailSectionId: "artist"
            ArtistLinkSection {
                width: parent.width
                sectionId: page.trackState.sectionPrefix + ":artist"
                artist: page.trackState.artist
                onTapped: page.trackState.openItem(page.trackState.artist)
            }
        }
    }
}
