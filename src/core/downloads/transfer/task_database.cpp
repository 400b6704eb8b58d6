// The task database: opening it (for reading only over a folder that cannot be
// written), the checks that tell a damaged or foreign file from ours, setting
// such a file aside, making it again when it vanished under the process, and
// the reads and writes of the records.

#include "core/downloads/transfer/transfer_worker.h"

#include "core/downloads/transfer/transfer_files.h"
#include "core/utils/logging.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

#include <fcntl.h>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace vel {

namespace {

constexpr int kSchemaVersion = 2;

const char *const kJournalSuffixes[] = {"-wal", "-shm", "-journal"};

QString asideName(const QString &path) {
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    auto taken = [](const QString &p) { return QFileInfo::exists(p) || QFileInfo(p).isSymLink(); };
    QString target = path + QStringLiteral(".broken-") + stamp;
    for (int n = 1; taken(target); ++n) target = path + QStringLiteral(".broken-%1-%2").arg(stamp).arg(n);
    return target;
}

// Sets aside, under names of their own, the journals of the database at
// `path` that are not plain files (with `all`, every one there is). SQLite
// writes a journal through a link into whatever it points to, and cannot use
// a folder, which would keep the database shut at every start. False when
// one cannot be moved out of the way.
bool setAsideJournals(const QString &path, bool all) {
    for (const char *suffix : kJournalSuffixes) {
        const QString side = path + QLatin1String(suffix);
        const QFileInfo info(side);
        if (!info.exists() && !info.isSymLink()) continue;
        if (!all && transfer::isPlainFileOrAbsent(side)) continue;
        const QString what = info.isSymLink() ? QStringLiteral("a link") : info.isDir() ? QStringLiteral("a folder")
                             : info.isFile()  ? QStringLiteral("a journal of another file")
                                              : QStringLiteral("not a file");
        const QString target = asideName(side);
        const bool moved = ::rename(QFile::encodeName(side).constData(), QFile::encodeName(target).constData()) == 0;
        printWithPrefix(QStringLiteral("[transfers] "),
                        QStringLiteral("%1 is %2; %3").arg(side, what, moved ? QStringLiteral("set aside as ") + target
                                                                             : QStringLiteral("it could not be set aside")));
        if (!moved) return false;
    }
    return true;
}

// Renames a task database (or whatever stands in its place) beside itself as
// ".broken-<time>", with its journal files: never deleted, so what it holds
// can still be read. Empty when it could not be renamed.
QString setAsideDatabase(const QString &path) {
    auto taken = [](const QString &p) { return QFileInfo::exists(p) || QFileInfo(p).isSymLink(); };
    const QString target = asideName(path);
    if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(target).constData()) != 0) return {};
    for (const char *suffix : kJournalSuffixes) {
        const QString side = path + QLatin1String(suffix);
        if (!taken(side)) continue;
        // A journal left beside a fresh database would be played into it.
        if (::rename(QFile::encodeName(side).constData(), QFile::encodeName(target + QLatin1String(suffix)).constData()) != 0)
            QFile::remove(side);
    }
    return target;
}

// The columns of the task table, and those the first format lacked.
const QStringList &taskColumns() {
    static const QStringList columns{
        QStringLiteral("task_id"),   QStringLiteral("grp"),        QStringLiteral("url"),
        QStringLiteral("filename"),  QStringLiteral("directory"),  QStringLiteral("meta"),
        QStringLiteral("priority"),  QStringLiteral("wifi"),       QStringLiteral("retries"),
        QStringLiteral("status"),    QStringLiteral("progress"),   QStringLiteral("expected"),
        QStringLiteral("http_status"), QStringLiteral("created_us"), QStringLiteral("seq"),
        QStringLiteral("etag"),      QStringLiteral("last_modified"), QStringLiteral("durable"),
        QStringLiteral("renaming"),  QStringLiteral("file_path"),  QStringLiteral("moving_to"),
        QStringLiteral("unsignalled"), QStringLiteral("repr_digest"), QStringLiteral("sha256")};
    return columns;
}
const QStringList kAddedInVersion2{QStringLiteral("repr_digest"), QStringLiteral("sha256")};

