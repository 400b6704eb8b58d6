#include "core/storage/preferences_store.h"

#include "core/storage/set_aside.h"
#include "core/utils/logging.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QUuid>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vel {

class PreferencesBackend {
public:
    struct Loaded {
        QHash<QString, PreferencesStore::Value> values;
        // Rows whose value does not fit the type they were written with.
        QSet<QString> unusable;
    };

    virtual ~PreferencesBackend() = default;
    virtual bool persistent() const = 0;
    virtual Loaded loadAll() = 0;
    // Applies every change in one transaction; on failure nothing is applied.
    virtual bool commit(const QHash<QString, std::optional<PreferencesStore::Value>> &changes, QString *error) = 0;
};

namespace {

const QString kPrefix = QStringLiteral("[preferences] ");

class MemoryBackend final : public PreferencesBackend {
public:
    bool persistent() const override { return false; }
    Loaded loadAll() override { return {}; }
    bool commit(const QHash<QString, std::optional<PreferencesStore::Value>> &, QString *) override { return true; }
};

QString encodeList(const QStringList &list) {
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(list)).toJson(QJsonDocument::Compact));
}

std::optional<QStringList> decodeList(const QString &text) {
    QJsonParseError err{};
    const auto doc = QJsonDocument::fromJson(text.toUtf8(), &err);
    if (err.error != QJsonParseError::NoError || !doc.isArray()) return std::nullopt;
    QStringList out;
    for (const auto &v : doc.array()) {
        if (!v.isString()) return std::nullopt;
        out.push_back(v.toString());
    }
    return out;
}

// SQLite keeps whatever a row holds whatever its column says, so a value is
// taken only when it is what its type row promises: 0 in place of "abc" would
// be a value nobody stored.
std::optional<qint64> integerOf(const QVariant &v) {
    switch (v.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int: return v.toLongLong();
    case QMetaType::QString: {
        bool ok = false;
        const qint64 n = v.toString().toLongLong(&ok);
        return ok ? std::optional<qint64>(n) : std::nullopt;
    }
    default: return std::nullopt;
    }
}

std::optional<double> realOf(const QVariant &v) {
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::LongLong:
    case QMetaType::Int: return v.toDouble();
    case QMetaType::QString: {
        bool ok = false;
        const double d = v.toString().toDouble(&ok);
        return ok ? std::optional<double>(d) : std::nullopt;
    }
    default: return std::nullopt;
    }
}

enum class OpenResult { ok, damaged, failed };

// SQLITE_CORRUPT and SQLITE_NOTADB: the file itself is bad. Anything else
// (a folder that cannot be written, a journal that cannot be opened, a busy
// lock) says nothing about the file and never gets it set aside.
bool isDamage(const QSqlError &error) {
    const QString code = error.nativeErrorCode();
    return code == QLatin1String("11") || code == QLatin1String("26");
}

