import QtQuick
import Velnoria
import Velnoria.Core

// Shows one pending result as loading, error, empty or content. `builder`
// gets the data through an `asyncData` property when it declares one;
// `errorBuilder(error)` and `emptyBuilder()` return a Component or null, and
// null falls back to the built-in messages. The error message has a retry
// button only with `retryEnabled` (a retry to run).
Item {
    id: view

    property AsyncResult result: null
    property var initialData: undefined
    property var isEmpty: null
    property Component builder: null
    property Component loadingBuilder: null
    property var errorBuilder: null
    property var emptyBuilder: null
    property bool retryEnabled: false

    signal retry()

    readonly property int branch: viewState.branch
    readonly property var currentData: viewState.data

    AsyncViewState {
        id: viewState
        result: view.result
        initialData: view.initialData
        isEmpty: view.isEmpty
    }

    Loader {
        id: content
        anchors.fill: parent
        sourceComponent: {
            switch (viewState.branch) {
            case KitEnums.AsyncBranch.error: {
                const custom = typeof view.errorBuilder === "function" ? view.errorBuilder(viewState.error) : null
                return custom ? custom : builtInError
            }
            case KitEnums.AsyncBranch.loading:
                return view.loadingBuilder
            case KitEnums.AsyncBranch.empty: {
                const custom = typeof view.emptyBuilder === "function" ? view.emptyBuilder() : null
                return custom ? custom : builtInEmpty
            }
            default:
                return view.builder
            }
        }
        onLoaded: if ("asyncData" in item) item.asyncData = Qt.binding(() => viewState.data)
    }

    Component {
        id: builtInError
        AsyncStateMessage {
            icon: "cloudOff"
            title: L10n.kitStateErrorTitle
            text: L10n.kitStateErrorMessage
            showRetry: view.retryEnabled
            onRetry: view.retry()
        }
    }
    Component {
        id: builtInEmpty
        AsyncStateMessage {
            icon: "inbox"
            title: L10n.kitStateEmptyTitle
            text: L10n.kitStateEmptyMessage
        }
    }
}
