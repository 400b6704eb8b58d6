import QtQuick
import Velnoria
import Velnoria.Core

// What a detail page shows while its state loads: the placeholder while
// loading (a reload shows it again even with an item held), the page once
// the item is there, else the error view with Retry. The width it is given
// is the width its content reads through DetailAvailableWidth.
FocusScope {
    id: view

    // A DetailScreenState (anything with its `status` and `retry()`).
    property QtObject controller: null
    property Component placeholder: null
    // A function answering whether the state holds the page's item; without
    // one, the state's own test.
    property var hasData: null
    property Component builder: null

    readonly property bool loading: !controller || controller.status === DetailScreenState.Loading
    readonly property bool showingContent: !loading && controller.status === DetailScreenState.Content
                                           && (typeof hasData !== "function" || hasData())
    readonly property bool showingError: !loading && !showingContent
    readonly property alias contentItem: body.item

    DetailAvailableWidth.published: width

    // Focus that reaches the view after the placeholder or the page was
    // loaded (a page the shell gives the focus once it is built) goes on
    // into it, as it does for one loaded while the view held the focus.
    onActiveFocusChanged: if (activeFocus && body.item && !body.item.activeFocus) body.item.forceActiveFocus()

    Loader {
        id: body
        anchors.fill: parent
        focus: true
        sourceComponent: view.loading ? view.placeholder : view.showingContent ? view.builder : errorView
        // The page keeps its focus across loading, error and content.
        onLoaded: if (view.activeFocus && item) item.forceActiveFocus()
    }

    Component {
        id: errorView
        FocusScope {
            objectName: "detailError"
            Column {
                anchors.centerIn: parent
                width: Math.min(parent.width - 48, 420)
                KitIcon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: "cloudOff"
                    size: 44
                    color: Qt.rgba(Theme.textColor.r, Theme.textColor.g, Theme.textColor.b, 0.38)
                }
                Item { width: 1; height: 12 }
                KitText {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: L10n.detailErrorTitle
                    color: Theme.textColor
                    font.pixelSize: KitMetrics.typography.titleMedium
                    font.weight: Font.DemiBold
                }
                Item { width: 1; height: 4 }
                KitText {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: L10n.detailErrorMessage
                    color: Qt.rgba(Theme.textColor.r, Theme.textColor.g, Theme.textColor.b, 0.54)
                    font.pixelSize: KitMetrics.typography.bodySmall
                }
                Item { width: 1; height: 16 }
                AppRetryButton {
                    objectName: "detailRetry"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 120
                    focus: true
                    onPressed: view.controller.retry()
                }
            }
        }
    }
}
