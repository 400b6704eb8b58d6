import QtQuick
import Velnoria
import Velnoria.Core

// Cover art: a gradient picked by `artSeed` (diagonal, rising for odd seeds),
// the network image over it, a shimmer while it loads and `placeholderIcon`
// when there is no image or it fails. The address is rewritten to the
// service's nearest image width for the shown size and the image is decoded
// at the shown pixel size only (`sourceSize`), so a 140 px card never holds a
// 1280 px bitmap. Only http/https addresses are fetched. Each address is
// downloaded once: Qt Quick's image cache is keyed by URL, and the width
// table keeps the number of distinct URLs small. The rounded corners (a
// circle for `circle`) are cut by RoundedClip in the scene graph: the images
// are only its texture sources, and no card draws into a buffer of its own.
Item {
    id: art

    property real artSeed: 0
    property string artworkUrl: ""
    // The size used to choose the address and the decode limit; the item's
    // own size when empty.
    property size decodeSize: Qt.size(0, 0)
    property real borderRadius: 0
    property bool circle: false
    property string placeholderIcon: ""

    readonly property real sizingWidth: decodeSize.width > 0 ? decodeSize.width : width
    readonly property real sizingHeight: decodeSize.height > 0 ? decodeSize.height : height
    readonly property real pixelRatio: Screen.devicePixelRatio > 0 ? Screen.devicePixelRatio : 1
    readonly property bool fetchable: FocusKit.isFetchableArtworkUrl(artworkUrl)
    readonly property var gradientEnds: FocusKit.artworkGradient(artSeed, Theme.dark)
    readonly property bool loading: picture.item !== null && picture.item.status === Image.Loading
    readonly property bool showsImage: picture.item !== null && picture.item.status === Image.Ready
    // The loaded picture itself, for a reader of its pixels; null while none is.
    readonly property Item readyImage: showsImage ? picture.item.image : null
    // The address whose picture stays up while a new one loads.
    property url previousSource: ""
    onFetchableChanged: if (!fetchable) previousSource = ""

    // Decoration only: none of its parts asks to be in the accessibility
    // tree (the shimmer says so itself), so the card's label speaks for it.

    RoundedClip {
        id: placeholder
        objectName: "artworkShape"
        anchors.fill: parent
        radius: art.borderRadius
        circle: art.circle
        gradientStart: art.gradientEnds.start
        gradientEnd: art.gradientEnds.end
        gradientRises: art.gradientEnds.rises
    }

    KitIcon {
        objectName: "artworkGlyph"
        anchors.centerIn: parent
        visible: art.placeholderIcon !== "" && !art.loading
        name: art.placeholderIcon
        size: FocusKit.metrics.glyphSize * Math.min(1, Math.min(art.width, art.height) / FocusKit.metrics.glyphSize)
        color: FocusKit.artworkGlyphColor(Theme.dark)
    }

    // Built only while a picture loads: its animated layer is the one
    // offscreen buffer a card may hold, and only for that while. Loaded by
    // address, so a page whose pictures are all at hand never loads it (nor
    // the Shapes module it draws with).
    Loader {
        objectName: "artworkShimmer"
        anchors.fill: parent
        active: art.loading
        source: "../panels/ShimmerPlaceholder.qml"
        onLoaded: item.radius = 0
    }

    // The picture of the previous address stays up while a new one loads,
    // so a card that changes its item never flashes its placeholder. Built
    // the first time an address follows another.
    Loader {
        anchors.fill: parent
        active: art.previousSource != ""
        sourceComponent: RoundedClip {
            radius: art.borderRadius
            circle: art.circle
            source: previous
            visible: art.loading && previous.status === Image.Ready

            Image {
                id: previous
                objectName: "artworkPreviousImage"
                anchors.fill: parent
                source: art.previousSource
                sourceSize: FocusKit.artworkDecodeSize(art.sizingWidth, art.sizingHeight, art.pixelRatio)
                fillMode: Image.PreserveAspectCrop
                asynchronous: false
                cache: true
                smooth: true
                visible: false
            }
        }
    }

    // Built only for an address that can be fetched: a card without one
    // shows its placeholder and makes none of the picture's parts.
    Loader {
        id: picture
        anchors.fill: parent
        active: art.fetchable
        sourceComponent: RoundedClip {
            id: shown
            objectName: "artworkImageClip"
            readonly property int status: image.status
            readonly property Item image: image
            radius: art.borderRadius
            circle: art.circle
            source: image
            opacity: 0
            visible: image.status === Image.Ready

            Image {
                id: image
                objectName: "artworkImage"
                property url lastReady: ""
                property bool fadeIn: false
                anchors.fill: parent
                // Nothing is fetched before the cover has a size: a request at
                // no size would only be replaced once the layout gives it one.
                source: art.sizingWidth > 0 && art.sizingHeight > 0
                        ? FocusKit.artworkUrlForSize(art.artworkUrl, art.sizingWidth, art.pixelRatio) : ""
                // A new decode size waits for the load under way to end: Qt's
                // image loader can leave a load whose size changed in flight
                // unfinished for good. The picture is then asked for again at
                // the new size. Set by hand once the first load is on its
                // way: a binding would be written while the load it starts
                // turns the status, which is the binding's own condition.
                readonly property size wantedSize:
                    FocusKit.artworkDecodeSize(art.sizingWidth, art.sizingHeight, art.pixelRatio)
                sourceSize: wantedSize
                function applyWantedSize() {
                    if (status === Image.Loading) return
                    if (sourceSize.width !== wantedSize.width || sourceSize.height !== wantedSize.height)
                        sourceSize = wantedSize
                }
                onWantedSizeChanged: applyWantedSize()
                fillMode: Image.PreserveAspectCrop
                asynchronous: true
                cache: true
                smooth: true
                visible: false

                // A picture already in memory appears at once; one that had
                // to load fades in.
                onStatusChanged: {
                    if (status === Image.Loading) {
                        art.previousSource = lastReady
                        fadeIn = true
                        appear.stop()
                        shown.opacity = 0
                    } else if (status === Image.Ready) {
                        lastReady = source
                        if (fadeIn) appear.restart()
                        else shown.opacity = 1
                        fadeIn = false
                    } else {
                        art.previousSource = ""
                        shown.opacity = 0
                    }
                    applyWantedSize()
                }
                Component.onCompleted: {
                    sourceSize = wantedSize
                    if (status === Image.Ready) shown.opacity = 1
                }
            }

            NumberAnimation {
                id: appear
                target: shown
                property: "opacity"
                from: 0
                to: 1
                duration: Theme.artworkFadeMs
                easing.type: Easing.OutCubic
            }
        }
    }
}
