import QtQuick
import QtTest
import Velnoria.Core

// The navigation and platform singletons as QML sees them.
Item {
    id: scene
    Text { id: routeLabel; text: Router.routeName + ":" + (Router.params.id || "") }

    TestCase {
        name: "NavigationSingletons"

        function cleanup() { Navigation.go("/") }

        function test_routerBindingsFollowTheLocation() {
            Navigation.go("/album/" + Router.encodeSegment("a/b"))
            compare(Router.routeName, "albumDetail")
            compare(routeLabel.text, "albumDetail:a/b")
            Navigation.go("/explore?tab=" + encodeURIComponent("new & hot"))
            compare(Router.query.tab, "new & hot")
            compare(Navigation.parentLocationOf("/library/playlist/1"), "/library")
            verify(Navigation.isStandaloneRoute("/settings/playback"))
            verify(!Navigation.isStandaloneRoute("/settingsx"))
        }

        function test_scrollBucket() {
            const bucket = Navigation.scrollBucketFor("/qml-bucket")
            bucket.setOffset("list", 42)
            compare(Navigation.scrollBucketFor("/qml-bucket").offset("list"), 42)
        }

        function test_platformFromQml() {
            verify(!Platform.hasPush)
            verify(Platform.hasShareAnalyticsSetting)
            compare(Platform.unavailableReason(PlatformEnums.DownloadsQuality), "")
            compare(Platform.unavailableReason(PlatformEnums.NotificationsPush),
                    "Not available on this platform — push notifications are not supported here.")
            verify(!Platform.openExternal("file:///etc/passwd"))
            compare(Platform.safeAreaTop, 0)
            compare(HistoryService.lastMove, HistoryEnums.None)
            verify(HistoryEnums.Back !== undefined && HistoryEnums.Back !== HistoryEnums.Push)
        }
    }
}
