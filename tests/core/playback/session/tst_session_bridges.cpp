// The desktop media session's rules on a recording gateway, external
// players, the media-key action and the audio focus coordinator.
#include "session_rig.h"

#include "core/playback/coordinators/series_navigation.h"
#include "core/playback/session/audio_focus.h"
#include "core/playback/session/desktop_media_session.h"
#include "core/playback/session/external_player.h"
#include "core/playback/session/media_keys.h"
#include "support/test_env.h"
#include "support/wait.h"

#include <QtTest/QtTest>

using namespace vel;
using namespace std::chrono_literals;

namespace {

// The suffixes keep the id, title and creator apart, so a metadata check such as "a by" fails if
// two fields are swapped.
MediaItem item(const QString &id, MediaKind kind, std::optional<QString> artwork = std::nullopt) {
    MediaItem::Extras extras;
    extras.artworkUrl = artwork;
    extras.source = MediaSource(QUrl(QStringLiteral("https://own.example/%1.m4a").arg(id)), std::nullopt, 180s);
    return MediaItem(id, id + QStringLiteral(" title"), id + QStringLiteral(" by"), kind, 1, extras);
}

// Stands in for the desktop side in both directions: what the session sends is appended to lists,
// and press() sends a button back. Tests read the last entry for content and the list size for how
// often something was sent.
class RecordingGateway final : public DesktopMediaSessionGateway {
public:
    // Has to be set before a session is built on the gateway, because the session already syncs
    // while it is being constructed.
    bool unavailable = false;
    QList<DesktopMediaMetadata> metadata;
    QList<DesktopMediaPlaybackState> states;
    bool isUnavailable() const override { return unavailable; }
    void updateMetadata(const DesktopMediaMetadata &m) override { metadata << m; }
    // Clearing is recorded as an empty entry, so it counts towards the list size and becomes the
    // last metadata seen.
    void clearMetadata() override { metadata << DesktopMediaMetadata{}; }
    void updatePlaybackState(const DesktopMediaPlaybackState &s) override { states << s; }
    void press(DesktopMediaControlAction action) { emit controlAction(action); }
};

// Only externalPlaybackUrl() has behaviour that tests steer; the other overrides give empty
// answers so that the class can be instantiated.
class FakeService final : public PlaybackService {
public:
    std::optional<QUrl> url = QUrl(QStringLiteral("https://cdn.example/x.m3u8?sig=1"));
    // Null means success. When set it wins over url, so a test that goes on to check addresses has
    // to reset it first.
    std::exception_ptr failure;
    int externalRequests = 0;
    QCoro::Task<PlaybackManifestPtr> manifest(QString, bool) override { co_return PlaybackManifestPtr(); }
    QCoro::Task<PlaybackManifestBatch> batch(QStringList) override { co_return PlaybackManifestBatch(); }
    QCoro::Task<> postProgress(QString, Micros, Micros) override { co_return; }
    QCoro::Task<> postView(QString) override { co_return; }
    QCoro::Task<std::optional<QUrl>> externalPlaybackUrl(QString) override {
        // Counted before a possible throw, so failed requests are included.
        ++externalRequests;
        if (failure) std::rethrow_exception(failure);
        std::optional<QUrl> answer = url;
        co_return answer;
    }
    Micros throttleRemaining(const QString &) const override { return Micros(0); }
    void invalidateManifests() override {}
};

// The dispatcher's callbacks hold a pointer to this object, so it must outlive the dispatcher and
// not be moved. Because vlcPath is read at each lookup, a test can install or remove VLC between
// two calls; an empty path means not installed.
struct Launches {
    QList<QPair<QString, QStringList>> started;
    QList<QUrl> opened;
    QString vlcPath;
    VlcDispatcher dispatcher() {
        return VlcDispatcher({[this](const QString &) { return vlcPath; },
                              [this](const QString &p, const QStringList &a) {
                                  started.push_back({p, a});
                                  // Reports a successful start, without which the launch would not
                                  // count as done.
                                  return true;
                              },
                              [this](const QUrl &u) { opened << u; }});
    }
};

// The test emits the base class's signals on this object itself to play the part of the system.
// The fail flag has to be set before a coordinator is created on it, since the coordinator
// configures the session without being asked.
class FakeAudioSession final : public AudioSession {
public:
    bool fail = false;
    int configured = 0;
    int gainType = 0;
    QList<bool> activations;
    QCoro::Task<> configure(AudioSessionConfiguration configuration) override {
        // Thrown inside a coroutine, so the exception is kept in the task and reaches the caller
        // when it awaits the result.
        if (fail) throw std::runtime_error("no session");
        gainType = configuration.focusGainType;
        ++configured;
        co_return;
    }
    void setActive(bool active) override { activations << active; }
};

} // namespace

