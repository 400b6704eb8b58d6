// The libmpv engine on the generated sample media: real libmpv, no audio
// device ("ao=null") and no window.
#include "core/data/demo_media.h"
#include "core/network/service_ca_bundle.h"
#include "core/playback/mpv_engine.h"
#include "support/emulator.h"
#include "support/outage_media_server.h"
#include "support/pending.h"
#include "support/test_env.h"
#include "support/test_paths.h"
#include "support/wait.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QtTest/QtTest>

#include <clocale>

using namespace vel;
using namespace std::chrono_literals;
using Micros = std::chrono::microseconds;

namespace {

// Runs the engine over local sample files and local test servers, and checks what it reports
// through its listenables, its signals and libmpv's own properties. finish() turns each
// asynchronous operation into a blocking call that keeps the event loop running, so signals arrive
// during the wait and a failed operation comes back as an exception. The shared engine is made
// anew for each test; a test that needs other options builds a second engine beside it. Signal
// spies are created before the load or change they watch, because the signal may come while that
// call is still being waited for.
QUrl mediaFile(const QString &name) { return QUrl::fromLocalFile(test::mediaPath(name)); }

// Fills only the audio address, which makes the engine decode no picture even when the file is a
// film. The duration is the catalogue's claim, shown until libmpv has read the file; the default
// matches the 12 s that tests read back from track1, track2 and track3.
MediaSource audio(const QUrl &url, Micros duration = 12s) { return MediaSource(url, std::nullopt, duration); }
// Fills only the video address. The default duration matches the 10 s that libmpv reports for
// video_480p.mp4.
MediaSource video(const QUrl &url, Micros duration = 10s) { return MediaSource(std::nullopt, url, duration); }

// The cast drops the fraction: 11,999,999 microseconds give 11999, so a limit in milliseconds can
// see a value up to 1 ms low.
qint64 ms(Micros d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); }

// The sample film's header (ftyp and moov) ends here; about 33 kB of it make
// one second of the film.
constexpr qint64 kFilmHeaderBytes = 201495;

// Runs `task` to its end within `timeoutMs` of real time, rethrowing its failure.
template<typename T>
void finish(QCoro::Task<T> task, int timeoutMs = test::kRealWaitMs) {
    // Only completion or failure is passed on; a value the task returns is dropped.
    auto pending = test::launch(std::move(task));
    // qWaitFor processes events while it polls, so queued signals and resumed coroutines get their
    // turn on this thread. A plain sleep would hold them up.
    if (!QTest::qWaitFor([&] { return pending->done; }, timeoutMs)) QFAIL("the operation did not complete in time");
    // Looked at only once the task is done. Rethrowing the stored exception keeps its type, which
    // refusedAddresses needs to catch PlaybackFailure.
    if (pending->error) std::rethrow_exception(pending->error);
}

// The base for each engine here. Tests with special needs change one field of the result, so the
// null audio output holds for them too.
MpvEngine::Options testOptions() {
    MpvEngine::Options options;
    options.audioOutput = QStringLiteral("null");
    return options;
}

} // namespace

// Qt Test finds the private slots by name: initTestCase runs once, init and cleanup run around
// each test and each of its data rows, and a slot ending in _data supplies the rows for its
// namesake. Because the engine is rebuilt for each row, no file, volume or speed carries over.
class TstMpvEngine : public QObject {
    Q_OBJECT

    std::unique_ptr<MpvEngine> engine;

private slots:
    void initTestCase() {
        // Lets Qt carry the error type in a QVariant by name and through queued signals; the spies
        // below unpack it from their recorded arguments.
        qRegisterMetaType<vel::PlaybackError>();
        // libmpv refuses to start unless numbers use the C locale, and a Qt application object
        // adopts the user's locale on Unix. So this is set here, before init() makes the first
        // engine.
        std::setlocale(LC_NUMERIC, "C");
    }
    void init() {
        engine = std::make_unique<MpvEngine>(testOptions());
        // A failed check in init() keeps Qt Test from running the test itself, so an engine that
        // did not start is reported here and not as a puzzling property mismatch later.
        QVERIFY(engine->isAvailable());
    }
    // Also runs after a failed test. Resetting an engine that the test has already destroyed does
    // nothing.
    void cleanup() { engine.reset(); }