// SQLite's codes for a file that is no database or a damaged one; anything
// else (busy, no permission, a full disk) says nothing about the file.
bool isDamage(const QSqlError &error) {
    const QString code = error.nativeErrorCode();
    return code == QLatin1String("11") || code == QLatin1String("26");
}

} // namespace

void TransferWorker::closeDatabase() {
    m_dbFile.reset();
    m_onCopy = false;
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connection);
}

bool TransferWorker::exec(const QString &sql, const QVariantList &values) {
    if (m_readOnly && !(m_onCopy && m_writingCopy)) return false;
    keepDatabaseOnDisk();
    if (m_options.diskFull && m_options.diskFull()) {
        m_lastWriteFull = true;
        printWithPrefix(QStringLiteral("[transfers] "), QStringLiteral("database write failed: database or disk is full"));
        return false;
    }
    m_lastWriteFull = false;
    QSqlQuery q(m_db);
    if (!q.prepare(sql)) return false;
    // A null QString binds as SQL NULL, which a NOT NULL text column refuses
    // along with every other value of the statement: absent text is stored
    // as empty text. A column that may be NULL gets an invalid QVariant.
    for (const auto &v : values) {
        q.addBindValue(v.typeId() == QMetaType::QString && v.toString().isNull() ? QVariant(QStringLiteral("")) : v);
    }
    if (!q.exec()) {
        m_lastWriteFull = q.lastError().nativeErrorCode() == QLatin1String("13"); // SQLITE_FULL
        printWithPrefix(QStringLiteral("[transfers] "), QStringLiteral("database write failed: ") + q.lastError().text());
        return false;
    }
    return true;
}

bool TransferWorker::open() {
    m_network = new QNetworkAccessManager(this);
    m_network->setCookieJar(nullptr); // no cookies go out with a download
    m_network->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    QDir().mkpath(m_options.baseDir);
    const QString path = QDir(m_options.baseDir).filePath(QStringLiteral("vel_transfers.sqlite"));
    m_dbPath = path;
    // A folder that cannot be written (mounted read-only, or not ours):
    // the downloads it holds are still listed and played.
    if (::access(QFile::encodeName(m_options.baseDir).constData(), W_OK) != 0) {
        if (!openReadOnly(path)) return false;
        takeInUnnamedFiles();
        return true;
    }
    // The records hold signed media addresses: the folder and the database
    // files are the user's alone, also when an older version left them open.
    ::chmod(QFile::encodeName(m_options.baseDir).constData(), 0700);
    QString why;
    OpenResult result = lookAtCopy(path, &why);
    if (result != OpenResult::damaged && result != OpenResult::unusable) result = openDatabase(path, &why);
    if (result == OpenResult::damaged || result == OpenResult::unusable) {
        // Damaged for good (a disk fault, a partial copy of a profile), or
        // not ours to use (another shape, a newer version's after a
        // downgrade): kept aside for a look, and downloading goes on in a
        // fresh one. What it still lists comes back with the finished files.
        closeDatabase();
        const QString aside = setAsideDatabase(path);
        const int error = errno;
        if (aside.isEmpty()) {
            printWithPrefix(QStringLiteral("[transfers] "),
                            QStringLiteral("the task database %1 and cannot be set aside: %2")
                                .arg(why, QString::fromLocal8Bit(std::strerror(error))));
            return false;
        }
        printWithPrefix(QStringLiteral("[transfers] "),
                        QStringLiteral("the task database %1; set aside as %2, starting afresh").arg(why, aside));
        result = openDatabase(path, &why);
        if (result == OpenResult::ok) rebuildFrom(aside);
        return result == OpenResult::ok;
    }
    if (result != OpenResult::ok) return false;
    takeInUnnamedFiles();
    return true;
}

