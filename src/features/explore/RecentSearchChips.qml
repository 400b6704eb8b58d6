import QtQuick
import Velnoria
import Velnoria.Core

// The recent queries as wrapping chips under a header with "Clear all",
// which asks first.
Column {
    id: block

    property var queries: []

    signal searchTapped(string query)
    signal removeRequested(string query)
    signal clearRequested()

    visible: queries.length > 0
    spacing: 10

    function confirmClearAll() {
        ModalController.showAppDialog({
            title: L10n.exploreClearRecentsTitle,
            message: L10n.exploreClearRecentsMessage,
            barrierDismissible: false,
            actions: [
                { label: L10n.exploreClearRecentsCancel, onPressed: function (route) { route.pop(false) } },
                { label: L10n.exploreClearRecentsConfirm, destructive: true,
                  onPressed: function (route) { route.pop(true) } }
            ]
        }).then(function (confirmed) { if (confirmed === true) block.clearRequested() })
    }

    GlassSectionHeader {
        width: parent.width
        height: Math.max(44, implicitHeight)
        title: L10n.exploreRecentSearches
        actionLabel: L10n.exploreClearAll
        actionEnabled: true
        role: GlassSectionHeader.ActionRole.Destructive
        onAction: block.confirmClearAll()
    }
    SectionFocusScope {
        sectionId: "explore:recent-searches"
        width: parent.width
        height: flow.height
        Flow {
            id: flow
            width: parent.width
            spacing: 8
            Repeater {
                model: block.queries
                delegate: SectionFocusItem {
                    required property string modelData
                    itemKey: modelData
                    AppChip {
                        objectName: "explore-recent-" + modelData
                        label: modelData
                        deletable: true
                        onPressed: block.searchTapped(modelData)
                        onDeleteRequested: block.removeRequested(modelData)
                    }
                }
            }
        }
    }
}
