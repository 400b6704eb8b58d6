// The desktop media session over MPRIS on a private session bus: what desktop
// shells read, and their buttons driving the controller.
#include "session_rig.h"

#include "core/playback/session/desktop_media_session.h"
#include "core/playback/session/mpris_gateway.h"
#include "core/network/active_profile.h"
#include "core/network/identity_change.h"
#include "support/test_env.h"
#include "support/wait.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QtTest/QtTest>

using namespace vel;

namespace {

// The MPRIS specification fixes this path and the interface name below; desktop shells look for
// exactly these.
const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");

// A second connection, so every call crosses the bus like a desktop shell's.
QDBusConnection client() {
    // A connection opened under its own name is separate from QDBusConnection::sessionBus(). It is
    // static, so it is opened on first use and shared by later calls.
    static const QDBusConnection bus =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("mpris-reader"));
    return bus;
}

// Caller and gateway live in the same thread, so a blocking call would keep the gateway from
// answering. The wait runs the event loop until the reply arrives. A timeout and an error reply
// both give an invalid QVariant, which fails the comparison in the test that asked.
QVariant callAndWait(const QDBusMessage &message) {
    QDBusPendingCall pending = client().asyncCall(message);
    if (!QTest::qWaitFor([&] { return pending.isFinished(); }, test::kRealWaitMs)) return {};
    const QDBusMessage reply = pending.reply();
    if (reply.type() != QDBusMessage::ReplyMessage) {
        qWarning() << reply.errorMessage();
        return {};
    }
    // A method such as Next returns no arguments; value(0) then gives an invalid QVariant where
    // at() would assert.
    return reply.arguments().value(0);
}

QVariant busProperty(const QString &service, const QString &interface, const QString &name) {
    auto message = QDBusMessage::createMethodCall(service, kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                  QStringLiteral("Get"));
    message << interface << name;
    // Properties.Get returns its result inside a D-Bus variant, so there are two layers to take
    // off. After a failed call both steps just yield an empty value.
    return callAndWait(message).value<QDBusVariant>().variant();
}

QVariantMap metadata(const QString &service) {
    QVariantMap map;
    // Qt delivers a nested map as an undecoded QDBusArgument; the stream operator turns it into a
    // QVariantMap.
    busProperty(service, kPlayer, QStringLiteral("Metadata")).value<QDBusArgument>() >> map;
    return map;
}

} // namespace