TransferWorker::OpenResult TransferWorker::openDatabase(const QString &path, QString *why, Access access) {
    const bool writing = access == Access::write;
    // The journals first: they are set aside on their own, so whatever
    // follows (a set-aside database, a fresh one) never meets them.
    if (writing && !setAsideJournals(path, false)) {
        *why = QStringLiteral("has a journal that is not a file and cannot be set aside");
        return OpenResult::failed;
    }
    const QFileInfo existing(path);
    if (existing.isSymLink() || (existing.exists() && !existing.isFile())) {
        *why = QStringLiteral("is not a file");
        return OpenResult::unusable;
    }
    *why = QStringLiteral("is damaged");
    if (writing) {
        transfer::makePrivateFile(path, true);
        for (const char *suffix : kJournalSuffixes) transfer::makePrivateFile(path + QLatin1String(suffix), false);
    }
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    if (writing) {
        m_db.setDatabaseName(path);
    } else {
        // Nothing may be made or changed beside it either, not even the
        // index of its journal where that file could be written: a database
        // in the WAL format with no index beside it opens only as a file
        // nobody changes.
        m_db.setDatabaseName(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) +
                             (access == Access::read ? QStringLiteral("?mode=ro&readonly_shm=1")
                                                     : QStringLiteral("?mode=ro&immutable=1")));
        m_db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"));
    }
    if (!m_db.open()) return isDamage(m_db.lastError()) ? OpenResult::damaged : OpenResult::failed;
    QSqlQuery q(m_db);
    // Reads only, so a damaged file is set aside as it was found.
    if (!q.exec(QStringLiteral("PRAGMA quick_check")))
        return isDamage(q.lastError()) ? OpenResult::damaged : OpenResult::failed;
    if (!q.next() || q.value(0).toString() != QLatin1String("ok")) return OpenResult::damaged;
    if (writing) {
        q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        q.exec(QStringLiteral("PRAGMA synchronous=FULL"));
        // SQLite gives the journal files the database's own mode; these are
        // for files it had made before.
        for (const char *suffix : {"-wal", "-shm"}) transfer::makePrivateFile(path + QLatin1String(suffix), false);
    }
    q.exec(QStringLiteral("PRAGMA user_version"));
    const int version = q.next() ? q.value(0).toInt() : 0;
    if (version > kSchemaVersion) {
        *why = QStringLiteral("was written by a newer version (format %1)").arg(version);
        return OpenResult::unusable;
    }
    // Whatever holds the name must be a table with every column this format
    // reads and writes; otherwise every write would fail, at every start.
    q.exec(QStringLiteral("SELECT type FROM sqlite_master WHERE name = 'tasks'"));
    const QString type = q.next() ? q.value(0).toString() : QString();
    if (!type.isEmpty() && type != QLatin1String("table")) {
        *why = QStringLiteral("holds a %1 named tasks").arg(type);
        return OpenResult::unusable;
    }
    if (!type.isEmpty()) {
        QSet<QString> present;
        q.exec(QStringLiteral("PRAGMA table_info(tasks)"));
        while (q.next()) present.insert(q.value(1).toString());
        for (const QString &column : taskColumns()) {
            if (present.contains(column) || (version == 1 && kAddedInVersion2.contains(column))) continue;
            *why = QStringLiteral("has a tasks table of another shape (no column %1)").arg(column);
            return OpenResult::unusable;
        }
    } else if (version > 0) {
        *why = QStringLiteral("has no tasks table");
        return OpenResult::unusable;
    }
    if (version == kSchemaVersion || !writing) {
        if (version != kSchemaVersion) {
            // Only a copy can be brought to this format.
            *why = QStringLiteral("is of an older format");
            return OpenResult::failed;
        }
        if (writing) rememberDatabaseFile(path);
        return OpenResult::ok;
    }
    if (!m_db.transaction()) return OpenResult::failed;
    bool ok = exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS tasks (task_id TEXT PRIMARY KEY, grp TEXT NOT NULL, url TEXT NOT NULL,"
        " filename TEXT NOT NULL, directory TEXT NOT NULL, meta TEXT NOT NULL, priority INTEGER NOT NULL,"
        " wifi INTEGER NOT NULL, retries INTEGER NOT NULL, status INTEGER NOT NULL, progress REAL NOT NULL,"
        " expected INTEGER NOT NULL, http_status INTEGER, created_us INTEGER NOT NULL, seq INTEGER NOT NULL,"
        " etag TEXT NOT NULL DEFAULT '', last_modified TEXT NOT NULL DEFAULT '',"
        " durable INTEGER NOT NULL DEFAULT 0, renaming INTEGER NOT NULL DEFAULT 0, file_path TEXT,"
        " moving_to TEXT NOT NULL DEFAULT '', unsignalled INTEGER NOT NULL DEFAULT 0,"
        " repr_digest TEXT NOT NULL DEFAULT '', sha256 TEXT NOT NULL DEFAULT '')"),
        {});
    // Version 1 lacked the server's digest (kept so a resumed answer that
    // repeats none is still checked) and the finished file's own digest.
    if (ok && version == 1) {
        ok = exec(QStringLiteral("ALTER TABLE tasks ADD COLUMN repr_digest TEXT NOT NULL DEFAULT ''"), {}) &&
             exec(QStringLiteral("ALTER TABLE tasks ADD COLUMN sha256 TEXT NOT NULL DEFAULT ''"), {});
    }
    ok = ok && exec(QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion), {});
    if (!ok || !m_db.commit()) {
        m_db.rollback();
        return OpenResult::failed;
    }
    rememberDatabaseFile(path);
    return OpenResult::ok;
}

