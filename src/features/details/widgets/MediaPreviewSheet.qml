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
        if (content === null) content = Qt.createComponent("CardPreviewContent.qml")
        return content
    }

    function showMediaPreview(card, items, index) {
        return ModalController.showAppSheet(contentComponent(),
                                            { properties: { card: card, items: items, index: index } })
    }

    function cardPreviewAction(card, items, index) {
        return function() { return showMediaPreview(card, items, index) }
    }
}
