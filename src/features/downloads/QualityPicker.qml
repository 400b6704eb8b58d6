pragma Singleton
import QtQuick
import Velnoria.Core

// QualityPicker.showQualityPicker(qualities, onChosen): with no entry the
// result is null and with one entry that entry, both without a sheet;
// otherwise the sheet, whose result is the chosen entry or null when it is
// dismissed. The result comes through `.then(function (quality) {...})`.
QtObject {
    // Made on first use, by file: a singleton naming a type of its own
    // module is a cycle for the type loader.
    property Component content: null

    function showQualityPicker(qualities, onChosen) {
        const list = qualities || []
        if (list.length <= 1) {
            const only = list.length === 1 ? list[0] : null
            return { done: true, then: function (callback) { callback(only) } }
        }
        if (content === null) content = Qt.createComponent("QualityPickerSheet.qml")
        const route = ModalController.showAppSheet(content, {
            properties: { qualities: list, onChosen: onChosen || null }
        })
        return {
            route: route,
            then: function (callback) {
                route.then(function (index) {
                    callback(typeof index === "number" && index >= 0 && index < list.length ? list[index] : null)
                })
            }
        }
    }
}
