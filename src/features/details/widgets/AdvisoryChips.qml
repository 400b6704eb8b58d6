import QtQuick
import Velnoria
import Velnoria.Core

// An item's content advisories as chips that wrap onto more lines; nothing
// at all without advisories.
Flow {
    id: chips

    // The advisory keys of the item; each chip names one in the language.
    property var advisories: []
    readonly property var labels: DetailKit.advisoryLabels(advisories || [], L10n.localeName)

    visible: labels.length > 0
    height: visible ? implicitHeight : 0
    spacing: 8

    Repeater {
        model: chips.labels
        AdvisoryChip {
            required property string modelData
            text: modelData
        }
    }
}