// Checks what `db` holds, reading only, so a file that fails is still as it
// was found. Sets `tableExists`.
OpenResult checkContent(QSqlDatabase &db, bool *tableExists, QString *error) {
    QSqlQuery q(db);
    auto failed = [&] {
        *error = q.lastError().text();
        return isDamage(q.lastError()) ? OpenResult::damaged : OpenResult::failed;
    };
    if (!q.exec(QStringLiteral("PRAGMA quick_check"))) return failed();
    if (!q.next() || q.value(0).toString() != QLatin1String("ok")) {
        *error = QStringLiteral("integrity check failed");
        return OpenResult::damaged;
    }
    // A table of another layout (an older or a foreign file) opens fine but
    // refuses every write.
    if (!q.exec(QStringLiteral("PRAGMA table_info(prefs)"))) return failed();
    QStringList columns;
    bool keyIsPrimary = false;
    while (q.next()) {
        columns << q.value(1).toString();
        if (columns.last() == QLatin1String("key")) keyIsPrimary = q.value(5).toInt() == 1;
    }
    *tableExists = !columns.isEmpty();
    if (*tableExists &&
        (columns != QStringList{QStringLiteral("key"), QStringLiteral("type"), QStringLiteral("value")} || !keyIsPrimary)) {
        *error = QStringLiteral("table has another layout");
        return OpenResult::damaged;
    }
    if (*tableExists) return OpenResult::ok;
    // Without our table, the file is ours only while it holds nothing at all
    // (made, and not filled yet). Anything else in it (tables, views, a
    // format number or an application id in its header) makes it another
    // program's database, which is no place to add our table to: it is set
    // aside as it was found.
    if (!q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"))) return failed();
    const qint64 objects = q.next() ? q.value(0).toLongLong() : 0;
    qint64 marks = 0;
    for (const char *pragma : {"PRAGMA user_version", "PRAGMA application_id"}) {
        if (!q.exec(QString::fromLatin1(pragma))) return failed();
        if (q.next() && q.value(0).toLongLong() != 0) ++marks;
    }
    if (objects > 0 || marks > 0) {
        *error = QStringLiteral("another program's database (no preferences table)");
        return OpenResult::damaged;
    }
    return OpenResult::ok;
}

bool readRows(QSqlDatabase &db, PreferencesBackend::Loaded &out, QString *error) {
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT key, type, value FROM prefs"))) {
        *error = q.lastError().text();
        return false;
    }
    while (q.next()) {
        const QString key = q.value(0).toString();
        const int type = q.value(1).toInt();
        const QVariant v = q.value(2);
        std::optional<PreferencesStore::Value> value;
        switch (static_cast<PreferencesStore::Type>(type)) {
        case PreferencesStore::Type::Text: value = v.toString(); break;
        case PreferencesStore::Type::Integer:
            if (auto n = integerOf(v)) value = *n;
            break;
        case PreferencesStore::Type::Boolean:
            if (auto n = integerOf(v)) value = *n != 0;
            break;
        case PreferencesStore::Type::Real:
            if (auto d = realOf(v)) value = *d;
            break;
        case PreferencesStore::Type::TextList:
            if (auto list = decodeList(v.toString())) value = *list;
            break;
        default: continue; // a row this version does not know is left alone
        }
        if (value) out.values.insert(key, std::move(*value));
        else out.unusable.insert(key);
    }
    return true;
}

constexpr QFile::Permissions kOwnerOnlyFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
constexpr QFile::Permissions kOwnerOnlyFile = QFile::ReadOwner | QFile::WriteOwner;

// The file holds the user's choices and mirrored responses, so it is made for
// the user alone, and so are the folders made for it (folders that exist are
// left as they are). SQLite gives the -wal and -shm files the mode of the
// main file.
bool createPrivately(const QString &path, QString *error) {
    QStringList missing;
    for (QString dir = QFileInfo(path).absolutePath(); !QFileInfo::exists(dir);) {
        missing.prepend(dir);
        const QString parent = QFileInfo(dir).absolutePath();
        if (parent == dir) break;
        dir = parent;
    }
    for (const QString &dir : missing) {
        if (!QDir().mkdir(dir, kOwnerOnlyFolder) && !QFileInfo(dir).isDir()) {
            *error = QStringLiteral("cannot create folder %1").arg(dir);
            return false;
        }
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerOnlyFile) && !QFileInfo::exists(path)) {
        *error = file.errorString();
        return false;
    }
    return true;
}

// Nothing stands under the name, or a plain file does: a link would lead to
// another file.
bool isPlainFileOrAbsent(const QString &path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) != 0 ? errno == ENOENT : S_ISREG(st.st_mode);
}

