// The real program's life from outside: a request to end it (a logout's
// SIGTERM, a terminal's SIGINT or SIGHUP) while it plays ends it at once and
// cleanly, with what a quit saves saved; and a profile folder it cannot write,
// holding the lock of a run that was killed, neither stops it nor is blamed
// on another instance.
//
// The program reaches the service only at this build's own addresses: the
// emulator is started there, or the one already there is used.
#include "core/platform/single_instance.h"
#include "support/emulator.h"
#include "support/test_env.h"
#include "support/test_paths.h"
#include "support/wait.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest/QtTest>

#include <csignal>
#include <sys/stat.h>

#ifndef VEL_TEST_EMULATOR_PORT
#error "VEL_TEST_EMULATOR_PORT must name the build's emulator port"
#endif

using namespace vel;

namespace {

// How long a request to end the program may take: a session that logs out
// waits a few seconds before it kills what is left.
constexpr int kQuitLimitMs = 10000;

bool answers(quint16 port) {
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    return socket.waitForConnected(2000);
}

// One run of the program in a fresh profile of its own, its error output
// kept for the test to read.
class AppRun {
public:
    explicit AppRun(const QString &root) : m_root(root) {
        m_environment = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"})
            m_environment.insert(QString::fromLatin1(name), m_root + u'/' + QString::fromLatin1(name).toLower());
        // Sound goes to SDL's silent output: on a machine without a sound
        // server SDL is where libmpv's audio ends up, and SDL takes SIGINT
        // and SIGTERM for itself when nothing else has.
        m_environment.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        QObject::connect(&m_process, &QProcess::readyReadStandardError, &m_process, [this] {
            const QByteArray bytes = m_process.readAllStandardError();
            m_errors += bytes;
            std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
        });
    }
    ~AppRun() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    void setEnvironment(const QString &name, const QString &value) { m_environment.insert(name, value); }
    QString profileDir() const { return m_root + QStringLiteral("/xdg_data_home/Velnoria/Velnoria"); }

    // `wrapper` runs first and ends by starting the program with its location.
    bool start(const QString &location, const QStringList &wrapper = {}) {
        m_process.setProcessEnvironment(m_environment);
        QStringList arguments = wrapper;
        arguments << test::appBinary() << location;
        m_process.start(arguments.takeFirst(), arguments);
        return m_process.waitForStarted(test::kRealWaitMs);
    }
    qint64 pid() const { return m_process.processId(); }
    bool saidSoFar(const char *text) const { return m_errors.contains(text); }
    bool waitToSay(const char *text) {
        return test::waitUntil([&] { return saidSoFar(text) || m_process.state() == QProcess::NotRunning; }) &&
               saidSoFar(text);
    }
    // Whether a thread of the program is named `prefix`…
    bool hasThread(const QString &prefix) const {
        QDirIterator tasks(QStringLiteral("/proc/%1/task").arg(pid()), QDir::Dirs | QDir::NoDotAndDotDot);
        while (tasks.hasNext()) {
            QFile comm(tasks.next() + QStringLiteral("/comm"));
            if (comm.open(QIODevice::ReadOnly) && QString::fromUtf8(comm.readAll()).startsWith(prefix)) return true;
        }
        return false;
    }
    // Sends `signal` and waits for the end: the time it took, or -1.
    qint64 endWith(int signal) {
        QElapsedTimer took;
        took.start();
        ::kill(pid_t(pid()), signal);
        if (!m_process.waitForFinished(kQuitLimitMs)) return -1;
        return took.elapsed();
    }
    QProcess &process() { return m_process; }

private:
    QString m_root;
    QProcessEnvironment m_environment;
    QProcess m_process;
    QByteArray m_errors;
};

// The value of every stored preference whose key starts with `prefix`.
QStringList storedValues(const QString &file, const QString &prefix) {
    QStringList out;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("peek"));
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery query(db);
            query.prepare(QStringLiteral("SELECT value FROM prefs WHERE key LIKE ? ORDER BY key"));
            query.addBindValue(prefix + u'%');
            if (query.exec())
                while (query.next()) out << query.value(0).toString();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("peek"));
    return out;
}

} // namespace