void TransferWorker::rememberDatabaseFile(const QString &path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) == 0) m_dbFile = {std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)};
}

bool TransferWorker::openReadOnly(const QString &path) {
    // Whatever is opened below, nothing is ever written through it; a copy
    // may still be brought to this format first.
    const auto nothingWritten = qScopeGuard([this] {
        m_readOnly = true;
        m_dbFile.reset();
    });
    auto say = [](const QString &what) {
        printWithPrefix(QStringLiteral("[transfers] "), QStringLiteral("the data folder cannot be written; ") + what);
    };
    struct stat st {};
    QString why;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
        say(QStringLiteral("no task database to read there"));
    } else if (!readDatabaseAt(path, &why)) {
        say(QStringLiteral("its task database %1 and cannot be read").arg(why));
    } else {
        say(QStringLiteral("its task database is open for reading only"));
        return true;
    }
    // The finished downloads still lie in the folders, marked: a private
    // database of this run's own, empty, is where they are listed from.
    m_readCopy = std::make_unique<QTemporaryDir>();
    if (!m_readCopy->isValid()) return false;
    m_onCopy = openDatabase(m_readCopy->filePath(QStringLiteral("vel_transfers.sqlite")), &why) == OpenResult::ok;
    if (!m_onCopy) closeDatabase();
    return m_onCopy;
}

bool TransferWorker::readDatabaseAt(const QString &path, QString *why) {
    // A journal that is no plain file is never read: a link would lead
    // elsewhere. Without it, the database file alone is what was last
    // checkpointed.
    bool plain = true;
    for (const char *suffix : kJournalSuffixes) plain = plain && transfer::isPlainFileOrAbsent(path + QLatin1String(suffix));
    const QFileInfo wal(path + QStringLiteral("-wal"));
    const bool walHoldsNothing = !plain || !wal.exists() || wal.size() == 0;
    OpenResult result = OpenResult::failed;
    if (plain) result = openDatabase(path, why, Access::read);
    if (result != OpenResult::ok && walHoldsNothing) {
        closeDatabase();
        result = openDatabase(path, why, Access::readImmutable);
    }
    if (result != OpenResult::ok && plain) {
        closeDatabase();
        result = openCopy(path, why);
    }
    if (result != OpenResult::ok && !walHoldsNothing) {
        // A journal that cannot be read (not ours to read, damaged): what
        // the database file itself holds is still listed, and the files
        // finished since are found in the folders.
        closeDatabase();
        result = openCopy(path, why, false);
        if (result == OpenResult::ok)
            printWithPrefix(QStringLiteral("[transfers] "),
                            QStringLiteral("the journal of the task database cannot be read; listing what the database file holds"));
    }
    if (result != OpenResult::ok) closeDatabase();
    return result == OpenResult::ok;
}