// Checks the file at `path` through a connection that only reads it. A file
// left in the middle of a transaction (its rollback journal still there)
// opens for reading only once that journal is played back, which would
// change it: it is looked at in a private copy, where the playback happens.
OpenResult lookReadingOnly(const QString &path, QString *error) {
    const QString journal = path + QStringLiteral("-journal");
    std::unique_ptr<QTemporaryDir> copyDir;
    if (isPlainFileOrAbsent(journal) && QFileInfo(journal).size() > 0) {
        copyDir = std::make_unique<QTemporaryDir>();
        const QString copy = copyDir->filePath(QStringLiteral("preferences.sqlite"));
        if (!copyDir->isValid() || !QFile::copy(path, copy) || !QFile::copy(journal, copy + QStringLiteral("-journal"))) {
            *error = QStringLiteral("cannot be copied to be looked at");
            return OpenResult::failed;
        }
    }
    const QString connection = QStringLiteral("vel-prefs-look-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    OpenResult result = OpenResult::failed;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        if (copyDir) {
            db.setDatabaseName(copyDir->filePath(QStringLiteral("preferences.sqlite")));
        } else {
            db.setDatabaseName(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) + QStringLiteral("?mode=ro"));
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=2000"));
        }
        bool tableExists = false;
        if (!db.open()) {
            *error = db.lastError().text();
            result = isDamage(db.lastError()) ? OpenResult::damaged : OpenResult::failed;
        } else {
            result = checkContent(db, &tableExists, error);
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    return result;
}

