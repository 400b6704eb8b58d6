// Lists that are built again or reopened come back at the row last focused,
// by keys alone on the real root window (Main.qml with the shell), real
// libmpv playing the generated sample media: the player's episode picker and
// Up Next sheets reopened, the lyrics panel after the player was closed and
// opened again (its line showing the kit's focus frame), a detail page's
// related list on the page built again, an artist's popular tracks entered
// again from below and a release chip rebuilt by its own choice (the chosen
// chip pressed again changing nothing). English and Persian. The sleep timer
// sheet's tick follows the timer while it is up.

#include "app/app_fonts.h"
#include "app/bootstrap/port_wiring.h"
#include "core/playback/control/playback_controller.h"
#include "core/playback/control/playback_defaults.h"
#include "core/playback/session/player_overlay_controller.h"
#include "core/widgets/chrome/chrome_ports.h"
#include "core/widgets/modals/modal_controller.h"
#include "features/auth/auth_controller.h"
#include "member_window_fixture.h"

#include <QQuickItem>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest/QtTest>

Q_IMPORT_QML_PLUGIN(VelnoriaPlugin)
Q_IMPORT_QML_PLUGIN(Velnoria_CorePlugin)

using namespace vel;
using namespace vel::test;

class TestKeyboardLists : public QObject, public MemberWindowFixture {
    Q_OBJECT

    // The key of the section item holding focus, "" off one.
    QString rowKey() const {
        SectionItemMarker *marker = focused() ? SectionItemMarker::markerOf(focused()) : nullptr;
        return marker ? marker->itemKey() : QString();
    }
    bool showsFocus() const { return test::showsFocus(focused()); }
    bool chromeShown() const {
        QQuickItem *chrome = item(QStringLiteral("video-controls-overlay"));
        return chrome && chrome->isEnabled() && chrome->opacity() > 0.99;
    }

    // Plays the page's item by Enter on its Play button; the full player is
    // opened, from the mini player when the play did not open it.
    bool playFrom(const QString &language, QSize size, const QString &location) {
        if (!m_keys.start(language, size, location)) return false;
        if (!m_keys.tabTo([](QQuickItem *f) { return f->objectName() == QLatin1String("detail-play"); })) return false;
        key(Qt::Key_Return);
        if (!waitFor([] { return demoPlayback().hasStarted() && !demoPlayback().phase().pendingItem(); })) return false;
        settle();
        if (!demoPlayerOverlay().isOpen() && !openFromTheMiniPlayer()) return false;
        return waitFor([this] { return focusedIn("player-overlay"); }) && settle();
    }
    bool openFromTheMiniPlayer() {
        if (!m_keys.pressUntil([](QQuickItem *f) { return f->objectName() == QLatin1String("glass-mini-player-pill"); },
                               Qt::Key_Backtab))
            return false;
        key(Qt::Key_Return);
        return waitFor([] { return demoPlayerOverlay().isOpen(); });
    }
    // Opens a sheet from the player's bar button `button` and waits for a
    // row of the section `section` to hold focus.
    bool openSheet(const char *button, const QString &section) {
        if (!tabToName(button)) return false;
        key(Qt::Key_Return);
        return waitFor([&] { return focusedIn("app-sheet") && inSection(section) && !rowKey().isEmpty(); }) && settle();
    }
    // The focused row shows the kit's frame whole: in its own row of the
    // list (no neighbour drawn over it) and inside every view that clips it.
    QString ringNotWhole() const {
        QQuickItem *f = focused();
        auto *frame = f ? f->findChild<QQuickItem *>(QStringLiteral("focusFrame")) : nullptr;
        if (!frame || !frame->isVisible() || frame->opacity() < 0.99) return QStringLiteral("no frame shown");
        const QRectF ring = sceneRect(frame).adjusted(0.5, 0.5, -0.5, -0.5);
        for (QQuickItem *p = frame->parentItem(); p; p = p->parentItem()) {
            QQuickItem *view = p->parentItem() ? p->parentItem()->parentItem() : nullptr;
            if (view && view->inherits("QQuickListView") && !sceneRect(p).contains(ring))
                return QStringLiteral("the frame %1 spills out of its row %2")
                    .arg(QDebug::toString(ring), QDebug::toString(sceneRect(p)));
            if (p->clip() && !sceneRect(p).contains(ring))
                return QStringLiteral("the frame %1 is cut by %2").arg(QDebug::toString(ring), QDebug::toString(sceneRect(p)));
        }
        return {};
    }
    bool inSection(const QString &prefix) const {
        for (QQuickItem *p = focused(); p; p = p->parentItem())
            if (SectionFocusArea::isSection(p) && p->objectName().startsWith(prefix)) return true;
        return false;
    }

private slots:
    void initTestCase() {
        QVERIFY2(openMemberWindow(true), "the app window did not open, show, take the keys and draw");
        QVERIFY(signIn());
    }
    void cleanupTestCase() { closeMemberWindow(); }

