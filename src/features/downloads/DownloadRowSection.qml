import QtQuick
import Velnoria
import Velnoria.Core

// The rows of a group or the loose downloads: a focus section keyed by
// download id whose rows are its stops. Return on a row does what a click
// does (a finished download opens its item); the row's buttons follow it in
// Tab order and lie beside it for the arrows. The rows come from a model
// that changes in place, so the row holding focus keeps it while its
// progress moves; the section that last held focus on the page brings it
// back to the same row when the page is built again.
SectionFocusScope {
    id: section

    property var rows: null
    required property DownloadsController controller

    signal removeRequested(var entry)
    signal moreRequested(var entry)

    objectName: sectionId
    height: column.height
    // A folded group shows no rows and leaves no gap under its header.
    visible: repeater.count > 0

    Column {
        id: column
        width: section.width
        spacing: 8
        Repeater {
            id: repeater
            model: section.rows
            delegate: SectionFocusItem {
                id: rowItem
                required property string entryKey
                required property var entry
                objectName: "download-row-" + entryKey
                itemKey: entryKey
                plain: false
                semanticLabel: entry.title || ""
                frameRadius: FocusKit.metrics.itemFrameRadius
                width: column.width
                height: downloadRow.implicitHeight
                onActivated: section.controller.openItem(rowItem.entryKey)
                DownloadRow {
                    id: downloadRow
                    width: rowItem.width
                    entry: rowItem.entry
                    controller: section.controller
                    onRemoveRequested: section.removeRequested(rowItem.entry)
                    onMoreRequested: section.moreRequested(rowItem.entry)
                }
            }
        }
    }
}
