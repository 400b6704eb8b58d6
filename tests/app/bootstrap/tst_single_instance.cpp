// One process per profile, with the app itself as the later start: this test
// process owns the profile as the app does at start-up, and the real program
// started again on the same profile hands its location over and ends without
// touching a file. A profile whose owner was killed is taken by the next
// start, also where the profile's folder cannot be written. What arrives on the socket is checked as text and routed only as an
// in-app location.
#include "app/bootstrap/process_entry.h"
#include "core/navigation/router.h"
#include "core/platform/single_instance.h"
#include "support/test_env.h"
#include "support/wait.h"
#include "support/test_paths.h"
#include "support/unwritable_folder.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest/QtTest>

using namespace vel;

namespace {

QString profileDir() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

void writeFile(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) qFatal("cannot write %s", qPrintable(path));
}

// Every file under the test's data, cache and configuration folders: its
// size, modification time and content.
QMap<QString, QString> snapshot() {
    QMap<QString, QString> out;
    for (const char *variable : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"}) {
        QDirIterator it(qEnvironmentVariable(variable), QDir::Files | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            const QByteArray hash =
                file.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256) : "?";
            const QFileInfo info(path);
            out.insert(path, QStringLiteral("%1 %2 %3")
                                 .arg(info.size())
                                 .arg(info.lastModified().toMSecsSinceEpoch())
                                 .arg(QString::fromLatin1(hash.toHex())));
        }
    }
    return out;
}

// The program started once more with `arguments`; this thread's event loop
// runs meanwhile, so the owner here can answer. Its exit code, or -1.
int startAgain(const QStringList &arguments, const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment()) {
    QProcess app;
    app.setProcessEnvironment(environment);
    app.setProcessChannelMode(QProcess::ForwardedChannels);
    app.start(test::appBinary(), arguments);
    if (!app.waitForStarted(test::kRealWaitMs)) return -1;
    if (!QTest::qWaitFor([&] { return app.state() == QProcess::NotRunning; }, test::kRealWaitMs)) {
        app.kill();
        app.waitForFinished();
        return -1;
    }
    return app.exitStatus() == QProcess::NormalExit ? app.exitCode() : -1;
}

// Sends `bytes` as a later start would and waits for the owner's answer:
// "ok\n", "no\n", or what arrived before the owner hung up.
QByteArray ask(const QString &serverName, const QByteArray &bytes) {
    QLocalSocket socket;
    QByteArray reply;
    QObject::connect(&socket, &QLocalSocket::readyRead, [&] { reply += socket.readAll(); });
    socket.connectToServer(serverName);
    if (!QTest::qWaitFor([&] { return socket.state() == QLocalSocket::ConnectedState; }, test::kRealWaitMs))
        qFatal("the owner does not listen");
    socket.write(bytes);
    if (!QTest::qWaitFor([&] { return socket.state() == QLocalSocket::UnconnectedState; }, test::kRealWaitMs))
        qFatal("the owner did not answer");
    return reply;
}

} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT

    std::unique_ptr<SingleInstance> m_owner;
    QStringList m_activations;

