// The player's pure rules (time labels, bar layout, transport, lyrics, episode
// cards, title lines, notices), the video chrome's show/hide model and the
// announcer's pacing.
#include "../../core/playback/session/session_rig.h"

#include "core/models/media_item.h"
#include "core/platform/fullscreen_port.h"
#include "features/player/audio/audio_body_model.h"
#include "features/player/controls/playback_announcer.h"
#include "features/player/controls/player_controls_rules.h"
#include "features/player/controls/player_rules_bridge.h"
#include "features/player/overlay/playback_notices.h"
#include "features/player/video/screen_awake.h"
#include "features/player/video/video_chrome_model.h"
#include "features/player/video/video_chrome_rules.h"
#include "support/plain_text.h"
#include "support/fake_clock.h"
#include "support/test_env.h"

#include <QtTest/QtTest>

using namespace vel;
using namespace vel::test;
using namespace std::chrono_literals;

namespace {

// Checks the player's stateless rules by comparing what they return for chosen inputs, and its
// stateful parts by moving a fake clock. Time labels, bar layout, transport, lyrics, cards, titles
// and notices need no setup. The chrome model runs on a FakeScheduler with a fullscreen port that
// is a plain flag, screen inhibition on a port that keeps a list of cookies, and the announcer on
// a SessionRig with a port that records each text and its time. Scheduler and port are created
// before the object that uses them and have to outlive it.
MediaItem titled(const QString &title, std::optional<int> year, std::optional<QString> genre) {
    MediaItem::Extras extras;
    extras.year = year;
    extras.genre = genre;
    // The id is derived from the title, so items with different titles also have different ids.
    return MediaItem(QStringLiteral("x-") + title, title, QString(), MediaKind::Movie, 1, extras);
}

class RecordingPort final : public AnnouncementPort {
public:
    // Has to be set before the first announcement, because announce reads it without a check.
    FakeClock *clock = nullptr;
    struct Said {
        QString text;
        bool assertive;
        qint64 atMs;
    };
    QList<Said> said;
    bool supported() const override { return true; }
    void announce(const QString &text, Qt::LayoutDirection, bool assertive) override {
        // The clock counts microseconds, so dividing by 1000 gives the milliseconds the pacing
        // case compares.
        said.append({text, assertive, clock->monotonic().count() / 1000});
    }
};

// Keeps the cookies that have been handed out and not yet returned, so the size of held is the
// number of inhibitions in force. Each request gets a new cookie, so a doubled request shows up as
// a second entry.
class FakeScreenAwake final : public ScreenAwakePort {
public:
    QList<std::uint32_t> held;
    std::uint32_t next = 7;
    std::optional<std::uint32_t> inhibit(const QString &) override {
        held.append(next);
        return next++;
    }
    void uninhibit(std::uint32_t cookie) override { held.removeAll(cookie); }
};

// Applies a change at once, so a case can read on directly after the model's call.
class FakeFullscreen final : public FullscreenPort {
public:
    bool on = false;
    bool isSupported() const override { return true; }
    bool isFullscreen() const override { return on; }
    void setFullscreen(bool v) override { on = v; }
};

} // namespace

