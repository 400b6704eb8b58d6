#include "core/storage/preferences_store.h"
#include "core/platform/profile_storage.h"
#include "core/utils/logging.h"
#include "support/test_env.h"
#include "support/test_paths.h"
#include "support/unwritable_folder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest/QtTest>

#include <linux/capability.h>
#include <optional>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace vel;

namespace {

const QString kCreatePrefs =
    QStringLiteral("CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value)");

// Lays a file down the way another program, or a damaged disk, left it:
// through a connection of its own, not through the store.
bool writeRaw(const QString &file, const QStringList &statements) {
    const QString name = QStringLiteral("raw-writer");
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        ok = db.open();
        QSqlQuery q(db);
        for (const QString &statement : statements) {
            if (!ok) break;
            ok = q.exec(statement);
            if (!ok) qWarning() << statement << q.lastError().text();
        }
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

// Another connection to `file` that holds its write lock while it lives, as
// a second program writing to it would.
struct WriteLockHolder {
    QString name = QStringLiteral("lock-holder");
    bool held = false;
    explicit WriteLockHolder(const QString &file) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        held = db.open() && QSqlQuery(db).exec(QStringLiteral("BEGIN IMMEDIATE"));
    }
    void release() {
        if (!held) return;
        held = false;
        QSqlQuery(QSqlDatabase::database(name)).exec(QStringLiteral("ROLLBACK"));
    }
    ~WriteLockHolder() {
        release();
        QSqlDatabase::database(name).close();
        QSqlDatabase::removeDatabase(name);
    }
};

QByteArray bytesOf(const QString &file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeBytes(const QString &file, const QByteArray &bytes) {
    QFile f(file);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Every file in `dir`: its name, size and content.
QStringList contentsOf(const QString &dir) {
    QStringList out;
    for (const QFileInfo &info : QDir(dir).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name))
        out << QStringLiteral("%1 %2 %3").arg(info.fileName()).arg(info.size()).arg(QString::fromLatin1(
                   QCryptographicHash::hash(bytesOf(info.filePath()), QCryptographicHash::Sha256).toHex()));
    return out;
}

// Root opens any file whatever its mode; while this lives, this thread does
// not (a mode then stops it as it stops anyone).
struct WithoutOverridingModes {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved[2]{};
    bool dropped = false;
    WithoutOverridingModes() {
        if (::syscall(SYS_capget, &header, saved) != 0) return;
        __user_cap_data_struct reduced[2] = {saved[0], saved[1]};
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        dropped = ::syscall(SYS_capset, &header, reduced) == 0;
    }
    ~WithoutOverridingModes() {
        if (dropped) ::syscall(SYS_capset, &header, saved);
    }
};

} // namespace

class TestPreferencesStore : public QObject {
    Q_OBJECT
private slots:
    void init();
    void typesSurviveReopen();
    void readingAsAnotherTypeGivesNothing();
    void writesOfOneTurnShareOneTransaction();
    void removeAndOverwrite();
    void damagedFileIsSetAside_data();
    void damagedFileIsSetAside();
    void foreignFileIsSetAsideWhole_data();
    void foreignFileIsSetAsideWhole();
    void filesAreForTheUserOnly();
    void rowsThatDoNotFitTheirType_data();
    void rowsThatDoNotFitTheirType();
    void unwritableFolderKeepsValuesInMemory();
    void unwritableFileIsReadAsItIs_data();
    void unwritableFileIsReadAsItIs();
    void fileThatRefusesWritesKeepsNoChanges_data();
    void fileThatRefusesWritesKeepsNoChanges();
    void logLeftReadOnlyByAnEarlierRunKeepsNothingShut();
    void commitRefusedDuringTheRunIsTold();
    void killedWriterLosesNoCommittedValue();
    void inMemoryStore();

private:
    QString path(const QString &name) const { return m_dir + QLatin1Char('/') + name; }
    QString m_dir;
    int m_n = 0;
};

void TestPreferencesStore::init() {
    m_dir = test::tempRoot() + QStringLiteral("/prefs-") + QString::number(++m_n);
    QDir().mkpath(m_dir);
}

void TestPreferencesStore::typesSurviveReopen() {
    const QString file = path(QStringLiteral("p.sqlite"));
    {
        auto s = PreferencesStore::open(file);
        QVERIFY(s->isPersistent());
        s->setInt(QStringLiteral("settings.storage_cap_bytes"), Q_INT64_C(10737418240));
        s->setString(QStringLiteral("digits"), QStringLiteral("12"));
        s->setBool(QStringLiteral("settings.autoplay_next"), false);
        s->setDouble(QStringLiteral("volume"), 0.25);
        s->setStringList(QStringLiteral("explore.recentSearches"), {QStringLiteral("سلام"), QString(), QStringLiteral("a\"b")});
        s->setStringList(QStringLiteral("empty"), {});
        s->setString(QStringLiteral("a/b"), QStringLiteral("slash is not a group"));
    } // destructor commits
    auto s = PreferencesStore::open(file);
    QCOMPARE(s->getInt(QStringLiteral("settings.storage_cap_bytes")), std::optional<qint64>(Q_INT64_C(10737418240)));
    // Written as text, stays text: "12" is not the integer 12.
    QCOMPARE(s->getString(QStringLiteral("digits")), std::optional<QString>(QStringLiteral("12")));
    QVERIFY(!s->getInt(QStringLiteral("digits")));
    QCOMPARE(s->getBool(QStringLiteral("settings.autoplay_next")), std::optional<bool>(false));
    QCOMPARE(s->getDouble(QStringLiteral("volume")), std::optional<double>(0.25));
    QCOMPARE(*s->getStringList(QStringLiteral("explore.recentSearches")),
             (QStringList{QStringLiteral("سلام"), QString(), QStringLiteral("a\"b")}));
    QCOMPARE(*s->getStringList(QStringLiteral("empty")), QStringList{});
    QCOMPARE(*s->getString(QStringLiteral("a/b")), QStringLiteral("slash is not a group"));
    QCOMPARE(s->keysWithPrefix(QStringLiteral("settings.")).size(), 2);
}

void TestPreferencesStore::readingAsAnotherTypeGivesNothing() {
    auto s = PreferencesStore::inMemory();
    s->setInt(QStringLiteral("i"), 1);
    s->setBool(QStringLiteral("b"), true);
    QVERIFY(!s->getBool(QStringLiteral("i")));
    QVERIFY(!s->getInt(QStringLiteral("b")));
    QVERIFY(!s->getDouble(QStringLiteral("i")));
    QVERIFY(!s->getString(QStringLiteral("missing")));
    QCOMPARE(PreferencesStore::typeOf(*s->value(QStringLiteral("i"))), PreferencesStore::Type::Integer);
}

void TestPreferencesStore::writesOfOneTurnShareOneTransaction() {
    const QString file = path(QStringLiteral("p.sqlite"));
    auto s = PreferencesStore::open(file);
    for (int i = 0; i < 200; ++i) s->setInt(QStringLiteral("k%1").arg(i), i);
    QVERIFY(s->hasPendingWrites());
    // Nothing is on disk before the turn ends...
    {
        auto other = PreferencesStore::open(file);
        QVERIFY(!other->contains(QStringLiteral("k0")));
    }
    // ...and all of it after.
    QTRY_VERIFY(!s->hasPendingWrites());
    auto other = PreferencesStore::open(file);
    QCOMPARE(other->keys().size(), 200);
}

void TestPreferencesStore::removeAndOverwrite() {
    const QString file = path(QStringLiteral("p.sqlite"));
    {
        auto s = PreferencesStore::open(file);
        s->setString(QStringLiteral("gone"), QStringLiteral("x"));
        s->setString(QStringLiteral("kept"), QStringLiteral("1"));
        QVERIFY(s->flush());
        s->remove(QStringLiteral("gone"));
        s->setInt(QStringLiteral("kept"), 2); // a new type replaces the old
        s->setString(QStringLiteral("temp"), QStringLiteral("t"));
        s->remove(QStringLiteral("temp")); // set and removed in one turn
    }
    auto s = PreferencesStore::open(file);
    QCOMPARE(s->keys(), QStringList{QStringLiteral("kept")});
    QCOMPARE(s->getInt(QStringLiteral("kept")), std::optional<qint64>(2));
}

void TestPreferencesStore::damagedFileIsSetAside_data() {
    QTest::addColumn<QString>("damage");
    QTest::newRow("not a database") << "garbage";
    // An older or foreign file: opening it worked, every write then failed.
    QTest::newRow("table of other columns") << "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, value TEXT, at INTEGER)";
    QTest::newRow("table without a primary key") << "CREATE TABLE prefs (key TEXT, type INTEGER, value)";
    // Readable enough to open and switch to WAL, which would rewrite its header.
    QTest::newRow("damaged page") << "page";
}

void TestPreferencesStore::damagedFileIsSetAside() {
    QFETCH(QString, damage);
    const QString file = path(QStringLiteral("p.sqlite"));
    if (damage == QLatin1String("garbage")) {
        QVERIFY(writeBytes(file, QByteArray(8192, '\x5a')));
    } else if (damage == QLatin1String("page")) {
        QStringList statements{QStringLiteral("PRAGMA page_size=4096"), kCreatePrefs};
        for (int i = 0; i < 100; ++i)
            statements << QStringLiteral("INSERT INTO prefs VALUES ('k%1', 1, '%2')").arg(i).arg(QString(200, QLatin1Char('v')));
        QVERIFY(writeRaw(file, statements));
        QByteArray bytes = bytesOf(file);
        QVERIFY(bytes.size() > 3 * 4096);
        // Page 2 is the table's root.
        bytes.replace(4096, 4096, QByteArray(4096, '\x5a'));
        QVERIFY(writeBytes(file, bytes));
    } else {
        QVERIFY(writeRaw(file, {damage, QStringLiteral("INSERT INTO prefs (key) VALUES ('theirs')")}));
    }
    const QByteArray found = bytesOf(file);

    setPrintSink([](const QString &) {});
    auto s = PreferencesStore::open(file);
    setPrintSink(nullptr);
    QVERIFY(s->isPersistent());
    QVERIFY(s->keys().isEmpty());
    QVERIFY(!s->setAsidePath().isEmpty());
    QVERIFY(s->setAsidePath().startsWith(file + QStringLiteral(".broken-")));
    // The copy kept is the file as it was found, not as this store touched it.
    QCOMPARE(bytesOf(s->setAsidePath()), found);
    s->setBool(QStringLiteral("fresh"), true);
    QVERIFY(s->flush());
    s.reset();
    auto reopened = PreferencesStore::open(file);
    QVERIFY(reopened->setAsidePath().isEmpty());
    QCOMPARE(reopened->getBool(QStringLiteral("fresh")), std::optional<bool>(true));
}

void TestPreferencesStore::foreignFileIsSetAsideWhole_data() {
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<QString>("left"); // what its program left beside it
    QTest::addColumn<bool>("foreign");
    const QString tasks = QStringLiteral("CREATE TABLE tasks (task_id TEXT PRIMARY KEY, url TEXT NOT NULL)");
    const QString task = QStringLiteral("INSERT INTO tasks VALUES ('t1', 'https://example.com/a')");
    QTest::newRow("another program's table") << QStringList{tasks, task} << "" << true;
    QTest::newRow("another program's table, its log not yet merged")
        << QStringList{QStringLiteral("PRAGMA journal_mode=WAL"), tasks, task} << "-wal" << true;
    QTest::newRow("another program's table, a transaction under way")
        << QStringList{tasks, task} << "-journal" << true;
    QTest::newRow("another program's view") << QStringList{QStringLiteral("CREATE VIEW v AS SELECT 1")} << "" << true;
    QTest::newRow("no table, another program's format number")
        << QStringList{QStringLiteral("PRAGMA user_version=3")} << "" << true;
    QTest::newRow("no table, another program's id")
        << QStringList{QStringLiteral("PRAGMA application_id=1179402567")} << "" << true;
    // What a run that ended between making the file and its table leaves.
    QTest::newRow("an empty file") << QStringList{} << "" << false;
    QTest::newRow("an empty database") << QStringList{QStringLiteral("PRAGMA page_size=4096"),
                                                      QStringLiteral("VACUUM")} << "" << false;
}

// A database of another program at our file's name is not ours to add a
// table to: it is kept aside as it was found, and the store starts afresh
// beside it.
void TestPreferencesStore::foreignFileIsSetAsideWhole() {
    QFETCH(QStringList, statements);
    QFETCH(QString, left);
    QFETCH(bool, foreign);
    const QString file = path(QStringLiteral("p.sqlite"));
    const QString journal = file + left;
    if (statements.isEmpty()) {
        QVERIFY(writeBytes(file, {}));
    } else if (left.isEmpty()) {
        QVERIFY(writeRaw(file, statements));
    } else {
        // The files as a killed program leaves them: the rows in its log
        // only, or its file half changed by a transaction whose journal
        // holds the pages as they were.
        const QString theirs = path(QStringLiteral("theirs.sqlite"));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("theirs"));
            db.setDatabaseName(theirs);
            QVERIFY(db.open());
            QSqlQuery q(db);
            for (const QString &statement : statements) QVERIFY2(q.exec(statement), qPrintable(q.lastError().text()));
            if (left == QLatin1String("-journal")) {
                // A cache this small spills the transaction's pages into the file.
                QVERIFY(q.exec(QStringLiteral("PRAGMA cache_size=2")));
                QVERIFY(q.exec(QStringLiteral("BEGIN")));
                for (int i = 0; i < 100; ++i)
                    QVERIFY(q.exec(QStringLiteral("INSERT INTO tasks VALUES ('u%1', '%2')").arg(i).arg(QString(2000, u'u'))));
            }
            for (const char *suffix : {"", "-wal", "-shm", "-journal"})
                if (QFileInfo::exists(theirs + QLatin1String(suffix)))
                    QVERIFY(QFile::copy(theirs + QLatin1String(suffix), file + QLatin1String(suffix)));
            if (left == QLatin1String("-journal")) QVERIFY(q.exec(QStringLiteral("ROLLBACK")));
            q.finish();
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("theirs"));
        QVERIFY(QFileInfo(journal).size() > 0);
    }
    const QByteArray found = bytesOf(file);
    const QByteArray foundLog = left.isEmpty() ? QByteArray() : bytesOf(journal);

    QStringList printed;
    setPrintSink([&printed](const QString &line) { printed << line; });
    auto s = PreferencesStore::open(file);
    setPrintSink(nullptr);
    QVERIFY(s->keepsChanges());
    QVERIFY(s->keys().isEmpty());
    if (!foreign) {
        QVERIFY2(s->setAsidePath().isEmpty(), qPrintable(printed.join(u'\n')));
        return;
    }
    const QString aside = s->setAsidePath();
    QVERIFY2(aside.startsWith(file + QStringLiteral(".broken-")), qPrintable(printed.join(u'\n')));
    QVERIFY2(printed.join(u'\n').contains(QStringLiteral("another program's database")), qPrintable(printed.join(u'\n')));
    QCOMPARE(bytesOf(aside), found);
    if (!left.isEmpty()) QCOMPARE(bytesOf(aside + left), foundLog);
    QVERIFY(!QFileInfo::exists(file + QStringLiteral("-journal")));
    // The fresh file is ours, and only ours.
    s->setBool(QStringLiteral("fresh"), true);
    QVERIFY(s->flush());
    s.reset();
    auto reopened = PreferencesStore::open(file);
    QVERIFY(reopened->setAsidePath().isEmpty());
    QCOMPARE(reopened->getBool(QStringLiteral("fresh")), std::optional<bool>(true));
}