// In these tests the rig and the fakes are declared before the object under test. That order
// matters: the object is given references or pointers to them, and C++ destroys locals in reverse,
// so it goes first.
class TstSessionBridges : public QObject {
    Q_OBJECT
private slots:
    void sessionSendsOnItemAndPlayStateOnly() {
        test::SessionRig rig({item("a", MediaKind::Song, QStringLiteral("https://img.example/a.jpg")),
                              item("b", MediaKind::Song)});
        RecordingGateway gateway;
        DesktopMediaSession session(*rig.playback, &gateway);
        QCOMPARE(gateway.metadata.size(), 1); // the first sync
        rig.start(item("a", MediaKind::Song, QStringLiteral("https://img.example/a.jpg")));
        QVERIFY(rig.playback->isPlaying());
        QCOMPARE(gateway.states.last().playing, true);
        QVERIFY(gateway.states.last().duration > 0ms);
        QCOMPARE(gateway.metadata.last().artwork, QUrl("https://img.example/a.jpg"));
        QCOMPARE(gateway.metadata.last().artist, QStringLiteral("a by"));

        // The count is taken after playback has started, so everything up to here is excluded. The
        // position moves on by 3 s below without a new state being sent; updates follow item and
        // play state changes.
        const qsizetype sent = gateway.states.size();
        rig.scheduler.advance(3000ms);
        rig.settle();
        QCOMPARE(gateway.states.size(), sent); // playing on sends nothing

        // Play and pause are separate commands with a direction. If either were handled as a
        // toggle, this press would pause the player, and the second pause further down would start
        // it again.
        gateway.press(DesktopMediaControlAction::play); // already playing
        rig.settle();
        QVERIFY(rig.playback->isPlaying());
        gateway.press(DesktopMediaControlAction::pause);
        rig.settle();
        QVERIFY(!rig.playback->isPlaying());
        QCOMPARE(gateway.states.last().playing, false);
        // The state sent on pausing carries the position reached, which is at least the 3000 ms
        // the clock was advanced.
        QVERIFY(gateway.states.last().position >= 3000ms);
        gateway.press(DesktopMediaControlAction::pause); // already paused
        rig.settle();
        QVERIFY(!rig.playback->isPlaying());

        gateway.press(DesktopMediaControlAction::next);
        rig.settle();
        QCOMPARE(rig.current(), QStringLiteral("b"));
        // The thumbnail of the previous item must not linger: a had artwork, b has none, so the
        // new entry has to hold an empty value.
        QVERIFY(!gateway.metadata.last().artwork); // no artwork, no thumbnail
    }

