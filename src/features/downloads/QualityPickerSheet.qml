import QtQuick
import Velnoria
import Velnoria.Core

// The offered download files, one tile each: the label and the size when
// known. A press runs the caller's callback within the press, then closes
// the sheet with the entry's index.
Column {
    id: sheet

    property AppModalRoute modalRoute: null
    property var qualities: []
    property var onChosen: null

    palette.windowText: AppModalTokens.text

    SheetHeading {
        width: sheet.width
        text: L10n.downloadQualityTitle
    }
    Item { width: 1; height: ChromeRules.metrics.headingGap }

    SheetGroup {
        width: sheet.width
        Repeater {
            model: DownloadQualities.rows(sheet.qualities)
            delegate: SheetListTile {
                required property var modelData
                required property int index
                objectName: "download-quality-" + index
                width: sheet.width
                title: modelData.title
                subtitle: modelData.subtitle
                focus: index === 0
                onTapped: {
                    if (typeof sheet.onChosen === "function") sheet.onChosen(sheet.qualities[index])
                    sheet.modalRoute.pop(index)
                }
            }
        }
    }
}
