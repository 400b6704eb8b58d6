// The full player over a film and a series episode by keys alone on the real
// root window (Main.qml with the shell), real libmpv playing the generated
// sample media: the chrome hides after its idle time with focus kept in the
// player, a key brings it back with focus where it was, Space pauses, the
// arrows seek, a sheet opened from the chrome gives focus back, the episode
// buttons move between episodes with focus kept, and Escape leaves with
// focus on what opened the player. English and Persian, wide and narrow.

#include "app/app_fonts.h"
#include "core/focus/input_modality.h"
#include "core/l10n/app_language.h"
#include "core/navigation/history_service.h"
#include "core/navigation/router.h"
#include "core/playback/control/playback_controller.h"
#include "core/playback/control/playback_defaults.h"
#include "core/playback/session/player_overlay_controller.h"
#include "core/widgets/chrome/chrome_ports.h"
#include "core/widgets/modals/modal_controller.h"
#include "features/auth/auth_controller.h"
#include "app_window_rig.h"
#include "support/qml_warning_guard.h"
#include "support/test_env.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest/QtTest>

#include <chrono>
#include <clocale>
#include <memory>

Q_IMPORT_QML_PLUGIN(VelnoriaPlugin)
Q_IMPORT_QML_PLUGIN(Velnoria_CorePlugin)

using namespace vel;
using namespace vel::test;

namespace {
qint64 positionMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(demoPlayback().position()).count();
}
} // namespace

class TestKeyboardPlayer : public QObject, public KeyedWindowFixture {
    Q_OBJECT

    // The chrome is up (drawn and taking input).
    bool chromeShown() const {
        QQuickItem *chrome = item(QStringLiteral("video-controls-overlay"));
        return chrome && chrome->isEnabled() && chrome->opacity() > 0.99;
    }
    bool showsFocus() const { return test::showsFocus(focused()); }

    // Opens the player by keys from Play on the page at `location`.
    bool playFrom(const QString &language, QSize size, const QString &location) {
        if (!m_keys.start(language, size, location)) return false;
        if (!tabToName("detail-play")) return false;
        key(Qt::Key_Return);
        return waitFor([] { return demoPlayerOverlay().isOpen() && demoPlayback().isPlaying(); }) && settle();
    }

private slots:
    void initTestCase() {
        loadAppFonts();
        useRealPlaybackEngine();
        playbackDefaults().realEngineAudioOutput = QStringLiteral("null");
        // A member: a guest's Play on a film only says the profile could not be checked.
        static AuthSessionPort session(demoAuthController());
        chrome::installSessionPort(&session);
        QVERIFY2(openWindow(), "the app window did not open, show, take the keys and draw");
        QVERIFY(waitForOrThrow(demoAuthController().login(QStringLiteral("keys@example.com"), QStringLiteral("keys-pass-1"))));
    }

    void cleanupTestCase() {
        demoPlayerOverlay().close();
        demoPlayback().closeSession();
        if (demoAuthController().signedIn()) waitForOrThrow(demoAuthController().logout(false));
        closeWindow();
        chrome::installSessionPort(nullptr);
        appLanguage().setCode(QStringLiteral("en"));
    }

    void init() { m_guard->clear(); }
    // A failed run leaves nothing open for the next one.
    void cleanup() {
        for (int i = 0; i < 5 && ModalController::instance().dismissTop(); ++i) {}
        demoPlayerOverlay().close();
        demoPlayback().closeSession();
        settle();
        QVERIFY2(m_guard->warnings().isEmpty(), qPrintable(QStringLiteral("QML warnings:\n") + m_guard->report()));
    }

    // A film: the chrome shows with focus in it and hides after its idle
    // time with focus kept in the player; a key shows it again with focus
    // on the control it left. Space pauses, an arrow seeks, Escape leaves
    // with focus on Play.
    void filmChromeByKeys_data() { WindowKeys::addLanguageRows(true); }
    void filmChromeByKeys() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QVERIFY2(playFrom(language, size, QStringLiteral("/movie/mv1")), where());
        QVERIFY2(waitFor([this] { return chromeShown() && focusedIn("video-controls-overlay"); }), where());
        QQuickItem *control = focused();
        QVERIFY2(waitFor([this] { return !chromeShown(); }), "the chrome stayed up while the film played");
        QVERIFY2(focusedIn("VideoPlayerSurface") && !focusedIn("video-controls-overlay"), where());
        key(Qt::Key_Down);
        QVERIFY2(waitFor([&] { return chromeShown() && focused() == control; }), where());

