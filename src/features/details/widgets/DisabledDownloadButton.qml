import QtQuick
import Velnoria
import Velnoria.Core

// Stands where a download button would be when downloads are not offered;
// a press says so in a toast rather than doing nothing.
AppIconButton {
    icon: "arrowDownCircle"
    label: L10n.detailDownloadsComingSoon
    color: Qt.rgba(Theme.textColor.r, Theme.textColor.g, Theme.textColor.b, 0.4)
    onPressed: ChromeToasts.show(L10n.detailDownloadsComingSoon)
}