TransferWorker::OpenResult TransferWorker::openCopy(const QString &path, QString *why, bool withJournal) {
    *why = QStringLiteral("cannot be copied to be read");
    m_readCopy = std::make_unique<QTemporaryDir>();
    if (!m_readCopy->isValid()) return OpenResult::failed;
    const QString copy = m_readCopy->filePath(QStringLiteral("vel_transfers.sqlite"));
    if (!QFile::copy(path, copy)) return OpenResult::failed;
    // A journal that is no plain file is never read: a link would lead elsewhere.
    for (const char *suffix : {"-wal", "-journal"}) {
        const QString journal = path + QLatin1String(suffix);
        if (withJournal && QFileInfo::exists(journal) && transfer::isPlainFileOrAbsent(journal) &&
            !QFile::copy(journal, copy + QLatin1String(suffix)))
            return OpenResult::failed;
    }
    const OpenResult result = openDatabase(copy, why, Access::write);
    m_onCopy = result == OpenResult::ok;
    return result;
}

TransferWorker::OpenResult TransferWorker::lookAtCopy(const QString &path, QString *why) {
    // Opening the file where it lies plays its journal into it (a rollback
    // journal at once, a log as the connection closes): one that is not
    // ours would be set aside changed, no longer as it was found.
    // Journals that are no plain files are set aside on their own first.
    bool journalled = false;
    for (const char *suffix : kJournalSuffixes) {
        const QString journal = path + QLatin1String(suffix);
        if (!transfer::isPlainFileOrAbsent(journal)) return OpenResult::ok;
        journalled = journalled || (QByteArrayView(suffix) != "-shm" && QFileInfo(journal).size() > 0);
    }
    if (!journalled || !QFileInfo(path).isFile() || QFileInfo(path).isSymLink()) return OpenResult::ok;
    const OpenResult looked = openCopy(path, why);
    closeDatabase();
    m_readCopy.reset();
    return looked;
}

bool TransferWorker::moveToPrivateCopy() {
    if (m_onCopy) return true;
    closeDatabase();
    QString why;
    if (openCopy(m_dbPath, &why) == OpenResult::ok) {
        // Nothing of the copy is ever written back under the profile.
        m_dbFile.reset();
        return true;
    }
    closeDatabase();
    if (!readDatabaseAt(m_dbPath, &why))
        printWithPrefix(QStringLiteral("[transfers] "), QStringLiteral("the task database %1 and cannot be read again").arg(why));
    m_dbFile.reset();
    return m_onCopy;
}

void TransferWorker::takeInUnnamedFiles() {
    removeUnnamedParts();
    if (const int found = takeInFoundFiles(); found > 0)
        printWithPrefix(QStringLiteral("[transfers] "),
                        QStringLiteral("listed again: %1 finished downloads that no record named as finished").arg(found));
}

void TransferWorker::keepDatabaseOnDisk() {
    if (!m_dbFile) return;
    struct stat st {};
    if (::lstat(QFile::encodeName(m_dbPath).constData(), &st) == 0 && std::uint64_t(st.st_dev) == m_dbFile->first &&
        std::uint64_t(st.st_ino) == m_dbFile->second)
        return;
    // The data folder (or the database file) was removed under the running
    // process, by hand or by a cleaner: this connection still writes into
    // the unlinked file, and the next start would find nothing of it.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (now < m_remakeAfterMs) return;
    QString why;
    if (remakeDatabase(&why)) {
        m_remakeAfterMs = 0;
        printWithPrefix(QStringLiteral("[transfers] "),
                        QStringLiteral("the task database vanished from %1; made again with its records").arg(m_dbPath));
        return;
    }
    if (m_remakeAfterMs == 0)
        printWithPrefix(QStringLiteral("[transfers] "),
                        QStringLiteral("the task database vanished from %1 and cannot be made again: %2").arg(m_dbPath, why));
    m_remakeAfterMs = now + 10'000;
}

