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
#include <QSignalSpy>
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

    // Why the speed slider's filled part does not run from the track's start
    // (its left, its right in a right-to-left layout) to the thumb's
    // centre; empty when it does.
    QString speedFillFault() const {
        QQuickItem *fill = item(QStringLiteral("slider-sheet-fill"));
        QQuickItem *thumb = item(QStringLiteral("slider-sheet-thumb"));
        if (!fill || !thumb) return QStringLiteral("no fill or thumb");
        const QRectF f = sceneRect(fill), track = sceneRect(fill->parentItem());
        const qreal centre = sceneRect(thumb).center().x();
        const bool fromStart = WindowKeys::rtl() ? std::abs(f.right() - track.right()) < 1 && std::abs(f.left() - centre) < 1.5
                                                 : std::abs(f.left() - track.left()) < 1 && std::abs(f.right() - centre) < 1.5;
        return fromStart ? QString()
                         : QStringLiteral("fill %1 on track %2, thumb centre %3")
                               .arg(QDebug::toString(f), QDebug::toString(track)).arg(centre);
    }

    // The page places its first focus: Play, or the section a person left
    // on it in an earlier case, as a page built again gives it back.
    bool pageTookTheFocus() {
        return waitFor([this] {
            return focused() && showsFocus() && (focusedIn("detail-play") || focusedIn("detailContent"));
        });
    }

    // Plays the episode of the row named `row` on the first series' page by
    // Tab and Enter.
    bool playEpisodeFromItsRow(const QString &language, QSize size, const QString &row) {
        if (!m_keys.start(language, size, QStringLiteral("/series/sr1"))) return false;
        if (!pageTookTheFocus()) return false;
        if (focused()->objectName() != row &&
            !m_keys.tabTo([&](QQuickItem *f) { return f->objectName() == row; }))
            return false;
        key(Qt::Key_Return);
        return waitFor([this] {
                   return demoPlayerOverlay().isOpen() && demoPlayback().isPlaying() &&
                          item(QStringLiteral("VideoPlayerSurface"));
               }) &&
               settle();
    }

    // Opens the player by keys from Play on the page at `location`.
    bool playFrom(const QString &language, QSize size, const QString &location) {
        if (!m_keys.start(language, size, location)) return false;
        if (!pageTookTheFocus()) return false;
        if (!focusedIn("detail-play") && !tabToName("detail-play")) return false;
        key(Qt::Key_Return);
        return waitFor([this] {
                   return demoPlayerOverlay().isOpen() && demoPlayback().isPlaying() &&
                          item(QStringLiteral("VideoPlayerSurface"));
               }) &&
               settle();
    }

    // Opens the full player by keys from Play on the page at `location`, by
    // way of the mini player when the play did not open it, and waits for
    // its body named `body`.
    bool openPlayer(const QString &language, QSize size, const QString &location, const char *body) {
        if (!m_keys.start(language, size, location)) return false;
        if (!pageTookTheFocus()) return false;
        if (!focusedIn("detail-play") && !tabToName("detail-play")) return false;
        key(Qt::Key_Return);
        if (!waitFor([] { return demoPlayback().isPlaying() && !demoPlayback().phase().pendingItem(); })) return false;
        if (!demoPlayerOverlay().isOpen()) {
            if (!settle() || !m_keys.pressUntil(
                                 [](QQuickItem *f) { return f->objectName() == QLatin1String("glass-mini-player-pill"); },
                                 Qt::Key_Backtab))
                return false;
            key(Qt::Key_Return);
        }
        return waitFor([&] { return demoPlayerOverlay().isOpen() && item(QString::fromLatin1(body)) && focusedIn("player-overlay"); }) &&
               settle();
    }
    bool onMiniPlayerPill() const {
        return focused() && focused()->objectName() == QLatin1String("glass-mini-player-pill") && showsFocus();
    }
    bool onTabBar() const {
        QQuickItem *bar = focused() ? named(focused(), "shell-tab-bar") : nullptr;
        return bar && bar->property("showCursor").toBool();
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

    // Right after the film opens, a key other than Space shows the chrome
    // and puts the focus on one of its controls, showing it; once the chrome
    // hid while the film plays on, the first key only shows it again, with
    // the focus back on the control it was on. The film never pauses.
    void keysRightAfterOpening_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("key");
        for (const char *language : {"en", "fa"}) {
            for (const QSize size : {QSize(1280, 800), QSize(560, 800)}) {
                const QByteArray where = QByteArray(language) + ", " + QByteArray::number(size.width());
                QTest::addRow("%s, Down", where.constData()) << language << size << int(Qt::Key_Down);
                QTest::addRow("%s, Tab", where.constData()) << language << size << int(Qt::Key_Tab);
                QTest::addRow("%s, Right", where.constData()) << language << size << int(Qt::Key_Right);
            }
        }
    }
    void keysRightAfterOpening() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QFETCH(int, key);
        QVERIFY2(playFrom(language, size, QStringLiteral("/movie/mv1")), where());
        const auto onAControl = [this] {
            return chromeShown() && focusedIn("video-controls-overlay") && showsFocus();
        };
        for (int i = 0; i < 2; ++i) {
            this->key(key);
            QVERIFY2(waitFor(onAControl), where());
        }
        QVERIFY2(demoPlayback().isPlaying(), "a key paused the film");
        QQuickItem *const last = focused();
        m_keys.keepScreenshot(QStringLiteral("film-first-keys"));
        QVERIFY2(waitFor([this] { return !chromeShown(); }), "the chrome stayed up while the film played");
        QVERIFY2(focusedIn("player-overlay"), where());
        this->key(key);
        QVERIFY2(waitFor([&] { return onAControl() && focused() == last; }), where());
        QVERIFY2(demoPlayback().isPlaying(), "a key paused the film");
    }

    // An episode played from its row on the series page: Escape closes the
    // player with the focus back on that row, showing it, in view.
    void closingComesBackToTheEpisodeRow_data() { WindowKeys::addLanguageRows(true); }
    void closingComesBackToTheEpisodeRow() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        const QString row = QStringLiteral("episode-sr1-s1e2");
        QVERIFY2(playEpisodeFromItsRow(language, size, row), where());
        QCOMPARE(demoPlayback().currentItem().id(), QStringLiteral("sr1-s1e2"));
        key(Qt::Key_Escape);
        QVERIFY2(waitFor([] { return !demoPlayerOverlay().isOpen(); }), where());
        const QRectF window(0, 0, m_window->width(), m_window->height());
        QVERIFY2(waitFor([&] {
                     return focused() && focused()->objectName() == row && showsFocus() &&
                            window.contains(sceneRect(focused()));
                 }),
                 where());
        m_keys.keepScreenshot(QStringLiteral("episode-row-back"));
    }

    // The mini player's close button pressed by key ends the session; the
    // focus goes into the page, where it was left there, showing it.
    void miniPlayerCloseLeavesFocusOnThePage_data() { WindowKeys::addLanguageRows(true); }
    void miniPlayerCloseLeavesFocusOnThePage() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QVERIFY2(playFrom(language, size, QStringLiteral("/movie/mv1")), where());
        key(Qt::Key_Escape);
        QVERIFY2(waitFor([this] { return !demoPlayerOverlay().isOpen() && focusedIn("detail-play"); }), where());
        // Back to the mini player, then on to its close button (shown on a
        // narrow window only while the mini player holds the focus).
        QVERIFY2(m_keys.pressUntil([](QQuickItem *f) { return f->objectName() == QLatin1String("glass-mini-player-pill"); },
                                   Qt::Key_Backtab),
                 where());
        QVERIFY2(m_keys.tabTo([](QQuickItem *f) { return f->objectName() == QLatin1String("glass-mini-player-close"); }),
                 where());
        key(Qt::Key_Return);
        QVERIFY2(waitFor([] { return !demoPlayback().hasStarted(); }), where());
        QVERIFY2(waitFor([this] { return focusedIn("shell-content") && showsFocus(); }), where());
        m_keys.keepScreenshot(QStringLiteral("mini-closed"));
    }

    // An episode between two others: the chrome's previous and next cards
    // hold both their lines, and stand clear of the title block above them.
    void episodeCardsHoldTheirLines_data() { WindowKeys::addLanguageRows(true); }
    void episodeCardsHoldTheirLines() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QVERIFY2(playEpisodeFromItsRow(language, size, QStringLiteral("episode-sr1-s1e2")), where());
        key(Qt::Key_Space);
        QVERIFY2(waitFor([this] { return !demoPlayback().isPlaying() && chromeShown(); }), where());
        QQuickItem *previous = item(QStringLiteral("episode-nav-previous"));
        QQuickItem *next = item(QStringLiteral("episode-nav-next"));
        QVERIFY2(previous && next, "an episode card is missing");
        const QQuickItem *block = item(QStringLiteral("video-title-line2"));
        QVERIFY(block);

        for (QQuickItem *card : {previous, next}) {
            auto *code = card->findChild<QQuickItem *>(QStringLiteral("episode-nav-code"));
            QVERIFY2(code && code->isVisible(), "a card has no code line");
            const QRectF c = sceneRect(card);
            QVERIFY2(sceneRect(code).bottom() <= c.bottom() + 0.5,
                     qPrintable(QStringLiteral("%1: the code line %2 runs past the card %3")
                                    .arg(card->objectName(), QDebug::toString(sceneRect(code)), QDebug::toString(c))));
            QVERIFY2(sceneRect(block).bottom() + 8 <= c.top() + 0.5,
                     qPrintable(QStringLiteral("%1 at %2 touches the title's second line at %3")
                                    .arg(card->objectName(), QDebug::toString(c), QDebug::toString(sceneRect(block)))));
        }
        m_keys.keepScreenshot(QStringLiteral("episode-cards"));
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
        // The speed slider holds the focus and shows the kit's ring; its
        // filled part runs from the start of the track (its right in
        // Persian) to the thumb, and grows as the arrow toward the end
        // raises the speed.
        QVERIFY2(waitFor([this] { return focused()->objectName() == QLatin1String("slider-sheet-slider") && showsFocus(); }),
                 where());
        QString fault;
        QVERIFY2(waitFor([&] { return (fault = speedFillFault()).isEmpty(); }), qPrintable(fault));
        const double speed = demoPlayback().speed();
        const qreal filled = item(QStringLiteral("slider-sheet-fill"))->width();
        const int towardTheEnd = m_keys.rtl() ? Qt::Key_Left : Qt::Key_Right;
        key(towardTheEnd);
        QVERIFY2(waitFor([&] { return demoPlayback().speed() > speed; }), where());
        QVERIFY2(waitFor([&] { return (fault = speedFillFault()).isEmpty(); }), qPrintable(fault));
        QVERIFY(item(QStringLiteral("slider-sheet-fill"))->width() > filled + 1);
        // The title at the start, the speed at the end, apart.
        const QRectF title = sceneRect(item(QStringLiteral("slider-sheet-title")));
        const QRectF value = sceneRect(item(QStringLiteral("slider-sheet-value")));
        QVERIFY2(m_keys.rtl() ? title.left() > value.right() : title.right() < value.left(),
                 qPrintable(QDebug::toString(title) + QDebug::toString(value)));
        QVERIFY(waitForFrames(m_window, 30));
        m_keys.keepScreenshot(QStringLiteral("film-speed-sheet"));
        key(towardTheEnd == Qt::Key_Left ? Qt::Key_Right : Qt::Key_Left);
        QVERIFY2(waitFor([&] { return qFuzzyCompare(demoPlayback().speed(), speed); }), where());
        key(Qt::Key_Escape);
        QVERIFY2(waitFor([this] { return !item(QStringLiteral("app-sheet")); }), where());
        QVERIFY2(waitFor([this] { return focusedIn("player-bar-overflow") && showsFocus() && chromeShown(); }), where());
    }

    // The full player's top bar on a narrow window: from the collapse
    // button (a song) or the bookmark (a film), left and right walk the
    // bar's buttons, stop at its ends and never leave it: nothing seeks and
    // the seek bar is not reached. Down reaches the seek bar and up comes
    // back to the bar.
    void topBarKeepsLeftAndRight_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("start");
        for (const char *language : {"en", "fa"}) {
            QTest::addRow("%s, song, collapse", language)
                << language << "/track/sg1" << "audio-player-body" << "player-bar-leading";
            QTest::addRow("%s, film, bookmark", language)
                << language << "/movie/mv1" << "VideoPlayerSurface" << "player-bar-library";
        }
    }
    void topBarKeepsLeftAndRight() {
        QFETCH(QString, language);
        QFETCH(QString, location);
        QFETCH(QString, body);
        QFETCH(QString, start);
        QVERIFY2(openPlayer(language, QSize(560, 800), location, body.toLatin1().constData()), where());
        key(Qt::Key_Space);
        QVERIFY2(waitFor([] { return !demoPlayback().isPlaying(); }), where());
        QVERIFY2(tabToName(start.toLatin1().constData()), where());
        QVERIFY2(waitFor([this] { return showsFocus(); }), where());
        QSignalSpy seeks(&demoPlayback(), &PlaybackController::seekCommitted);
        const auto onTheBar = [this] {
            return focused() && focused()->objectName().startsWith(QLatin1String("player-bar-")) && showsFocus();
        };
        // Each way past the end: every press stays on a button of the bar.
        QSet<QQuickItem *> walked;
        for (const int arrow : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Left}) {
            for (int i = 0; i < 8; ++i) {
                key(arrow);
                QVERIFY(settle());
                QVERIFY2(onTheBar(), where());
                walked.insert(focused());
            }
            // At the end of the bar that way.
            const qreal x = sceneRect(focused()).center().x();
            for (QQuickItem *other : std::as_const(walked))
                QVERIFY2(arrow == Qt::Key_Left ? sceneRect(other).center().x() >= x : sceneRect(other).center().x() <= x,
                         where());
        }
        QVERIFY2(walked.size() > 1, where());
        QVERIFY2(!demoPlayback().seekDebouncer().hasPendingSeek() && seeks.isEmpty(), "an arrow on the bar seeked");
        m_keys.keepScreenshot(QStringLiteral("top-bar-") + body);
        key(Qt::Key_Down);
        QVERIFY2(waitFor([this] { return focused() && focused()->findChild<QQuickItem *>(QStringLiteral("seek-bar-track")); }),
                 where());
        key(Qt::Key_Up);
        QVERIFY2(waitFor(onTheBar), where());
    }

    // On a narrow window the mini player is a row of the dock above the tab
    // bar. Escape out of the full player opened from it leaves the ring on
    // its pill; down reaches the tab bar, up from there comes back to the
    // pill, up from the pill enters the page, down through the page comes
    // back to it, and the arrow away from its buttons leaves it too.
    void miniPlayerIsARowOfTheDock_data() {
        QTest::addColumn<QString>("language");
        QTest::newRow("English, narrow") << "en";
        QTest::newRow("Persian, narrow") << "fa";
    }
    void miniPlayerIsARowOfTheDock() {
        QFETCH(QString, language);
        QVERIFY2(playFrom(language, QSize(560, 800), QStringLiteral("/movie/mv1")), where());
        key(Qt::Key_Escape);
        QVERIFY2(waitFor([this] { return !demoPlayerOverlay().isOpen() && focusedIn("detail-play"); }), where());
        QVERIFY2(m_keys.pressUntil([](QQuickItem *f) { return f->objectName() == QLatin1String("glass-mini-player-pill"); },
                                   Qt::Key_Backtab),
                 where());
        key(Qt::Key_Return);
        QVERIFY2(waitFor([this] { return demoPlayerOverlay().isOpen() && focusedIn("player-overlay"); }), where());
        key(Qt::Key_Escape);
        QVERIFY2(waitFor([this] { return !demoPlayerOverlay().isOpen() && onMiniPlayerPill(); }), where());

        key(Qt::Key_Down);
        QVERIFY2(waitFor([this] { return onTabBar(); }), where());
        key(Qt::Key_Up);
        QVERIFY2(waitFor([this] { return onMiniPlayerPill(); }), where());
        m_keys.keepScreenshot(QStringLiteral("mini-from-tab-bar"));
        key(Qt::Key_Up);
        QVERIFY2(waitFor([this] { return focusedIn("shell-content") && showsFocus(); }), where());

        // Down through the page reaches the pill before the tab bar.
        QVERIFY2(m_keys.pressUntil([](QQuickItem *f) {
                     return f->objectName() == QLatin1String("glass-mini-player-pill") || named(f, "shell-tab-bar");
                 }, Qt::Key_Down),
                 where());
        QVERIFY2(onMiniPlayerPill(), where());
        key(m_keys.rtl() ? Qt::Key_Right : Qt::Key_Left);
        QVERIFY2(waitFor([this] { return focused() && !named(focused(), "glass-mini-player") && showsFocus(); }), where());
        m_keys.keepScreenshot(QStringLiteral("mini-left-behind"));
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