class TestAppProcess : public QObject {
    Q_OBJECT

    test::Emulator m_emulator;

private slots:
    void initTestCase() {
        if (answers(VEL_TEST_EMULATOR_PORT)) return;
        test::Emulator::Options options;
        options.tls = true;
        options.extraArguments = {QStringLiteral("--port"), QString::number(VEL_TEST_EMULATOR_PORT),
                                  QStringLiteral("--tls-port"), QString::number(VEL_TEST_EMULATOR_TLS_PORT),
                                  QStringLiteral("--config-key"), test::keysPath(QStringLiteral("config-signing.pem"))};
        QString error;
        // Another build's test may have taken the addresses meanwhile: its
        // emulator serves the same catalog.
        if (!m_emulator.start(options, &error) && !answers(VEL_TEST_EMULATOR_PORT)) QFAIL(qPrintable(error));
    }

    // While a song plays, each request to end the program ends it within a
    // few seconds as a quit does: a normal exit, and the queue kept with the
    // song in it.
    void aRequestToEndItEndsItWhilePlaying_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }
    void aRequestToEndItEndsItWhilePlaying() {
        QFETCH(int, signal);
        QTemporaryDir root(test::tempRoot() + QStringLiteral("/play-XXXXXX"));
        QVERIFY(root.isValid());
        AppRun app(root.path());
        QVERIFY(app.start(QStringLiteral("/track/sg1?player=sg1&kind=song")));
        QVERIFY2(test::waitUntil([&] { return app.hasThread(QStringLiteral("SDLAudio")); }),
                 "the song's sound output never opened");

        const qint64 took = app.endWith(signal);
        QVERIFY2(took >= 0, "the program was still running after the request to end it");
        qInfo("ended %lld ms after the request", took);
        QCOMPARE(app.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.process().exitCode(), 0);
        const QStringList queues = storedValues(app.profileDir() + QStringLiteral("/preferences.sqlite"),
                                                QStringLiteral("queue."));
        QVERIFY2(!queues.isEmpty() && queues.first().contains(QStringLiteral("sg1")), qPrintable(queues.join(u'\n')));
    }

    // A run killed while it owned its profile leaves its lock; the profile's
    // folder is then mounted read-only (a private mount namespace: as root a
    // folder's mode stops no write). The next start neither ends nor blames
    // an instance that is not there: it opens, says that the profile cannot
    // be written, and ends on request as usual.
    void aLockLeftInAReadOnlyProfileBlocksNoStart() {
        if (QProcess::execute(QStringLiteral("unshare"), {QStringLiteral("-m"), QStringLiteral("true")}) != 0)
            QSKIP("no private mount namespace can be made here");
        QTemporaryDir root(test::tempRoot() + QStringLiteral("/readonly-XXXXXX"));
        QVERIFY(root.isValid());
        {
            AppRun killed(root.path());
            QVERIFY(killed.start(QStringLiteral("/")));
            QVERIFY(killed.waitToSay("vel.first_frame"));
            killed.process().kill();
            QVERIFY(killed.process().waitForFinished(test::kRealWaitMs));
        }
        AppRun app(root.path());
        QVERIFY(QFileInfo::exists(SingleInstance::lockFileFor(app.profileDir())));
        const QString readOnly = QStringLiteral(
            "mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro \"$1\" && shift && exec \"$@\"");
        QVERIFY(app.start(QStringLiteral("/"), {QStringLiteral("unshare"), QStringLiteral("-m"),
                                                QStringLiteral("--propagation"), QStringLiteral("private"),
                                                QStringLiteral("sh"), QStringLiteral("-c"), readOnly,
                                                QStringLiteral("sh"), app.profileDir()}));
        QVERIFY2(app.waitToSay("vel.splash_end"), "the program did not open its app view");
        QVERIFY(app.saidSoFar("the profile folder cannot be written"));
        QVERIFY(!app.saidSoFar("another instance"));
        QVERIFY2(app.endWith(SIGTERM) >= 0, "the program was still running after the request to end it");
        QCOMPARE(app.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.process().exitCode(), 0);
    }

    // What the program prints while it starts, before its window exists and
    // while the toolkit itself is being set up, is scrubbed as every later
    // line is: here the toolkit's complaint about a runtime folder whose
    // name holds a token.
    void anEarlyLineKeepsNoSecret() {
        QTemporaryDir root(test::tempRoot() + QStringLiteral("/early-XXXXXX"));
        QVERIFY(root.isValid());
        const QString runtime =
            root.path() + QStringLiteral("/rt-token=eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2lnbmF0dXJl");
        QVERIFY(QDir().mkpath(runtime));
        // Qt asks for a runtime folder only its owner may enter.
        QVERIFY(QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                   QFileDevice::ExeOther));
        AppRun app(root.path());
        app.setEnvironment(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        QVERIFY(app.start(QStringLiteral("/")));
        QVERIFY2(app.waitToSay("vel.first_frame"), "the program did not draw its first frame");
        QVERIFY2(app.saidSoFar("rt-token=[redacted]"), "the single-instance check's line was printed as it was");
        // The toolkit complains once more while the application object is
        // set up, before any of the program's own lines.
        QVERIFY2(!app.saidSoFar("eyJhbGciOiJIUzI1NiJ9"), "a line printed while starting kept the token");
        QVERIFY2(app.endWith(SIGTERM) >= 0, "the program was still running after the request to end it");
    }

    // A preferences file set read-only, the program without the power to
    // override a file's mode: a start reads it and leaves nothing beside it
    // (no log or index of that mode that would outlast the mode), and once
    // the file is writable again the next start keeps changes as before.
    void aPreferencesFileSetReadOnlyIsLeftAsItWas() {
        const QStringList withoutOverride{QStringLiteral("setpriv"),
                                          QStringLiteral("--bounding-set=-dac_override,-dac_read_search"),
                                          QStringLiteral("--")};
        if (QProcess::execute(withoutOverride.first(), withoutOverride.mid(1) << QStringLiteral("true")) != 0)
            QSKIP("the power to override a file's mode cannot be dropped here");
        QTemporaryDir root(test::tempRoot() + QStringLiteral("/prefs-readonly-XXXXXX"));
        QVERIFY(root.isValid());
        QString file;
        {
            AppRun first(root.path());
            QVERIFY(first.start(QStringLiteral("/")));
            QVERIFY2(first.waitToSay("vel.splash_end"), "the program did not open its app view");
            QVERIFY(first.endWith(SIGTERM) >= 0);
            file = first.profileDir() + QStringLiteral("/preferences.sqlite");
        }
        QVERIFY(QFileInfo(file).isFile());
        // As a closed file is: its log merged into it, none beside it.
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("closer"));
            db.setDatabaseName(file);
            QVERIFY(db.open());
            QVERIFY(QSqlQuery(db).exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("closer"));
        const QStringList journals{file + QStringLiteral("-wal"), file + QStringLiteral("-shm")};
        for (const QString &journal : journals) QVERIFY2(!QFileInfo::exists(journal), qPrintable(journal));

        const QByteArray name = QFile::encodeName(file);
        QVERIFY(::chmod(name.constData(), 0444) == 0);
        {
            AppRun app(root.path());
            QVERIFY(app.start(QStringLiteral("/"), withoutOverride));
            QVERIFY2(app.waitToSay("vel.splash_end"), "the program did not open its app view");
            QVERIFY(app.saidSoFar("[preferences] cannot write"));
            QVERIFY(app.endWith(SIGTERM) >= 0);
        }
        for (const QString &journal : journals) QVERIFY2(!QFileInfo::exists(journal), qPrintable(journal));

        QVERIFY(::chmod(name.constData(), 0600) == 0);
        AppRun again(root.path());
        QVERIFY(again.start(QStringLiteral("/"), withoutOverride));
        QVERIFY2(again.waitToSay("vel.splash_end"), "the program did not open its app view");
        QVERIFY2(!again.saidSoFar("[preferences] cannot write"), "the file writable again is still only read");
        QVERIFY(again.endWith(SIGTERM) >= 0);
    }
};

VEL_TEST_MAIN_CORE(TestAppProcess)
#include "tst_app_process.moc"