private slots:
    void initTestCase() {
        // The profile folder the program uses.
        QCoreApplication::setOrganizationName(QStringLiteral("Velnoria"));
        m_owner = std::make_unique<SingleInstance>(profileDir());
        QCOMPARE(m_owner->claim(QString()), SingleInstance::Claim::Owner);
        connect(m_owner.get(), &SingleInstance::activationRequested, this, [this](const QString &location) {
            m_activations.append(location);
            openHandedOverLocation(location, nullptr);
        });
        // What a running owner has on disk: preferences and a partial download.
        writeFile(profileDir() + QStringLiteral("/preferences.sqlite"), QByteArray(4096, 'p'));
        writeFile(profileDir() + QStringLiteral("/downloads/film.mp4.part"), QByteArray(65536, 'm'));
    }
    void init() {
        appRouter().go(QStringLiteral("/"));
        m_activations.clear();
    }

    void secondStartOpensItsLocationHere() {
        const auto before = snapshot();
        QCOMPARE(startAgain({QStringLiteral("/album/7")}), 0);
        QCOMPARE(m_activations, QStringList{QStringLiteral("/album/7")});
        QCOMPARE(appRouter().location(), QStringLiteral("/album/7"));
        QCOMPARE(snapshot(), before);
    }

    // Without a location the owner only comes to the front; a location from
    // outside that is no page of the app is not handed over at all.
    void secondStartWithoutALocationChangesNothing_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("no location") << QStringList();
        QTest::newRow("a web address") << QStringList{QStringLiteral("https://evil.example/x")};
        QTest::newRow("a file") << QStringList{QStringLiteral("file:///etc/passwd")};
    }
    void secondStartWithoutALocationChangesNothing() {
        QFETCH(QStringList, arguments);
        const auto before = snapshot();
        QCOMPARE(startAgain(arguments), 0);
        QCOMPARE(m_activations, QStringList{QString()});
        QCOMPARE(appRouter().location(), QStringLiteral("/"));
        QCOMPARE(snapshot(), before);
    }

    // A client that does not speak as the program does: plain text that is
    // no in-app location is never routed, and a malformed request is refused.
    void whatArrivesIsOnlyEverALocation_data() {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("reply");
        const QByteArray open = "velnoria-open/1\n";
        QTest::newRow("an in-app location") << open + "/track/5?player=5&kind=song\n" << QByteArray("ok\n");
        QTest::newRow("another site") << open + "//evil.example/x\n" << QByteArray("ok\n");
        QTest::newRow("a backslash host") << open + "/\\evil.example\n" << QByteArray("ok\n");
        QTest::newRow("a file") << open + "file:///etc/passwd\n" << QByteArray("ok\n");
        QTest::newRow("a command") << open + "$(touch /tmp/x)\n" << QByteArray("ok\n");
        QTest::newRow("a control character") << open + "/album/7\r/track/1\n" << QByteArray("no\n");
        QTest::newRow("not UTF-8") << open + "/album/\xff\n" << QByteArray("no\n");
        QTest::newRow("no greeting") << QByteArray("/album/7\n") << QByteArray("no\n");
        QTest::newRow("more after the line") << open + "/album/7\n/track/1\n" << QByteArray("no\n");
        QTest::newRow("too long") << open + '/' + QByteArray(SingleInstance::kMaxLocationBytes, 'a') + '\n'
                                  << QByteArray("no\n");
    }
    void whatArrivesIsOnlyEverALocation() {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, reply);
        QCOMPARE(ask(SingleInstance::serverNameFor(profileDir()), request), reply);
        if (QTest::currentDataTag() == QByteArrayLiteral("an in-app location")) {
            QCOMPARE(appRouter().location(), QStringLiteral("/track/5?player=5&kind=song"));
            return;
        }
        QCOMPARE(appRouter().location(), QStringLiteral("/"));
        QCOMPARE(m_activations.size(), reply == "ok\n" ? 1 : 0);
    }

    // The program killed while it owned a profile leaves its lock and its
    // socket behind; the next start owns the profile at once all the same.
    void aKilledOwnerDoesNotBlockTheNextStart() {
        QTemporaryDir data(test::tempRoot() + QStringLiteral("/killed-XXXXXX"));
        QVERIFY(data.isValid());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
        const QString profile = data.path() + QStringLiteral("/Velnoria/Velnoria");
        const QString socket = SingleInstance::serverNameFor(profile);
        QVERIFY(socket.startsWith(u'/'));

        QProcess first;
        first.setProcessEnvironment(environment);
        first.setProcessChannelMode(QProcess::ForwardedChannels);
        first.start(test::appBinary(), {});
        QVERIFY(first.waitForStarted(test::kRealWaitMs));
        QVERIFY2(QTest::qWaitFor([&] { return QFileInfo::exists(socket); }, test::kRealWaitMs),
                 "the first start did not take the profile");
        first.kill();
        QVERIFY(first.waitForFinished(test::kRealWaitMs));
        QVERIFY(QFileInfo::exists(SingleInstance::lockFileFor(profile)));
        QVERIFY(QFileInfo::exists(socket));

        SingleInstance next(profile);
        QElapsedTimer took;
        took.start();
        QCOMPARE(next.claim(QString()), SingleInstance::Claim::Owner);
        // At once: no waiting for an owner that is gone.
        QVERIFY2(took.elapsed() < SingleInstance::kHandOverTimeout.count() / 2, qPrintable(QString::number(took.elapsed())));
        QSignalSpy handed(&next, &SingleInstance::activationRequested);
        QCOMPARE(startAgain({QStringLiteral("/track/3")}, environment), 0);
        QCOMPARE(handed.size(), 1);
        QCOMPARE(handed.first().first().toString(), QStringLiteral("/track/3"));
    }

    // A profile folder mounted read-only holds no lock of the running
    // program, with or without one left by a killed run: a later start given
    // a page address still hands it to the running one and ends, and the
    // running one goes there.
    void aReadOnlyProfileStillHandsOver_data() {
        QTest::addColumn<bool>("staleLock");
        QTest::newRow("no lock there") << false;
        QTest::newRow("a lock left by a killed run") << true;
    }
    void aReadOnlyProfileStillHandsOver() {
        QFETCH(bool, staleLock);
        QTemporaryDir data(test::tempRoot() + QStringLiteral("/readonly-XXXXXX"));
        QVERIFY(data.isValid());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
        const QString profile = data.path() + QStringLiteral("/Velnoria/Velnoria");
        QVERIFY(QDir().mkpath(profile));
        if (staleLock) {
            QProcess killed;
            killed.setProcessEnvironment(environment);
            killed.setProcessChannelMode(QProcess::ForwardedChannels);
            killed.start(test::appBinary(), {});
            QVERIFY(killed.waitForStarted(test::kRealWaitMs));
            QVERIFY2(QTest::qWaitFor([&] { return QFileInfo::exists(SingleInstance::serverNameFor(profile)); },
                                     test::kRealWaitMs),
                     "the first start did not take the profile");
            killed.kill();
            QVERIFY(killed.waitForFinished(test::kRealWaitMs));
            QVERIFY(QFileInfo::exists(SingleInstance::lockFileFor(profile)));
        }
        test::UnwritableFolder unwritable;
        if (const QString why = unwritable.make(profile); !why.isEmpty()) QSKIP(qPrintable(why));

        SingleInstance owner(profile);
        QCOMPARE(owner.claim(QString()), SingleInstance::Claim::Owner);
        QVERIFY(!owner.profileWritable());
        connect(&owner, &SingleInstance::activationRequested, this,
                [](const QString &location) { openHandedOverLocation(location, nullptr); });
        QSignalSpy handed(&owner, &SingleInstance::activationRequested);
        QCOMPARE(startAgain({QStringLiteral("/album/9")}, environment), 0);
        QCOMPARE(handed.size(), 1);
        QCOMPARE(handed.first().first().toString(), QStringLiteral("/album/9"));
        QCOMPARE(appRouter().location(), QStringLiteral("/album/9"));
    }
};

VEL_TEST_MAIN_GUI(TestSingleInstance)
#include "tst_single_instance.moc"