// Each case claims a bus name of its own, so a reader cannot reach the gateway of another case by
// mistake.
class TstMpris : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // A skip in initTestCase() skips the whole class, so a machine without a session bus
        // reports a skip and no failures.
        if (!QDBusConnection::sessionBus().isConnected()) QSKIP("needs a private session bus (with-session-bus.sh)");
    }

    void reportsAndObeys() {
        test::SessionRig rig({test::SessionRig::sample("sg1"), test::SessionRig::sample("sg2"),
                              test::SessionRig::sample("sg3")});
        MprisDesktopMediaSessionGateway gateway({QStringLiteral("velnoriatest"), QStringLiteral("Velnoria")});
        // The session works on the controller and the gateway, so it is declared after both and
        // destroyed before them.
        DesktopMediaSession session(*rig.playback, &gateway);
        const QString service = gateway.busName();
        // Just the prefix is checked, and the calls below use the name the gateway reports, so a
        // suffix added to it does no harm.
        QVERIFY(service.startsWith(QStringLiteral("org.mpris.MediaPlayer2.velnoriatest")));

        const MediaItem song = test::SessionRig::sample("sg1");
        rig.start(song);
        QVERIFY(rig.playback->isPlaying());
        QCOMPARE(busProperty(service, kPlayer, "PlaybackStatus").toString(), QStringLiteral("Playing"));
        QCOMPARE(busProperty(service, "org.mpris.MediaPlayer2", "Identity").toString(), QStringLiteral("Velnoria"));
        const QVariantMap meta = metadata(service);
        QCOMPARE(meta.value("xesam:title").toString(), song.title());
        QCOMPARE(meta.value("xesam:artist").toStringList(), QStringList{song.subtitle()});
        QVERIFY(meta.value("mpris:length").toLongLong() > 0);
        QVERIFY(meta.contains("mpris:trackid"));
        const QString art = meta.value("mpris:artUrl").toString();
        // Artwork may be missing, but if there is any it has to be a web address.
        QVERIFY(art.isEmpty() || art.startsWith("http://") || art.startsWith("https://"));
        QVERIFY(busProperty(service, kPlayer, "Position").toLongLong() >= 0);

        // The desktop's Next moves the controller on.
        callAndWait(QDBusMessage::createMethodCall(service, kPath, kPlayer, QStringLiteral("Next")));
        // The reply shows that the call was answered, not that the controller has finished its
        // queued work. settle() runs that work before the state is read, here and after each later
        // press.
        rig.settle();
        QCOMPARE(rig.current(), QStringLiteral("sg2"));
        QCOMPARE(metadata(service).value("xesam:title").toString(), test::SessionRig::sample("sg2").title());

        callAndWait(QDBusMessage::createMethodCall(service, kPath, kPlayer, QStringLiteral("PlayPause")));
        rig.settle();
        QVERIFY(!rig.playback->isPlaying());
        QCOMPARE(busProperty(service, kPlayer, "PlaybackStatus").toString(), QStringLiteral("Paused"));
        // Pause while paused does nothing; Play resumes.
        callAndWait(QDBusMessage::createMethodCall(service, kPath, kPlayer, QStringLiteral("Pause")));
        rig.settle();
        QVERIFY(!rig.playback->isPlaying());
        callAndWait(QDBusMessage::createMethodCall(service, kPath, kPlayer, QStringLiteral("Play")));
        rig.settle();
        QVERIFY(rig.playback->isPlaying());

        callAndWait(QDBusMessage::createMethodCall(service, kPath, kPlayer, QStringLiteral("Previous")));
        rig.settle();
        QCOMPARE(rig.current(), QStringLiteral("sg1"));
    }

    // A sign-out, another account, a switch of profile: the item, its
    // address and the engine are unloaded, and the desktop's Play (or the
    // play key) finds nothing to resume; nor does the next change bring the
    // one who left's item back.
    void aChangeOfIdentityLeavesNothingToResume_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("sign-out") << "sign-out";
        QTest::newRow("another account") << "account";
        QTest::newRow("profile switch") << "profile";
    }
    void aChangeOfIdentityLeavesNothingToResume() {
        QFETCH(QString, change);
        // The account and the active profile are shared by all rows, so each row sets both to a
        // known start before it builds its rig.
        identityChange().changeAccount(QStringLiteral("u100"));
        activeProfileId().setValue(QStringLiteral("p1"));
        test::SessionRig rig({test::SessionRig::sample("sg1"), test::SessionRig::sample("sg2")});
        // Connected before anything plays, so that the change further down reaches a controller
        // with an item loaded.
        followIdentityChanges(*rig.playback, identityChange(), nullptr);
        MprisDesktopMediaSessionGateway gateway({QStringLiteral("velnoriaidentity"), QStringLiteral("Velnoria")});
        DesktopMediaSession session(*rig.playback, &gateway);
        const QString service = gateway.busName();
        rig.start(test::SessionRig::sample("sg1"));
        // The item is paused when the identity changes, since a paused item is just what a later
        // Play would resume.
        callAndWait(QDBusMessage::createMethodCall(service, kPath, kPlayer, QStringLiteral("PlayPause")));
        rig.settle();
        QCOMPARE(busProperty(service, kPlayer, "PlaybackStatus").toString(), QStringLiteral("Paused"));

        if (change == QLatin1String("sign-out")) identityChange().changeAccount(std::nullopt);
        else if (change == QLatin1String("account")) identityChange().changeAccount(QStringLiteral("u200"));
        else activeProfileId().setValue(QStringLiteral("p3"));
        rig.settle();
        // The emptied controller reports an item with an empty id, no duration and no loaded item.
        // What the desktop reads has to agree with that: Stopped, no title, and CanPlay false.
        QCOMPARE(rig.current(), QString());
        QCOMPARE(rig.playback->duration(), Micros(0));
        QVERIFY(!rig.playback->loadedItemId());
        QCOMPARE(busProperty(service, kPlayer, "PlaybackStatus").toString(), QStringLiteral("Stopped"));
        QVERIFY2(!metadata(service).contains("xesam:title"), "the one who left's title is still offered");
        QCOMPARE(busProperty(service, kPlayer, "CanPlay").toBool(), false);
        // CanPlay is only a hint to the desktop, and the calls can still arrive, so both are sent
        // and must have no effect.
        for (const char *press : {"PlayPause", "Play"}) {
            callAndWait(QDBusMessage::createMethodCall(service, kPath, kPlayer, QString::fromLatin1(press)));
            rig.settle();
            QVERIFY2(!rig.playback->isPlaying(), press);
        }
        // Back to the one who left: its item is not loaded again by itself.
        if (change == QLatin1String("profile")) activeProfileId().setValue(QStringLiteral("p1"));
        else identityChange().changeAccount(QStringLiteral("u100"));
        rig.settle();
        QCOMPARE(busProperty(service, kPlayer, "PlaybackStatus").toString(), QStringLiteral("Stopped"));
        QVERIFY(!rig.playback->isPlaying());
        // Signs out so that the shared account does not carry over into the next row or case.
        identityChange().changeAccount(std::nullopt);
    }

    // A loaded item the profile in use may not play: the desktop's Play asks
    // the profile's verdict, as every play does, and stays paused.
    void playOfALoadedItemAsksTheProfile() {
        // The check captures this flag by reference, so the verdict can change while the item
        // stays loaded. The flag is declared before the rig because it has to outlive it.
        bool blocked = false;
        test::SessionRig rig({test::SessionRig::sample("sg1")}, [&blocked](const MediaItem &) { return blocked; });
        MprisDesktopMediaSessionGateway gateway({QStringLiteral("velnoriagate"), QStringLiteral("Velnoria")});
        DesktopMediaSession session(*rig.playback, &gateway);
        const QString service = gateway.busName();
        rig.start(test::SessionRig::sample("sg1"));
        QVERIFY(rig.playback->isPlaying());
        callAndWait(QDBusMessage::createMethodCall(service, kPath, kPlayer, QStringLiteral("Pause")));
        rig.settle();
        // The item was allowed when it started and is refused from here on, so a verdict
        // remembered from the first play would let it through.
        blocked = true;
        for (const char *press : {"PlayPause", "Play"}) {
            callAndWait(QDBusMessage::createMethodCall(service, kPath, kPlayer, QString::fromLatin1(press)));
            rig.settle();
            QVERIFY2(!rig.playback->isPlaying(), press);
            QCOMPARE(busProperty(service, kPlayer, "PlaybackStatus").toString(), QStringLiteral("Paused"));
        }
        // The refusal is not silent: the controller keeps an error message to show.
        QVERIFY(rig.playback->errorMessage().has_value());
        // The same press works once the verdict changes back, so a refusal does not leave the
        // session stuck.
        blocked = false;
        callAndWait(QDBusMessage::createMethodCall(service, kPath, kPlayer, QStringLiteral("Play")));
        rig.settle();
        QVERIFY(rig.playback->isPlaying());
    }

    void fullMetadataOverTheBus() {
        MprisDesktopMediaSessionGateway gateway({QStringLiteral("velnoriameta"), QStringLiteral("Velnoria")});
        // The gateway is fed directly, without a controller or a session, so the expected values
        // depend on nothing but its own conversion.
        gateway.updateMetadata({"Title", "Artist", "Album", QUrl("https://img.example/c.jpg")});
        // The values are the duration, whether it is playing, and the position. MPRIS counts in
        // microseconds, so 200,500 ms has to read as 200,500,000 and 1,250 ms as 1,250,000. Not
        // playing reads as Paused here, since there is an item.
        gateway.updatePlaybackState({std::chrono::milliseconds(200'500), false, std::chrono::milliseconds(1'250)});
        const QString service = gateway.busName();
        const QVariantMap meta = metadata(service);
        QCOMPARE(meta.value("xesam:title").toString(), QStringLiteral("Title"));
        QCOMPARE(meta.value("xesam:artist").toStringList(), QStringList{"Artist"});
        QCOMPARE(meta.value("xesam:album").toString(), QStringLiteral("Album"));
        QCOMPARE(meta.value("mpris:length").toLongLong(), 200'500'000LL);
        QCOMPARE(meta.value("mpris:artUrl").toString(), QStringLiteral("https://img.example/c.jpg"));
        QCOMPARE(busProperty(service, kPlayer, "PlaybackStatus").toString(), QStringLiteral("Paused"));
        QCOMPARE(busProperty(service, kPlayer, "Position").toLongLong(), 1'250'000LL);
    }

    void onlyWebArtwork_data() {
        QTest::addColumn<QString>("artwork");
        QTest::addColumn<QString>("expected");
        QTest::newRow("https") << "https://img.example/a.jpg" << "https://img.example/a.jpg";
        // A local path means nothing to a reader elsewhere and would tell other programs on the
        // bus about the user's files, so it must not be passed on. The relative name in the next
        // row has no scheme and is dropped too.
        QTest::newRow("file") << "file:///etc/passwd" << "";
        QTest::newRow("relative") << "cover.jpg" << "";
    }
    void onlyWebArtwork() {
        QFETCH(QString, artwork);
        QFETCH(QString, expected);
        MprisDesktopMediaSessionGateway gateway({QStringLiteral("velnoriaart"), QStringLiteral("Velnoria")});
        gateway.updateMetadata({"t", "a", "", QUrl(artwork)});
        // Reads the map directly and not over the bus. A missing key also gives an empty string,
        // so the check holds whether the gateway leaves the key out or stores it empty.
        QCOMPARE(gateway.metadataMap().value("mpris:artUrl").toString(), expected);
    }
};

VEL_TEST_MAIN_CORE(TstMpris)
#include "tst_mpris.moc"
