import QtQuick
import Velnoria
import Velnoria.Core

// A route whose page comes from a page unit: the page once the unit is
// loaded, a spinner while it loads, after a failure a retry, from the second
// failure "Reload". DeferredRouteState decides; this only lays out.
FocusScope {
    id: deferred

    property string unit: ""
    readonly property DeferredRouteState state: DeferredRouteState { unit: deferred.unit }
    readonly property int view: state.view

    Loader {
        objectName: "deferred-body"
        anchors.fill: parent
        focus: true
        sourceComponent: deferred.view === DeferredRouteEnums.Page ? deferred.state.page
                         : deferred.view === DeferredRouteEnums.Loading ? loading : failed
    }

    Component {
        id: loading
        Item {
            KitSpinner {
                objectName: "deferred-loading"
                anchors.centerIn: parent
                radius: 14
                Accessible.ignored: false
                Accessible.role: Accessible.Indicator
                Accessible.name: L10n.shellLoading
            }
        }
    }

    Component {
        id: failed
        FocusScope {
            focus: true
            Column {
                anchors.centerIn: parent
                width: Math.max(0, parent.width - 48)
                spacing: 16
                KitText {
                    objectName: "deferred-message"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    text: deferred.view === DeferredRouteEnums.Reload ? L10n.shellUnitReloadMessage
                                                                      : L10n.shellUnitRetryMessage
                }
                AppRetryButton {
                    objectName: "deferred-retry"
                    visible: deferred.view === DeferredRouteEnums.Retry
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 120
                    focus: visible
                    onPressed: deferred.state.retry()
                }
                AppButton {
                    objectName: "deferred-reload"
                    visible: deferred.view === DeferredRouteEnums.Reload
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
    }
}
