pragma Singleton
import QtQuick
import Velnoria.Core

// MethodChoiceSheet.show(options, rememberLabel, title): options are
// [{value, label, icon}]; the route completes with {value, remember}, or
// undefined when dismissed. showPlayMethod() and showDownloadMethod() ask
// with the client's own options and store a remembered choice in the
// settings before the caller hears of it.
QtObject {
    // Made on first use, by file: a singleton naming a type of its own
    // module is a cycle for the type loader.
    property Component content: null

    function contentComponent() {
        if (content === null) content = Qt.createComponent("MethodChoiceContent.qml")
        return content
    }

    function show(options, rememberLabel, title) {
        return ModalController.showAppSheet(contentComponent(), {
            properties: { options: options, rememberLabel: rememberLabel, title: title }
        })
    }
    function showPlayMethod() {
        const route = show(MethodChoices.playMethodOptions(), L10n.choiceRememberMyChoice, L10n.choicePlayWith)
        route.then(function (result) { MethodChoices.applyPlayMethodChoice(result) })
        return route
    }
    function showDownloadMethod() {
        const route = show(MethodChoices.downloadMethodOptions(), L10n.choiceRememberMyChoice, L10n.choiceDownloadWith)
        route.then(function (result) { MethodChoices.applyDownloadMethodChoice(result) })
        return route
    }
}