    // Shows which source "next" uses. Episode order comes first and the queue is the fallback at
    // the end of the series.
    void sessionNextEpisode() {
        const SeriesDetail series = *demoSeriesDetails().constFind(QStringLiteral("sr1"));
        // Indexes count from zero, so at(1) is the second season and at(0) its first episode,
        // s2e1.
        const MediaItem fourth = episodeMediaItem(series, series.seasons().at(1).episodes().at(0));
        const MediaItem last = episodeMediaItem(series, series.seasons().at(1).episodes().at(2));
        // The queue skips s2e2 on purpose. If "next" simply followed the queue, pressing it on the
        // first item would land on the third episode.
        test::SessionRig rig({fourth, last, item("after", MediaKind::Movie)});
        RecordingGateway gateway;
        DesktopMediaSession session(*rig.playback, &gateway);
        rig.start(fourth);
        gateway.press(DesktopMediaControlAction::next);
        rig.settle();
        // s2e2 is not in the queue, so it can only have come from the series.
        QCOMPARE(rig.current(), QStringLiteral("sr1-s2e2"));

        rig.start(last);
        gateway.press(DesktopMediaControlAction::next);
        rig.settle();
        // No episode follows this one, so the queue's next entry plays.
        QCOMPARE(rig.current(), QStringLiteral("after"));
    }

    void inertWhenUnavailable() {
        test::SessionRig rig({item("a", MediaKind::Song)});
        RecordingGateway gateway;
        // Set ahead of the constructor, since even the first sync would otherwise leave an entry
        // and the check for empty lists would fail.
        gateway.unavailable = true;
        DesktopMediaSession session(*rig.playback, &gateway);
        rig.start(item("a", MediaKind::Song));
        QVERIFY(gateway.metadata.isEmpty() && gateway.states.isEmpty());
    }

    void vlcHandoff() {
        FakeService service;
        LinuxExternalPlayerChannel channel;
        Launches launches;
        launches.vlcPath = QStringLiteral("/usr/bin/vlc");
        // The service is passed as a function and not as a pointer, so it can be looked up when it
        // is needed; mintOutcomes relies on this to install one later.
        ExternalPlayerHandoff handoff([&] { return &service; }, launches.dispatcher(),
                                      ExternalPlayerAppDispatcher(channel, [&](const QUrl &u) { launches.opened << u; }));
        QVERIFY(handoff.isAvailable());
        QCOMPARE(test::waitForOrThrow(handoff.openInExternalPlayer("m1")), ExternalHandoffOutcome::launchedVlc);
        QCOMPARE(launches.started.size(), 1);
        QCOMPARE(launches.started.first().first, QStringLiteral("/usr/bin/vlc"));
        // The "--" ends option parsing, so an address can never be taken for a command-line
        // option. The address follows as one argument with its query intact, because the signature
        // in it is needed to open the stream.
        QCOMPARE(launches.started.first().second,
                 (QStringList{QStringLiteral("--"), QStringLiteral("https://cdn.example/x.m3u8?sig=1")}));

        // Not installed: reported unavailable through the download page, nothing started.
        launches.vlcPath.clear();
        QCOMPARE(test::waitForOrThrow(handoff.openInExternalPlayer("m1")), ExternalHandoffOutcome::openedFallback);
        QCOMPARE(launches.started.size(), 1);
        QCOMPARE(launches.opened, QList<QUrl>{VlcDispatcher::downloadPage()});

        // An address that is not a web address is never handed over.
        launches.vlcPath = QStringLiteral("/usr/bin/vlc");
        service.url = QUrl(QStringLiteral("file:///etc/passwd"));
        QCOMPARE(test::waitForOrThrow(handoff.openInExternalPlayer("m1")), ExternalHandoffOutcome::openedFallback);
        // VLC is installed again at this point, so the unchanged count shows that the address
        // itself stopped the launch.
        QCOMPARE(launches.started.size(), 1);
    }