void TestPreferencesStore::filesAreForTheUserOnly() {
    // The usual session mask, which would leave the files readable by all.
    const mode_t mask = ::umask(022);
    const auto restore = qScopeGuard([mask] { ::umask(mask); });
    const QString file = path(QStringLiteral("new/deeper/p.sqlite"));
    auto s = PreferencesStore::open(file);
    QVERIFY(s->isPersistent());
    s->setString(QStringLiteral("k"), QStringLiteral("v"));
    QVERIFY(s->flush());
    const auto others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                        QFile::WriteOther | QFile::ExeOther;
    for (const QString &made : {file, file + QStringLiteral("-wal"), file + QStringLiteral("-shm"),
                                path(QStringLiteral("new/deeper")), path(QStringLiteral("new"))}) {
        QVERIFY2(QFileInfo::exists(made), qPrintable(made));
        QVERIFY2(!(QFile::permissions(made) & others), qPrintable(made));
        QVERIFY2(QFile::permissions(made) & QFile::WriteOwner, qPrintable(made));
    }
}

void TestPreferencesStore::rowsThatDoNotFitTheirType_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("stored"); // an SQL literal
    QTest::addColumn<QVariant>("read");  // invalid: present but unusable
    QTest::newRow("integer") << 2 << "7" << QVariant::fromValue<qint64>(7);
    QTest::newRow("integer as text") << 2 << "'42'" << QVariant::fromValue<qint64>(42);
    QTest::newRow("integer holding words") << 2 << "'abc'" << QVariant();
    QTest::newRow("integer holding a real") << 2 << "2.5" << QVariant();
    QTest::newRow("integer holding null") << 2 << "NULL" << QVariant();
    QTest::newRow("boolean") << 3 << "0" << QVariant(false);
    QTest::newRow("boolean holding words") << 3 << "'yes'" << QVariant();
    QTest::newRow("real") << 4 << "0.25" << QVariant(0.25);
    QTest::newRow("real holding an integer") << 4 << "3" << QVariant(3.0);
    QTest::newRow("real holding words") << 4 << "'x'" << QVariant();
    QTest::newRow("text list") << 5 << "'[\"a\"]'" << QVariant(QStringList{QStringLiteral("a")});
    QTest::newRow("text list holding words") << 5 << "'a'" << QVariant();
}