    void init() { m_guard->clear(); }
    void cleanup() {
        demoPlayback().cancelSleepTimer();
        closePlayer();
        settle();
        QVERIFY2(warningsReport().isEmpty(), qPrintable(warningsReport()));
    }

    // The episode picker of a series and the Up Next of an album: a row
    // moved to by Down, the sheet closed by Escape and opened again, and
    // focus is back on that row, showing it.
    void sheetsReopenAtTheRowLeft_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("section");
        for (const char *language : {"en", "fa"}) {
            QTest::addRow("%s, episodes", language) << language << "/series/sr1" << "player-bar-episodes" << "episode-picker-s";
            QTest::addRow("%s, up next", language) << language << "/album/al1" << "player-bar-up-next" << "up-next-sheet";
        }
    }
    void sheetsReopenAtTheRowLeft() {
        QFETCH(QString, language);
        QFETCH(QString, location);
        QFETCH(QString, button);
        QFETCH(QString, section);
        const QByteArray name = button.toLatin1();
        QVERIFY2(playFrom(language, QSize(1280, 800), location), where());
        if (location.startsWith(QLatin1String("/series"))) {
            key(Qt::Key_Space);
            QVERIFY2(waitFor([] { return !demoPlayback().isPlaying(); }), where());
            QVERIFY2(waitFor([this] { return chromeShown(); }), where());
        }
        QVERIFY2(openSheet(name.constData(), section), where());
        const QString first = rowKey();
        key(Qt::Key_Down);
        QVERIFY2(waitFor([&] { return !rowKey().isEmpty() && rowKey() != first && showsFocus(); }), where());
        const QString left = rowKey();
        QVERIFY2(waitFor([this] { return ringNotWhole().isEmpty(); }), qPrintable(ringNotWhole()));
        m_keys.keepScreenshot(QStringLiteral("sheet-row-") + button);
        key(Qt::Key_Escape);
        QVERIFY2(waitFor([this] { return !item(QStringLiteral("app-sheet")); }), where());
        QVERIFY2(waitFor([&] { return focusedIn(name.constData()); }), where());
        key(Qt::Key_Return);
        QVERIFY2(waitFor([&] { return focusedIn("app-sheet") && inSection(section) && !rowKey().isEmpty(); }), where());
        QVERIFY(settle());
        QVERIFY2(rowKey() == left && showsFocus(), where());
    }

    // Up Next's rows, Latin titles in a Persian layout too, stand where the
    // reader starts: at the right in Persian, beside where focus comes in.
    void upNextTitlesStandAtTheStart_data() {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << "en";
        QTest::newRow("Persian") << "fa";
    }
    void upNextTitlesStandAtTheStart() {
        QFETCH(QString, language);
        QVERIFY2(playFrom(language, QSize(1280, 800), QStringLiteral("/album/al1")), where());
        QVERIFY2(openSheet("player-bar-up-next", QStringLiteral("up-next-sheet")), where());
        // The row focused (the one left there by an earlier walk, or the first).
        QString text;
        for (const MediaItem &upcoming : demoPlayback().upcomingQueue())
            if (upcoming.id() == rowKey()) text = upcoming.title();
        QQuickItem *title = nullptr;
        for (QQuickItem *t : focused()->findChildren<QQuickItem *>())
            if (t->inherits("QQuickText") && t->property("text").toString() == text) title = t;
        QVERIFY2(title, qPrintable(text));
        QVERIFY2(!text.isEmpty() && text.front().script() == QChar::Script_Latin, qPrintable(text));
        const QRectF row = sceneRect(focused());
        const QRectF line = sceneRect(title);
        // The words, not only the box, sit at the start of the row.
        const qreal painted = title->property("contentWidth").toReal();
        QVERIFY2(painted > 0 && painted < line.width(), qPrintable(text));
        const bool rtl = language == QLatin1String("fa");
        const qreal wordsLeft = rtl ? line.right() - painted : line.left();
        const qreal startGap = rtl ? row.right() - (wordsLeft + painted) : wordsLeft - row.left();
        QVERIFY2(startGap < 40, qPrintable(QStringLiteral("\"%1\" stands %2 from the row's start").arg(text).arg(startGap)));
        QCOMPARE(title->property("effectiveHorizontalAlignment").toInt(), int(rtl ? Qt::AlignRight : Qt::AlignLeft));
        m_keys.keepScreenshot(QStringLiteral("up-next-titles"));
    }

    // The sleep timer from the audio player's menu by keys: the sheet opens
    // on the ticked row, Down and Enter start that timer and close it;
    // opened again it is on that row, Down stops on the last row, and a
    // timer stopped elsewhere moves the tick to Off at once, the keys
    // staying on the row they were on.
    void sleepTimerTickFollowsTheTimer_data() {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << "en";
        QTest::newRow("Persian") << "fa";
    }
    void sleepTimerTickFollowsTheTimer() {
        QFETCH(QString, language);
        QVERIFY2(playFrom(language, QSize(1280, 800), QStringLiteral("/album/al1")), where());
        const auto open = [this] {
            if (!tabToName("player-bar-overflow")) return false;
            key(Qt::Key_Return);
            if (!waitFor([this] {
                    return focused() && focused()->objectName().startsWith(QLatin1String("player-menu-"));
                }))
                return false;
            if (!tabToName("player-menu-sleep-timer")) return false;
            key(Qt::Key_Return);
            return waitFor([this] { return focusedIn("sleep-timer-sheet") && showsFocus(); }) && settle();
        };
        // The minutes of the ticked rows.
        const auto ticked = [this] {
            QList<int> out;
            for (const int m : {0, 15, 30, 45, 60}) {
                QQuickItem *row = item(QStringLiteral("sleep-timer-%1").arg(m));
                if (row && row->property("selected").toBool()) out << m;
            }
            return out;
        };
        QVERIFY2(open(), where());
        QVERIFY2(focusedIn("sleep-timer-0") && ticked() == QList<int>{0}, where());
        key(Qt::Key_Down);
        QVERIFY2(waitFor([this] { return focusedIn("sleep-timer-15") && showsFocus(); }), where());
        key(Qt::Key_Return);
        QVERIFY2(waitFor([this] { return !item(QStringLiteral("app-sheet")); }), where());
        QCOMPARE(demoPlayback().sleepTimerMinutes(), 15);

        QVERIFY2(open(), where());
        QVERIFY2(focusedIn("sleep-timer-15") && ticked() == QList<int>{15}, where());
        // Down stops on the last row, as an arrow stops at a page's edge:
        // it never jumps back to Off.
        for (int i = 0; i < 4; ++i) key(Qt::Key_Down);
        QVERIFY(settle());
        QVERIFY2(focusedIn("sleep-timer-60") && showsFocus(), where());
        for (int i = 0; i < 3; ++i) key(Qt::Key_Up);
        QVERIFY(settle());
        QVERIFY2(focusedIn("sleep-timer-15") && showsFocus(), where());
        demoPlayback().cancelSleepTimer();
        QVERIFY2(waitFor([&] { return ticked() == QList<int>{0}; }), where());
        QVERIFY2(focusedIn("sleep-timer-15") && item(QStringLiteral("app-sheet")), where());
        m_keys.keepScreenshot(QStringLiteral("sleep-timer-off"));
    }

    // A song's lyrics: the focused line shows the kit's focus frame; the
    // line moved to is where focus comes back once the player was closed
    // and opened again.
    void lyricsComeBackAtTheLineLeft_data() {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << "en";
        QTest::newRow("Persian") << "fa";
    }
    void lyricsComeBackAtTheLineLeft() {
        QFETCH(QString, language);
        QVERIFY2(playFrom(language, QSize(1280, 800), QStringLiteral("/track/sg1")), where());
        QVERIFY2(tabToName("player-bar-lyrics"), where());
        key(Qt::Key_Return);
        QVERIFY2(waitFor([this] { return item(QStringLiteral("lyrics-panel")) != nullptr; }), where());
        const auto onLine = [](QQuickItem *f) { return f->objectName().startsWith(QLatin1String("lyric-")); };
        QVERIFY2(m_keys.tabTo(onLine), where());
        key(Qt::Key_Down);
        key(Qt::Key_Down);
        QVERIFY(settle());
        const QString left = rowKey();
        QVERIFY2(left.startsWith(QLatin1String("lyric-")) && left != QLatin1String("lyric-0"), where());
        QVERIFY2(waitFor([this] { return ringNotWhole().isEmpty(); }), qPrintable(ringNotWhole()));
        m_keys.keepScreenshot(QStringLiteral("lyrics-line"));
        key(Qt::Key_Escape);
        QVERIFY2(waitFor([] { return !demoPlayerOverlay().isOpen(); }), where());
        QVERIFY(waitForFrames(m_window, 24));
        QVERIFY2(openFromTheMiniPlayer(), where());
        QVERIFY2(waitFor([this] { return focusedIn("player-overlay"); }), where());
        QVERIFY(settle());
        if (!item(QStringLiteral("lyrics-panel"))) {
            QVERIFY2(tabToName("player-bar-lyrics"), where());
            key(Qt::Key_Return);
        }
        QVERIFY2(m_keys.tabTo(onLine), where());
        QVERIFY2(rowKey() == left && showsFocus(), where());
    }

    // A film's related list in the side column: a row opened by Enter, and
    // Escape back to the page built anew lands on that row.
    void relatedListComesBackAtTheRowLeft_data() {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << "en";
        QTest::newRow("Persian") << "fa";
    }
    void relatedListComesBackAtTheRowLeft() {
        QFETCH(QString, language);
        const QString page = QStringLiteral("/movie/mv1");
        QVERIFY(m_keys.start(language, QSize(1280, 800), page, 2));
        const QString related = QStringLiteral(":related-side");
        QVERIFY2(m_keys.tabTo([&](QQuickItem *) { return inSection(QStringLiteral("detail:")) && rowKeyIn(related); }), where());
        // Another row than the one the list is entered at: the next, or,
        // entered at its last row, the one above.
        const QString entered = rowKey();
        key(Qt::Key_Down);
        QVERIFY(settle());
        if (!rowKeyIn(related)) {
            key(Qt::Key_Up);
            QVERIFY(settle());
            key(Qt::Key_Up);
            QVERIFY(settle());
        }
        const QString left = rowKey();
        QVERIFY2(rowKeyIn(related) && left != entered && showsFocus(), where());
        key(Qt::Key_Return);
        QVERIFY2(waitFor([&] { return appRouter().location() != page; }), where());
        QVERIFY(settle());
        key(Qt::Key_Escape);
        QVERIFY2(waitFor([&] { return appRouter().location() == page; }), where());
        QVERIFY(settle());
        // The page built anew gives the focus back to the row that opened
        // the film, not to its first control.
        QVERIFY2(waitFor([&] { return rowKeyIn(related) && rowKey() == left && showsFocus(); }), where());
        m_keys.keepScreenshot(QStringLiteral("related-row"));
    }

    // An artist's popular tracks: Down from the first row to past the last
    // one, then Up comes back into the list at the row just left, not at
    // its top.
    void popularTracksComeBackAtTheRowLeft_data() {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << "en";
        QTest::newRow("Persian") << "fa";
    }
    void popularTracksComeBackAtTheRowLeft() {
        QFETCH(QString, language);
        QVERIFY(m_keys.start(language, QSize(900, 800), QStringLiteral("/artist/ar1"), 2));
        // A track row itself (its buttons are named "track-..." too).
        const auto onRow = [this] {
            QQuickItem *f = focused();
            return f && f->objectName().startsWith(QLatin1String("track-")) && f->property("position").isValid();
        };
        QVERIFY2(m_keys.tabTo([&](QQuickItem *) { return onRow(); }), where());
        // The list may be entered at the row an earlier case left it on.
        QString left;
        int leftAt = 0;
        for (int i = 0; i < 20 && onRow(); ++i) {
            left = focused()->objectName();
            leftAt = focused()->property("position").toInt();
            key(Qt::Key_Down);
            QVERIFY(settle());
        }
        // Left past a row below the first, so the top is not where it comes back.
        QVERIFY2(!onRow() && leftAt > 0, where());
        key(Qt::Key_Up);
        QVERIFY(settle());
        QVERIFY2(waitFor([&] { return onRow() && focused()->objectName() == left && showsFocus(); }), where());
    }

    // A release type chosen by Enter keeps the focus on its chip while the
    // chips are built again with the new selection.
    void releaseChipKeepsTheFocusItWasChosenWith_data() {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << "en";
        QTest::newRow("Persian") << "fa";
    }
    void releaseChipKeepsTheFocusItWasChosenWith() {
        QFETCH(QString, language);
        QVERIFY(m_keys.start(language, QSize(900, 800), QStringLiteral("/artist/ar1"), 2));
        // The type chips come first: All, then one per kind the artist has.
        QVERIFY2(m_keys.tabTo([](QQuickItem *f) { return f->objectName() == QLatin1String("chip-all"); }), where());
        // The page may give its focus back to the chips before its first
        // load has brought the other types' chips.
        QVERIFY2(waitForReleases(), where());
        key(m_keys.rtl() ? Qt::Key_Left : Qt::Key_Right);
        QVERIFY(settle());
        const QString chosen = focused()->objectName();
        QVERIFY2(chosen.startsWith(QLatin1String("chip-")) && chosen != QLatin1String("chip-all"), where());
        key(Qt::Key_Return);
        QVERIFY2(waitFor([&] {
                     QQuickItem *chip = item(chosen);
                     return chip && chip->property("selected").toBool();
                 }), where());
        QVERIFY(settle());
        QVERIFY2(waitFor([&] { return focused() && focused()->objectName() == chosen && showsFocus(); }), where());
    }

    // Return on the type or the sort chip already chosen changes nothing: no
    // new load starts and the focus stays on the chip.
    void chosenReleaseChipChangesNothing_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("chip");
        QTest::newRow("English, type") << "en" << "chip-all";
        QTest::newRow("English, sort") << "en" << "chip-popular";
        QTest::newRow("Persian, type") << "fa" << "chip-all";
        QTest::newRow("Persian, sort") << "fa" << "chip-popular";
    }
    void chosenReleaseChipChangesNothing() {
        QFETCH(QString, language);
        QFETCH(QString, chip);
        QVERIFY(m_keys.start(language, QSize(900, 800), QStringLiteral("/artist/ar1"), 2));
        QVERIFY2(m_keys.tabTo([&](QQuickItem *f) { return f->objectName() == chip; }), where());
        QVERIFY(focused()->property("selected").toBool());
        // The page may give its focus back to the chips while its first load runs.
        QVERIFY2(waitForReleases(), where());
        QObject *catalog = releasesOfFocus();
        // A load turns `loading` on at once and keeps it for the sample
        // source's quarter second.
        key(Qt::Key_Return);
        const bool loaded = catalog->property("loading").toBool();
        QVERIFY(settle());
        QVERIFY2(!loaded && !catalog->property("loading").toBool(), "pressing the chosen chip loaded the releases again");
        QVERIFY2(focused() && focused()->objectName() == chip && focused()->property("selected").toBool() && showsFocus(),
                 where());
    }

private:
    // The artist's releases the focused chip belongs to.
    QObject *releasesOfFocus() const {
        QQuickItem *section = focused() ? ancestor(focused(), [](QQuickItem *p) {
            return p->property("catalog").isValid() && p->property("artistId").isValid();
        }) : nullptr;
        return section ? section->property("catalog").value<QObject *>() : nullptr;
    }
    bool waitForReleases() {
        return waitFor([this] {
                   QObject *catalog = releasesOfFocus();
                   return catalog && !catalog->property("loading").toBool();
               }) &&
               settle();
    }

    // Focus is on a row of the section whose name ends with `suffix`.
    bool rowKeyIn(const QString &suffix) const {
        SectionItemMarker *marker = focused() ? SectionItemMarker::markerOf(focused()) : nullptr;
        if (!marker) return false;
        SectionFocusArea *section = SectionFocusArea::sectionOf(marker);
        return section && section->sectionId().endsWith(suffix);
    }
};

VEL_KEYED_WINDOW_TEST_MAIN(TestKeyboardLists)

#include "tst_keyboard_lists.moc"