    // The catalogue's films, episodes and songs last minutes: a person (or a
    // test) has the player's controls long before the end.
    void catalogueMediaLastMinutes_data() {
        QTest::addColumn<int>("which"); // songs 1 to 4, then the film and the episode
        QTest::newRow("song 1") << 1;
        QTest::newRow("song 2") << 2;
        QTest::newRow("song 3") << 3;
        QTest::newRow("song 4") << 4;
        QTest::newRow("film") << 5;
        QTest::newRow("episode") << 6;
    }
    void catalogueMediaLastMinutes() {
        QFETCH(int, which);
        // The claimed duration of 1 s is wrong on purpose: the 180 s check can pass only if
        // libmpv's own length has replaced it.
        const MediaSource source = which <= 4 ? sampleSong(which, 1s) : which == 5 ? sampleVideoA(1s) : sampleVideoB(1s);
        finish(engine->load(source, 0s));
        QVERIFY2(engine->durationListenable().value() >= Micros(180s),
                 qPrintable(QStringLiteral("%1 ms").arg(ms(engine->durationListenable().value()))));
    }

    void playsToTheEnd() {
        QSignalSpy completed(engine.get(), &PlaybackEngine::completedStream);
        QSignalSpy errors(engine.get(), &PlaybackEngine::errorStream);
        QList<qint64> positions;
        connect(&engine->positionListenable(), &ListenableBase::changed, this,
                [&] { positions.append(ms(engine->positionListenable().value())); });

        finish(engine->load(audio(mediaFile(QStringLiteral("track1.m4a")), 11s), 0s));
        QCOMPARE(engine->durationListenable().value(), Micros(12s)); // libmpv's length replaces the catalog's
        QCOMPARE(ms(engine->positionListenable().value()), 0);
        engine->setSpeed(4.0); // ao=null keeps real time: 12 s of tone in about 3 s
        finish(engine->play());
        QVERIFY(QTest::qWaitFor([&] { return completed.size() == 1; }, test::kRealWaitMs));
        QVERIFY2(positions.size() > 5, "the position was reported as it went");
        // Equal neighbours are allowed, since two reports may fall in the same millisecond; a step
        // back, such as 5210 then 5190, fails.
        QVERIFY(std::is_sorted(positions.cbegin(), positions.cend()));
        // The last report may come a little before the 12,000 ms end, so 100 ms are allowed for
        // it.
        QVERIFY2(ms(engine->positionListenable().value()) >= 11900, qPrintable(QString::number(ms(engine->positionListenable().value()))));
        QCOMPARE(completed.size(), 1);
        QCOMPARE(errors.size(), 0);

        // Seeking back and playing again ends the media a second time.
        finish(engine->seek(11500ms));
        // The speed is still 4.0, so the remaining 500 ms take about 125 ms of real time.
        finish(engine->play());
        QVERIFY(QTest::qWaitFor([&] { return completed.size() == 2; }, test::kRealWaitMs));
    }

    void loadShowsTheStartAtOnce() {
        QSignalSpy completed(engine.get(), &PlaybackEngine::completedStream);
        // A QCoro task starts running when it is called, up to its first suspension. The start
        // position and the catalogue's length must therefore show before the event loop has run at
        // all.
        auto task = engine->load(audio(mediaFile(QStringLiteral("track2.m4a")), 30s), 5s);
        QCOMPARE(engine->positionListenable().value(), Micros(5s));
        QCOMPARE(engine->durationListenable().value(), Micros(30s));
        finish(std::move(task));
        QVERIFY(std::abs(ms(engine->positionListenable().value()) - 5000) < 100);
        QCOMPARE(engine->durationListenable().value(), Micros(12s));
        // A finished load leaves the player paused at the start position; only play() sets it
        // going.
        QCOMPARE(engine->propertyText(QStringLiteral("pause")), std::optional<QString>(QStringLiteral("yes")));
        QCOMPARE(completed.size(), 0);
    }

    void startPastTheEndCompletes() {
        QSignalSpy completed(engine.get(), &PlaybackEngine::completedStream);
        // The start of 20 s lies past the 12 s of the track. The end must be reported without
        // play() ever being called.
        finish(engine->load(audio(mediaFile(QStringLiteral("track1.m4a"))), 20s));
        QTRY_COMPARE_WITH_TIMEOUT(completed.size(), 1, test::kRealWaitMs);
    }