void TestPreferencesStore::rowsThatDoNotFitTheirType() {
    QFETCH(int, type);
    QFETCH(QString, stored);
    QFETCH(QVariant, read);
    const QString file = path(QStringLiteral("p.sqlite"));
    const QString key = QStringLiteral("k");
    QVERIFY(writeRaw(file, {kCreatePrefs, QStringLiteral("INSERT INTO prefs VALUES ('k', %1, %2)").arg(type).arg(stored)}));
    auto s = PreferencesStore::open(file);
    QVERIFY(s->setAsidePath().isEmpty());
    // Present either way: a reader tells an unusable value from an absent one.
    QVERIFY(s->contains(key));
    QCOMPARE(s->keys(), QStringList{key});
    const auto value = s->value(key);
    if (read.isValid()) {
        QVERIFY(value);
        QCOMPARE(std::visit([](const auto &x) { return QVariant::fromValue(x); }, *value), read);
        return;
    }
    QVERIFY(!value);
    QVERIFY(!s->getInt(key) && !s->getBool(key) && !s->getDouble(key) && !s->getString(key) && !s->getStringList(key));
    // It can still be removed, and written over.
    s->remove(key);
    QVERIFY(!s->contains(key));
    QVERIFY(s->flush());
    QVERIFY(!PreferencesStore::open(file)->contains(key));
    s->setInt(key, 5);
    QVERIFY(s->flush());
    QCOMPARE(PreferencesStore::open(file)->getInt(key), std::optional<qint64>(5));
}