class TestPlayerRules : public QObject {
    Q_OBJECT

private slots:
    void timeLabels_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<qint64>("durationS");
        QTest::addColumn<double>("fraction");
        QTest::addColumn<QString>("elapsed");
        QTest::addColumn<QString>("remaining");
        // A fraction of 0.3 of 250 s is 75 s, shown as 1:15, which leaves 175 s or 2:55. The
        // remaining time starts with the minus sign U+2212 and not with a hyphen.
        QTest::newRow("4:10 at 0.3") << "en" << qint64(250) << 0.3 << "1:15" << QStringLiteral("\u22122:55");
        QTest::newRow("persian") << "fa" << qint64(250) << 0.3 << QStringLiteral("۱:۱۵") << QStringLiteral("\u2212۲:۵۵");
        // The total length decides whether hours appear: 45 minutes into a 90 minute item reads
        // 0:45:00, so both labels keep the same shape while playing. The next two rows sit on
        // either side of that limit, at 3599 s and 3600 s.
        QTest::newRow("hours") << "en" << qint64(5400) << 0.5 << "0:45:00" << QStringLiteral("\u22120:45:00");
        QTest::newRow("59:59 no hours") << "en" << qint64(3599) << 0.0 << "0:00" << QStringLiteral("\u221259:59");
        QTest::newRow("one hour") << "en" << qint64(3600) << 0.0 << "0:00:00" << QStringLiteral("\u22121:00:00");
        // A fraction above 1 counts as the end and NaN as the start, so neither reaches the label
        // as a strange number.
        QTest::newRow("clamped") << "en" << qint64(180) << 1.7 << "3:00" << QStringLiteral("\u22120:00");
        QTest::newRow("nan") << "en" << qint64(180) << std::nan("") << "0:00" << QStringLiteral("\u22123:00");
        // With no length there is nothing left to count down, so the remaining label also loses
        // its minus sign.
        QTest::newRow("zero duration") << "fa" << qint64(0) << 0.5 << QStringLiteral("۰:۰۰") << QStringLiteral("۰:۰۰");
    }
    void timeLabels() {
        QFETCH(QString, locale);
        QFETCH(qint64, durationS);
        QFETCH(double, fraction);
        QFETCH(QString, elapsed);
        QFETCH(QString, remaining);
        const auto labels = playbackTimeLabels(locale, std::chrono::seconds(durationS), fraction);
        QCOMPARE(labels.elapsed, elapsed);
        QCOMPARE(labels.remaining, remaining);
    }

    void keyboardStep() {
        // The results fit a step of ten seconds expressed as a fraction: 10 of 40 s is 0.25. For 8
        // s it would be 1.25 and is held at 1.0, and an unknown or zero length falls back to 0.05,
        // which avoids dividing by zero.
        QCOMPARE(seekKeyboardStep(40s), 0.25);
        QCOMPARE(seekKeyboardStep(8s), 1.0);
        QCOMPARE(seekKeyboardStep(std::nullopt), 0.05);
        QCOMPARE(seekKeyboardStep(0s), 0.05);
    }

    void backKeys_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("back");
        QTest::newRow("Escape") << int(Qt::Key_Escape) << int(Qt::NoModifier) << true;
        QTest::newRow("Back") << int(Qt::Key_Back) << int(Qt::NoModifier) << true;
        QTest::newRow("Backspace") << int(Qt::Key_Backspace) << int(Qt::NoModifier) << true;
        // Left counts as back only together with Alt; alone it is left for seeking. Modifiers also
        // rule a key out, as Ctrl+Backspace shows.
        QTest::newRow("Alt+Left") << int(Qt::Key_Left) << int(Qt::AltModifier) << true;
        QTest::newRow("Left seeks") << int(Qt::Key_Left) << int(Qt::NoModifier) << false;
        QTest::newRow("Alt+Right") << int(Qt::Key_Right) << int(Qt::AltModifier) << false;
        QTest::newRow("Ctrl+Backspace") << int(Qt::Key_Backspace) << int(Qt::ControlModifier) << false;
        QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::NoModifier) << false;
    }
    void backKeys() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, back);
        QCOMPARE(isPlayerBackKey(key, modifiers), back);
    }

    void barLayout() {
        // Each entry gives the id, whether the action is primary, and its rank. When room runs
        // short the higher ranks keep their place in the bar.
        const QList<PlayerBarActionSpec> video = {
            {"episodes", true, 1}, {"download", true, 2}, {"subtitles", true, 3}, {"library", true, 4},
            {"mute", true, 5},     {"fullscreen", true, 6}, {"speed", false, 0}, {"quality", false, 0},
            {"volume", false, 0}};
        // With 64 set aside and 44 for each slot, as the audio width below is written, 250 gives
        // four slots. The menu takes one, and the three highest ranks, 4, 5 and 6, fill the rest.
        auto narrow = PlayerControlBar::layout(video, 250);
        QCOMPARE(narrow.inlineIds, (QStringList{"library", "mute", "fullscreen"}));
        // The menu keeps the order of the list passed in, so displaced primary actions come before
        // the secondary ones here.
        QCOMPARE(narrow.overflowIds,
                 (QStringList{"episodes", "download", "subtitles", "speed", "quality", "volume"}));
        // A width of -1 sets no limit: the six primary actions all fit, while the secondary ones
        // still go to the menu.
        auto wide = PlayerControlBar::layout(video, -1);
        QCOMPARE(wide.inlineIds.size(), 6);
        QCOMPARE(wide.overflowIds, (QStringList{"speed", "quality", "volume"}));
        // Only primary actions and room for them: no menu.
        auto primaryOnly = PlayerControlBar::layout({{"a", true, 1}, {"b", true, 2}}, 400);
        QVERIFY(!primaryOnly.hasMenu());
        // One slot and a secondary action: everything in the menu.
        auto tiny = PlayerControlBar::layout({{"a", true, 1}, {"s", false, 0}}, 44 + 20 + 44);
        QVERIFY(tiny.inlineIds.isEmpty());
        QCOMPARE(tiny.overflowIds, (QStringList{"a", "s"}));
        // Audio bar: ranks 1, 2, 3, 4, 0 with three slots.
        auto audio = PlayerControlBar::layout(
            {{"lyrics", true, 1}, {"up-next", true, 2}, {"mute", true, 3}, {"library", true, 4}, {"download", true, 0}},
            44 * 3 + 64);
        // The menu uses one of the three slots, so two actions stay: ranks 3 and 4. Download has
        // rank 0 and gives way although it is primary.
        QCOMPARE(audio.inlineIds, (QStringList{"mute", "library"}));
    }

    void transport() {
        using B = TransportButton;
        QCOMPARE(transportButtons({MediaKind::Album, false, false, true, true}),
                 (QList<B>{B::Shuffle, B::Previous, B::PlayPause, B::Next, B::Repeat}));
        QCOMPARE(transportButtons({MediaKind::Podcast}),
                 (QList<B>{B::Previous, B::Rewind, B::PlayPause, B::FastForward, B::Next}));
        // A film has no neighbours to move to, so Previous and Next are missing, while a series
        // with the same flags has both.
        QCOMPARE(transportButtons({MediaKind::Movie, true, true}),
                 (QList<B>{B::Rewind, B::PlayPause, B::FastForward, B::Stop}));
        QCOMPARE(transportButtons({MediaKind::Series, true, true}),
                 (QList<B>{B::Previous, B::Rewind, B::PlayPause, B::FastForward, B::Next, B::Stop}));
        // Five buttons leave four gaps. A gap of 7 at width 260 puts the buttons at 232 in all, so
        // 400 would leave 42 per gap, which is held to the wanted 20.
        QCOMPARE(transportGap(5, 400, 20).gap, 20.0);
        QCOMPARE(transportGap(5, 260, 20).gap, 7.0);
        // Here only 8 would be left for four gaps, or 2 each. The gap is raised to 4 instead, the
        // row needs 248, and so it scrolls.
        QCOMPARE(transportGap(5, 240, 20).gap, 4.0);
        QVERIFY(transportGap(5, 240, 20).scrolls);
        QVERIFY(!transportGap(5, 260, 20).scrolls);
    }

    void lyrics() {
        QList<LyricLine> lines;
        for (int s : {5, 12, 20, 31})
            lines.append(LyricLine{std::chrono::seconds(s), QStringLiteral("l")});
        // Nothing is active before the first line, hence -1. A line becomes active exactly at its
        // own time, and the last one stays active to the end.
        QCOMPARE(activeLyricIndex(lines, 4999ms), -1);
        QCOMPARE(activeLyricIndex(lines, 12s), 1);
        QCOMPARE(activeLyricIndex(lines, 40s), 3);
        // The target puts the middle of a row 40 high at the middle of the view: 10 × 40 + 20 −
        // 100 = 320. Row 19 would give 680 and is held to the maximum of 600, and row 0 would give
        // −80 and is held to 0.
        QCOMPARE(lyricScrollTarget(10, 200, 20 * 40 - 200), 320.0);
        QCOMPARE(lyricScrollTarget(19, 200, 20 * 40 - 200), 600.0);
        QCOMPARE(lyricScrollTarget(0, 200, 600), 0.0);
    }

    void episodeCards() {
        using F = EpisodeNavSideCards::Form;
        const auto wide = EpisodeNavSideCards::place(600, 2000, true, true, std::nullopt);
        QCOMPARE(wide.form, F::Wide);
        QCOMPARE(wide.cardWidth, 120.0);
        QVERIFY(wide.showPrevious && wide.showNext);
        // At 280 two full cards no longer fit, so a single chip replaces them, and it offers the
        // next episode only.
        const auto chip = EpisodeNavSideCards::place(280, 2000, true, true, std::nullopt);
        QCOMPARE(chip.form, F::Compact);
        QCOMPARE(chip.cardWidth, 196.0);
        QVERIFY(!chip.showPrevious);
        QCOMPARE(EpisodeNavSideCards::place(143, 2000, true, true, std::nullopt).form, F::None);
        // Last episode: only the previous card, and nothing in the compact form.
        const auto last = EpisodeNavSideCards::place(280, 2000, true, false, std::nullopt);
        QCOMPARE(last.form, F::Wide);
        QVERIFY(last.showPrevious && !last.showNext);
        // With 300 in place of 2000 the wide form is ruled out, and the compact one has only a
        // next card to offer, which the last episode lacks.
        QCOMPARE(EpisodeNavSideCards::place(280, 300, true, false, std::nullopt).form, F::None);
        QCOMPARE(EpisodeNavSideCards::cardWidthFor(2000), 168.0);
        QCOMPARE(EpisodeNavMiniCard::titleFontFor(120), 11.0);
        QCOMPARE(EpisodeNavMiniCard::codeFontFor(168), 11.0);
        QCOMPARE(EpisodeNavMiniCard::compactHeightFor(1.0), 44.0);
    }

    void titleLines() {
        const auto item = titled(QStringLiteral("Night"), 2021, QStringLiteral("Drama/Comedy"));
        const VideoTitleLines english = videoTitleLines(item, std::nullopt, QStringLiteral("en"), std::nullopt);
        QCOMPARE(english.line1, QStringLiteral("Night"));
        // Only the part of the genre before the slash is used. The text is compared without its
        // invisible direction marks, which the Persian check below spells out in full.
        QCOMPARE(plainText(english.line2.value_or(QString())), QStringLiteral("2021, Drama"));
        // Each part isolated in the line's direction: the year stays at the
        // start of a Persian line whatever script the genre is written in.
        QCOMPARE(videoTitleLines(item, std::nullopt, QStringLiteral("fa"), std::nullopt).line2,
                 QStringLiteral("\u200F\u2067۲۰۲۱\u2069، \u2067Drama\u2069"));
        // With neither year nor genre there is no second line at all, which is different from an
        // empty one.
        QCOMPARE(videoTitleLines(titled(QStringLiteral("Bare"), std::nullopt, std::nullopt), std::nullopt,
                                 QStringLiteral("en"), std::nullopt).line2,
                 std::nullopt);
        // The part before the slash is blank, and the rule gives no genre; it does not move on to
        // the second part.
        QCOMPARE(firstGenre(QStringLiteral(" / Drama")), std::nullopt);
        const auto registered = titled(QStringLiteral("Reg"), 1999, QStringLiteral("Noir"));
        // The last argument supplies the details when the item has neither year nor genre of its
        // own.
        const auto fromRegistry = videoTitleLines(titled(QStringLiteral("Bare"), std::nullopt, std::nullopt),
                                                  std::nullopt, QStringLiteral("en"), registered).line2;
        QVERIFY(fromRegistry);
        QCOMPARE(plainText(*fromRegistry), QStringLiteral("1999, Noir"));
    }

    void noticesAndLabels() {
        // Several conditions can hold at once but one notice shows: an error outranks a step down,
        // and that outranks a struggle.
        QCOMPARE(chooseNotice(true, true, true), PlaybackNotice::Error);
        QCOMPARE(chooseNotice(false, true, true), PlaybackNotice::StepDown);
        QCOMPARE(chooseNotice(false, false, true), PlaybackNotice::Struggle);
        QCOMPARE(chooseNotice(false, false, false), PlaybackNotice::None);
        const auto location = locateEpisode(QStringLiteral("sr1-s1e3"));
        QVERIFY(location);
        QCOMPARE(test::plainText(autoAdvanceLabel(*location, QStringLiteral("en"))), QStringLiteral("S1E3 · Wedding Lights"));
        // In Persian the episode title has an isolate of its own, U+2068, inside the right-to-left
        // one, so the Latin title keeps its own direction.
        QCOMPARE(autoAdvanceLabel(*location, QStringLiteral("fa")),
                 QStringLiteral("\u200F\u2067فصل ۱ قسمت ۳\u2069 · \u2067\u2068Wedding Lights\u2069\u2069"));
        // A level this close to zero already counts as off, so a leftover from dragging does not
        // show as quiet. Of the other two samples, 0.5 is already loud.
        QCOMPARE(volumeIconFor(0.0001), QStringLiteral("speakerOff"));
        QCOMPARE(volumeIconFor(0.5), QStringLiteral("speakerLoud"));
        QCOMPARE(volumeIconFor(0.2), QStringLiteral("speakerQuiet"));
    }

    void chromeAutoHideAndKeys() {
        FakeClock clock;
        FakeScheduler scheduler(clock);
        FakeFullscreen fullscreen;
        VideoChromeModel chrome(scheduler, &fullscreen);
        chrome.setPlaying(true);
        // Stops one millisecond short of the 3 s delay, so the two checks pin down the exact
        // moment of hiding.
        scheduler.advance(2999ms);
        QVERIFY(chrome.controlsVisible());
        scheduler.advance(1ms);
        QVERIFY(!chrome.controlsVisible());
        // Hidden: a back key passes, an arrow wakes and is consumed, a media key wakes and passes.
        QVERIFY(!chrome.onSurfaceKey(Qt::Key_Escape, true));
        QVERIFY(!chrome.controlsVisible());
        QSignalSpy restore(&chrome, &VideoChromeModel::restoreChromeFocusRequested);
        QVERIFY(chrome.onSurfaceKey(Qt::Key_Right, true));
        QVERIFY(chrome.controlsVisible());
        // Waking the controls by key also asks for focus to return to them, and asks only once.
        QCOMPARE(restore.count(), 1);
        QVERIFY(!chrome.onSurfaceKey(Qt::Key_Right, false)); // visible: passes untouched
        // Lets the controls hide again, since the media key has to find them hidden to show that
        // it wakes them. Unlike the arrow it is not consumed, so it can still do its own work.
        scheduler.advance(3000ms);
        QVERIFY(!chrome.onSurfaceKey(Qt::Key_MediaTogglePlayPause, true));
        QVERIFY(chrome.controlsVisible());
        // A held pointer keeps it; releasing restarts the delay.
        chrome.pointerDown();
        // Longer than the delay, so a timer left running under the held pointer would have hidden
        // the controls.
        scheduler.advance(5000ms);
        QVERIFY(chrome.controlsVisible());
        chrome.pointerUp();
        scheduler.advance(3000ms);
        QVERIFY(!chrome.controlsVisible());
        // Pausing shows it and keeps it.
        chrome.setPlaying(false);
        QVERIFY(chrome.controlsVisible());
        scheduler.advance(10000ms);
        QVERIFY(chrome.controlsVisible());
        // Accessible navigation keeps it shown while playing.
        chrome.setAccessibleNavigation(true);
        chrome.setPlaying(true);
        scheduler.advance(10000ms);
        QVERIFY(chrome.controlsVisible());
        // Turning it off while playing starts the delay again, so the controls go 3 s later
        // without another event.
        chrome.setAccessibleNavigation(false);
        scheduler.advance(3000ms);
        QVERIFY(!chrome.controlsVisible());
        // Any key while visible restarts the delay.
        chrome.showControls();
        // The key comes 2 s after showing, and the check 2 s after that. At 4 s the first deadline
        // of 3 s has passed but the new one at 5 s has not.
        scheduler.advance(2000ms);
        chrome.onAnyKey();
        scheduler.advance(2000ms);
        QVERIFY(chrome.controlsVisible());
        // Fullscreen goes through the port and ends with the overlay.
        chrome.toggleFullscreen();
        QVERIFY(fullscreen.on);
        // Closing the overlay has to leave fullscreen through the port too, or the window would
        // stay fullscreen without a player.
        chrome.setOverlayOpen(false);
        QVERIFY(!fullscreen.on);
        QVERIFY(!chrome.isFullscreen());
    }

    void doubleTapAndMeasures() {
        FakeClock clock;
        FakeScheduler scheduler(clock);
        FakeFullscreen fullscreen;
        VideoChromeModel chrome(scheduler, &fullscreen);
        // Takes the tap position, the width and the kind, and returns the jump in milliseconds.
        // The right half goes forward and the left half back; a podcast moves 30 s forward but
        // only 15 s back.
        QCOMPARE(chrome.doubleTap(300, 400, MediaKind::Podcast), qint64(30000));
        QCOMPARE(chrome.doubleTap(100, 400, MediaKind::Podcast), qint64(-15000));
        QCOMPARE(chrome.doubleTap(300, 400, MediaKind::Movie), qint64(15000));
        // A song has no double tap jump, and a width of zero has no halves to tell apart, so both
        // give 0.
        QCOMPARE(chrome.doubleTap(300, 400, MediaKind::Song), qint64(0));
        QCOMPARE(chrome.doubleTap(300, 0, MediaKind::Movie), qint64(0));
        QVERIFY(chrome.indicatorShown());
        // The second tap restarts the indicator's time: it is still there 1400 ms after the tap
        // before it and goes 800 ms after the last one.
        scheduler.advance(700ms);
        chrome.doubleTap(300, 400, MediaKind::Movie);
        scheduler.advance(700ms);
        QVERIFY(chrome.indicatorShown());
        scheduler.advance(100ms);
        QVERIFY(!chrome.indicatorShown());
        // The value used until the seek band reports a height. Once it is measured at 100 the slot
        // sits 12 above it, at 112.
        QCOMPARE(chrome.slotBottom(), 190.0);
        chrome.setSeekBandHeight(100);
        QCOMPARE(chrome.slotBottom(), 112.0);
        // Subtitles stand above the seek band and the transport row while
        // the chrome shows, and drop to the video's bottom when it hides.
        QSignalSpy subtitleMoves(&chrome, &VideoChromeModel::subtitleBottomChanged);
        QVERIFY(chrome.controlsVisible());
        QCOMPARE(chrome.subtitleBottom(), 112.0);
        chrome.toggleControls();
        QVERIFY(!chrome.controlsVisible());
        QCOMPARE(chrome.subtitleBottom(), 24.0);
        QVERIFY(subtitleMoves.count() >= 1);
        chrome.setSlotChildHeight(60);
        // The slot's own height of 60, its bottom at 112 and a margin of 8 make 180. When it does
        // not apply, nothing is reserved.
        QCOMPARE(chrome.bottomReserve(true), 60.0 + 112 + 8);
        QCOMPARE(chrome.bottomReserve(false), 0.0);
    }

    void screenAwakeHoldsWhileActive() {
        FakeScreenAwake port;
        setScreenAwakePortForTests(&port);
        {
            ScreenAwake awake;
            awake.setActive(true);
            // Repeating the call must not take a second cookie, as a single release would then
            // leave one held.
            awake.setActive(true);
            QCOMPARE(port.held.size(), 1);
            awake.setActive(false);
            QVERIFY(port.held.isEmpty());
            // Left active on purpose, so the end of the block shows that the destructor gives the
            // cookie back.
            awake.setActive(true);
        }
        // Released when the view goes away.
        QVERIFY(port.held.isEmpty());
        // Taken out only after awake is gone, because its destructor still releases through the
        // port, and before the local port itself goes.
        setScreenAwakePortForTests(nullptr);
    }

    void audioBodyLyricsAndRepeat() {
        AudioBodyModel body;
        body.setItemId(QStringLiteral("sg1"));
        body.setHasLyrics(true);
        body.toggleLyrics();
        QVERIFY(body.lyricsShown());
        body.setItemId(QStringLiteral("sg1")); // the same item keeps the choice
        QVERIFY(body.lyricsShown());
        // The kind of view follows the lines as well as the choice, so a song whose lines
        // disappear falls back to its artwork.
        body.setHasLyrics(false); // no lines: the artwork shows
        QVERIFY(!body.lyricsShown());
        body.setHasLyrics(true);
        body.setItemId(QStringLiteral("sg2")); // a new item: artwork again
        QVERIFY(!body.lyricsShown());
        body.setKind(int(MediaKind::Podcast));
        QVERIFY(!body.hasShuffleAndRepeat());
        // Three steps are the whole cycle, so the last one has to arrive back at off.
        RepeatMode mode = RepeatMode::off;
        QList<RepeatMode> seen;
        for (int i = 0; i < 3; ++i)
            seen.append(mode = AudioBodyModel::nextRepeatMode(mode));
        QCOMPARE(seen, (QList<RepeatMode>{RepeatMode::all, RepeatMode::one, RepeatMode::off}));
    }

    void announceSeekInBothLanguages() {
        MediaItem::Extras extras;
        // The source carries a length of 240 s, which gives the session a known duration; a
        // quarter of it is the 1:00 expected below.
        extras.source = MediaSource(QUrl(QStringLiteral("https://own.example/a.m4a")), std::nullopt, 240s);
        const MediaItem song(QStringLiteral("a"), QStringLiteral("A"), QString(), MediaKind::Song, 1, extras);
        SessionRig rig{{song}};
        rig.start(song);
        QCOMPARE(rig.playback->duration(), Micros(240s));
        RecordingPort port;
        port.clock = &rig.clock;
        QString locale = QStringLiteral("en");
        // The locale is passed as a function and read for each announcement, so changing the
        // variable switches the language of the same announcer.
        PlaybackAnnouncerState announcer(*rig.playback, rig.scheduler, &port, [&locale] { return locale; });
        announcer.announceSeek(0.25);
        locale = QStringLiteral("fa");
        // Moves past the spacing between announcements, so the second text is not held back.
        rig.scheduler.advance(1000ms);
        announcer.announceSeek(0.25);
        QCOMPARE(port.said.size(), 2);
        QCOMPARE(test::plainText(port.said.at(0).text), QStringLiteral("1:00 of 4:00"));
        QCOMPARE(test::plainText(port.said.at(1).text), QStringLiteral("۱:۰۰ از ۴:۰۰"));
        // Closed player: nothing is said.
        announcer.setEnabled(false);
        rig.scheduler.advance(1000ms);
        announcer.announceSeek(0.5);
        QCOMPARE(port.said.size(), 2);
    }

    void aBurstOfSkipsIsAnnouncedOnceWhereItLanded() {
        MediaItem::Extras extras;
        extras.source = MediaSource(QUrl(QStringLiteral("https://own.example/a.m4a")), std::nullopt, 240s);
        const MediaItem song(QStringLiteral("a"), QStringLiteral("A"), QString(), MediaKind::Song, 1, extras);
        SessionRig rig{{song}};
        rig.start(song);
        // A paused player keeps its position, so the expected landing point stays exact while the
        // clock moves on.
        if (rig.playback->isPlaying())
            rig.playback->toggle();
        rig.settle();
        RecordingPort port;
        port.clock = &rig.clock;
        PlaybackAnnouncerState announcer(*rig.playback, rig.scheduler, &port, [] { return QStringLiteral("en"); });
        // Lets anything announced about starting or pausing go out first; clearing the list
        // afterwards leaves only the skips to count.
        rig.scheduler.advance(2s);
        rig.settle();
        port.said.clear();
        const Micros from = rig.playback->position();
        for (int i = 0; i < 3; ++i)
            rig.playback->seekBy(10s);
        // Nothing is said while skips are still coming in; the text follows once they have
        // stopped, within the 300 ms below.
        QVERIFY(port.said.isEmpty());
        rig.scheduler.advance(300ms);
        rig.settle();
        QCOMPARE(port.said.size(), 1);
        // The expected text is formatted from the measured start, since playback had moved a
        // little before the pause. Three skips of 10 s make one announcement at 30 s further on.
        QCOMPARE(test::plainText(port.said.at(0).text),
                 formatPlaybackTime(from + 30s, false) + QStringLiteral(" of 4:00"));
    }

    void announcerPacing() {
        SessionRig rig{{}};
        RecordingPort port;
        port.clock = &rig.clock;
        PlaybackAnnouncerState announcer(*rig.playback, rig.scheduler, &port, [] { return QStringLiteral("en"); });
        announcer.announce(QStringLiteral("A"));
        rig.scheduler.advance(200ms);
        // Comes 200 ms after A, too soon to be spoken, so it waits.
        announcer.announce(QStringLiteral("B"));
        rig.scheduler.advance(300ms);
        // An assertive text (an error) goes out at once.
        announcer.say(QStringLiteral("E"), true);
        rig.scheduler.advance(1000ms);
        QCOMPARE(port.said.size(), 3);
        QCOMPARE(port.said.at(0).text, QStringLiteral("A"));
        QCOMPARE(port.said.at(0).atMs, qint64(0));
        QCOMPARE(port.said.at(1).text, QStringLiteral("E"));
        QVERIFY(port.said.at(1).assertive);
        QCOMPARE(port.said.at(1).atMs, qint64(500));
        QCOMPARE(port.said.at(2).text, QStringLiteral("B"));
        // B is delayed and not dropped. Its wait is counted from E at 500 ms and not from A at 0,
        // so it goes out at 1500 ms, a full second after the last text spoken.
        QCOMPARE(port.said.at(2).atMs, qint64(1500));
    }
};

VEL_TEST_MAIN_CORE(TestPlayerRules)
#include "tst_player_rules.moc"
