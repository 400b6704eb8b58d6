// Downloads whose records were lost with the task database's journal, beside
// the person's copies of them made with their attributes, on the real root
// window over the download store start-up builds: the downloads page lists
// each download once, from its own file, never a copy, and Delete on its row
// by keys removes the download's file alone. English and Persian.

#include "core/downloads/background_downloader_engine.h"
#include "core/downloads/download_boot.h"
#include "core/downloads/download_restoration.h"
#include "core/downloads/download_store.h"
#include "core/downloads/transfer/transfer_files.h"
#include "core/downloads/transfer/transfer_service.h"
#include "member_window_fixture.h"
#include "sample_downloads.h"
#include "support/emulator.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest/QtTest>

#include <chrono>

Q_IMPORT_QML_PLUGIN(VelnoriaPlugin)
Q_IMPORT_QML_PLUGIN(Velnoria_CorePlugin)

using namespace vel;
using namespace vel::test;
using namespace std::chrono_literals;

namespace {

QString downloadsFolder() { return tempRoot() + QStringLiteral("/Downloads"); }

QByteArray readFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestFoundDownloadsWindow : public QObject, public MemberWindowFixture {
    Q_OBJECT

    Emulator m_emulator;
    // The downloads and the person's copies of them, by item id.
    QHash<QString, std::pair<QString, QString>> m_files;
    QByteArray m_copyBytes;

    bool modalsClosed() {
        return waitFor([this] { return !item(QStringLiteral("app-sheet")) && !item(QStringLiteral("app-dialog")); }) &&
               settle();
    }
    // The dialog's last (confirming) action, by keys.
    bool tabToConfirm() {
        return m_keys.tabTo([](QQuickItem *f) {
            QQuickItem *area = f->parentItem();
            return named(f, "app-dialog") && area && area->property("count").isValid() &&
                   f->property("index").toInt() == area->property("count").toInt() - 1;
        });
    }
    static QStringList listed() {
        QStringList out;
        for (const DownloadItemPtr &item : downloadStore().items()) out.append(item->id + QLatin1Char(' ') + item->filePath.value_or(QString()));
        out.sort();
        return out;
    }

    // An earlier run over the folders start-up uses finishes the song and
    // the film and files them; the person copies each with its attributes;
    // the records were only in the journal, which is lost.
    void downloadThenLoseTheJournal() {
        const QString base = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
        QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation), downloadsFolder());
        {
            TransferService component({.baseDir = base,
                                       .downloadLocation = downloadsFolder(),
                                       .foundFilesGroup = downloadTaskGroup(),
                                       .foundFileMetaData = foundDownloadMetaData});
            BackgroundDownloaderEngine engine(component);
            DownloadRestorationCoordinator restoration(DownloadRestorationCoordinator::portOver(component),
                                                       [&engine](const EngineStatusEvent &e) { emit engine.statusUpdate(e); });
            engine.setRestoration([&restoration] { return restoration.restoredItems(); });
            engine.setBackfill([&restoration] { return restoration.backfillCompletedFilePaths(); });
            DownloadStore store(engine, {});
            // Not the start-up boot, which builds the process-wide store: that
            // one comes after, as the next start of the app.
            waitForOrThrow(store.restore());
            waitForOrThrow(engine.boot(3));
            enqueueSampleDownloads(store, m_emulator.baseUrl());
            auto filed = [&](const QString &id) {
                const DownloadItemPtr item = store.item(id);
                return item && item->status == DownloadItemStatus::done && item->filePath &&
                       item->filePath->startsWith(downloadsFolder() + QLatin1Char('/'));
            };
            QVERIFY(QTest::qWaitFor([&] { return filed(QStringLiteral("sg1")) && filed(QStringLiteral("mv1")); }, kRealWaitMs));
            for (const QString &id : {QStringLiteral("sg1"), QStringLiteral("mv1")}) {
                const QString file = *store.item(id)->filePath;
                const QFileInfo info(file);
                const QString copy = info.absolutePath() + QLatin1Char('/') + info.completeBaseName() +
                                     QStringLiteral(" (copy).") + info.suffix();
                QCOMPARE(QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), file, copy}), 0);
                if (!transfer::finishedMark(copy)) QSKIP("this file system keeps no extended attributes");
                m_files.insert(id, {file, copy});
            }
            QVERIFY(QTest::qWaitFor([&] { return !engine.backfillRunning(); }, kRealWaitMs));
        }
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("by-hand"));
            db.setDatabaseName(base + QStringLiteral("/vel_transfers.sqlite"));
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("DELETE FROM tasks")));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("by-hand"));
    }

