// A downloading process killed at random points and started again until it
// finishes: a file under its final name is always whole, and at the end every
// file is whole and no partial file is left.
#include "core/utils/json.h"
#include "support/emulator.h"
#include "support/test_env.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest/QtTest>

#include <csignal>

using namespace vel;

class TstTransferCrash : public QObject {
    Q_OBJECT

private slots:
    void killedAndRestartedUntilDone() {
        const quint32 seed = qEnvironmentVariableIsSet("VEL_CRASH_SEED")
                                 ? quint32(qEnvironmentVariableIntValue("VEL_CRASH_SEED"))
                                 : QRandomGenerator::system()->generate();
        qInfo() << "crash test seed" << seed << "(set VEL_CRASH_SEED to repeat)";
        QRandomGenerator random(seed);

        QTemporaryDir media;
        QTemporaryDir state;
        QHash<QString, QByteArray> sources;
        QStringList files;
        // Served with one validator or none (below); long enough, dripping,
        // that kills land in the middle of them.
        const QHash<int, std::pair<std::string, bool>> validators{
            {1, {"none", true}}, {3, {"weak", true}}, {5, {"strong", false}}, {7, {"none", false}}};
        for (int i = 0; i < 22; ++i) {
            const QString name = QStringLiteral("c%1.bin").arg(i);
            QByteArray data(validators.contains(i) ? random.bounded(900'000, 1'500'000) : random.bounded(20'000, 1'500'000),
                            Qt::Uninitialized);
            for (auto &c : data) c = char(random.bounded(256));
            QFile f(media.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(data);
            sources.insert(name, data);
            files.append(name);
        }
        test::Emulator emulator;
        QString error;
        QVERIFY2(emulator.start({.mediaDir = media.path()}, &error), qPrintable(error));
        QNetworkAccessManager http;
        auto arm = [&](const QString &file, const char *mode, qint64 after, int times = 1) {
            QNetworkRequest request(QUrl(emulator.apiBase() + QStringLiteral("/_test/media-faults")));
            request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
            QNetworkReply *reply = http.post(
                request, json::dumpBytes(Json{{"file", file.toStdString()}, {"mode", mode}, {"afterBytes", after}, {"times", times}}));
            QEventLoop loop;
            connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
            loop.exec();
            reply->deleteLater();
        };
        const char *modes[] = {"drop", "stall", "flip"};
        for (int i = 0; i < 9; ++i) {
            const QString &file = files[i * 2];
            arm(file, modes[i % 3], random.bounded(qint64(sources[file].size())));
        }
        // Every odd file drips, so kills land mid-transfer.
        for (int i = 1; i < files.size(); i += 2) arm(files[i], "drip", 16 * 1024, 1000);
        auto call = [&](const QByteArray &method, const QString &path, const Json &body) {
            QNetworkRequest request(QUrl(emulator.apiBase() + path));
            request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
            QNetworkReply *reply = http.sendCustomRequest(request, method, body.is_null() ? QByteArray() : json::dumpBytes(body));
            QEventLoop loop;
            connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
            loop.exec();
            const QByteArray answer = reply->readAll();
            reply->deleteLater();
            return json::tryParse(answer.toStdString()).value_or(Json());
        };
        for (auto it = validators.cbegin(); it != validators.cend(); ++it) {
            call("POST", QStringLiteral("/_test/media-headers"),
                 Json{{"file", files[it.key()].toStdString()}, {"etag", it->first}, {"lastModified", it->second}});
        }

        const QString base = state.filePath(QStringLiteral("docs"));
        const QString finals = base + QStringLiteral("/vel_downloads");
        auto checkFinals = [&] {
            for (const QFileInfo &info : QDir(finals).entryInfoList(QDir::Files)) {
                QVERIFY2(sources.contains(info.fileName()), qPrintable(info.fileName()));
                QFile f(info.filePath());
                QVERIFY(f.open(QIODevice::ReadOnly));
                QVERIFY2(f.readAll() == sources[info.fileName()], qPrintable(info.fileName()));
            }
        };

        const QString child = QCoreApplication::applicationDirPath() + QStringLiteral("/transfer_child");
        bool finished = false;
        int kills = 0;
        for (int round = 0; round < 40 && !finished; ++round) {
            QProcess process;
            process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            process.start(child, QStringList{base, emulator.baseUrl()} + files);
            QVERIFY(process.waitForStarted());
            const bool killThisRound = round < 25;
            // On a busy machine the child can take longer than the whole
            // random window just to start, and its first resume point can be
            // on disk seconds after the first bytes; a kill only tests a
            // resume once a file has one on record. The clock starts when a
            // file served with a single validator has one (any file, once
            // those are whole), so a slow disk cannot leave every kill before it.
            if (killThisRound) {
                QSet<QString> resumable;
                // The wait only aims the kill at an interesting moment; when
                // none comes in time the process is killed where it stands.
                static_cast<void>(QTest::qWaitFor([&] {
                    if (process.state() != QProcess::Running) return true;
                    while (process.canReadLine()) {
                        const QString line = QString::fromUtf8(process.readLine()).trimmed();
                        if (line.startsWith(QLatin1String("resumable "))) resumable.insert(line.mid(10));
                    }
                    bool singleLeft = false;
                    for (const int i : {1, 3, 5}) {
                        if (QFileInfo::exists(finals + QLatin1Char('/') + files[i])) continue;
                        singleLeft = true;
                        if (resumable.contains(files[i])) return true;
                    }
                    return !singleLeft && !resumable.isEmpty();
                }, 60000));
            }
            const int wait = killThisRound ? int(random.bounded(50, 1200)) : 60'000;
            if (process.waitForFinished(wait)) {
                QCOMPARE(process.exitStatus(), QProcess::NormalExit);
                QCOMPARE(process.exitCode(), 0);
                finished = true;
            } else {
                ::kill(pid_t(process.processId()), SIGKILL);
                process.waitForFinished();
                ++kills;
            }
            checkFinals();
        }
        qInfo() << "killed" << kills << "times";
        QVERIFY(kills >= 3);
        QVERIFY(finished);
        QCOMPARE(QDir(finals).entryList(QDir::Files).size(), files.size());
        checkFinals();
        QVERIFY(QDir(base + QStringLiteral("/vel_downloads.parts")).entryList(QDir::Files).isEmpty());
        // One validator was enough to continue a file; a weak tag never
        // validated a range; without any, every try started from zero.
        int resumedOnOne = 0;
        const Json log = call("GET", QStringLiteral("/_test/media-requests"), Json());
        QVERIFY(log["data"].size() >= size_t(files.size()));
        for (const Json &entry : log["data"]) {
            const QString file = QString::fromStdString(entry["file"].get<std::string>());
            const std::string ifRange = entry["ifRange"].get<std::string>();
            QVERIFY2(!ifRange.starts_with("W/"), qPrintable(file));
            if (file == files[7]) QVERIFY2(entry["range"].get<std::string>().empty(), qPrintable(file));
            if ((file == files[1] || file == files[3] || file == files[5]) && entry["status"].get<int>() == 206) ++resumedOnOne;
        }
        qInfo() << "resumed" << resumedOnOne << "times with one validator";
        QVERIFY(resumedOnOne >= 1);
    }
};

VEL_TEST_MAIN_CORE(TstTransferCrash)
#include "tst_transfer_crash.moc"
