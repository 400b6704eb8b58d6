pragma Singleton
import QtQuick
import Velnoria.Core

// MoreSheet.show() opens the More sheet; the returned route completes when it
// closes.
QtObject {
    // Made on first use, by file: a singleton naming a type of its own
    // module is a cycle for the type loader.
    property Component content: null

    function contentComponent() {
        if (content === null) content = Qt.createComponent("MoreSheetContent.qml")
        return content
    }

    function show() {
        return ModalController.showAppSheet(contentComponent(), { title: L10n.moreSheetTitle })
    }
}
