/*
 * Drives a fullscreen port over a real QWindow and checks that the window's visibility,
 * isFullscreen() and the fullscreenChanged signal agree. The port reaches its window through a
 * callable, so a test can also hand it none. The last slot installs the process-wide port and
 * first expects it to be unsupported, so no earlier slot may install one.
 */
#include "core/platform/platform_ports.h"
#include "core/platform/ui/window_fullscreen_port.h"
#include "support/test_env.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QWindow>

using namespace vel;

class TestWindowFullscreenPort : public QObject {
    Q_OBJECT

private slots:
    void togglesTheWindowAndRestoresItsState_data() {
        QTest::addColumn<bool>("maximised");
        QTest::newRow("windowed") << false;
        QTest::newRow("maximised") << true;
    }
    void togglesTheWindowAndRestoresItsState() {
        QFETCH(bool, maximised);
        QWindow window;
        window.resize(300, 200);
        if (maximised) {
            window.showMaximized();
        } else {
            window.show();
        }
        // Read back from the window, since leaving fullscreen must return to this state, maximised
        // or windowed.
        const QWindow::Visibility before = window.visibility();
        WindowFullscreenPort port([&window] { return &window; });
        QVERIFY(port.isSupported());
        QVERIFY(!port.isFullscreen());
        QSignalSpy changed(&port, &FullscreenPort::fullscreenChanged);
        port.toggle();
        QTRY_COMPARE(window.visibility(), QWindow::FullScreen);
        QVERIFY(port.isFullscreen());
        QTRY_COMPARE(changed.count(), 1);
        // Must emit no signal: the count is 1 here and has to be exactly 2 after the next toggle.
        port.setFullscreen(true); // already there: nothing
        port.toggle();
        QTRY_COMPARE(window.visibility(), before);
        QVERIFY(!port.isFullscreen());
        QTRY_COMPARE(changed.count(), 2);
    }

    void leavingThroughTheWindowManagerIsReported() {
        QWindow window;
        window.show();
        WindowFullscreenPort port([&window] { return &window; });
        QVERIFY(!port.isFullscreen());
        QSignalSpy changed(&port, &FullscreenPort::fullscreenChanged);
        // Goes past the port, so the count rises only if the port follows the window itself.
        window.showFullScreen();
        QTRY_COMPARE(changed.count(), 1);
        window.showNormal();
        QTRY_COMPARE(changed.count(), 2);
        QVERIFY(!port.isFullscreen());
    }

    void withoutAWindowNothingHappens() {
        WindowFullscreenPort port([] { return static_cast<QWindow *>(nullptr); });
        port.setFullscreen(true);
        QVERIFY(!port.isFullscreen());
    }

    void installMakesItTheProcessWidePort() {
        QVERIFY(!fullscreenPort().isSupported());
        installWindowFullscreenPort();
        QVERIFY(fullscreenPort().isSupported());
        QVERIFY(PlatformPorts::instance().fullscreenSupported());
    }
};

VEL_TEST_MAIN_GUI(TestWindowFullscreenPort)
#include "tst_window_fullscreen_port.moc"
