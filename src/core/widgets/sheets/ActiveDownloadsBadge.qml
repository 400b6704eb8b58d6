import QtQuick
import Velnoria
import Velnoria.Core

// The count of downloads still running; nothing at 0.
Item {
    id: badgeHolder

    property int count: 0

    visible: count > 0
    implicitWidth: visible ? badge.implicitWidth : 0
    implicitHeight: visible ? badge.implicitHeight : 0
    Accessible.role: Accessible.StaticText
    Accessible.name: count > 0 ? L10n.texts.kitBadgeCount(count, count) : ""

    CountBadge {
        id: badge
        objectName: "active-downloads-badge"
        count: badgeHolder.count
        darkContext: true
    }
}