class SqliteBackend final : public PreferencesBackend {
public:
    explicit SqliteBackend(QString path) : m_path(std::move(path)) {
        m_connection = QStringLiteral("vel-prefs-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    }
    ~SqliteBackend() override {
        {
            QSqlDatabase db = QSqlDatabase::database(m_connection, false);
            if (db.isOpen()) db.close();
        }
        QSqlDatabase::removeDatabase(m_connection);
    }

    bool persistent() const override { return true; }

    // Opens the file and checks it can be read and written; a reason
    // otherwise, and whether the file itself is what failed.
    OpenResult openAndCheck(QString *error) {
        if (!createPrivately(m_path, error)) return OpenResult::failed;
        // A file to be set aside is looked at through a connection that only
        // reads: closing one that may write would merge another program's
        // log into its file, which then is no longer as it was found.
        if (const OpenResult looked = lookReadingOnly(m_path, error); looked == OpenResult::damaged) return looked;
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
        db.setDatabaseName(m_path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=2000"));
        if (!db.open()) {
            *error = db.lastError().text();
            return isDamage(db.lastError()) ? OpenResult::damaged : OpenResult::failed;
        }
        bool tableExists = false;
        // Switching to WAL below rewrites the header: the checks come first.
        if (const OpenResult checked = checkContent(db, &tableExists, error); checked != OpenResult::ok) return checked;
        QSqlQuery q(db);
        auto exec = [&](const QString &sql) {
            if (q.exec(sql)) return OpenResult::ok;
            *error = q.lastError().text();
            return isDamage(q.lastError()) ? OpenResult::damaged : OpenResult::failed;
        };
        if (const OpenResult r = exec(QStringLiteral("PRAGMA journal_mode=WAL")); r != OpenResult::ok) return r;
        // WAL with NORMAL survives a killed process with every committed
        // transaction; only a power cut may lose the last few.
        if (const OpenResult r = exec(QStringLiteral("PRAGMA synchronous=NORMAL")); r != OpenResult::ok) return r;
        if (!tableExists) {
            if (const OpenResult r = exec(QStringLiteral(
                    "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value)"));
                r != OpenResult::ok)
                return r;
        }
        // SQLite opens a file it may not write for reading alone, and a file
        // in WAL already takes everything above without a write: only taking
        // the write lock tells.
        // A file opened for reading alone still takes the lock when its log
        // can be written: a write of the header, rolled back, is refused.
        if (const OpenResult r = exec(QStringLiteral("BEGIN IMMEDIATE")); r != OpenResult::ok) return r;
        const OpenResult written = exec(QStringLiteral("PRAGMA user_version = 0"));
        const QString refused = *error;
        if (const OpenResult r = exec(QStringLiteral("ROLLBACK")); r != OpenResult::ok) return r;
        *error = refused;
        return written;
    }

    void close() {
        {
            QSqlDatabase db = QSqlDatabase::database(m_connection, false);
            if (db.isOpen()) db.close();
        }
        QSqlDatabase::removeDatabase(m_connection);
    }

    Loaded loadAll() override {
        Loaded out;
        QSqlDatabase db = QSqlDatabase::database(m_connection);
        QString error;
        if (!readRows(db, out, &error)) printWithPrefix(kPrefix, QStringLiteral("read failed: ") + error);
        return out;
    }

    bool commit(const QHash<QString, std::optional<PreferencesStore::Value>> &changes, QString *error) override {
        QSqlDatabase db = QSqlDatabase::database(m_connection);
        if (!db.transaction()) {
            *error = db.lastError().text();
            return false;
        }
        QSqlQuery put(db);
        put.prepare(QStringLiteral("INSERT OR REPLACE INTO prefs (key, type, value) VALUES (?, ?, ?)"));
        QSqlQuery del(db);
        del.prepare(QStringLiteral("DELETE FROM prefs WHERE key = ?"));
        for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
            bool ok;
            if (!it.value()) {
                del.bindValue(0, it.key());
                ok = del.exec();
                if (!ok) *error = del.lastError().text();
            } else {
                const auto &v = *it.value();
                put.bindValue(0, it.key());
                put.bindValue(1, static_cast<int>(PreferencesStore::typeOf(v)));
                std::visit(
                    [&](const auto &x) {
                        using X = std::decay_t<decltype(x)>;
                        if constexpr (std::is_same_v<X, QStringList>) put.bindValue(2, encodeList(x));
                        else if constexpr (std::is_same_v<X, bool>) put.bindValue(2, x ? 1 : 0);
                        else put.bindValue(2, QVariant::fromValue(x));
                    },
                    v);
                ok = put.exec();
                if (!ok) *error = put.lastError().text();
            }
            if (!ok) {
                db.rollback();
                return false;
            }
        }
        if (!db.commit()) {
            *error = db.lastError().text();
            db.rollback();
            return false;
        }
        return true;
    }

private:
    QString m_path;
    QString m_connection;
};

// The values of a file this process may not write, read once at the start.
// The run's changes stay in memory: the app tells the user that nothing
// changed here is kept, so a refused commit is nothing to report again.
class SnapshotBackend final : public PreferencesBackend {
public:
    explicit SnapshotBackend(Loaded loaded) : m_loaded(std::move(loaded)) {}
    bool persistent() const override { return false; }
    Loaded loadAll() override { return std::move(m_loaded); }
    bool commit(const QHash<QString, std::optional<PreferencesStore::Value>> &, QString *) override { return true; }

private:
    Loaded m_loaded;
};

enum class ReadAccess { shared, immutable, copy };

// One attempt at reading the file at `path` without writing anything beside
// it. `shared` reads it with its write-ahead log through the log's index,
// which SQLite then only reads; `immutable` reads the database file alone,
// as last checkpointed, touching no journal; `copy` reads a private copy of
// the file and its log, for a log whose index is gone and cannot be made.
OpenResult readOnce(const QString &path, ReadAccess access, PreferencesBackend::Loaded &out, QString *error) {
    std::unique_ptr<QTemporaryDir> copyDir;
    QString file = path;
    if (access == ReadAccess::copy) {
        copyDir = std::make_unique<QTemporaryDir>();
        file = copyDir->filePath(QStringLiteral("preferences.sqlite"));
        if (!copyDir->isValid() || !QFile::copy(path, file) ||
            !QFile::copy(path + QStringLiteral("-wal"), file + QStringLiteral("-wal"))) {
            *error = QStringLiteral("cannot be copied to be read");
            return OpenResult::failed;
        }
    }
    const QString connection = QStringLiteral("vel-prefs-read-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    OpenResult result = OpenResult::failed;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        if (access == ReadAccess::copy) {
            db.setDatabaseName(file);
        } else {
            db.setDatabaseName(QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded) +
                               (access == ReadAccess::shared ? QStringLiteral("?mode=ro&readonly_shm=1")
                                                             : QStringLiteral("?mode=ro&immutable=1")));
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"));
        }
        bool tableExists = false;
        if (!db.open()) {
            *error = db.lastError().text();
            result = isDamage(db.lastError()) ? OpenResult::damaged : OpenResult::failed;
        } else {
            result = checkContent(db, &tableExists, error);
            // A file with no table yet holds no values.
            if (result == OpenResult::ok && tableExists && !readRows(db, out, error)) result = OpenResult::failed;
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    if (result != OpenResult::ok) out = {};
    return result;
}

// The values of a file that cannot be written, read as they are; none when
// nothing can be read.
std::optional<PreferencesBackend::Loaded> readSnapshot(const QString &path, QString *error) {
    if (!QFileInfo(path).isFile()) {
        *error = QStringLiteral("no file to read");
        return std::nullopt;
    }
    // A journal that is no plain file is never read; without the journals,
    // the database file alone is what was last checkpointed.
    const QString wal = path + QStringLiteral("-wal");
    const bool plain = isPlainFileOrAbsent(wal) && isPlainFileOrAbsent(path + QStringLiteral("-shm")) &&
                       isPlainFileOrAbsent(path + QStringLiteral("-journal"));
    const bool walReadable = plain && QFileInfo(wal).size() > 0 && ::access(QFile::encodeName(wal).constData(), R_OK) == 0 &&
                             QFile(wal).open(QIODevice::ReadOnly);
    PreferencesBackend::Loaded loaded;
    OpenResult result = OpenResult::failed;
    // Reading it through its log makes that log where there is none, of the
    // file's mode or of this user, and the file's owner could then no
    // longer write it: without a log, the file alone holds every value.
    if (plain && QFileInfo::exists(wal)) result = readOnce(path, ReadAccess::shared, loaded, error);
    if (result == OpenResult::failed && walReadable) result = readOnce(path, ReadAccess::copy, loaded, error);
    if (result == OpenResult::failed) result = readOnce(path, ReadAccess::immutable, loaded, error);
    if (result != OpenResult::ok) return std::nullopt;
    return loaded;
}

} // namespace

PreferencesStore::PreferencesStore(std::unique_ptr<PreferencesBackend> backend, QObject *parent)
    : QObject(parent), m_backend(std::move(backend)) {
    auto loaded = m_backend->loadAll();
    m_values = std::move(loaded.values);
    m_unusable = std::move(loaded.unusable);
}

PreferencesStore::~PreferencesStore() {
    flush();
}

std::unique_ptr<PreferencesStore> PreferencesStore::inMemory(QObject *parent) {
    return std::unique_ptr<PreferencesStore>(new PreferencesStore(std::make_unique<MemoryBackend>(), parent));
}

QString PreferencesStore::defaultPath() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/preferences.sqlite");
}