bool TransferWorker::remakeDatabase(QString *why) {
    const QString folder = QFileInfo(m_dbPath).absolutePath();
    const QByteArray folderName = QFile::encodeName(folder);
    if (!QDir().mkpath(folder)) {
        *why = QStringLiteral("its folder cannot be made");
        return false;
    }
    ::chmod(folderName.constData(), 0700);
    // Written under a name of its own and renamed into place, so a crash
    // never leaves half a database under the path.
    const QString fresh = m_dbPath + QStringLiteral(".remake");
    const QByteArray freshName = QFile::encodeName(fresh);
    ::unlink(freshName.constData());
    {
        QSqlQuery q(m_db);
        q.prepare(QStringLiteral("VACUUM INTO ?"));
        q.addBindValue(fresh);
        if (!q.exec()) {
            *why = q.lastError().text();
            ::unlink(freshName.constData());
            return false;
        }
    }
    transfer::makePrivateFile(fresh, false);
    const int fd = ::open(freshName.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    const bool synced = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0) ::close(fd);
    if (!synced) {
        *why = QStringLiteral("the copy cannot be written");
        ::unlink(freshName.constData());
        return false;
    }
    // Another file under the path is not this database: kept aside with its
    // journals, as a damaged one is, before the old connection closes (which
    // removes journals by their names).
    if (QFileInfo::exists(m_dbPath) || QFileInfo(m_dbPath).isSymLink()) setAsideDatabase(m_dbPath);
    closeDatabase();
    // A journal still there belongs to the file that is gone, and must not
    // be played into the fresh one.
    setAsideJournals(m_dbPath, true);
    if (::rename(freshName.constData(), QFile::encodeName(m_dbPath).constData()) != 0) {
        *why = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    transfer::syncFolder(folder);
    return openDatabase(m_dbPath, why) == OpenResult::ok;
}

std::optional<TransferWorker::Row> TransferWorker::readRow(const QString &taskId) {
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("SELECT task_id, grp, url, filename, directory, meta, priority, wifi, retries, status,"
                             " progress, expected, http_status, created_us, seq, etag, last_modified, durable, renaming,"
                             " file_path, moving_to, repr_digest, sha256 FROM tasks WHERE task_id = ?"));
    q.addBindValue(taskId);
    if (!q.exec() || !q.next()) return std::nullopt;
    Row row;
    TransferRecord &r = row.record;
    r.task = TransferTask{q.value(0).toString(), q.value(2).toString(), q.value(3).toString(), q.value(4).toString(),
                          q.value(1).toString(), q.value(5).toString(), q.value(6).toInt(), q.value(7).toBool(),
                          q.value(8).toInt()};
    r.status = TransferStatus(q.value(9).toInt());
    r.progress = q.value(10).toDouble();
    r.expectedFileSize = q.value(11).toLongLong();
    if (!q.value(12).isNull()) r.httpStatus = q.value(12).toInt();
    r.createdMicros = q.value(13).toLongLong();
    row.sequence = q.value(14).toLongLong();
    row.etag = q.value(15).toString();
    row.lastModified = q.value(16).toString();
    row.durable = q.value(17).toLongLong();
    row.renaming = q.value(18).toBool();
    if (!q.value(19).isNull()) r.filePath = resolveStoredPath(q.value(19).toString(), r.task);
    row.movingTo = q.value(20).toString();
    row.reprDigest = QByteArray::fromHex(q.value(21).toString().toLatin1());
    r.sha256 = q.value(22).toString();
    if (const auto u = m_unwritten.constFind(taskId); u != m_unwritten.constEnd()) {
        r.status = u->status;
        r.httpStatus = u->httpStatus;
        if (u->filePath) {
            r.filePath = u->filePath;
            r.progress = 1;
            r.expectedFileSize = u->expected;
        }
    }
    return row;
}

