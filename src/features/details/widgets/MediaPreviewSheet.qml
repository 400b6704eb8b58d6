pragma Singleton
import QtQuick
import Velnoria.Core

// MediaPreviewSheet.showMediaPreview(card, items, index): the preview sheet
// of items[index] with the actions its card offers; the route completes when
// the sheet closes. `cardPreviewAction` is the same as a callback to attach.
QtObject {
    // Made on first use, by file: a singleton naming a type of its own
    // module is a cycle for the type loader.
    property Component content: null

    function contentComponent() {
        if (content === null) content = Qt.createComponent("MediaPreview.qml")
        return content
    }

    function showMediaPreview(card, items, index) {
        const item = items[index]
        const playable = CardActions.hasPreviewPlay(items, index)
        const downloadable = CardActions.hasDownload(item)
        return ModalController.showAppSheet(contentComponent(), { properties: {
            item: item,
            detailsAction: function() { CardActions.openItem(item) },
            playAction: playable ? function() { CardActions.previewPlay(items, index, card) } : null,
            downloadAction: downloadable ? function() { CardActions.download(item, card) } : null
        } })
    }

    function cardPreviewAction(card, items, index) {
        return function() { return showMediaPreview(card, items, index) }
    }
}
