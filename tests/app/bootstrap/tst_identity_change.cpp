// Changes of who uses the app, as start-up wires them, against the service
// emulator over real HTTP, on the app's own preferences file and keyring, and
// across real restarts of this program (each run below is a process of its
// own): sign-ins and sign-outs both ways, a start signed in and one signed
// out, a sign-in over another account's session, a newcomer whose profiles
// cannot be listed. What plays, the saved queue, the lists and the requests
// always belong to the identity in use.
#include "app/bootstrap/service_wiring.h"
#include "core/bootstrap/app_preferences.h"
#include "core/utils/async.h"
#include "core/utils/json.h"
#include "core/network/active_profile.h"
#include "core/network/api_config.h"
#include "core/network/identity_change.h"
#include "core/playback/control/playback_controller.h"
#include "core/playback/queue/queue_store.h"
#include "core/storage/preferences_store.h"
#include "core/widgets/chrome/chrome_ports.h"
#include "features/auth/auth_controller.h"
#include "features/home/remote_home_repository.h"
#include "features/library/favorites.h"
#include "features/library/playlists.h"
#include "features/profiles/maturity.h"
#include "features/profiles/profile.h"
#include "features/profiles/profile_pin.h"
#include "features/profiles/session_follow.h"
#include "support/emulator.h"
#include "support/pending.h"
#include "support/test_env.h"
#include "support/wait.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest/QtTest>

using namespace vel;

namespace {

constexpr const char *kPhase = "VEL_TEST_IDENTITY_PHASE";
constexpr const char *kData = "VEL_TEST_IDENTITY_DATA";
constexpr const char *kApi = "VEL_TEST_IDENTITY_API";   // the test hooks, over plain HTTP
constexpr const char *kBase = "VEL_TEST_IDENTITY_BASE"; // what the app talks to, over TLS

const QString kMember = QStringLiteral("listener@example.com");
const QString kMemberPassword = QStringLiteral("listen-pass-1");
const QString kOther = QStringLiteral("taken@example.com");
const QString kOtherPassword = QStringLiteral("taken-pass-1");

// The steps that make and follow the identity run as start-up runs them;
// the others (telemetry, downloads, windows) do nothing here.
const QSet<int> kRealSteps{3, 5, 7, 15, 16, 17, 24, 34, 35, 36, 37, 38, 39, 48};

// Raw requests to the emulator's test hooks, not through the code under test.
Json hook(const QByteArray &verb, const QString &path, const Json &body = nullptr) {
    // Owned by the application object: a static one would outlive it and its
    // network thread would read what the exit has freed.
    static QNetworkAccessManager *network = new QNetworkAccessManager(QCoreApplication::instance());
    QNetworkRequest request(QUrl(qEnvironmentVariable(kApi) + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    QNetworkReply *reply = network->sendCustomRequest(request, verb, body.is_null() ? QByteArray() : json::dumpBytes(body));
    if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, test::kRealWaitMs)) qFatal("emulator hook timed out");
    const QByteArray answer = reply->readAll();
    reply->deleteLater();
    return answer.isEmpty() ? Json() : json::tryParse(answer.toStdString()).value_or(Json());
}

// (path, profile) of every request the emulator logged at `log`; with
// `bearer`, only those with (true) or without (false) a token; with `user`,
// only those with that account's token.
QList<QPair<QString, QString>> logged(const QString &log, std::optional<bool> bearer = std::nullopt,
                                      const QString &user = QString()) {
    QList<QPair<QString, QString>> out;
    const Json all = hook("GET", log);
    if (!all.contains("data")) return out;
    for (const Json &entry : all["data"]) {
        if (bearer && entry.value("authorized", false) != *bearer) continue;
        if (!user.isEmpty() && QString::fromStdString(entry.value("user", std::string())) != user) continue;
        out.append({QString::fromStdString(entry.value("path", std::string())),
                    QString::fromStdString(entry.value("profile", std::string()))});
    }
    return out;
}

// As the home page does: the feed again whenever the session changes.
void refetchHomeOnSessionChange() {
    QObject::connect(&chrome::sessionPort(), &chrome::SessionPort::changed, QCoreApplication::instance(), [] {
        if (RemoteHomeRepository *home = appHomeRepository()) {
            auto quiet = [](RemoteHomeRepository *r) -> QCoro::Task<> {
                try {
                    (void)co_await r->fetchHomeFeed(true);
                } catch (...) {
                }
            };
            fireAndForget(quiet(home), QStringLiteral("home: "));
        }
    });
}

template<typename T>
T await(QCoro::Task<T> task) {
    return test::waitForOrThrow(std::move(task));
}

// What the desktop's media controls read.
QString mediaStatus() {
    const QString service = QStringLiteral("org.mpris.MediaPlayer2.velnoria");
    auto message = QDBusMessage::createMethodCall(service, QStringLiteral("/org/mpris/MediaPlayer2"),
                                                  QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    message << QStringLiteral("org.mpris.MediaPlayer2.Player") << QStringLiteral("PlaybackStatus");
    QDBusPendingCall pending = QDBusConnection::sessionBus().asyncCall(message);
    if (!QTest::qWaitFor([&] { return pending.isFinished(); }, test::kRealWaitMs)) return QStringLiteral("no answer");
    return pending.reply().arguments().value(0).value<QDBusVariant>().variant().toString();
}

std::optional<QueueSnapshot> savedQueue(const QString &profile) { return QueueStore(appPreferences()).load(profile); }

QStringList playlistNames(const QString &profile) {
    PlaylistService service;
    service.hydrate(&appPreferences(), profile);
    QStringList out;
    for (const auto &playlist : service.playlists()) out << playlist.name;
    return out;
}

bool signIn(const QString &email, const QString &password) {
    const bool ok = await(demoAuthController().login(email, password));
    // The account's listing has put it on its own profile.
    return ok && QTest::qWaitFor([] { return !ActiveProfileId::isUnlisted(activeProfileId().value()); },
                                 test::kRealWaitMs);
}

void signOut() { await(demoAuthController().logout(false)); }

// Plays `ids` from the first, as a page's Play does, until it runs.
bool play(const QStringList &ids) {
    QList<MediaItem> items;
    for (const QString &id : ids) items << MediaItem(id, id, QString(), MediaKind::Song, 1);
    auto request = demoPlayback().beginPlayRequest(items.first());
    (void)test::launch(demoPlayback().playAll(items, false, request, false, std::nullopt, 0));
    return QTest::qWaitFor([&] { return demoPlayback().isPlaying() && demoPlayback().currentItem().id() == ids.first(); },
                           test::kRealWaitMs);
}

} // namespace

class TestIdentityChange : public QObject {
    Q_OBJECT