void TestPreferencesStore::unwritableFolderKeepsValuesInMemory() {
    // A regular file where the folder should be: no database can be made there,
    // even by root.
    const QString dir = path(QStringLiteral("not-a-folder"));
    {
        QFile f(dir);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    setPrintSink([](const QString &) {});
    auto s = PreferencesStore::open(dir + QStringLiteral("/p.sqlite"));
    setPrintSink(nullptr);
    QVERIFY(!s->isPersistent());
    s->setInt(QStringLiteral("x"), 1);
    QCOMPARE(s->getInt(QStringLiteral("x")), std::optional<qint64>(1));
}

void TestPreferencesStore::unwritableFileIsReadAsItIs_data() {
    QTest::addColumn<QString>("left");
    QTest::newRow("closed") << "closed";
    QTest::newRow("left open by a killed run") << "open";
    QTest::newRow("left open, its index gone") << "no index";
    QTest::newRow("journals that cannot be opened") << "unopenable journals";
}

// A folder remounted read-only: whatever state the last run left the file
// in, its values are read, the run's changes stay in memory without a
// failed write, and nothing there is set aside or changed.
void TestPreferencesStore::unwritableFileIsReadAsItIs() {
    QFETCH(QString, left);
    const QString dir = path(QStringLiteral("profile"));
    const QString file = dir + QStringLiteral("/preferences.sqlite");
    auto fill = [](PreferencesStore &s) {
        s.setString(QStringLiteral("cache.details.sg1"), QStringLiteral("{\"title\":\"پرتو\"}"));
        s.setInt(QStringLiteral("history.count"), 7);
        s.setStringList(QStringLiteral("library.watchlist.p1"), {QStringLiteral("mv1"), QStringLiteral("sg1")});
        return s.flush();
    };
    std::unique_ptr<PreferencesStore> live;
    if (left == QLatin1String("closed") || left == QLatin1String("unopenable journals")) {
        QVERIFY(fill(*PreferencesStore::open(file)));
    } else {
        // The files as a run killed now leaves them: the values in the log only.
        const QString liveFile = path(QStringLiteral("live/preferences.sqlite"));
        live = PreferencesStore::open(liveFile);
        QVERIFY(fill(*live));
        QVERIFY(QDir().mkpath(dir));
        for (const char *suffix : {"", "-wal", "-shm"}) {
            if (left == QLatin1String("no index") && QByteArrayView(suffix) == "-shm") continue;
            QVERIFY(QFile::copy(liveFile + QLatin1String(suffix), file + QLatin1String(suffix)));
        }
        QVERIFY(QFileInfo(file + QStringLiteral("-wal")).size() > 0);
    }
    if (left == QLatin1String("unopenable journals")) {
        for (const char *suffix : {"-wal", "-shm"}) {
            QVERIFY(writeBytes(file + QLatin1String(suffix), QByteArray(32768, '\x11')));
            QVERIFY(QFile::setPermissions(file + QLatin1String(suffix), {}));
        }
    }
    const QStringList before = contentsOf(dir);
    test::UnwritableFolder unwritable;
    if (const QString why = unwritable.make(dir); !why.isEmpty()) QSKIP(qPrintable(why));
    QStringList printed;
    setPrintSink([&printed](const QString &line) { printed << line; });
    std::unique_ptr<PreferencesStore> s;
    {
        std::optional<WithoutOverridingModes> noOverride;
        if (left == QLatin1String("unopenable journals")) {
            noOverride.emplace();
            QVERIFY(!QFile(file + QStringLiteral("-wal")).open(QIODevice::ReadOnly));
        }
        s = PreferencesStore::open(file);
    }
    setPrintSink(nullptr);
    QVERIFY2(s->setAsidePath().isEmpty(), qPrintable(s->setAsidePath()));
    QCOMPARE(s->getString(QStringLiteral("cache.details.sg1")), std::optional<QString>(QStringLiteral("{\"title\":\"پرتو\"}")));
    QCOMPARE(s->getInt(QStringLiteral("history.count")), std::optional<qint64>(7));
    QCOMPARE(s->getStringList(QStringLiteral("library.watchlist.p1")),
             std::optional<QStringList>({QStringLiteral("mv1"), QStringLiteral("sg1")}));
    QVERIFY(!s->isPersistent());
    QSignalSpy failed(s.get(), &PreferencesStore::writeFailed);
    s->setInt(QStringLiteral("history.count"), 8);
    s->remove(QStringLiteral("library.watchlist.p1"));
    QVERIFY(s->flush());
    QCOMPARE(s->getInt(QStringLiteral("history.count")), std::optional<qint64>(8));
    QVERIFY(!s->contains(QStringLiteral("library.watchlist.p1")));
    s.reset();
    QCOMPARE(failed.size(), 0);
    QVERIFY2(!printed.join(u'\n').contains(QStringLiteral("starting empty")), qPrintable(printed.join(u'\n')));
    QCOMPARE(contentsOf(dir), before);
}

void TestPreferencesStore::fileThatRefusesWritesKeepsNoChanges_data() {
    QTest::addColumn<QString>("refusal");
    QTest::newRow("a file set read-only") << "read-only";
    QTest::newRow("a file of another user") << "another user";
    QTest::newRow("a write lock held over the wait") << "locked";
}

// A file that can be read but not written, in a folder that can: its values
// are read as they are, the store says it keeps no changes, and so does the
// profile's storage state the window shows its notice from. Nothing there is
// set aside or changed, nor left beside it: once the file is writable again,
// the next start keeps changes.
void TestPreferencesStore::fileThatRefusesWritesKeepsNoChanges() {
    QFETCH(QString, refusal);
    const QString file = path(QStringLiteral("p.sqlite"));
    {
        auto s = PreferencesStore::open(file);
        s->setInt(QStringLiteral("history.count"), 7);
        QVERIFY(s->flush());
    }
    const QByteArray before = bytesOf(file);
    const QByteArray name = QFile::encodeName(file);
    std::optional<WriteLockHolder> holder;
    std::optional<WithoutOverridingModes> noOverride;
    auto restoreMode = [&] {
        ::chown(name.constData(), ::getuid(), ::getgid());
        ::chmod(name.constData(), 0600);
    };
    const auto restored = qScopeGuard(restoreMode);
    if (refusal == QLatin1String("locked")) {
        holder.emplace(file);
        QVERIFY(holder->held);
    } else {
        if (refusal == QLatin1String("another user") && ::chown(name.constData(), 4242, 4242) != 0)
            QSKIP("cannot give the file to another user here");
        QVERIFY(::chmod(name.constData(), refusal == QLatin1String("read-only") ? 0444 : 0644) == 0);
        noOverride.emplace();
        QVERIFY2(!QFile(file).open(QIODevice::ReadWrite), "the file can still be written");
    }
    const QStringList namesBefore = QDir(m_dir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    setPrintSink([](const QString &) {});
    auto s = PreferencesStore::open(file);
    noOverride.reset();
    setPrintSink(nullptr);
    QVERIFY(s->setAsidePath().isEmpty());
    QCOMPARE(s->getInt(QStringLiteral("history.count")), std::optional<qint64>(7));
    QVERIFY(!s->keepsChanges());
    profileStorage().watch(s.get());
    const auto unwatch = qScopeGuard([] { profileStorage().watch(nullptr); });
    QVERIFY(!profileStorage().keepsChanges());
    s->setInt(QStringLiteral("history.count"), 8);
    QVERIFY(s->flush());
    QCOMPARE(s->getInt(QStringLiteral("history.count")), std::optional<qint64>(8));
    s.reset();
    // The store gone, nothing says changes are lost any more.
    QVERIFY(profileStorage().keepsChanges());
    QCOMPARE(QDir(m_dir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name), namesBefore);
    holder.reset();
    QCOMPARE(bytesOf(file), before);

    // The file writable again (its owner's, or the lock let go of): changes are kept.
    restoreMode();
    {
        WithoutOverridingModes asAnyone;
        auto again = PreferencesStore::open(file);
        QVERIFY(again->keepsChanges());
        again->setInt(QStringLiteral("history.count"), 9);
        QVERIFY(again->flush());
    }
    QCOMPARE(PreferencesStore::open(file)->getInt(QStringLiteral("history.count")), std::optional<qint64>(9));
}

// An earlier version that only read a file set read-only left a log and an
// index beside it, of that mode: once the file is writable again, they are
// no reason to keep the profile read-only.
void TestPreferencesStore::logLeftReadOnlyByAnEarlierRunKeepsNothingShut() {
    const QString file = path(QStringLiteral("p.sqlite"));
    {
        auto s = PreferencesStore::open(file);
        s->setInt(QStringLiteral("history.count"), 7);
        QVERIFY(s->flush());
    }
    const QByteArray name = QFile::encodeName(file);
    QVERIFY(::chmod(name.constData(), 0444) == 0);
    {
        WithoutOverridingModes asAnyone;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("earlier"));
            db.setDatabaseName(QUrl::fromLocalFile(file).toString() + QStringLiteral("?mode=ro"));
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"));
            QVERIFY(db.open());
            QVERIFY(QSqlQuery(db).exec(QStringLiteral("SELECT count(*) FROM prefs")));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("earlier"));
    }
    for (const char *suffix : {"-wal", "-shm"}) {
        QVERIFY(QFileInfo::exists(file + QLatin1String(suffix)));
        QCOMPARE(QFileInfo(file + QLatin1String(suffix)).permissions() & QFile::WriteOwner, QFile::Permissions());
    }
    QVERIFY(::chmod(name.constData(), 0600) == 0);
    {
        WithoutOverridingModes asAnyone;
        auto s = PreferencesStore::open(file);
        QVERIFY(s->keepsChanges());
        s->setInt(QStringLiteral("history.count"), 8);
        QVERIFY(s->flush());
    }
    QCOMPARE(PreferencesStore::open(file)->getInt(QStringLiteral("history.count")), std::optional<qint64>(8));
}

