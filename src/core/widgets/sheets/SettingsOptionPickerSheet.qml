pragma Singleton
import QtQuick
import Velnoria.Core

// SettingsOptionPickerSheet.show({title, options, current, labelOf,
// onSelected}): the sheet closes on a tap and then calls onSelected with the
// option, also when it is the current one; dismissing selects nothing.
QtObject {
    // Made on first use, by file: a singleton naming a type of its own
    // module is a cycle for the type loader.
    property Component content: null

    function contentComponent() {
        if (content === null) content = Qt.createComponent("OptionPickerContent.qml")
        return content
    }

    function show(args) {
        const options = args.options
        const rows = options.map(function (option) {
            return { label: args.labelOf(option), selected: option === args.current }
        })
        const route = ModalController.showAppSheet(contentComponent(), { properties: { title: args.title, rows: rows } })
        route.then(function (index) {
            if (typeof index === "number" && index >= 0 && index < options.length) args.onSelected(options[index])
        })
        return route
    }
}