    void videoAddressWinsOverAudio() {
        const QUrl videoUrl = mediaFile(QStringLiteral("video_480p.mp4"));
        finish(engine->load(MediaSource(mediaFile(QStringLiteral("track1.m4a")), videoUrl, 10s), 0s));
        // The path property names the file libmpv really opened. The length confirms it: 10 s for
        // the film, where the track would give 12 s.
        QCOMPARE(engine->propertyText(QStringLiteral("path")), std::optional<QString>(videoUrl.toLocalFile()));
        QCOMPARE(engine->durationListenable().value(), Micros(10s));
        // Repeated calls must give the same controller, so a caller may keep the pointer while the
        // engine lives.
        QCOMPARE(engine->videoController(), engine->videoController());
    }

    // What is only heard decodes no picture, even from a file that holds
    // one; a film keeps its video and reads ahead a bounded time. The
    // settings belong to the file: the next load does not inherit them.
    void fileSettingsFollowTheKind() {
        const QUrl film = mediaFile(QStringLiteral("video_480p.mp4"));
        const std::optional<QString> defaultReadAhead = engine->propertyText(QStringLiteral("cache-secs"));
        // Without this check, a property missing both now and at the end would compare equal and
        // prove nothing.
        QVERIFY(defaultReadAhead.has_value());
        finish(engine->load(audio(film), 0s));
        QCOMPARE(engine->propertyText(QStringLiteral("vid")), std::optional<QString>(QStringLiteral("no")));
        // "vid" is the requested setting, while this is the track in use. No value means that no
        // video track is selected.
        QCOMPARE(engine->propertyText(QStringLiteral("current-tracks/video/id")), std::nullopt);
        QVERIFY(engine->propertyText(QStringLiteral("current-tracks/audio/id")).has_value());

        finish(engine->load(video(film), 0s));
        QCOMPARE(engine->propertyText(QStringLiteral("current-tracks/video/id")), std::optional<QString>(QStringLiteral("1")));
        // libmpv prints this number with six decimals, so the whole-number constant needs the
        // suffix to compare equal as text.
        QCOMPARE(engine->propertyText(QStringLiteral("cache-secs")),
                 std::optional<QString>(QString::number(MpvEngine::kVideoReadAheadSeconds) + QStringLiteral(".000000")));

        finish(engine->load(audio(mediaFile(QStringLiteral("track1.m4a"))), 0s));
        QCOMPARE(engine->propertyText(QStringLiteral("cache-secs")), defaultReadAhead);
    }