private slots:
    void initTestCase() {
        // The person's downloads folder, where the app files what it downloads.
        QDir().mkpath(downloadsFolder());
        const QString dirs = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/user-dirs.dirs");
        QDir().mkpath(QFileInfo(dirs).absolutePath());
        QFile file(dirs);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("XDG_DOWNLOAD_DIR=\"" + QFile::encodeName(downloadsFolder()) + "\"\n");
        file.close();
        QString error;
        QVERIFY2(m_emulator.start(&error), qPrintable(error));
        downloadThenLoseTheJournal();
        // As start-up does it: the process-wide store over the transfer
        // component, booted.
        waitForOrThrow(bootDownloadStore(QStringLiteral("Download complete"), QStringLiteral("Download failed")));
        QVERIFY2(openMemberWindow(false), "the app window did not open, show, take the keys and draw");
        QVERIFY(signIn());
    }
    void cleanupTestCase() { closeMemberWindow(); }
    void init() { m_guard->clear(); }
    void cleanup() { closePlayer(); }

    // The download is listed from its own file, the copy never; Delete on
    // the row removes the download's file and leaves the copy.
    void deleteRemovesTheDownloadNeverTheCopy_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("id");
        QTest::newRow("English, the song") << "en" << "sg1";
        QTest::newRow("Persian, the film") << "fa" << "mv1";
    }
    void deleteRemovesTheDownloadNeverTheCopy() {
        QFETCH(QString, language);
        QFETCH(QString, id);
        QVERIFY(m_files.contains(id));
        const auto [file, copy] = m_files.value(id);
        const QByteArray copied = readFile(copy);
        QVERIFY(!copied.isEmpty());
        QVERIFY(m_keys.start(language, QSize(1280, 800), QStringLiteral("/downloads")));
        const bool shown = waitFor([&] { return item(QStringLiteral("download-row-") + id) != nullptr; });
        m_keys.keepScreenshot(QStringLiteral("found-downloads"));
        QVERIFY2(shown, qPrintable(listed().join(QLatin1Char('\n')) + QLatin1Char('\n') + QString::fromUtf8(where())));
        QStringList before = listed();
        QVERIFY2(before.contains(id + QLatin1Char(' ') + file), qPrintable(before.join(QLatin1Char('\n'))));
        for (const auto &[path, person] : std::as_const(m_files))
            QVERIFY2(!before.join(QLatin1Char('\n')).contains(person), qPrintable(before.join(QLatin1Char('\n'))));
        QVERIFY2(m_keys.tabTo([&](QQuickItem *f) { return f->objectName() == QStringLiteral("download-delete-") + id; }), where());
        key(Qt::Key_Return);
        QVERIFY2(waitFor([this] { return focusedIn("app-dialog"); }) && tabToConfirm(), where());
        key(Qt::Key_Return);
        QVERIFY2(modalsClosed(), where());
        QVERIFY2(waitFor([&] { return !downloadStore().item(id) && !QFileInfo::exists(file); }), where());
        before.removeOne(id + QLatin1Char(' ') + file);
        QCOMPARE(listed(), before);
        QVERIFY2(waitFor([&] { return item(QStringLiteral("download-row-") + id) == nullptr; }), where());
        QCOMPARE(readFile(copy), copied);
        QVERIFY(warningsReport().isEmpty());
    }
};

VEL_KEYED_WINDOW_TEST_MAIN(TestFoundDownloadsWindow)
#include "tst_found_downloads_window.moc"