// A commit the file refuses in the middle of a run (another program holds
// the write lock past the wait) turns the profile's storage state to "not
// kept" until a later commit goes through with everything still pending.
void TestPreferencesStore::commitRefusedDuringTheRunIsTold() {
    const QString file = path(QStringLiteral("p.sqlite"));
    auto s = PreferencesStore::open(file);
    QVERIFY(s->keepsChanges());
    profileStorage().watch(s.get());
    const auto unwatch = qScopeGuard([] { profileStorage().watch(nullptr); });
    QSignalSpy told(&profileStorage(), &ProfileStorage::keepsChangesChanged);
    QSignalSpy failed(s.get(), &PreferencesStore::writeFailed);
    {
        WriteLockHolder holder(file);
        QVERIFY(holder.held);
        s->setInt(QStringLiteral("a"), 1);
        setPrintSink([](const QString &) {});
        QVERIFY(!s->flush());
        setPrintSink(nullptr);
        QCOMPARE(failed.size(), 1);
        QVERIFY(!s->keepsChanges());
        QVERIFY(!profileStorage().keepsChanges());
        QCOMPARE(told.size(), 1);
        QCOMPARE(told.at(0).at(0).toBool(), false);
    }
    s->setInt(QStringLiteral("b"), 2);
    setPrintSink([](const QString &) {});
    QVERIFY(s->flush());
    setPrintSink(nullptr);
    QVERIFY(profileStorage().keepsChanges());
    QCOMPARE(told.size(), 2);
    QCOMPARE(told.at(1).at(0).toBool(), true);
    auto reopened = PreferencesStore::open(file);
    QCOMPARE(reopened->getInt(QStringLiteral("a")), std::optional<qint64>(1));
    QCOMPARE(reopened->getInt(QStringLiteral("b")), std::optional<qint64>(2));

    // A profile folder that cannot be written says the same, whatever the store.
    profileStorage().setFolderWritable(false);
    QVERIFY(!profileStorage().keepsChanges());
    profileStorage().setFolderWritable(true);
    QVERIFY(profileStorage().keepsChanges());
}