        key(Qt::Key_Space);
        QVERIFY2(waitFor([] { return !demoPlayback().isPlaying(); }), where());
        QVERIFY(settle());
        QVERIFY2(chromeShown(), "the chrome hid while paused");
        // Tab walks the chrome's controls, each showing its focus, and
        // never leaves the player.
        for (int i = 0; i < 4; ++i) {
            key(Qt::Key_Tab);
            QVERIFY(settle());
            QVERIFY2(focusedIn("video-controls-overlay") && showsFocus(), where());
        }
        m_keys.keepScreenshot(QStringLiteral("film-chrome"));
        const qint64 before = positionMs();
        key(Qt::Key_Right);
        QVERIFY2(waitFor([&] { return positionMs() > before + 1000; }), where());
        QVERIFY2(focusedIn("player-overlay"), where());

        key(Qt::Key_Escape);
        QVERIFY2(waitFor([] { return !demoPlayerOverlay().isOpen(); }), where());
        QVERIFY2(waitFor([this] { return focusedIn("detail-play"); }), where());
    }

    // A sheet opened from the chrome while the film plays holds the focus;
    // when it closes after the chrome hid meanwhile, focus is still in the
    // player, and the next key brings the chrome back with focus in it.
    void sheetClosedAfterTheChromeHid_data() { WindowKeys::addLanguageRows(true); }
    void sheetClosedAfterTheChromeHid() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QVERIFY2(playFrom(language, size, QStringLiteral("/movie/mv1")), where());
        QVERIFY2(waitFor([this] { return chromeShown() && focusedIn("video-controls-overlay"); }), where());
        QVERIFY2(tabToName("player-bar-overflow"), where());
        key(Qt::Key_Return);
        QVERIFY2(waitFor([this] { return focusedIn("player-overflow-menu"); }), where());
        QVERIFY2(tabToName("player-menu-speed"), where());
        key(Qt::Key_Return);
        QVERIFY2(waitFor([this] { return focusedIn("app-sheet"); }), where());
        QVERIFY2(waitFor([this] { return !chromeShown() || !demoPlayback().isPlaying(); }), where());
        key(Qt::Key_Escape);
        QVERIFY2(waitFor([this] { return !item(QStringLiteral("app-sheet")); }), where());
        QVERIFY(settle());
        QVERIFY2(focusedIn("player-overlay"), where());
        key(Qt::Key_Down);
        QVERIFY2(waitFor([this] { return chromeShown() && focusedIn("video-controls-overlay") && showsFocus(); }), where());
    }

    // A series episode: the next-episode button plays the next one and
    // focus stays on a control of the player that shows it; the previous
    // one goes back.
    void episodeButtonsKeepFocus_data() { WindowKeys::addLanguageRows(false); }
    void episodeButtonsKeepFocus() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QVERIFY2(playFrom(language, size, QStringLiteral("/series/sr1")), where());
        const QString first = demoPlayback().currentItem().id();
        key(Qt::Key_Space);
        QVERIFY2(waitFor([] { return !demoPlayback().isPlaying(); }), where());
        QVERIFY2(waitFor([this] { return chromeShown(); }), where());
        QVERIFY2(tabToName("transport-next"), where());
        key(Qt::Key_Return);
        QVERIFY2(waitFor([&] { return demoPlayback().currentItem().id() != first && demoPlayback().isPlaying(); }), where());
        QVERIFY2(waitFor([this] { return chromeShown() && focusedIn("video-controls-overlay") && showsFocus(); }), where());
        key(Qt::Key_Space);
        QVERIFY2(waitFor([] { return !demoPlayback().isPlaying(); }), where());
        QVERIFY2(tabToName("transport-previous"), where());
        key(Qt::Key_Return);
        QVERIFY2(waitFor([&] { return demoPlayback().currentItem().id() == first; }), where());
        QVERIFY2(waitFor([this] { return focusedIn("video-controls-overlay") && showsFocus(); }), where());
        m_keys.keepScreenshot(QStringLiteral("episode-previous"));
    }
};

VEL_KEYED_WINDOW_TEST_MAIN(TestKeyboardPlayer)

#include "tst_keyboard_player.moc"