    test::Emulator m_emulator;
    std::unique_ptr<QTemporaryDir> m_data;

    // One run of this program as the app starts, doing `phase`.
    bool run(const char *phase) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kPhase), QString::fromLatin1(phase));
        environment.insert(QString::fromLatin1(kData), m_data->path());
        environment.insert(QString::fromLatin1(kApi), m_emulator.apiBase());
        environment.insert(QString::fromLatin1(kBase), m_emulator.tlsBaseUrl());
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("oneRun")});
        if (!process.waitForStarted(test::kRealWaitMs) || !process.waitForFinished(test::kRealWaitMs * 6)) {
            qWarning("run %s did not end", phase);
            process.kill();
            process.waitForFinished();
            return false;
        }
        return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }

private slots:
    void initTestCase() {
        if (!qEnvironmentVariableIsEmpty(kPhase)) return;
        if (!QDBusConnection::sessionBus().isConnected()) QSKIP("needs a private session bus and keyring (with-keyring.sh)");
        QString error;
        QVERIFY2(m_emulator.start({.tls = true}, &error), qPrintable(error));
    }
    void init() {
        if (!qEnvironmentVariableIsEmpty(kPhase)) return;
        m_data = std::make_unique<QTemporaryDir>();
        QVERIFY(m_data->isValid());
        hook("DELETE", QStringLiteral("/_test/profiles"));
        // The keyring is the test's: a session an earlier case left ends here.
        QVERIFY(run("nobody is signed in"));
        m_data = std::make_unique<QTemporaryDir>();
    }

    // A run started signed out: the member who signs in saves its queue under
    // its own profile, the pending save at its sign-out included, and again
    // when it signs back in; the guest's slot never holds it. A start restores
    // the queue of whoever starts, and the media controls of the guest offer
    // nothing of the member's.
    void theSavedQueueBelongsToWhoeverPlayedIt() {
        QVERIFY(run("member leaves p1 to the member"));
        QVERIFY(run("member plays in a run started signed out"));
        QVERIFY(run("the member starts on its own queue"));
        QVERIFY(run("the guest starts on nothing of the member's"));
    }

    // A sign-in over another account's session ends that session on the
    // service first, carries nothing of it into the account that comes, and
    // no request of the new token carries the old profile's id. Both ways.
    void aSignInOverAnotherSessionEndsItFirst() {
        QVERIFY(run("member leaves p1 to the member"));
        QVERIFY(run("a sign-in over another session"));
    }

    // A newcomer whose listing fails works on an id of its own: the guest's
    // own playlists stay the guest's, after its sign-out and after a restart.
    void aGuestKeepsItsListsWhenANewcomersListingFails() {
        QVERIFY(run("a newcomer whose listing fails"));
        QVERIFY(run("the guest keeps its playlist"));
    }

    // What an account made while its profiles could not be listed becomes
    // its listed profile's once the listing answers at the next start, and
    // stays its own across a sign-out and a sign-in.
    void whatAnUnlistedAccountMadeMovesToItsProfile() {
        QVERIFY(run("member leaves p1 to the member"));
        QVERIFY(run("a newcomer makes things unlisted"));
        QVERIFY(run("the newcomer finds them on its profile"));
    }

    // A remembered kids profile the service lists no more is not left for an
    // unrestricted one at a start while an exit PIN is set.
    void aRestrictedProfileGoneIsNotLeftWithoutThePin() {
        QVERIFY(run("the member on kids, which goes"));
        QVERIFY(run("the member starts behind the lock"));
    }

    // Every request of an identity carries its own profile id: the first home
    // feed after each sign-out the guest's, and the first requests with each
    // new token never the guest's.
    void theFirstRequestsOfAnIdentityAreItsOwn() {
        QVERIFY(run("member leaves p1 to the member"));
        QVERIFY(run("requests around sign-ins and sign-outs"));
    }

    // A session the service ended (its refresh answered 401) is left as a
    // sign-out is: the player unloads, the member's queue is written for it,
    // and the first request without a token carries the guest's id.
    void aSessionTheServiceEndedIsLeftAsASignOut() {
        QVERIFY(run("member leaves p1 to the member"));
        QVERIFY(run("the service ends the member's session"));
    }

    // One run of the program for the cases above; alone it does nothing.
    void oneRun() {
        const QString phase = qEnvironmentVariable(kPhase);
        if (phase.isEmpty()) QSKIP("a run of the cases above");
        qputenv("XDG_DATA_HOME", (qEnvironmentVariable(kData) + QStringLiteral("/data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", (qEnvironmentVariable(kData) + QStringLiteral("/config")).toUtf8());
        QVERIFY(ApiConfig::applyRemoteBaseUrl(qEnvironmentVariable(kBase), QStringLiteral("v1")));
        WiringSteps steps = appWiringSteps(QStringLiteral("/"));
        for (WiringStep &step : steps.steps)
            if (!kRealSteps.contains(step.number)) step.run = []() -> QCoro::Task<> { co_return; };
        auto wired = test::launch(runBootstrap(steps));
        QVERIFY2(QTest::qWaitFor([&] { return wired->done; }, test::kRealWaitMs * 2), "start-up never ended");
        QVERIFY(!wired->error);
        const auto end = qScopeGuard([] {
            demoPlayback().flushForAppDetach();
            appPreferences().flush();
        });

        if (phase == QLatin1String("nobody is signed in")) {
            if (chrome::sessionPort().hasSession()) signOut();
        } else if (phase == QLatin1String("member leaves p1 to the member")) {
            // A fresh device: the guest starts on the initial id, which is the
            // member's first profile; once the member is seen on it, it is the
            // member's and the guest goes to its own.
            QVERIFY(!chrome::sessionPort().hasSession());
            QCOMPARE(activeProfileId().value(), QStringLiteral("p1"));
            QVERIFY(signIn(kMember, kMemberPassword));
            QCOMPARE(activeProfileId().value(), QStringLiteral("p1"));
            signOut();
            QCOMPARE(activeProfileId().value(), guestProfileId(appPreferences()));
            QVERIFY(activeProfileId().value() != QLatin1String("p1"));
        } else if (phase == QLatin1String("member plays in a run started signed out")) {
            const QString guest = activeProfileId().value();
            QVERIFY(guest != QLatin1String("p1"));
            QVERIFY(signIn(kMember, kMemberPassword));
            QCOMPARE(activeProfileId().value(), QStringLiteral("p1"));
            QVERIFY(play({QStringLiteral("sg1"), QStringLiteral("sg2")}));
            signOut();
            QCOMPARE(activeProfileId().value(), guest);
            // Nothing of the member's is loaded, shown or resumed.
            QCOMPARE(demoPlayback().currentItem().id(), QString());
            QCOMPARE(mediaStatus(), QStringLiteral("Stopped"));
            demoPlayback().toggle(true);
            QVERIFY(!demoPlayback().isPlaying());
            QVERIFY2(!savedQueue(guest) || savedQueue(guest)->currentId != QLatin1String("sg1"),
                     "the member's queue was saved for the guest");
            QVERIFY2(savedQueue(QStringLiteral("p1")), "the member's pending save was lost");
            QCOMPARE(savedQueue(QStringLiteral("p1"))->currentId, QStringLiteral("sg1"));
            // Back again: its saves go on.
            QVERIFY(signIn(kMember, kMemberPassword));
            QVERIFY(play({QStringLiteral("sg3")}));
            QVERIFY2(QTest::qWaitFor([] {
                         const auto saved = savedQueue(QStringLiteral("p1"));
                         return saved && saved->currentId == QLatin1String("sg3");
                     }, test::kRealWaitMs),
                     "nothing more was saved for the member who came back");
        } else if (phase == QLatin1String("the member starts on its own queue")) {
            QVERIFY(chrome::sessionPort().hasSession());
            QCOMPARE(activeProfileId().value(), QStringLiteral("p1"));
            QCOMPARE(demoPlayback().currentItem().id(), QStringLiteral("sg3"));
            signOut();
            QCOMPARE(demoPlayback().currentItem().id(), QString());
        } else if (phase == QLatin1String("the guest starts on nothing of the member's")) {
            QVERIFY(!chrome::sessionPort().hasSession());
            const QString shown = demoPlayback().currentItem().id();
            QVERIFY2(shown != QLatin1String("sg1") && shown != QLatin1String("sg3"),
                     qPrintable("the guest starts on the member's " + shown));
            const auto guests = savedQueue(activeProfileId().value());
            QVERIFY2(!guests || (guests->currentId != QLatin1String("sg1") && guests->currentId != QLatin1String("sg3")),
                     "the guest's slot holds the member's queue");
            QVERIFY(mediaStatus() != QLatin1String("Playing"));
        } else if (phase == QLatin1String("a sign-in over another session")) {
            const QString guest = activeProfileId().value();
            FavoritesService(&appPreferences()).add(guest, QStringLiteral("guest-like"));
            QVERIFY(signIn(kMember, kMemberPassword));
            const QString member = activeProfileId().value();
            FavoritesService(&appPreferences()).add(member, QStringLiteral("member-like"));
            QVERIFY(play({QStringLiteral("sg4")}));
            for (const auto &[email, password] : {std::pair{kOther, kOtherPassword}, std::pair{kMember, kMemberPassword}}) {
                const QString leaving = activeProfileId().value();
                const QString leavingUser = *chrome::sessionPort().userId();
                // What the one who leaves asked for itself has been answered.
                QVERIFY(QTest::qWaitFor([] { return !appActiveProfileCache().lookupInFlight(); }, test::kRealWaitMs));
                const qsizetype authBefore = logged(QStringLiteral("/_test/auth/requests")).size();
                QVERIFY(signIn(email, password));
                const QString user = *chrome::sessionPort().userId();
                QVERIFY(user != leavingUser);
                // The session that was there ended on the service, as a sign-out.
                QStringList auth;
                for (const auto &[path, profile] : logged(QStringLiteral("/_test/auth/requests")).mid(authBefore))
                    auth << path;
                QVERIFY2(auth.indexOf(QStringLiteral("/api/v1/auth/logout")) >= 0 &&
                             auth.indexOf(QStringLiteral("/api/v1/auth/logout")) < auth.indexOf(QStringLiteral("/api/v1/auth/login")),
                         qPrintable(auth.join(", ")));
                // Only the guest's own is carried over; nothing of the one who left.
                const QStringList likes = FavoritesService(&appPreferences()).ids(user);
                QVERIFY2(!likes.contains(QStringLiteral("member-like")), qPrintable(likes.join(", ")));
                QVERIFY2(!savedQueue(user) || savedQueue(user)->currentId != QLatin1String("sg4"),
                         "the queue of the one who left was copied");
                // Every request with the new token.
                const auto profiles = logged(QStringLiteral("/_test/profiles/requests"), std::nullopt, user);
                QVERIFY(!profiles.isEmpty());
                for (const auto &[path, profile] : profiles)
                    QVERIFY2(profile != leaving, qPrintable(path + " carried " + profile));
                QVERIFY(demoPlayback().currentItem().id().isEmpty());
            }
            QCOMPARE(FavoritesService(&appPreferences()).ids(member), QStringList{QStringLiteral("member-like")});
            QCOMPARE(FavoritesService(&appPreferences()).ids(guest), QStringList{QStringLiteral("guest-like")});
            signOut();
        } else if (phase == QLatin1String("a newcomer whose listing fails")) {
            QCOMPARE(activeProfileId().value(), QStringLiteral("p1"));
            demoPlaylistService().create(QStringLiteral("Guest's"));
            QCOMPARE(playlistNames(QStringLiteral("p1")), QStringList{QStringLiteral("Guest's")});
            Json failure = Json::object();
            failure["path"] = "/profiles";
            failure["count"] = 50;
            failure["status"] = 500;
            hook("PUT", QStringLiteral("/_test/profiles/failures"), failure);
            const bool ok = await(demoAuthController().registerAccount(QStringLiteral("Newcomer"),
                                                                       QStringLiteral("newcomer@example.com"),
                                                                       QStringLiteral("new-pass-1")));
            QVERIFY(ok);
            const QString newcomer = *chrome::sessionPort().userId();
            QCOMPARE(activeProfileId().value(), ActiveProfileId::unlistedIdFor(newcomer));
            // Its listing has failed by now (the client's retries included).
            QVERIFY(QTest::qWaitFor([] { return logged(QStringLiteral("/_test/profiles/requests")).size() >= 3; },
                                    test::kRealWaitMs));
            QTest::qWait(0);
            QVERIFY(demoPlaylistService().playlists().isEmpty());
            signOut();
            QCOMPARE(activeProfileId().value(), QStringLiteral("p1"));
            QCOMPARE(guestProfileId(appPreferences()), QStringLiteral("p1"));
            QCOMPARE(playlistNames(activeProfileId().value()), QStringList{QStringLiteral("Guest's")});
            hook("DELETE", QStringLiteral("/_test/profiles"));
        } else if (phase == QLatin1String("the guest keeps its playlist")) {
            QVERIFY(!chrome::sessionPort().hasSession());
            QCOMPARE(activeProfileId().value(), QStringLiteral("p1"));
            QCOMPARE(playlistNames(activeProfileId().value()), QStringList{QStringLiteral("Guest's")});
        } else if (phase == QLatin1String("a newcomer makes things unlisted")) {
            const auto reset = qScopeGuard([] { hook("DELETE", QStringLiteral("/_test/profiles")); });
            Json failure = Json::object();
            failure["path"] = "/profiles";
            failure["count"] = 50;
            failure["status"] = 500;
            hook("PUT", QStringLiteral("/_test/profiles/failures"), failure);
            QVERIFY(await(demoAuthController().registerAccount(QStringLiteral("Offline"), QStringLiteral("offline@example.com"),
                                                               QStringLiteral("offline-pass-1"))));
            const QString unlisted = activeProfileId().value();
            QCOMPARE(unlisted, ActiveProfileId::unlistedIdFor(*chrome::sessionPort().userId()));
            demoPlaylistService().create(QStringLiteral("Made unlisted"));
            FavoritesService(&appPreferences()).add(unlisted, QStringLiteral("liked-unlisted"));
            QVERIFY(play({QStringLiteral("sg1"), QStringLiteral("sg2")}));
            QCOMPARE(demoPlayback().persistence().scope(), unlisted);
            // Pending from the moment it plays, while its stream still loads.
            QVERIFY2(demoPlayback().persistence().hasPendingSave() || savedQueue(unlisted),
                     "nothing of the queue played unlisted is to be saved");

        } else if (phase == QLatin1String("the newcomer finds them on its profile")) {
            QVERIFY(chrome::sessionPort().hasSession());
            const QString user = *chrome::sessionPort().userId();
            QVERIFY2(QTest::qWaitFor([] { return !ActiveProfileId::isUnlisted(activeProfileId().value()); },
                                     test::kRealWaitMs),
                     "the account was never put on a listed profile");
            const QString profile = activeProfileId().value();
            // What moved reaches the service under the listed profile, as a
            // like and a playlist made there do.
            const auto sent = [&profile](const QString &path, const char *field, const char *value) {
                const Json all = hook("GET", QStringLiteral("/_test/library/requests"));
                if (!all.contains("data")) return false;
                for (const Json &entry : all["data"])
                    if (entry.value("method", std::string()) == "POST" &&
                        QString::fromStdString(entry.value("path", std::string())) == path &&
                        QString::fromStdString(entry.value("profile", std::string())) == profile &&
                        entry["body"].is_object() && entry["body"].value(field, std::string()) == value)
                        return true;
                return false;
            };
            QVERIFY2(QTest::qWaitFor([&] { return sent(QStringLiteral("/api/v1/library"), "ref_id", "liked-unlisted"); },
                                     test::kRealWaitMs),
                     "the like made unlisted never reached the service for the listed profile");
            QVERIFY2(QTest::qWaitFor([&] { return sent(QStringLiteral("/api/v1/playlists"), "name", "Made unlisted"); },
                                     test::kRealWaitMs),
                     "the playlist made unlisted never reached the service for the listed profile");
            QVERIFY(remoteFavoritesService() && remotePlaylistService());
            QVERIFY(await(remoteFavoritesService()->likedMediaIds()).contains(QStringLiteral("liked-unlisted")));
            QStringList remoteNames;
            for (const Playlist &playlist : await(remotePlaylistService()->list())) remoteNames << playlist.name;
            QCOMPARE(remoteNames, QStringList{QStringLiteral("Made unlisted")});
            for (int round = 0; round < 2; ++round) {
                QCOMPARE(activeProfileId().value(), profile);
                QCOMPARE(playlistNames(profile), QStringList{QStringLiteral("Made unlisted")});
                QCOMPARE(FavoritesService(&appPreferences()).ids(profile), QStringList{QStringLiteral("liked-unlisted")});
                QCOMPARE(appPreferences().keysWithPrefix(QStringLiteral("playlists.unlisted:")), QStringList());
                QCOMPARE(appPreferences().keysWithPrefix(QStringLiteral("favorites.unlisted:")), QStringList());
                QCOMPARE(appPreferences().keysWithPrefix(QStringLiteral("queue.unlisted:")), QStringList());
                if (round == 0) {
                    QVERIFY2(savedQueue(profile), "the queue played unlisted did not follow");
                    QCOMPARE(savedQueue(profile)->currentId, QStringLiteral("sg1"));
                }
                signOut();
                QVERIFY(playlistNames(activeProfileId().value()).isEmpty());
                QVERIFY(await(demoAuthController().login(QStringLiteral("offline@example.com"), QStringLiteral("offline-pass-1"))));
                QCOMPARE(*chrome::sessionPort().userId(), user);
            }
            signOut();
        } else if (phase == QLatin1String("the member on kids, which goes")) {
            QVERIFY(signIn(kMember, kMemberPassword));
            activeProfileId().setValue(QStringLiteral("p3"));
            await(setProfileSwitchPin(QStringLiteral("2468")));
            await(appProfileRepository().del(QStringLiteral("p3")));
        } else if (phase == QLatin1String("the member starts behind the lock")) {
            QVERIFY(chrome::sessionPort().hasSession());
            QVERIFY(QTest::qWaitFor([] { return activeProfileId().value() != QLatin1String("p3"); }, test::kRealWaitMs));
            QCOMPARE(activeProfileId().value(), QStringLiteral("p2"));
            hook("DELETE", QStringLiteral("/_test/profiles"));
            signOut();
        } else if (phase == QLatin1String("requests around sign-ins and sign-outs")) {
            const QString guest = activeProfileId().value();
            refetchHomeOnSessionChange();
            for (int round = 0; round < 3; ++round) {
                hook("DELETE", QStringLiteral("/_test/home"));
                hook("DELETE", QStringLiteral("/_test/profiles"));
                QVERIFY(signIn(kMember, kMemberPassword));
                // The member's requests are those with its token.
                QVERIFY(QTest::qWaitFor([] { return !logged(QStringLiteral("/_test/home/requests"), true).isEmpty(); },
                                        test::kRealWaitMs));
                for (const auto &[path, profile] : logged(QStringLiteral("/_test/home/requests"), true) +
                                                       logged(QStringLiteral("/_test/profiles/requests")))
                    QVERIFY2(profile != guest, qPrintable(path + " of the member carried the guest's id"));
                hook("DELETE", QStringLiteral("/_test/home"));
                signOut();
                QVERIFY(QTest::qWaitFor([] { return !logged(QStringLiteral("/_test/home/requests"), false).isEmpty(); },
                                        test::kRealWaitMs));
                for (const auto &[path, profile] : logged(QStringLiteral("/_test/home/requests"), false))
                    QVERIFY2(profile != QLatin1String("p1"), qPrintable(path + " of the guest carried the member's id"));
            }
        } else if (phase == QLatin1String("the service ends the member's session")) {
            const QString guest = activeProfileId().value();
            refetchHomeOnSessionChange();
            QVERIFY(signIn(kMember, kMemberPassword));
            QVERIFY(play({QStringLiteral("sg1"), QStringLiteral("sg2")}));
            hook("DELETE", QStringLiteral("/_test/home"));
            // The service forgets every token: the next request answers 401, and
            // so does the refresh ("INVALID_REFRESH_TOKEN").
            hook("DELETE", QStringLiteral("/_test/auth"));
            try {
                (void)await(appProfileRepository().list());
            } catch (...) {
            }
            QVERIFY2(QTest::qWaitFor([] { return !chrome::sessionPort().hasSession(); }, test::kRealWaitMs),
                     "the ended session was kept");
            QCOMPARE(activeProfileId().value(), guest);
            QCOMPARE(demoPlayback().currentItem().id(), QString());
            QVERIFY(!demoPlayback().loadedItemId());
            QCOMPARE(mediaStatus(), QStringLiteral("Stopped"));
            QVERIFY2(savedQueue(QStringLiteral("p1")), "the member's pending save was lost");
            QCOMPARE(savedQueue(QStringLiteral("p1"))->currentId, QStringLiteral("sg1"));
            QVERIFY(!savedQueue(guest) || savedQueue(guest)->currentId != QLatin1String("sg1"));
            QVERIFY(QTest::qWaitFor([] { return !logged(QStringLiteral("/_test/home/requests"), false).isEmpty(); },
                                    test::kRealWaitMs));
            const auto tokenless = logged(QStringLiteral("/_test/home/requests"), false);
            QCOMPARE(tokenless.first().second, guest);
        } else {
            QFAIL(qPrintable("no such run: " + phase));
        }
    }
};

VEL_TEST_MAIN_CORE(TestIdentityChange)
#include "tst_identity_change.moc"