void TestPreferencesStore::killedWriterLosesNoCommittedValue() {
    const QString file = path(QStringLiteral("p.sqlite"));
    QProcess child;
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(test::preferencesWriterBinary(), {file});
    QVERIFY2(child.waitForStarted(5000), qPrintable(child.errorString()));
    qint64 lastCommitted = -1;
    QByteArray buffer;
    QElapsedTimer timer;
    timer.start();
    while (lastCommitted < 40 && timer.elapsed() < 20000) {
        child.waitForReadyRead(200);
        buffer += child.readAllStandardOutput();
        qsizetype nl;
        while ((nl = buffer.indexOf('\n')) >= 0) {
            const QByteArray line = buffer.left(nl);
            buffer.remove(0, nl + 1);
            if (line.startsWith("committed ")) lastCommitted = line.mid(10).toLongLong();
        }
    }
    QVERIFY2(lastCommitted >= 40, "the writer did not get going");
    child.kill(); // SIGKILL: no destructor, no flush, likely mid-transaction
    child.waitForFinished(5000);
    buffer += child.readAllStandardOutput();
    for (const QByteArray &line : buffer.split('\n'))
        if (line.startsWith("committed ")) lastCommitted = line.mid(10).toLongLong();

    auto s = PreferencesStore::open(file);
    QVERIFY(s->setAsidePath().isEmpty());
    const qint64 last = *s->getInt(QStringLiteral("last"));
    QVERIFY(last >= lastCommitted);
    for (qint64 i = 0; i <= last; ++i) {
        const QString n = QString::number(i);
        QCOMPARE(s->getInt(QStringLiteral("int.") + n), std::optional<qint64>(i));
        QCOMPARE(s->getString(QStringLiteral("text.") + n), std::optional<QString>(QStringLiteral("value ") + n));
        QCOMPARE(s->getStringList(QStringLiteral("list.") + n), std::optional<QStringList>(QStringList{n, n}));
    }
    // The batch after `last` was either committed whole or not at all.
    QVERIFY(!s->contains(QStringLiteral("int.%1").arg(last + 1)));
    QVERIFY(s->getString(QStringLiteral("big"))->endsWith(QString::number(last)));
}

void TestPreferencesStore::inMemoryStore() {
    auto s = PreferencesStore::inMemory();
    QVERIFY(!s->isPersistent());
    s->setString(QStringLiteral("a"), QStringLiteral("b"));
    QVERIFY(s->flush());
    QCOMPARE(*s->getString(QStringLiteral("a")), QStringLiteral("b"));
}

VEL_TEST_MAIN_CORE(TestPreferencesStore)
#include "tst_preferences_store.moc"