namespace {

const char *const kJournalSuffixes[] = {"-wal", "-shm", "-journal"};

bool isThere(const QString &path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// Why this process may not write the file at `path` or a journal beside it
// that is there; empty when it may. Deciding so before any connection that
// may write is made means none makes a log or an index beside a file it then
// only reads.
QString whyUnwritable(const QString &path) {
    for (const char *suffix : {"", "-wal", "-shm", "-journal"}) {
        const QString name = path + QLatin1String(suffix);
        if (!isThere(name) || ::access(QFile::encodeName(name).constData(), W_OK) == 0) continue;
        const int error = errno;
        return QStringLiteral("%1 cannot be written: %2")
            .arg(QFileInfo(name).fileName(), QString::fromLocal8Bit(std::strerror(error)));
    }
    return {};
}

// An earlier run that only read the file left its log and index beside it,
// of the file's mode then: once the file is writable again, so are they, or
// the profile would stay read-only for good. Only files of this user's.
void makeLeftJournalsWritable(const QString &path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || st.st_uid != ::geteuid() ||
        ::access(QFile::encodeName(path).constData(), W_OK) != 0)
        return;
    for (const char *suffix : {"-wal", "-shm"}) {
        const QByteArray name = QFile::encodeName(path + QLatin1String(suffix));
        struct stat side {};
        if (::lstat(name.constData(), &side) == 0 && S_ISREG(side.st_mode) && side.st_uid == ::geteuid() &&
            !(side.st_mode & S_IWUSR))
            ::chmod(name.constData(), S_IRUSR | S_IWUSR);
    }
}

// Whether a connection of another process has the index at `shm` open: each
// one holds a read lock on the byte SQLite keeps for that while it does.
bool indexInUse(const QString &shm) {
    const int fd = ::open(QFile::encodeName(shm).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno != ENOENT;
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 128;
    lock.l_len = 1;
    const bool inUse = ::fcntl(fd, F_GETLK, &lock) != 0 || lock.l_type != F_UNLCK;
    ::close(fd);
    return inUse;
}

// Removes the log and index this run made beside a file it then only read,
// so they neither keep the file read-only nor stand in its owner's way. Any
// in use by another connection is that connection's now, and stays.
void removeMadeJournals(const QString &path, const QSet<QString> &before) {
    QStringList made;
    for (const char *suffix : {"-wal", "-shm"}) {
        const QString name = path + QLatin1String(suffix);
        if (!before.contains(name) && isThere(name) && isPlainFileOrAbsent(name)) made << name;
    }
    // Looked at only when there is something to remove: closing a
    // descriptor lets go of every lock this process holds on the file.
    const QString shm = path + QStringLiteral("-shm");
    if (made.isEmpty() || (isThere(shm) && indexInUse(shm))) return;
    for (const QString &name : made)
        if (QFile::remove(name)) printWithPrefix(kPrefix, QStringLiteral("removed %1, made in this run").arg(name));
}

} // namespace

std::unique_ptr<PreferencesStore> PreferencesStore::open(const QString &path, QObject *parent) {
    QSet<QString> journalsBefore;
    for (const char *suffix : kJournalSuffixes)
        if (isThere(path + QLatin1String(suffix))) journalsBefore.insert(path + QLatin1String(suffix));
    // A file this process may not write (a folder mounted read-only, a file
    // of another user) is no damaged file: its values are read as they are.
    auto readOnly = [&](const QString &why) -> std::unique_ptr<PreferencesStore> {
        QString error;
        auto loaded = readSnapshot(path, &error);
        removeMadeJournals(path, journalsBefore);
        if (!loaded) {
            printWithPrefix(kPrefix, QStringLiteral("cannot write %1 (%2) nor read it (%3); keeping preferences in memory")
                                         .arg(path, why, error));
            return inMemory(parent);
        }
        printWithPrefix(kPrefix, QStringLiteral("cannot write %1 (%2); its values are read and this run's changes "
                                                "stay in memory").arg(path, why));
        return std::unique_ptr<PreferencesStore>(
            new PreferencesStore(std::make_unique<SnapshotBackend>(std::move(*loaded)), parent));
    };
    const QString folder = QFileInfo(path).absolutePath();
    if (QFileInfo(path).isFile() && ::access(QFile::encodeName(folder).constData(), W_OK) != 0)
        return readOnly(QStringLiteral("its folder cannot be written"));
    makeLeftJournalsWritable(path);
    if (const QString why = whyUnwritable(path); !why.isEmpty()) return readOnly(why);

    auto backend = std::make_unique<SqliteBackend>(path);
    QString error;
    QString asidePath;
    const OpenResult opened = backend->openAndCheck(&error);
    if (opened != OpenResult::ok) {
        backend->close();
        if (opened == OpenResult::failed && QFileInfo(path).isFile()) return readOnly(error);
        printWithPrefix(kPrefix, QStringLiteral("cannot open %1 (%2); starting empty").arg(path, error));
        asidePath = QFile::exists(path) ? setAsideDamagedFile(path) : QString();
        if (!asidePath.isEmpty()) printWithPrefix(kPrefix, QStringLiteral("%1 set aside as %2").arg(path, asidePath));
        backend = std::make_unique<SqliteBackend>(path);
        if (backend->openAndCheck(&error) != OpenResult::ok) {
            printWithPrefix(kPrefix, QStringLiteral("cannot create %1 (%2); keeping preferences in memory").arg(path, error));
            backend->close();
            auto store = inMemory(parent);
            store->m_setAsidePath = asidePath;
            return store;
        }
    }
    auto store = std::unique_ptr<PreferencesStore>(new PreferencesStore(std::move(backend), parent));
    store->m_setAsidePath = asidePath;
    return store;
}

bool PreferencesStore::isPersistent() const {
    return m_backend->persistent();
}

std::optional<PreferencesStore::Value> PreferencesStore::value(const QString &key) const {
    auto it = m_values.constFind(key);
    if (it == m_values.cend()) return std::nullopt;
    return *it;
}

namespace {
template<typename T>
std::optional<T> typed(const QHash<QString, PreferencesStore::Value> &values, const QString &key) {
    auto it = values.constFind(key);
    if (it == values.cend()) return std::nullopt;
    if (const T *v = std::get_if<T>(&*it)) return *v;
    return std::nullopt;
}
} // namespace

std::optional<QString> PreferencesStore::getString(const QString &key) const { return typed<QString>(m_values, key); }
std::optional<qint64> PreferencesStore::getInt(const QString &key) const { return typed<qint64>(m_values, key); }
std::optional<bool> PreferencesStore::getBool(const QString &key) const { return typed<bool>(m_values, key); }
std::optional<double> PreferencesStore::getDouble(const QString &key) const { return typed<double>(m_values, key); }
std::optional<QStringList> PreferencesStore::getStringList(const QString &key) const {
    return typed<QStringList>(m_values, key);
}

QStringList PreferencesStore::keys() const {
    QStringList out = m_values.keys();
    for (const QString &key : m_unusable) out.push_back(key);
    out.sort();
    return out;
}

QStringList PreferencesStore::keysWithPrefix(const QString &prefix) const {
    QStringList out;
    for (const QString &key : keys())
        if (key.startsWith(prefix)) out.push_back(key);
    return out;
}

void PreferencesStore::setValue(const QString &key, Value value) {
    m_unusable.remove(key);
    m_values.insert(key, value);
    m_pending.insert(key, std::move(value));
    scheduleFlush();
}

void PreferencesStore::remove(const QString &key) {
    const bool held = m_values.remove(key);
    const bool heldUnusable = m_unusable.remove(key);
    if (!held && !heldUnusable && !m_pending.contains(key)) return;
    m_pending.insert(key, std::nullopt);
    scheduleFlush();
}

void PreferencesStore::scheduleFlush() {
    if (m_flushScheduled) return;
    m_flushScheduled = true;
    QTimer::singleShot(0, this, [this] { flush(); });
}

bool PreferencesStore::flush() {
    m_flushScheduled = false;
    if (m_pending.isEmpty()) return true;
    QString error;
    if (!m_backend->commit(m_pending, &error)) {
        if (!m_failing) {
            m_failing = true;
            printWithPrefix(kPrefix, QStringLiteral("write failed: ") + error);
            emit writeFailed(error);
            emit keepsChangesChanged(false);
        }
        return false;
    }
    m_pending.clear();
    if (m_failing) {
        m_failing = false;
        printWithPrefix(kPrefix, QStringLiteral("writing again"));
        emit keepsChangesChanged(true);
    }
    return true;
}

} // namespace vel
