import QtQuick
import Velnoria
import Velnoria.Core

// The preview sheet's content for the card `card` showing items[index]: the
// card's own Play and Download where its kind offers them.
MediaPreview {
    id: content

    property Item card: null
    property var items: []
    property int index: 0

    item: items[index]
    detailsAction: function() { CardActions.openItem(content.items[content.index]) }
    playAction: CardActions.hasPreviewPlay(items, index)
                ? function() { CardActions.previewPlay(content.items, content.index, content.card) } : null
    downloadAction: CardActions.hasDownload(items[index])
                    ? function() { CardActions.download(content.items[content.index], content.card) } : null
}