bool TransferWorker::writeStatus(const QString &taskId, TransferStatus status, std::optional<int> httpStatus) {
    writeUnwritten();
    const bool unsignalled = !m_listening;
    if (exec(QStringLiteral("UPDATE tasks SET status = ?, http_status = ?, unsignalled = ? WHERE task_id = ?"),
             {int(status), httpStatus ? QVariant(*httpStatus) : QVariant(), unsignalled ? 1 : 0, taskId})) {
        m_unwritten.remove(taskId);
        return true;
    }
    // The task goes on from this status all the same; the record catches up
    // with a later write.
    Unwritten &u = m_unwritten[taskId];
    u.status = status;
    u.httpStatus = httpStatus;
    u.unsignalled = u.unsignalled || unsignalled;
    return false;
}

void TransferWorker::writeUnwritten() {
    for (auto it = m_unwritten.begin(); it != m_unwritten.end();) {
        const Unwritten &u = *it;
        const bool written = exec(
            QStringLiteral("UPDATE tasks SET status = ?, http_status = ?, unsignalled = ?,"
                           " file_path = CASE WHEN ? THEN ? ELSE file_path END,"
                           " moving_to = CASE WHEN ? THEN '' ELSE moving_to END,"
                           " progress = CASE WHEN ? THEN 1 ELSE progress END,"
                           " expected = CASE WHEN ? THEN ? ELSE expected END WHERE task_id = ?"),
            {int(u.status), u.httpStatus ? QVariant(*u.httpStatus) : QVariant(), u.unsignalled ? 1 : 0,
             u.filePath.has_value(), u.filePath ? storedPath(*u.filePath) : QString(), u.filePath.has_value(), u.filePath.has_value(),
             u.filePath.has_value(), qlonglong(u.expected), it.key()});
        if (!written) return; // still no room: the rest waits too
        it = m_unwritten.erase(it);
    }
}

void TransferWorker::updateMetaData(const QString &taskId, const QString &metaData) {
    exec(QStringLiteral("UPDATE tasks SET meta = ? WHERE task_id = ?"),
         {metaData.isNull() ? QStringLiteral("") : metaData, taskId});
}

QList<TransferRecord> TransferWorker::allRecords(const QString &group) {
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("SELECT task_id FROM tasks WHERE grp = ? ORDER BY seq"));
    q.addBindValue(group);
    QStringList ids;
    if (q.exec()) {
        while (q.next()) ids.append(q.value(0).toString());
    }
    QList<TransferRecord> out;
    for (const auto &id : ids) {
        if (auto row = readRow(id)) out.append(row->record);
    }
    return out;
}

std::optional<TransferRecord> TransferWorker::recordForId(const QString &taskId) {
    auto row = readRow(taskId);
    if (!row) return std::nullopt;
    return row->record;
}

void TransferWorker::cleanUp(int maxAgeDays, int maxRecords) {
    // Only records that are no download's only copy may go: a finished file's
    // record is how the download is known after a restart.
    const std::int64_t oldest = transfer::nowMicros() - std::int64_t(maxAgeDays) * 86'400'000'000LL;
    QSqlQuery q(m_db);
    q.exec(QStringLiteral("SELECT task_id, status, created_us FROM tasks ORDER BY created_us DESC, seq DESC"));
    QList<std::tuple<QString, TransferStatus, std::int64_t>> found;
    while (q.next()) found.append({q.value(0).toString(), TransferStatus(q.value(1).toInt()), q.value(2).toLongLong()});
    QStringList doomed;
    int rank = 0;
    for (const auto &[id, status, created] : found) {
        auto fileGone = [&, id = id] {
            const auto row = readRow(id);
            return !row || !row->record.filePath || !QFileInfo(*row->record.filePath).isFile();
        };
        const bool old = rank >= maxRecords || created < oldest;
        ++rank;
        if (!old) continue;
        // A failed record may still name a finished file that failed the
        // app's check: the record is how it is deleted or fetched again.
        const bool prunable = status == TransferStatus::canceled || status == TransferStatus::notFound ||
                              ((status == TransferStatus::complete || status == TransferStatus::failed) && fileGone());
        if (prunable) doomed.append(id);
    }
    for (const auto &id : doomed) {
        if (const auto row = readRow(id)) removePart(*row);
        exec(QStringLiteral("DELETE FROM tasks WHERE task_id = ?"), {id});
    }
}

} // namespace vel