    void seekLandsNearItsTarget_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("isVideo");
        QTest::addColumn<qint64>("targetMs");
        // The targets avoid whole seconds: a seek that rounded to the nearest second would miss by
        // 300, 130 or 420 ms, each beyond the 100 ms allowed.
        QTest::newRow("aac") << QStringLiteral("track2.m4a") << false << qint64(7300);
        QTest::newRow("mp3") << QStringLiteral("track4.mp3") << false << qint64(9870);
        QTest::newRow("h264") << QStringLiteral("video_480p.mp4") << true << qint64(6420);
    }
    void seekLandsNearItsTarget() {
        QFETCH(QString, file);
        QFETCH(bool, isVideo);
        QFETCH(qint64, targetMs);
        const QUrl url = mediaFile(file);
        finish(engine->load(isVideo ? video(url) : audio(url), 0s));
        finish(engine->seek(std::chrono::milliseconds(targetMs)));
        QVERIFY2(std::abs(ms(engine->positionListenable().value()) - targetMs) < 100,
                 qPrintable(QString::number(ms(engine->positionListenable().value()))));
    }

    void httpStreamPlays() {
        test::Emulator emulator;
        QString error;
        QVERIFY2(emulator.start(&error), qPrintable(error));
        QSignalSpy errors(engine.get(), &PlaybackEngine::errorStream);
        finish(engine->load(audio(QUrl(emulator.baseUrl() + QStringLiteral("/media/track3.m4a"))), 0s));
        QCOMPARE(engine->durationListenable().value(), Micros(12s));
        finish(engine->play());
        // Waits for the position to move, because a finished load and play do not by themselves
        // show that the stream delivers sound.
        QVERIFY(QTest::qWaitFor([&] { return engine->positionListenable().value() > 300ms; }, test::kRealWaitMs));
        QCOMPARE(errors.size(), 0);
    }

    // The emulator's TLS port, whose certificate only the build's extra CA
    // vouches for: libmpv trusts it as the API client does, through the
    // combined bundle in the cache folder, with verification on.
    void httpsStreamFromTheEmulatorPlays() {
        test::Emulator emulator;
        QString error;
        QVERIFY2(emulator.start({.tls = true}, &error), qPrintable(error));
        QVERIFY(emulator.tlsPort() != 0);
        const QString bundle = serviceCaBundlePath(QStandardPaths::writableLocation(QStandardPaths::CacheLocation));
        // The slash matters: without it, a sibling folder whose name merely begins the same way
        // would match too.
        QVERIFY2(bundle.startsWith(qEnvironmentVariable("XDG_CACHE_HOME") + QLatin1Char('/')), qPrintable(bundle));
        QCOMPARE(engine->propertyText(QStringLiteral("tls-ca-file")), std::optional<QString>(bundle));
        QCOMPARE(engine->propertyText(QStringLiteral("tls-verify")), std::optional<QString>(QStringLiteral("yes")));
        // For a file the current user owns, Qt on Unix reports the same mode bits as both Owner
        // and User, so mode 0600 appears as these four flags.
        QCOMPARE(QFileInfo(bundle).permissions(),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser); // the user's only

        QSignalSpy errors(engine.get(), &PlaybackEngine::errorStream);
        const QUrl url(emulator.tlsBaseUrl() + QStringLiteral("/media/track3.m4a"));
        QCOMPARE(url.scheme(), QStringLiteral("https"));
        finish(engine->load(audio(url), 0s));
        QCOMPARE(engine->durationListenable().value(), Micros(12s));
        finish(engine->play());
        // Either outcome ends the wait, so a refusal is reported at once with its own text instead
        // of as a timeout.
        const auto started = [&] { return engine->positionListenable().value() > 300ms || !errors.isEmpty(); };
        QVERIFY2(QTest::qWaitFor(started, test::kRealWaitMs), "the https stream did not start");
        // first() must not be called on an empty list, hence the test before the error is
        // unpacked.
        const QString refusal = errors.isEmpty() ? QString() : errors.first().first().value<PlaybackError>().toString();
        QVERIFY2(errors.isEmpty(), qPrintable(refusal));
        QVERIFY(engine->positionListenable().value() > 300ms);
    }

    // The control: with the system's CAs alone libmpv refuses that server, so
    // the test above passes because of the bundle, not because nothing is checked.
    void httpsStreamFromTheEmulatorNeedsTheExtraCa() {
        if (systemCaBundleFile().isEmpty()) QSKIP("no system CA bundle on this machine");
        test::Emulator emulator;
        QString error;
        QVERIFY2(emulator.start({.tls = true}, &error), qPrintable(error));
        MpvEngine::Options options = testOptions();
        // Replaces the combined bundle for this engine alone; the shared engine keeps its own
        // setting.
        options.caFile = systemCaBundleFile();
        MpvEngine systemOnly(options);
        QSignalSpy errors(&systemOnly, &PlaybackEngine::errorStream);
        // The load itself completes without throwing. The refusal arrives on the error stream, as
        // it does for a missing file.
        finish(systemOnly.load(audio(QUrl(emulator.tlsBaseUrl() + QStringLiteral("/media/track3.m4a"))), 0s));
        QTRY_COMPARE_WITH_TIMEOUT(errors.size(), 1, test::kRealWaitMs);
    }

    // The service goes away mid-film and stays away: libmpv's own reconnects
    // run out, it plays what it had and holds at the last frame as if the film
    // ended there. That is a failure of the stream, not the end of the film.
    void lostStreamIsAFailureNotAnEnd() {
        test::OutageMediaServer server(test::mediaPath());
        QVERIFY(server.start());
        // The limit must lie past the header, or the film could not be opened. The 102,400 bytes
        // after it, at about 33 kB a second, hold roughly 3.1 s.
        server.holdFrom(kFilmHeaderBytes + 100 * 1024); // about three seconds of the film
        QSignalSpy completed(engine.get(), &PlaybackEngine::completedStream);
        QSignalSpy errors(engine.get(), &PlaybackEngine::errorStream);
        finish(engine->load(video(server.url(QStringLiteral("film.mp4")), 240s), 0s));
        finish(engine->play());
        // The server goes down only after the player has used up what it was given, so the
        // position read next is a fair baseline for where the picture is held.
        QVERIFY2(test::waitUntil([&] { return engine->bufferingListenable().value(); }), "the film never ran dry");
        const Micros stoppedAt = engine->positionListenable().value();
        // Rules out a wait for data at the very start: the film must really have played before it
        // ran dry.
        QVERIFY2(stoppedAt > 1s, qPrintable(QString::number(ms(stoppedAt))));

        server.goDown();
        // Waits for either signal, so a false end of the film is caught at once by the next check.
        QVERIFY2(test::waitUntil([&] { return !errors.isEmpty() || !completed.isEmpty(); }),
                 "the lost stream was never reported");
        QCOMPARE(completed.size(), 0);
        QCOMPARE(errors.size(), 1);
        const auto failure = errors.first().first().value<PlaybackError>();
        QCOMPARE(failure.code(), PlaybackErrorCode::network);
        QCOMPARE(failure.kind(), PlaybackErrorKind::transient);
        const Micros heldAt = engine->positionListenable().value();
        // What was still buffered may play on for a moment, hence the 2 s. A jump to the claimed
        // length of 240 s would fail.
        QVERIFY2(heldAt >= stoppedAt && heldAt < stoppedAt + 2s, qPrintable(QString::number(ms(heldAt))));
    }

    void missingHttpMediaIsAClassifiedError() {
        test::Emulator emulator;
        QString error;
        QVERIFY2(emulator.start(&error), qPrintable(error));
        QSignalSpy errors(engine.get(), &PlaybackEngine::errorStream);
        // The query holds a word the last check searches for: the error text may name the status
        // but must carry nothing from the question mark on.
        const QUrl url(emulator.baseUrl() + QStringLiteral("/media/missing.m4a?X-Amz-Signature=SECRET&expires=1"));
        finish(engine->load(audio(url), 0s)); // the failure is the stream's, not the load's
        QTRY_COMPARE_WITH_TIMEOUT(errors.size(), 1, test::kRealWaitMs);
        const auto failure = errors.first().first().value<PlaybackError>();
        QCOMPARE(failure.code(), PlaybackErrorCode::http4xx);
        // The code says 4xx while the kind says transient, so neither can be derived from the
        // other.
        QCOMPARE(failure.kind(), PlaybackErrorKind::transient);
        QVERIFY2(failure.message().contains(QLatin1String("404")), qPrintable(failure.message()));
        QVERIFY2(!failure.message().contains(QLatin1String("SECRET")) && !failure.message().contains(QLatin1Char('?')),
                 qPrintable(failure.message()));
    }

    void corruptFileIsAClassifiedError() {
        QTemporaryFile garbage(QDir::tempPath() + QStringLiteral("/garbage-XXXXXX.mp4"));
        QVERIFY(garbage.open());
        QByteArray bytes(64 * 1024, Qt::Uninitialized);
        // A fixed formula gives the same bytes in each run: 13 first, then 7932 % 251 = 151. The
        // largest product, 65535 * 7919, is about 519 million and fits an int.
        for (int i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 7919 + 13) % 251);
        garbage.write(bytes);
        // Closing flushes the bytes before libmpv opens the file by name. The file stays on disk
        // until the object is destroyed.
        garbage.close();
        QSignalSpy errors(engine.get(), &PlaybackEngine::errorStream);
        finish(engine->load(video(QUrl::fromLocalFile(garbage.fileName())), 0s));
        QTRY_COMPARE_WITH_TIMEOUT(errors.size(), 1, test::kRealWaitMs);
        const auto failure = errors.first().first().value<PlaybackError>();
        // Both codes are accepted, since such bytes can be turned down as an unknown container or
        // fail later in decoding.
        QVERIFY2(failure.code() == PlaybackErrorCode::unsupportedContainer || failure.code() == PlaybackErrorCode::decode,
                 qPrintable(failure.toString()));
    }

    void refusedAddresses_data() {
        QTest::addColumn<QString>("address");
        QTest::newRow("ftp") << QStringLiteral("ftp://media.example/a.m4a");
        QTest::newRow("http without host") << QStringLiteral("http:///a.m4a");
        QTest::newRow("relative path") << QStringLiteral("media/a.m4a");
        // The same kind of address plays in generatedSourcesNeedTheTestFlag; with the flag left at
        // its default it must be refused.
        QTest::newRow("generated source") << QStringLiteral("lavfi:sine=frequency=440");
        QTest::newRow("other protocol") << QStringLiteral("smb://share/a.m4a");
    }
    void refusedAddresses() {
        QFETCH(QString, address);
        QSignalSpy errors(engine.get(), &PlaybackEngine::errorStream);
        try {
            // A refused address fails the load itself, so finish() throws here, unlike a server's
            // 404, which leaves the load successful.
            finish(engine->load(audio(QUrl(address)), 0s));
            QFAIL("the address was opened");
        } catch (const PlaybackFailure &failure) {
            QCOMPARE(failure.error().code(), PlaybackErrorCode::unsupportedContainer);
        }
        // The failure is reported once, through the exception, and not again on the error stream.
        QCOMPARE(errors.size(), 0);
        try {
            finish(engine->setSubtitleUri(QUrl(address), QStringLiteral("en")));
            QFAIL("the subtitle address was opened");
        } catch (const PlaybackFailure &) {
        }
    }

    void generatedSourcesNeedTheTestFlag() {
        MpvEngine::Options options = testOptions();
        options.allowGeneratedSources = true;
        MpvEngine generated(options);
        QSignalSpy errors(&generated, &PlaybackEngine::errorStream);
        finish(generated.load(audio(QUrl(QStringLiteral("lavfi:sine=frequency=440:duration=2")), 2s), 0s));
        QCOMPARE(generated.propertyText(QStringLiteral("path")),
                 std::optional<QString>(QStringLiteral("av://lavfi:sine=frequency=440:duration=2")));
        finish(generated.play());
        QVERIFY(QTest::qWaitFor([&] { return generated.positionListenable().value() > 200ms; }, test::kRealWaitMs));
        QCOMPARE(errors.size(), 0);
    }

    void sourceWithoutAddressStops() {
        finish(engine->load(audio(mediaFile(QStringLiteral("track1.m4a"))), 0s));
        // The first load gives the engine something to stop. With no address to open, position and
        // length come straight from the arguments, 3 s and 30 s.
        finish(engine->load(MediaSource(std::nullopt, std::nullopt, 30s), 3s));
        QCOMPARE(engine->positionListenable().value(), Micros(3s));
        QCOMPARE(engine->durationListenable().value(), Micros(30s));
        // Idle means that the earlier track is no longer loaded. It is polled because libmpv may
        // get there after the load has returned.
        QTRY_COMPARE_WITH_TIMEOUT(engine->propertyText(QStringLiteral("idle-active")), std::optional<QString>(QStringLiteral("yes")), test::kRealWaitMs);
    }

    void volumeAndSpeed() {
        // The engine limits the volume to 0..1 at once and scales it by 100 for libmpv: 1.7
        // becomes 1.0 and 100, and -0.2 becomes 0.0 and 0.
        engine->setVolume(1.7);
        QCOMPARE(engine->volumeListenable().value(), 1.0);
        // The listenable changes at once, but libmpv applies the value in its own time, so its
        // property is polled.
        QTRY_COMPARE(engine->propertyText(QStringLiteral("volume")), std::optional<QString>(QStringLiteral("100.000000")));
        engine->setVolume(-0.2);
        QCOMPARE(engine->volumeListenable().value(), 0.0);
        QTRY_COMPARE(engine->propertyText(QStringLiteral("volume")), std::optional<QString>(QStringLiteral("0.000000")));
        // A round trip first: the echoes of the two sets above may still be on
        // their way on a busy machine, and are not the change counted below.
        finish(engine->pause());
        QSignalSpy volumeChanged(&engine->volumeListenable(), &ListenableBase::changed);
        engine->setVolume(0.55);
        QTRY_COMPARE(engine->propertyText(QStringLiteral("volume")), std::optional<QString>(QStringLiteral("55.000000")));
        finish(engine->pause()); // a round trip, so libmpv's echo of 55 has arrived: it is no change
        QCOMPARE(volumeChanged.size(), 1);
        QCOMPARE(engine->volumeListenable().value(), 0.55);

        engine->setSpeed(2.0);
        QCOMPARE(engine->speedListenable().value(), 2.0);
        QTRY_COMPARE(engine->propertyText(QStringLiteral("speed")), std::optional<QString>(QStringLiteral("2.000000")));
    }

    void subtitles() {
        finish(engine->load(video(mediaFile(QStringLiteral("video_480p.mp4"))), 0s));
        QCOMPARE(engine->propertyText(QStringLiteral("sid")), std::optional<QString>(QStringLiteral("no")));

        // The text itself, not a file of that name.
        finish(engine->setSubtitle(QStringLiteral("1\n00:00:00,000 --> 00:00:05,000\nHello there\n")));
        // Adding a subtitle also selects it, here as track 1.
        QCOMPARE(engine->propertyText(QStringLiteral("sid")), std::optional<QString>(QStringLiteral("1")));
        // The film is paused at 0 s, inside the cue's span of 0 to 5 s, so the text shows without
        // playing.
        QTRY_COMPARE(engine->propertyText(QStringLiteral("sub-text")), std::optional<QString>(QStringLiteral("Hello there")));
        finish(engine->setSubtitle(std::nullopt));
        QCOMPARE(engine->propertyText(QStringLiteral("sid")), std::optional<QString>(QStringLiteral("no")));

        QTemporaryFile srt(QDir::tempPath() + QStringLiteral("/sub-XXXXXX.srt"));
        QVERIFY(srt.open());
        srt.write("1\n00:00:00,000 --> 00:00:05,000\nFrom a file\n");
        srt.close();
        finish(engine->setSubtitleUri(QUrl::fromLocalFile(srt.fileName()), QStringLiteral("fa")));
        // The language passed with the address must end up on the track, as the file itself
        // carries none.
        QCOMPARE(engine->propertyText(QStringLiteral("current-tracks/sub/lang")), std::optional<QString>(QStringLiteral("fa")));
        QTRY_COMPARE(engine->propertyText(QStringLiteral("sub-text")), std::optional<QString>(QStringLiteral("From a file")));
    }

    void decodeStatisticsWhileVideoPlays() {
        finish(engine->load(video(mediaFile(QStringLiteral("video_480p.mp4"))), 0s));
        finish(engine->play());
        // A missing or unreadable property gives -1, which fails both checks below and cannot be
        // mistaken for a real 0.
        const auto number = [&](const char *name) {
            bool ok = false;
            const double value = engine->propertyText(QLatin1String(name)).value_or(QString()).toDouble(&ok);
            return ok ? value : -1.0;
        };
        QTRY_VERIFY_WITH_TIMEOUT(number("estimated-vf-fps") > 0, test::kRealWaitMs);
        QCOMPARE(number("container-fps"), 25.0);
        const MpvPropertyReader read = mpvPropertyReaderFor(*engine);
        for (const char *counter : {"frame-drop-count", "decoder-frame-drop-count"}) {
            bool ok = false;
            // Only readability is checked: a count of 0 passes, while a missing property becomes
            // empty text and fails to parse.
            read(QLatin1String(counter)).value_or(QString()).toInt(&ok);
            QVERIFY2(ok, counter);
        }
        // Which decoder is in use depends on the machine, so only the presence of a value is
        // checked.
        QVERIFY(read(QStringLiteral("hwdec-current")).has_value());
        QVERIFY(!read(QStringLiteral("no-such-property")).has_value());
        engine.reset();
        // The reader may outlive its engine and must then answer with no value. container-fps did
        // have one while the engine lived.
        QVERIFY(!read(QStringLiteral("container-fps")).has_value());
    }

    void aNewerLoadReplacesAPendingOne() {
        // Both loads start before the event loop runs again, so the first is still pending when
        // the second arrives.
        auto first = test::launch(engine->load(video(mediaFile(QStringLiteral("video_1080p.mp4"))), 2s));
        auto second = test::launch(engine->load(audio(mediaFile(QStringLiteral("track3.m4a"))), 4s));
        QTRY_VERIFY_WITH_TIMEOUT(first->done && second->done, test::kRealWaitMs);
        // The replaced load must finish too, and without an error; a caller waiting for it is
        // neither left hanging nor told of a failure.
        QVERIFY(!first->error && !second->error);
        // The position must be the second load's 4 s, not the 2 s asked for by the first.
        QVERIFY(std::abs(ms(engine->positionListenable().value()) - 4000) < 100);
        QCOMPARE(engine->propertyText(QStringLiteral("path")),
                 std::optional<QString>(test::mediaPath(QStringLiteral("track3.m4a"))));
    }
};

// The Q_OBJECT class is defined in this source file, so moc's code for it is included below, after
// the full definition.
VEL_TEST_MAIN_CORE(TstMpvEngine)
#include "tst_mpv_engine.moc"
