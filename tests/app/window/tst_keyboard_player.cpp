// The full player over a film and a series episode by keys alone on the real
// root window (Main.qml with the shell), real libmpv playing the generated
// sample media: the chrome hides after its idle time with focus kept in the
// player, Space pauses and Tab walks the chrome, subtitles go on and off by
// Enter, a sheet opened from the
// chrome gives focus back, the episode
// buttons move between episodes with focus kept, and Escape leaves with
// focus on what opened the player. English and Persian, wide and narrow.

#include "app/app_fonts.h"
#include "app/bootstrap/port_wiring.h"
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
#include "member_window_fixture.h"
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

class TestKeyboardPlayer : public QObject, public MemberWindowFixture {
    Q_OBJECT

    // The chrome is up (drawn and taking input).
    bool chromeShown() const {
        QQuickItem *chrome = item(QStringLiteral("video-controls-overlay"));
        return chrome && chrome->isEnabled() && chrome->opacity() > 0.99;
    }
    bool showsFocus() const { return test::showsFocus(focused()); }
    // On a control of the chrome, showing it, while the chrome is up; on the
    // player once it hid again (the episode plays on).
    bool focusKeptInThePlayer() {
        return waitFor([this] {
            return chromeShown() ? focusedIn("video-controls-overlay") && showsFocus() : focusedIn("player-overlay");
        });
    }

    // Opens the player by keys from Play on the page at `location`.
    bool playFrom(const QString &language, QSize size, const QString &location) {
        if (!m_keys.start(language, size, location)) return false;
        // The page's first focus is its Play button.
        if (!waitFor([this] { return focusedIn("detail-play"); })) return false;
        key(Qt::Key_Return);
        return waitFor([] { return demoPlayerOverlay().isOpen() && demoPlayback().isPlaying(); }) && settle();
    }

private slots:
    void initTestCase() {
        // A member: a guest's Play on a film only says the profile could not be checked.
        QVERIFY2(openMemberWindow(true), "the app window did not open, show, take the keys and draw");
        QVERIFY(signIn());
    }
    void cleanupTestCase() { closeMemberWindow(); }

    void init() { m_guard->clear(); }
    // A failed run leaves nothing open for the next one.
    void cleanup() {
        closePlayer();
        settle();
        QVERIFY2(warningsReport().isEmpty(), qPrintable(warningsReport()));
    }

    // A film (the sample is 10 s long): the chrome hides soon after playback
    // starts with the focus kept in the player. Space pauses and the chrome
    // stays up; Tab goes into it and walks its controls, each showing its
    // focus, never leaving the player; the subtitles button switches them.
    // Escape leaves with focus on Play.
    void filmChromeByKeys_data() { WindowKeys::addLanguageRows(true); }
    void filmChromeByKeys() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QVERIFY2(playFrom(language, size, QStringLiteral("/movie/mv1")), where());
        QVERIFY2(waitFor([this] { return !chromeShown(); }), "the chrome stayed up while the film played");
        QVERIFY2(focusedIn("player-overlay"), where());
        key(Qt::Key_Space);
        QVERIFY2(waitFor([] { return !demoPlayback().isPlaying(); }), where());
        QVERIFY2(waitFor([this] { return chromeShown(); }), "the chrome did not show while paused");
        for (int i = 0; i < 4; ++i) {
            key(Qt::Key_Tab);
            QVERIFY(settle());
            QVERIFY2(focusedIn("video-controls-overlay") && showsFocus(), where());
        }
        m_keys.keepScreenshot(QStringLiteral("film-chrome"));
        QVERIFY2(chromeShown(), "the chrome hid while paused");
        // The film carries subtitles: Enter on their button turns them on
        // and off, the focus staying on it.
        QVERIFY2(tabToName("player-bar-subtitles"), where());
        const bool on = focused()->property("selected").toBool();
        for (const bool want : {!on, on}) {
            key(Qt::Key_Return);
            QVERIFY2(waitFor([&] {
                         return focusedIn("player-bar-subtitles") && focused()->property("selected").toBool() == want &&
                                showsFocus();
                     }),
                     where());
        }
        key(Qt::Key_Escape);
        QVERIFY2(waitFor([] { return !demoPlayerOverlay().isOpen(); }), where());
        QVERIFY2(waitFor([this] { return focusedIn("detail-play"); }), where());
    }

    // A sheet opened from the chrome's overflow menu holds the focus, and
    // Escape gives it back to the chrome's menu button, the chrome still up.
    void sheetFromTheChromeGivesFocusBack_data() { WindowKeys::addLanguageRows(true); }
    void sheetFromTheChromeGivesFocusBack() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QVERIFY2(playFrom(language, size, QStringLiteral("/movie/mv1")), where());
        key(Qt::Key_Space);
        QVERIFY2(waitFor([] { return !demoPlayback().isPlaying(); }), where());
        QVERIFY2(waitFor([this] { return chromeShown(); }), where());
        QVERIFY2(tabToName("player-bar-overflow"), where());
        key(Qt::Key_Return);
        // The menu's first row that does something takes the focus.
        QVERIFY2(waitFor([this] {
                     return focused() && focused()->objectName().startsWith(QLatin1String("player-menu-"));
                 }),
                 where());
        QVERIFY2(tabToName("player-menu-speed"), where());
        key(Qt::Key_Return);
        QVERIFY2(waitFor([this] { return focusedIn("app-sheet"); }), where());
        m_keys.keepScreenshot(QStringLiteral("film-speed-sheet"));
        key(Qt::Key_Escape);
        QVERIFY2(waitFor([this] { return !item(QStringLiteral("app-sheet")); }), where());
        QVERIFY2(waitFor([this] { return focusedIn("player-bar-overflow") && showsFocus() && chromeShown(); }), where());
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
        QVERIFY2(focusKeptInThePlayer(), where());
        key(Qt::Key_Space);
        QVERIFY2(waitFor([] { return !demoPlayback().isPlaying(); }), where());
        QVERIFY2(tabToName("transport-previous"), where());
        key(Qt::Key_Return);
        QVERIFY2(waitFor([&] { return demoPlayback().currentItem().id() == first; }), where());
        QVERIFY2(focusKeptInThePlayer(), where());
        m_keys.keepScreenshot(QStringLiteral("episode-previous"));
    }
};

VEL_KEYED_WINDOW_TEST_MAIN(TestKeyboardPlayer)

#include "tst_keyboard_player.moc"