    // Walks through the ways of not getting an address, from no service at all to a typed error to
    // an empty answer, and then a case where the address is fine but the app cannot be reached.
    void mintOutcomes() {
        FakeService service;
        LinuxExternalPlayerChannel channel;
        Launches launches;
        launches.vlcPath = QStringLiteral("/usr/bin/vlc");
        // Captured by reference below, so assigning it later makes the same handoff available
        // without building a new one.
        PlaybackService *installed = nullptr;
        ExternalPlayerHandoff handoff([&] { return installed; }, launches.dispatcher(),
                                      ExternalPlayerAppDispatcher(channel, [&](const QUrl &u) { launches.opened << u; }));
        QVERIFY(!handoff.isAvailable());
        QVERIFY(!handoff.bannerActionFor("m1"));
        QCOMPARE(test::waitForOrThrow(handoff.openInExternalPlayer("m1")), ExternalHandoffOutcome::mintFailed);
        // Without a service the handoff gives up before any request.
        QCOMPARE(service.externalRequests, 0);

        installed = &service;
        QVERIFY(handoff.bannerActionFor("m1"));
        // The exception type decides the outcome. Stream limit and age restriction each have their
        // own, so that the caller can tell them apart from a general mintFailed.
        service.failure = std::make_exception_ptr(PlaybackStreamLimitExceeded());
        QCOMPARE(test::waitForOrThrow(handoff.openInExternalPlayer("m1")), ExternalHandoffOutcome::streamLimitExceeded);
        service.failure = std::make_exception_ptr(PlaybackAgeRestricted());
        QCOMPARE(test::waitForOrThrow(handoff.openInExternalPlayer("m1")), ExternalHandoffOutcome::ageRestricted);
        service.failure = nullptr;
        // An empty answer without an exception ends in mintFailed, the same outcome as having no
        // service.
        service.url.reset();
        QCOMPARE(test::waitForOrThrow(handoff.openInExternalPlayer("m1")), ExternalHandoffOutcome::mintFailed);
        // VLC was available throughout, so none of the failed attempts got as far as starting it.
        QVERIFY(launches.started.isEmpty());

        // No desktop host answers the app channel: the store page opens.
        service.url = QUrl(QStringLiteral("https://cdn.example/y"));
        QCOMPARE(test::waitForOrThrow(handoff.openInExternalPlayer("m1", ExternalPlayerApp::mxPlayer)),
                 ExternalHandoffOutcome::openedFallback);
        QCOMPARE(launches.opened.last(), ExternalPlayerAppDispatcher::storePageFor(ExternalPlayerApp::mxPlayer));
        QCOMPARE(QUrlQuery(launches.opened.last()).queryItemValue("id"), QStringLiteral("com.mxtech.videoplayer.ad"));
    }

