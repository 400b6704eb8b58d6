import QtQuick
import Velnoria
import Velnoria.Core

// A page from a separately loaded unit: the unit's file is created
// asynchronously once per process; until then a spinner, after a failure a
// retry, after two "Reload".
FocusScope {
    id: deferred

    property string unit: ""
    property url source
    // Properties handed to the page when it is built.
    property var pageProperties: ({})

    readonly property DeferredRouteState state: DeferredRouteState { unit: deferred.unit }
    property Component unitComponent: null

    function load() {
        const component = Qt.createComponent(deferred.source, Component.Asynchronous)
        const settle = function () {
            if (component.status === Component.Ready) { deferred.unitComponent = component; deferred.state.loaded() }
            else if (component.status === Component.Error) deferred.state.failed(component.errorString())
        }
        if (component.status === Component.Loading) component.statusChanged.connect(settle)
        else settle()
    }

    Connections {
        target: deferred.state
        function onChanged() { if (deferred.state.loadWanted) Qt.callLater(deferred.load) }
    }
    Component.onCompleted: {
        if (state.loadWanted) load()
        // Loaded by another route earlier: the component is cached by the engine.
        else unitComponent = Qt.createComponent(deferred.source)
    }

    Loader {
        id: page
        anchors.fill: parent
        focus: true
        active: deferred.state.view === DeferredRouteEnums.Page && deferred.unitComponent !== null
        sourceComponent: deferred.unitComponent
        onLoaded: {
            for (const key in deferred.pageProperties) item[key] = deferred.pageProperties[key]
        }
    }

    KitSpinner {
        anchors.centerIn: parent
        visible: deferred.state.view === DeferredRouteEnums.Loading
        Accessible.name: L10n.shellLoading
    }

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 480)
        spacing: 16
        visible: deferred.state.view === DeferredRouteEnums.Retry || deferred.state.view === DeferredRouteEnums.Reload
        KitText {
            objectName: "deferred-message"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: deferred.state.view === DeferredRouteEnums.Reload ? L10n.shellUnitReloadMessage : L10n.shellUnitRetryMessage
        }
        AppRetryButton {
            objectName: "deferred-retry"
            visible: deferred.state.view === DeferredRouteEnums.Retry
            anchors.horizontalCenter: parent.horizontalCenter
            width: 120
            focus: visible
            onPressed: deferred.state.retry()
        }
        AppButton {
            objectName: "deferred-reload"
            visible: deferred.state.view === DeferredRouteEnums.Reload
            anchors.horizontalCenter: parent.horizontalCenter
            width: 160
            style: KitEnums.AppButtonStyle.primary
            icon: "refresh"
            label: L10n.shellUnitReload
            focus: visible
            onPressed: deferred.state.retry()
        }
    }
}
