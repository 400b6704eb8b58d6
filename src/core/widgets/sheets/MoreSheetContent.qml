import QtQuick
import Velnoria
import Velnoria.Core

// What the narrow layout's tab bar has no room for: settings, downloads with
// the count of running downloads, and signing out while signed in.
Column {
    id: moreSheet

    property AppModalRoute modalRoute: null

    palette.windowText: AppModalTokens.text

    function goTo(location) {
        if (moreSheet.modalRoute) moreSheet.modalRoute.pop()
        more.open(location)
    }
    function confirmSignOut() {
        ModalController.showAppDialog({
            title: L10n.moreSheetSignOutTitle,
            message: L10n.moreSheetSignOutMessage,
            barrierDismissible: false,
            actions: [
                { label: L10n.moreSheetCancel, isPrimary: true, onPressed: function (dialog) { dialog.pop(false) } },
                { label: L10n.moreSheetSignOut, destructive: true, onPressed: function (dialog) { dialog.pop(true) } }
            ]
        }).then(function (confirmed) {
            if (confirmed !== true) return
            if (moreSheet.modalRoute && !moreSheet.modalRoute.done) moreSheet.modalRoute.pop()
            more.signOut()
        })
    }

    MoreSheetModel { id: more }

    SheetGroup {
        width: moreSheet.width

        SheetListTile {
            objectName: "more-settings"
            width: parent.width
            icon: "settings"
            title: L10n.moreSheetSettings
            focus: true
            onTapped: moreSheet.goTo(more.settingsLocation())
        }
        SheetListTile {
            objectName: "more-downloads"
            width: parent.width
            icon: "cloudDownload"
            title: L10n.moreSheetDownloads
            trailing: Component {
                ActiveDownloadsBadge { count: more.activeDownloads }
            }
            onTapped: moreSheet.goTo(more.downloadsLocation())
        }
        SheetListTile {
            objectName: "more-sign-out"
            width: parent.width
            visible: more.signedIn
            height: visible ? implicitHeight : 0
            icon: "signOut"
            title: L10n.moreSheetSignOut
            destructive: true
            onTapped: moreSheet.confirmSignOut()
        }
    }
}