    // Offsets are signed seconds, so back is negative. Podcasts are the uneven case with 15 back
    // and 30 forward; movies and series use 15 both ways, songs and albums 10.
    void skipSet_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("back");
        QTest::addColumn<int>("forward");
        QTest::newRow("podcast") << int(MediaKind::Podcast) << -15 << 30;
        QTest::newRow("movie") << int(MediaKind::Movie) << -15 << 15;
        QTest::newRow("series") << int(MediaKind::Series) << -15 << 15;
        QTest::newRow("song") << int(MediaKind::Song) << -10 << 10;
        QTest::newRow("album") << int(MediaKind::Album) << -10 << 10;
    }
    void skipSet() {
        QFETCH(int, kind);
        QFETCH(int, back);
        QFETCH(int, forward);
        const MediaItem current = item("x", MediaKind(kind));
        test::SessionRig rig({current});
        // The seek hook only records the distance asked for; the player's position is not moved.
        QList<Micros> seeks;
        bool typing = false;
        MediaKeyAction action(*rig.playback, {[&](Micros d) { seeks << d; }, [&] { return typing; }});
        // False means the key was not handled. The refusal comes from the flag, which has to be
        // switched on explicitly.
        QVERIFY(!action.invoke({MediaKeyCommand::fastForward})); // the flag is off as built
        action.setEnabledFlag(true);
        // The distance is chosen by the kind of the current item, so the item has to be loaded
        // before the keys are pressed.
        rig.start(current);
        QVERIFY(action.invoke({MediaKeyCommand::fastForward}));
        QVERIFY(action.invoke({MediaKeyCommand::rewind}));
        // In the order of the presses, forward first. For a podcast the list is +30 s and then -15
        // s.
        QCOMPARE(seeks, (QList<Micros>{std::chrono::seconds(forward), std::chrono::seconds(back)}));
        // While the user is typing the key is left alone, even though the flag is on and an item
        // is loaded.
        typing = true;
        QVERIFY(!action.invoke({MediaKeyCommand::rewind}));
    }

    void mediaKeys() {
        QVERIFY(isMediaKey(Qt::Key_MediaTogglePlayPause) && isMediaKey(Qt::Key_AudioForward) &&
                isMediaKey(Qt::Key_AudioRewind));
        QVERIFY(!isMediaKey(Qt::Key_Space));
        // Dereferenced without a check, so this line depends on the key having an intent when no
        // modifier is held. The next one shows that Shift removes it.
        QCOMPARE(mediaKeyIntentFor(Qt::Key_AudioRewind, Qt::NoModifier)->command, MediaKeyCommand::rewind);
        QVERIFY(!mediaKeyIntentFor(Qt::Key_AudioRewind, Qt::ShiftModifier));
    }

    void audioFocus() {
        const MediaItem song = item("a", MediaKind::Song);
        test::SessionRig rig({song});
        FakeAudioSession audio;
        AudioFocusCoordinator focus(*rig.playback, &audio);
        // Configuration is asynchronous, so it has to finish before its results and the
        // interruption handler are looked at.
        rig.settle();
        QCOMPARE(audio.configured, 1);
        QCOMPARE(audio.gainType, 3);
        QVERIFY(focus.interruptionHandler());

        // Nothing is playing yet, so there is nothing to interrupt and the handler must not
        // remember it.
        emit audio.interruption(); // while paused: nothing
        QVERIFY(!focus.interruptionHandler()->interrupted());

        rig.start(song);
        QVERIFY(rig.playback->isPlaying());
        // Compares the whole list: starting playback activated the session once, and the
        // interruption ignored above added no entry.
        QCOMPARE(audio.activations, QList<bool>{true});
        emit audio.interruption();
        rig.settle();
        QVERIFY(!rig.playback->isPlaying());
        QVERIFY(focus.interruptionHandler()->interrupted());
        // Playback has stopped but the intent stays at playing. This is what separates an
        // interruption from a pause by the user.
        QCOMPARE(rig.playback->intent(), PlaybackIntent::playing);
        QCOMPARE(audio.activations, (QList<bool>{true, false}));

        rig.playback->toggle(true); // the user plays again
        rig.settle();
        QVERIFY(rig.playback->isPlaying());
        // Playing by hand ends the interrupted state, so the handler no longer treats the earlier
        // interruption as open.
        QVERIFY(!focus.interruptionHandler()->interrupted());
        emit audio.becomingNoisy();
        rig.settle();
        QVERIFY(!rig.playback->isPlaying());
    }

    void audioFocusFailure() {
        test::SessionRig rig({item("a", MediaKind::Song)});
        FakeAudioSession audio;
        audio.fail = true;
        // Must be registered before the coordinator can log. It is also a check, because Qt Test
        // fails the test if the announced message never appears.
        QTest::ignoreMessage(QtDebugMsg,
                             qPrintable(AudioFocusCoordinator::failureMessage(QStringLiteral("no session"))));
        AudioFocusCoordinator focus(*rig.playback, &audio);
        rig.settle();
        QVERIFY(!focus.isConfigured());
        // A failed configuration costs only the focus handling. Playback still starts, and the
        // session is never activated.
        rig.start(item("a", MediaKind::Song));
        QVERIFY(rig.playback->isPlaying());
        QVERIFY(audio.activations.isEmpty());
    }

    void linuxAudioSessionConfigures() {
        LinuxAudioSession session;
        // The wait is the assertion here: it rethrows whatever configure() throws, so a default
        // configuration has to go through without an error.
        test::waitForOrThrow(session.configure({}));
    }
};

VEL_TEST_MAIN_CORE(TstSessionBridges)
#include "tst_session_bridges.moc"
