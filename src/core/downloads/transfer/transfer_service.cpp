#include "core/downloads/transfer/transfer_service.h"

#include "core/downloads/transfer/transfer_worker.h"
#include "core/storage/set_aside.h"
#include "core/sync/connectivity.h"
#include "core/utils/clock.h"
#include "core/utils/logging.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUrl>
#include <QUuid>

#include <openssl/evp.h>

#include <fcntl.h>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace vel {

namespace {

constexpr int kSchemaVersion = 2;
constexpr std::int64_t kSyncBytes = 64 * 1024 * 1024;
constexpr qint64 kSyncIntervalMs = 1000;
constexpr qint64 kProgressIntervalMs = 250;
// What the network stack holds for a reply before it stops reading the
// socket: memory stays bounded, and each chunk is taken while it is small.
constexpr qint64 kReadBufferBytes = 512 * 1024;
// Taken from the network but not yet written or hashed; past it the worker
// waits, and so does the socket.
constexpr qint64 kMaxQueuedBytes = 32 * 1024 * 1024;
// The disk is asked to start writing back every this many bytes, so the
// sync at the end finds little left to do.
constexpr std::int64_t kWritebackBytes = 8 * 1024 * 1024;

std::int64_t nowMicros() { return QDateTime::currentMSecsSinceEpoch() * 1000; }

bool syncFile(QFile &file) {
    file.flush();
    return ::fdatasync(file.handle()) == 0;
}

// Creates the file with mode 0600 when `create` and it is missing; an
// existing file is set to 0600. Only a plain file: a link is never followed,
// so no mode changes wherever one points.
void makePrivateFile(const QString &path, bool create) {
    const QByteArray name = QFile::encodeName(path);
    if (create) {
        const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        if (fd >= 0) ::close(fd);
    }
    struct stat st {};
    if (::lstat(name.constData(), &st) == 0 && S_ISREG(st.st_mode)) ::chmod(name.constData(), 0600);
}

void syncFolder(const QString &path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// A name the component writes under: no separator, no control character, not
// "." or "..", and short enough for the file system with the ".part" suffix.
bool isSafeName(const QString &name) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
    if (name.toUtf8().size() > 200) return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7f) return false;
    }
    return true;
}

bool isSafeRelativeFolder(const QString &folder) {
    if (folder.isEmpty() || folder.startsWith(QLatin1Char('/'))) return false;
    const QStringList parts = folder.split(QLatin1Char('/'));
    return std::all_of(parts.begin(), parts.end(), isSafeName);
}

// `folder`, written under `root`, relative to it; nothing when it lies
// elsewhere. The root counts as given and as it resolves.
std::optional<QString> relativeTo(const QString &folder, const QString &root) {
    if (root.isEmpty()) return std::nullopt;
    const QString clean = QDir::cleanPath(folder);
    for (const QString &r : {QDir::cleanPath(root), QFileInfo(root).canonicalFilePath()}) {
        if (r.isEmpty()) continue;
        if (clean.startsWith(r + QLatin1Char('/'))) return clean.mid(r.size() + 1);
    }
    return std::nullopt;
}

// The folder exists under `root` and is what its path says: no link below the
// root leads it elsewhere. A link put in place of a folder after a record was
// written must not hand a stranger's file of the same name to a move or a
// delete.
bool isPlainFolderUnder(const QString &folder, const QString &root) {
    const auto relative = relativeTo(folder, root);
    const QString rootCanonical = QFileInfo(root).canonicalFilePath();
    if (!relative || rootCanonical.isEmpty()) return false;
    return QFileInfo(QDir::cleanPath(folder)).canonicalFilePath() == rootCanonical + QLatin1Char('/') + *relative;
}

const char *const kJournalSuffixes[] = {"-wal", "-shm", "-journal"};

// Nothing stands under the name, or a plain file does.
bool isPlainFileOrAbsent(const QString &path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) != 0 ? errno == ENOENT : S_ISREG(st.st_mode);
}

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
        if (!all && isPlainFileOrAbsent(side)) continue;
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

const QString kBasePrefix = QStringLiteral("base:");
const QString kDownloadsPrefix = QStringLiteral("downloads:");

// "sha-256=:<base64>:" out of a Repr-Digest header; empty without one.
QByteArray sha256Of(const QByteArray &header) {
    for (const QByteArray &member : header.split(',')) {
        const QByteArray item = member.trimmed();
        if (!item.startsWith("sha-256=:") || !item.endsWith(':') || item.size() < 11) continue;
        return QByteArray::fromBase64(item.mid(9, item.size() - 10));
    }
    return {};
}

bool isRetryableHttp(int code) { return code == 408 || code == 429 || code >= 500; }

// A write refused for want of room: the disk, the user's quota, or a limit on
// file sizes.
bool isDiskFull(int error) { return error == ENOSPC || error == EDQUOT || error == EFBIG; }

// SQLite's codes for a file that is no database or a damaged one; anything
// else (busy, no permission, a full disk) says nothing about the file.
bool isDamage(const QSqlError &error) {
    const QString code = error.nativeErrorCode();
    return code == QLatin1String("11") || code == QLatin1String("26");
}

// The name a moved file takes when its own is taken in the folder: "a (1).mp3".
QString numberedName(const QString &filename, int n) {
    const QFileInfo name(filename);
    const QString suffix = name.suffix().isEmpty() ? QString() : QLatin1Char('.') + name.suffix();
    return name.completeBaseName() + QStringLiteral(" (%1)").arg(n) + suffix;
}

std::shared_ptr<void> newSha256() {
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    if (!ctx) return {};
    if (EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) != 1) {
        EVP_MD_CTX_free(ctx);
        return {};
    }
    return std::shared_ptr<void>(ctx, [](void *p) { EVP_MD_CTX_free(static_cast<EVP_MD_CTX *>(p)); });
}

void sha256Add(const std::shared_ptr<void> &hash, const char *data, qint64 size) {
    if (hash) EVP_DigestUpdate(static_cast<EVP_MD_CTX *>(hash.get()), data, size_t(size));
}

QByteArray sha256Result(const std::shared_ptr<void> &hash) {
    if (!hash) return {};
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(static_cast<EVP_MD_CTX *>(hash.get()), out, &length) != 1) return {};
    return QByteArray(reinterpret_cast<const char *>(out), int(length));
}

// The hash of the first `length` bytes of `file`, read from its start.
std::shared_ptr<void> sha256OfPrefix(QFile &file, qint64 length) {
    auto hash = newSha256();
    file.seek(0);
    QByteArray buffer(1024 * 1024, Qt::Uninitialized);
    for (qint64 left = length; left > 0;) {
        const qint64 got = file.read(buffer.data(), std::min<qint64>(buffer.size(), left));
        if (got <= 0) return {};
        sha256Add(hash, buffer.constData(), got);
        left -= got;
    }
    file.seek(length);
    return hash;
}

} // namespace

PartWriter::PartWriter(std::shared_ptr<void> hash, int fd, std::int64_t start, Callbacks callbacks)
    : m_hash(std::move(hash)), m_fd(fd), m_length(start), m_kicked(start), m_callbacks(std::move(callbacks)),
      m_writeThread([this] { writeLoop(); }), m_hashThread([this] { hashLoop(); }),
      m_syncThread([this] { syncLoop(); }) {}

PartWriter::~PartWriter() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
        m_queue.clear();
        m_hashQueue.clear();
    }
    m_wake.notify_all();
    m_drained.notify_all();
    m_syncWake.notify_all();
    m_writeThread.join();
    m_hashThread.join();
    m_syncThread.join();
    if (m_fd >= 0) ::close(m_fd);
}

void PartWriter::add(QByteArray chunk, bool sync) {
    std::unique_lock lock(m_mutex);
    m_drained.wait(lock, [this] {
        return m_stop || (m_queuedBytes < kMaxQueuedBytes && m_hashQueuedBytes < kMaxQueuedBytes);
    });
    if (m_stop || m_failed) return;
    m_queuedBytes += chunk.size();
    m_hashQueuedBytes += chunk.size();
    m_hashQueue.push_back(chunk);
    m_queue.push_back({std::move(chunk), sync});
    m_wake.notify_all();
}

std::int64_t PartWriter::drain() {
    std::unique_lock lock(m_mutex);
    m_drained.wait(lock, [this] { return m_stop || (m_queue.empty() && !m_busy); });
    return m_length;
}

QByteArray PartWriter::finish() {
    std::unique_lock lock(m_mutex);
    m_drained.wait(lock, [this] {
        return m_stop || (m_queue.empty() && !m_busy && m_hashQueue.empty() && !m_hashing);
    });
    return sha256Result(m_hash);
}

int PartWriter::failure() {
    std::lock_guard lock(m_mutex);
    return m_failed ? (m_error != 0 ? m_error : EIO) : 0;
}

void PartWriter::writeLoop() {
    std::unique_lock lock(m_mutex);
    while (true) {
        m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
        if (m_stop) return;
        Item item = std::move(m_queue.front());
        m_queue.pop_front();
        m_busy = true;
        const bool failedBefore = m_failed;
        lock.unlock();
        bool ok = true;
        int error = 0;
        if (!failedBefore && m_callbacks.diskFull && m_callbacks.diskFull()) {
            ok = false;
            error = ENOSPC;
        } else if (!failedBefore) {
            for (qsizetype done = 0; done < item.chunk.size();) {
                const ssize_t n = ::write(m_fd, item.chunk.constData() + done, size_t(item.chunk.size() - done));
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) {
                    ok = false;
                    error = n < 0 ? errno : ENOSPC;
                    break;
                }
                done += n;
            }
        }
        lock.lock();
        m_busy = false;
        m_queuedBytes -= item.chunk.size();
        if (!failedBefore && ok) {
            m_length += item.chunk.size();
            if (m_length - m_kicked >= kWritebackBytes) {
                ::sync_file_range(m_fd, m_kicked, m_length - m_kicked, SYNC_FILE_RANGE_WRITE);
                m_kicked = m_length;
            }
            if (item.sync) {
                m_syncWanted = m_length;
                m_syncWake.notify_one();
            }
        }
        const bool justFailed = !failedBefore && !ok;
        if (justFailed) {
            m_failed = true;
            m_error = error;
        }
        m_drained.notify_all();
        if (justFailed && m_callbacks.failed) {
            lock.unlock();
            m_callbacks.failed(error);
            lock.lock();
        }
    }
}

void PartWriter::hashLoop() {
    std::unique_lock lock(m_mutex);
    while (true) {
        m_wake.wait(lock, [this] { return m_stop || !m_hashQueue.empty(); });
        if (m_stop) return;
        const QByteArray chunk = std::move(m_hashQueue.front());
        m_hashQueue.pop_front();
        m_hashing = true;
        lock.unlock();
        sha256Add(m_hash, chunk.constData(), chunk.size());
        lock.lock();
        m_hashing = false;
        m_hashQueuedBytes -= chunk.size();
        m_drained.notify_all();
    }
}

void PartWriter::syncLoop() {
    std::unique_lock lock(m_mutex);
    while (true) {
        m_syncWake.wait(lock, [this] { return m_stop || m_syncWanted >= 0; });
        if (m_stop) return;
        const std::int64_t length = std::exchange(m_syncWanted, -1);
        lock.unlock();
        // Everything up to `length` was written before the request.
        if (m_fd >= 0 && ::fdatasync(m_fd) == 0 && m_callbacks.durable) m_callbacks.durable(length);
        lock.lock();
    }
}

struct TransferWorker::Row {
    TransferRecord record;
    QString etag;
    QString lastModified;
    std::int64_t durable = 0;
    bool renaming = false;
    QString movingTo;
    QByteArray reprDigest; // the server's SHA-256 of the representation, raw
    std::int64_t sequence = 0;
};

TransferWorker::TransferWorker(TransferService::Options options)
    : m_options(std::move(options)), m_connection(QStringLiteral("vel-transfers-") + QUuid::createUuid().toString()) {}

TransferWorker::~TransferWorker() {
    for (auto &active : m_active) {
        if (active->reply) {
            active->stopping = true;
            active->reply->abort();
        }
        if (active->part) syncFile(*active->part);
    }
    m_active.clear();
    // A last chance for what a full disk kept out; a restart copes without.
    writeUnwritten();
    closeDatabase();
}

void TransferWorker::closeDatabase() {
    m_dbFile.reset();
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connection);
}

bool TransferWorker::exec(const QString &sql, const QVariantList &values) {
    if (m_readOnly) return false;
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
    if (::access(QFile::encodeName(m_options.baseDir).constData(), W_OK) != 0) return openReadOnly(path);
    // The records hold signed media addresses: the folder and the database
    // files are the user's alone, also when an older version left them open.
    ::chmod(QFile::encodeName(m_options.baseDir).constData(), 0700);
    QString why;
    OpenResult result = openDatabase(path, &why);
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
    }
    return result == OpenResult::ok;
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
        makePrivateFile(path, true);
        for (const char *suffix : kJournalSuffixes) makePrivateFile(path + QLatin1String(suffix), false);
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
        for (const char *suffix : {"-wal", "-shm"}) makePrivateFile(path + QLatin1String(suffix), false);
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
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
        say(QStringLiteral("no task database to read there"));
        return false;
    }
    // A journal that is no plain file is never read: a link would lead
    // elsewhere. Without it, the database file alone is what was last
    // checkpointed.
    bool plain = true;
    for (const char *suffix : kJournalSuffixes) plain = plain && isPlainFileOrAbsent(path + QLatin1String(suffix));
    const QFileInfo wal(path + QStringLiteral("-wal"));
    const bool walHoldsNothing = !plain || !wal.exists() || wal.size() == 0;
    QString why;
    OpenResult result = OpenResult::failed;
    if (plain) result = openDatabase(path, &why, Access::read);
    if (result != OpenResult::ok && walHoldsNothing) {
        closeDatabase();
        result = openDatabase(path, &why, Access::readImmutable);
    }
    if (result != OpenResult::ok && plain) {
        closeDatabase();
        result = openCopy(path, &why);
    }
    if (result != OpenResult::ok) {
        closeDatabase();
        say(QStringLiteral("its task database %1 and cannot be read").arg(why));
        return false;
    }
    say(QStringLiteral("its task database is open for reading only"));
    return true;
}

TransferWorker::OpenResult TransferWorker::openCopy(const QString &path, QString *why) {
    *why = QStringLiteral("cannot be copied to be read");
    m_readCopy = std::make_unique<QTemporaryDir>();
    if (!m_readCopy->isValid()) return OpenResult::failed;
    const QString copy = m_readCopy->filePath(QStringLiteral("vel_transfers.sqlite"));
    if (!QFile::copy(path, copy)) return OpenResult::failed;
    const QString wal = path + QStringLiteral("-wal");
    if (QFileInfo::exists(wal) && !QFile::copy(wal, copy + QStringLiteral("-wal"))) return OpenResult::failed;
    return openDatabase(copy, why, Access::write);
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
    makePrivateFile(fresh, false);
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
    syncFolder(folder);
    return openDatabase(m_dbPath, why) == OpenResult::ok;
}

void TransferWorker::rebuildFrom(const QString &aside) {
    QSet<QString> claimed; // canonical paths of the files listed again
    const int salvaged = salvageRecords(aside, claimed);
    const int found = takeInFoundFiles(claimed);
    printWithPrefix(QStringLiteral("[transfers] "),
                    QStringLiteral("listed again: %1 finished downloads from the old task database, %2 from the files found")
                        .arg(salvaged)
                        .arg(found));
}

int TransferWorker::salvageRecords(const QString &aside, QSet<QString> &claimed) {
    if (!isPlainFileOrAbsent(aside) || !QFileInfo(aside).isFile()) return 0;
    int count = 0;
    const QString connection = m_connection + QStringLiteral("-aside");
    {
        QSqlDatabase old = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        old.setDatabaseName(aside);
        old.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (old.open()) {
            QSqlQuery q(old);
            q.setForwardOnly(true);
            // Whatever columns it has: only finished downloads whose file is
            // still there, and is the task's, come back.
            if (q.exec(QStringLiteral("SELECT * FROM tasks"))) {
                while (q.next()) {
                    const QSqlRecord r = q.record();
                    auto text = [&](const char *name) {
                        const int i = r.indexOf(QLatin1String(name));
                        return i < 0 ? QString() : r.value(i).toString();
                    };
                    auto number = [&](const char *name, qlonglong fallback) {
                        const int i = r.indexOf(QLatin1String(name));
                        bool ok = false;
                        const qlonglong v = i < 0 ? fallback : r.value(i).toLongLong(&ok);
                        return ok ? v : fallback;
                    };
                    auto orGroup = [&](const QString &value) { return value.isEmpty() ? m_options.foundFilesGroup : value; };
                    TransferTask task{.taskId = text("task_id"), .url = text("url"), .filename = text("filename"),
                                      .directory = orGroup(text("directory")), .group = orGroup(text("grp")),
                                      .metaData = text("meta"),
                                      .priority = int(std::clamp<qlonglong>(number("priority", 5), 0, 10)),
                                      .requiresWiFi = number("wifi", 0) != 0, .retries = 3};
                    if (task.taskId.isEmpty() || TransferStatus(number("status", -1)) != TransferStatus::complete) continue;
                    if (!isSafeName(task.filename) || !isSafeRelativeFolder(task.directory)) continue;
                    const auto path = resolveStoredPath(text("file_path"), task);
                    if (!path || !QFileInfo(*path).isFile()) continue;
                    const QString canonical = QFileInfo(*path).canonicalFilePath();
                    if (claimed.contains(canonical) || readRow(task.taskId)) continue;
                    const QString sha = text("sha256");
                    const bool ok = exec(
                        QStringLiteral("INSERT INTO tasks (task_id, grp, url, filename, directory, meta, priority, wifi,"
                                       " retries, status, progress, expected, http_status, created_us, seq, file_path, sha256)"
                                       " VALUES (?, ?, ?, ?, ?, ?, ?, ?, 3, ?, 1, ?, NULL, ?, ?, ?, ?)"),
                        {task.taskId, task.group, task.url, task.filename, task.directory, task.metaData, task.priority,
                         task.requiresWiFi, int(TransferStatus::complete), qlonglong(QFileInfo(*path).size()),
                         number("created_us", nowMicros()), qlonglong(++m_sequence + nowMicros()), storedPath(*path),
                         QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(sha).hasMatch() ? sha : QString()});
                    if (!ok) continue;
                    claimed.insert(canonical);
                    ++count;
                }
            }
            old.close();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    return count;
}

int TransferWorker::takeInFoundFiles(QSet<QString> &claimed) {
    const QString group = m_options.foundFilesGroup;
    if (group.isEmpty() || !m_options.foundFileMetaData || !isSafeRelativeFolder(group)) return 0;
    // Names the component writes: a cleaned id with its extension, maybe
    // with the number a move gives it; a file of the person's own in the
    // downloads folder rarely looks so, and is left alone.
    static const QRegularExpression ours(QStringLiteral("^[A-Za-z0-9_.-]+( \\(\\d{1,6}\\))?(\\.[A-Za-z0-9]{1,6})?$"));
    struct Found {
        QString path;
        QString relative; // to the folder it was found under
        QString directory; // of the task, under the base folder
    };
    QList<Found> found;
    auto collect = [&](const QString &root, const QString &relativeFolder, const QString &directory) {
        // Whether each folder is what its path says is asked file by file.
        const QString folder = relativeFolder.isEmpty() ? root : QDir(root).filePath(relativeFolder);
        const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::NoSymLinks, QDir::Name);
        for (const QFileInfo &file : files) {
            if (!ours.match(file.fileName()).hasMatch()) continue;
            const QString relative = relativeFolder.isEmpty() ? file.fileName() : relativeFolder + QLatin1Char('/') + file.fileName();
            found.append({file.filePath(), relative, directory});
        }
    };
    collect(QDir(m_options.baseDir).filePath(group), QString(), group);
    if (!m_options.downloadLocation.isEmpty()) {
        const QDir downloads(m_options.downloadLocation);
        for (const QString &category : {QStringLiteral("Music"), QStringLiteral("Movies")}) collect(downloads.path(), category, group);
        for (const QString &category : {QStringLiteral("Series"), QStringLiteral("Podcasts")}) {
            for (const QString &owner : QDir(downloads.filePath(category)).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name))
                collect(downloads.path(), category + QLatin1Char('/') + owner, group);
        }
    }
    int count = 0;
    for (const Found &file : found) {
        const QString canonical = QFileInfo(file.path).canonicalFilePath();
        if (canonical.isEmpty() || claimed.contains(canonical)) continue;
        const QString name = QFileInfo(file.path).fileName();
        TransferTask task{.taskId = QString(), .url = QString(), .filename = name, .directory = file.directory, .group = group};
        if (!ownsFile(file.path, task)) continue;
        // A subtitle keeps its whole name, which tells its parent; a download
        // is known by its name without the extension and a move's number.
        static const QRegularExpression subtitle(QStringLiteral("\\.(vtt|srt)$"));
        static const QRegularExpression numbered(QStringLiteral(" \\(\\d{1,6}\\)$"));
        const bool isSubtitle = subtitle.match(name).hasMatch();
        task.taskId = isSubtitle ? name : QFileInfo(name).completeBaseName().remove(numbered);
        if (task.taskId.isEmpty() || readRow(task.taskId)) continue;
        task.metaData = isSubtitle ? QString() : m_options.foundFileMetaData(file.relative);
        const bool ok = exec(
            QStringLiteral("INSERT INTO tasks (task_id, grp, url, filename, directory, meta, priority, wifi, retries, status,"
                           " progress, expected, http_status, created_us, seq, file_path)"
                           " VALUES (?, ?, '', ?, ?, ?, 5, 0, 3, ?, 1, ?, NULL, ?, ?, ?)"),
            {task.taskId, group, name, file.directory, task.metaData, int(TransferStatus::complete),
             qlonglong(QFileInfo(file.path).size()), qlonglong(nowMicros()), qlonglong(++m_sequence + nowMicros()),
             storedPath(file.path)});
        if (!ok) continue;
        claimed.insert(canonical);
        ++count;
    }
    return count;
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

bool TransferWorker::ownsFile(const QString &path, const TransferTask &task) const {
    // Only the task's own folder, and the folders of the downloads folder a
    // finished file is moved into under the task's name, hold its files: a
    // damaged record naming a file of the user's elsewhere must not get it
    // moved, deleted or played. Each folder must be what its path says (no
    // link in it leads elsewhere), and a link is never the file.
    const QFileInfo info(path);
    if (!info.isAbsolute() || !isSafeName(info.fileName()) || info.isSymLink()) return false;
    const QString folder = QDir::cleanPath(info.absolutePath());
    if (isSafeRelativeFolder(task.directory) && relativeTo(folder, m_options.baseDir) == task.directory &&
        isPlainFolderUnder(folder, m_options.baseDir))
        return true;
    if (!isPlainFolderUnder(folder, m_options.downloadLocation)) return false;
    if (info.fileName() == task.filename) return true;
    static const QRegularExpression numbered(QStringLiteral("^.* \\((\\d{1,6})\\)(\\.[^.]*)?$"));
    const auto m = numbered.match(info.fileName());
    return m.hasMatch() && info.fileName() == numberedName(task.filename, m.captured(1).toInt());
}

QString TransferWorker::storedPath(const QString &path) const {
    const QString folder = QFileInfo(path).absolutePath();
    const QString name = QFileInfo(path).fileName();
    if (const auto relative = relativeTo(folder, m_options.baseDir)) return kBasePrefix + *relative + QLatin1Char('/') + name;
    if (const auto relative = relativeTo(folder, m_options.downloadLocation))
        return kDownloadsPrefix + *relative + QLatin1Char('/') + name;
    return path;
}

std::optional<QString> TransferWorker::resolveStoredPath(const QString &stored, const TransferTask &task) const {
    auto owned = [&](const QString &path) { return ownsFile(path, task) ? std::optional(path) : std::nullopt; };
    if (stored.startsWith(kBasePrefix)) return owned(QDir(m_options.baseDir).filePath(stored.mid(kBasePrefix.size())));
    if (stored.startsWith(kDownloadsPrefix)) {
        if (m_options.downloadLocation.isEmpty()) return std::nullopt;
        return owned(QDir(m_options.downloadLocation).filePath(stored.mid(kDownloadsPrefix.size())));
    }
    if (ownsFile(stored, task)) return stored;
    // An absolute path of a profile that lay elsewhere: the same file under
    // today's folders, found by the task's folder or by the category folder
    // the path ends in.
    const QStringList parts = QDir::cleanPath(stored).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.size() < 2) return std::nullopt;
    if (isSafeRelativeFolder(task.directory) &&
        QDir::cleanPath(stored).endsWith(QLatin1Char('/') + task.directory + QLatin1Char('/') + parts.last())) {
        const QString candidate = finalPath(task.directory, parts.last());
        if (QFileInfo(candidate).isFile() && ownsFile(candidate, task)) return candidate;
    }
    if (m_options.downloadLocation.isEmpty()) return std::nullopt;
    for (qsizetype depth = 2; depth <= 3 && depth < parts.size(); ++depth) {
        const QString candidate = QDir(m_options.downloadLocation).filePath(parts.mid(parts.size() - depth).join(QLatin1Char('/')));
        if (QFileInfo(candidate).isFile() && ownsFile(candidate, task)) return candidate;
    }
    return std::nullopt;
}

bool TransferWorker::prepareFolder(const QString &relative) {
    if (!isSafeRelativeFolder(relative)) return false;
    QString at = QDir::cleanPath(m_options.baseDir);
    for (const QString &part : relative.split(QLatin1Char('/'))) {
        at += QLatin1Char('/') + part;
        const QFileInfo info(at);
        if (!info.isSymLink() && (!info.exists() || info.isDir())) continue;
        const QString aside = at + QStringLiteral(".aside-") +
                              QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        const bool moved = !QFileInfo::exists(aside) && !QFileInfo(aside).isSymLink() &&
                           ::rename(QFile::encodeName(at).constData(), QFile::encodeName(aside).constData()) == 0;
        printWithPrefix(QStringLiteral("[transfers] "),
                        QStringLiteral("%1 is %2, not a folder; %3").arg(at, info.isSymLink() ? QStringLiteral("a link") : QStringLiteral("a file"),
                                                                          moved ? QStringLiteral("set aside as ") + aside
                                                                                : QStringLiteral("it could not be set aside")));
        if (!moved) return false;
    }
    const QString folder = QDir(m_options.baseDir).filePath(relative);
    return QDir().mkpath(folder) && isPlainFolderUnder(folder, m_options.baseDir);
}

QString TransferWorker::partPath(const QString &directory, const QString &filename) const {
    // A sibling folder on the same file system: the rename stays atomic, and no
    // task name can clash with a partial file.
    return QDir(m_options.baseDir).filePath(directory + QStringLiteral(".parts/") + filename + QStringLiteral(".part"));
}

QString TransferWorker::finalPath(const QString &directory, const QString &filename) const {
    return QDir(m_options.baseDir).filePath(directory + QLatin1Char('/') + filename);
}

void TransferWorker::removePart(const Row &row) {
    const QString path = partPath(row.record.task.directory, row.record.task.filename);
    if (isPlainFolderUnder(QFileInfo(path).absolutePath(), m_options.baseDir)) QFile::remove(path);
}

void TransferWorker::removeEmptyPart(const Row &row) {
    // An attempt that brought nothing (a refused redirect, an error before
    // the body) leaves nothing behind.
    const QFileInfo part(partPath(row.record.task.directory, row.record.task.filename));
    if (part.isFile() && part.size() == 0 && isPlainFolderUnder(part.absolutePath(), m_options.baseDir))
        QFile::remove(part.filePath());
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

void TransferWorker::signalStatus(const QString &taskId, TransferStatus status, std::optional<int> httpStatus,
                                  bool diskFull) {
    if (!m_listening) return;
    TransferUpdate u;
    u.kind = TransferUpdate::Kind::status;
    u.taskId = taskId;
    u.status = status;
    u.httpStatus = httpStatus;
    u.diskFull = diskFull;
    emit update(u);
}

void TransferWorker::setStatus(const QString &taskId, TransferStatus status, std::optional<int> httpStatus,
                               bool diskFull) {
    // Committed first, so an update that was seen is never lost by a crash.
    writeStatus(taskId, status, httpStatus);
    signalStatus(taskId, status, httpStatus, diskFull);
}

void TransferWorker::setMaxConcurrent(int max) {
    m_maxConcurrent = std::max(1, max);
    schedule();
}

void TransferWorker::setWifiBlocked(bool blocked) {
    m_wifiBlocked = blocked;
    schedule();
}

bool TransferWorker::enqueue(const TransferTask &submitted) {
    const QUrl url(submitted.url, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return false;
    if (submitted.taskId.isEmpty() || !isSafeName(submitted.filename) || !isSafeRelativeFolder(submitted.directory))
        return false;
    TransferTask task = submitted;
    // A new submission of a running id replaces its transfer; what that
    // transfer took is made durable first, for the new one to go on from.
    if (const auto running = m_active.take(task.taskId)) {
        running->stopping = true;
        if (running->accepted) syncPart(task.taskId, *running);
        if (running->reply) running->reply->abort();
        running->part->close();
        stopStallCheck(task.taskId);
    }
    m_retryTimers.remove(task.taskId);
    m_restartedFromZero.remove(task.taskId);
    m_bestKept.remove(task.taskId);
    const auto old = readRow(task.taskId);
    task.filename = uniqueFilename(task, old);
    if (!isSafeName(task.filename)) return false;
    // The same item submitted again (a timed retry, an address signed anew
    // after its old one expired) goes on from the bytes its unfinished task
    // kept, in the same file: the validator kept with them asks the server
    // whether its file is still the one they began (If-Range), and a range
    // of another file is never spliced on. Without a validator, or into
    // another file, it starts afresh.
    const bool resumes = old && old->record.status != TransferStatus::complete && !old->renaming && old->durable > 0 &&
                         (!old->etag.isEmpty() || !old->lastModified.isEmpty()) &&
                         old->record.task.directory == task.directory && old->record.task.filename == task.filename;
    if (old && !resumes) removePart(*old);
    if (old && (old->record.task.filename != task.filename || old->record.task.directory != task.directory)) {
        const QString oldFile = finalPath(old->record.task.directory, old->record.task.filename);
        if (ownsFile(oldFile, old->record.task)) QFile::remove(oldFile);
    }
    if (!prepareFolder(task.directory + QStringLiteral(".parts")) || !prepareFolder(task.directory)) return false;
    const std::int64_t seq = ++m_sequence + nowMicros();
    if (!exec(QStringLiteral("INSERT OR REPLACE INTO tasks (task_id, grp, url, filename, directory, meta, priority, wifi,"
                             " retries, status, progress, expected, http_status, created_us, seq, etag, last_modified,"
                             " durable, renaming, file_path, moving_to, unsignalled, repr_digest, sha256)"
                             " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, NULL, ?, ?, ?, ?, ?, 0, NULL, '', 0, ?, '')"),
              {task.taskId, task.group, task.url, task.filename, task.directory,
               task.metaData.isNull() ? QStringLiteral("") : task.metaData,
               std::clamp(task.priority, 0, 10), task.requiresWiFi, std::max(0, task.retries), int(TransferStatus::queued),
               resumes ? old->record.progress : 0.0, qlonglong(resumes ? old->record.expectedFileSize : 0),
               qlonglong(nowMicros()), qlonglong(seq), resumes ? old->etag : QString(),
               resumes ? old->lastModified : QString(), qlonglong(resumes ? old->durable : 0),
               resumes ? QString::fromLatin1(old->reprDigest.toHex()) : QString()}))
        return false;
    m_unwritten.remove(task.taskId);
    m_attempts.remove(task.taskId);
    m_pending.insert(task.taskId, seq);
    signalStatus(task.taskId, TransferStatus::queued);
    schedule();
    return true;
}

QString TransferWorker::uniqueFilename(const TransferTask &task, const std::optional<Row> &previous) {
    // Two ids can clean to one name ("song:1" and "song/1"), in this run or
    // across runs: a name that another task's record holds, or that a file in
    // the folders already has, is never shared, so no transfer writes into
    // another item's file. The task's own earlier files do not count.
    auto own = [&](const QString &name) {
        return previous && previous->record.task.directory == task.directory &&
               previous->record.task.filename.compare(name, Qt::CaseInsensitive) == 0;
    };
    auto taken = [&](const QString &name) {
        QSqlQuery q(m_db);
        q.prepare(QStringLiteral("SELECT 1 FROM tasks WHERE directory = ? AND filename = ? COLLATE NOCASE"
                                 " AND task_id <> ? LIMIT 1"));
        q.addBindValue(task.directory);
        q.addBindValue(name);
        q.addBindValue(task.taskId);
        if (!q.exec() || q.next()) return true;
        if (own(name)) return false;
        return QFileInfo::exists(finalPath(task.directory, name)) || QFileInfo::exists(partPath(task.directory, name));
    };
    if (!taken(task.filename)) return task.filename;
    // The tag goes before the extension, so players still know the file.
    const qsizetype dot = task.filename.lastIndexOf(QLatin1Char('.'));
    static const QRegularExpression extension(QStringLiteral("^\\.[A-Za-z0-9]{1,6}$"));
    const bool hasExtension = dot > 0 && extension.match(task.filename.mid(dot)).hasMatch();
    const QString stem = hasExtension ? task.filename.left(dot) : task.filename;
    const QString suffix = hasExtension ? task.filename.mid(dot) : QString();
    const QString tag = QString::fromLatin1(
        QCryptographicHash::hash(task.taskId.toUtf8(), QCryptographicHash::Sha256).toHex().left(8));
    for (int n = 1; n < 1000; ++n) {
        const QString candidate = stem + QLatin1Char('-') + tag + (n > 1 ? QStringLiteral("-%1").arg(n) : QString()) + suffix;
        if (!taken(candidate)) return candidate;
    }
    return QString(); // refused by the caller
}

void TransferWorker::schedule() {
    while (m_active.size() < m_maxConcurrent && !m_pending.isEmpty()) {
        QString best;
        int bestPriority = 0;
        std::int64_t bestSeq = 0;
        for (auto it = m_pending.cbegin(); it != m_pending.cend(); ++it) {
            const auto row = readRow(it.key());
            if (!row) continue;
            if (row->record.task.requiresWiFi && m_wifiBlocked) continue;
            const int priority = row->record.task.priority;
            if (best.isEmpty() || priority < bestPriority || (priority == bestPriority && it.value() < bestSeq)) {
                best = it.key();
                bestPriority = priority;
                bestSeq = it.value();
            }
        }
        if (best.isEmpty()) return;
        m_pending.remove(best);
        start(best);
    }
}

void TransferWorker::start(const QString &taskId) {
    const auto row = readRow(taskId);
    if (!row) return;
    const TransferTask &task = row->record.task;
    auto active = std::make_shared<Active>();
    active->part = std::make_unique<QFile>(partPath(task.directory, task.filename));
    // Folders removed meanwhile (by hand, by a cleaner) are made again.
    // Unbuffered: the writer writes through the same descriptor.
    if (!prepareFolder(task.directory + QStringLiteral(".parts")) || !prepareFolder(task.directory) ||
        !active->part->open(QIODevice::ReadWrite | QIODevice::Unbuffered)) {
        const bool full = isDiskFull(errno);
        printWithPrefix(QStringLiteral("[transfers] "), QStringLiteral("cannot open the partial file of %1: %2")
                                                            .arg(taskId, active->part->errorString()));
        // A failed attempt like any other: it waits out its back-off.
        m_active.remove(taskId);
        failOrRetry(taskId, std::nullopt, true, false, full);
        return;
    }
    // Only what was synced counts: anything past it may be garbage after a crash.
    std::int64_t have = std::min<std::int64_t>(active->part->size(), row->durable);
    const bool canResume = have > 0 && (!row->etag.isEmpty() || !row->lastModified.isEmpty());
    if (!canResume) have = 0;
    active->part->resize(have);
    m_bestKept.insert(taskId, std::max(m_bestKept.value(taskId), have));
    active->prefixHash = have > 0 ? sha256OfPrefix(*active->part, have) : newSha256();
    active->part->seek(have);
    active->offset = have;

    QNetworkRequest request{QUrl(task.url)};
    request.setRawHeader("Accept-Encoding", "identity");
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setTransferTimeout(int(m_options.inactivityTimeout.count()));
    if (have > 0) {
        active->ifRangeIsTag = !row->etag.isEmpty();
        active->ifRange = active->ifRangeIsTag ? row->etag : row->lastModified;
        request.setRawHeader("Range", "bytes=" + QByteArray::number(have) + '-');
        request.setRawHeader("If-Range", active->ifRange.toUtf8());
    }
    QNetworkReply *reply = m_network->get(request);
    reply->setReadBufferSize(kReadBufferBytes);
    active->reply = reply;
    m_active.insert(taskId, active);
    // A reply that was stopped may still report; only the task's current one counts.
    auto current = [this, taskId, reply] {
        const auto it = m_active.constFind(taskId);
        return it != m_active.constEnd() && (*it)->reply == reply;
    };
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, taskId, current] {
        if (current()) onHeaders(taskId);
    });
    connect(reply, &QNetworkReply::readyRead, this, [this, taskId, current] {
        if (current()) onData(taskId);
    });
    connect(reply, &QNetworkReply::finished, this, [this, taskId, current, reply] {
        if (current()) onFinished(taskId);
        else reply->deleteLater();
    });
    setStatus(taskId, TransferStatus::running);
    // After the status: whoever sees a timer of this attempt already sees
    // it running, never as still waiting for its back-off.
    armStallCheck(taskId, *active);
}

void TransferWorker::onHeaders(const QString &taskId) {
    const auto it = m_active.find(taskId);
    if (it == m_active.end() || !(*it)->reply) return;
    Active &a = **it;
    QNetworkReply *reply = a.reply;
    const int code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (code == 0 || (code >= 300 && code < 400)) return; // a redirect is followed
    if (code != 200 && code != 206) return;            // an error: handled when it finishes
    if (a.accepted || a.wrongStart || a.encoded) return; // settled by the first headers
    // The request asks for identity: a coded body (gzip and the like) is not
    // the file and must never be stored as it.
    const QByteArray coding = reply->rawHeader("Content-Encoding").trimmed();
    if (!coding.isEmpty() && coding.compare("identity", Qt::CaseInsensitive) != 0) {
        a.encoded = true;
        reply->abort();
        return;
    }
    const auto row = readRow(taskId);
    if (!row) return;
    std::int64_t total = -1;
    if (code == 206) {
        static const QRegularExpression form(QStringLiteral("^bytes (\\d+)-(\\d+)/(\\d+)$"));
        const auto m = form.match(QString::fromLatin1(reply->rawHeader("Content-Range")).trimmed());
        // The range continues the partial file only when it is of the
        // representation the If-Range named, as the server says: without
        // that validator, under another strong tag or date, or of another
        // length, it may be the tail of another file, and splicing it on
        // would make neither file. Only the validator sent counts: the same
        // strong tag under another date is the same representation.
        const QString validator = QString::fromLatin1(reply->rawHeader(a.ifRangeIsTag ? "ETag" : "Last-Modified").trimmed());
        const bool other = (!a.ifRange.isEmpty() && validator != a.ifRange) ||
                           (m.hasMatch() && row->record.expectedFileSize > 0 &&
                            m.captured(3).toLongLong() != row->record.expectedFileSize);
        if (!m.hasMatch() || m.captured(1).toLongLong() != a.offset || other) {
            if (other) qCWarning(lcStorage).noquote() << "[transfers] a range of another representation for" << taskId;
            a.wrongStart = true;
            reply->abort();
            return;
        }
        total = m.captured(3).toLongLong();
    } else {
        // A whole answer: whatever the partial file held is of no use.
        a.offset = 0;
        a.part->resize(0);
        a.part->seek(0);
        a.prefixHash = newSha256();
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid()) total = length.toLongLong();
    }
    a.total = total;
    a.accepted = true;
    // The writer's reports come from its threads; they are handled on the
    // worker's, unless the answer has been settled or replaced meanwhile.
    const std::weak_ptr<Active> weak = *it;
    auto onCurrent = [this, weak, taskId](std::function<void(Active &)> action) {
        QMetaObject::invokeMethod(this, [this, weak, taskId, action] {
            const auto current = weak.lock();
            if (!current || current->stopping || m_active.value(taskId) != current) return;
            action(*current);
        }, Qt::QueuedConnection);
    };
    PartWriter::Callbacks callbacks{
        .durable = [this, onCurrent, taskId](std::int64_t length) {
            onCurrent([this, taskId, length](Active &current) { recordDurable(taskId, current, length); });
        },
        .failed = [this, onCurrent, taskId](int error) {
            // A full disk: keep what is synced and fail; the retry resumes from it.
            onCurrent([this, taskId, error](Active &current) {
                current.stopping = true;
                if (current.reply) current.reply->abort();
                failOrRetry(taskId, std::nullopt, true, false, isDiskFull(error));
            });
        },
        .diskFull = m_options.diskFull};
    const int fd = ::dup(a.part->handle());
    if (fd < 0) {
        a.accepted = false;
        reply->abort();
        return;
    }
    a.writer = std::make_unique<PartWriter>(a.prefixHash, fd, a.offset, std::move(callbacks));

    // Each validator is kept on its own: one is enough to resume. A weak tag
    // never validates a range, so it is not kept; nor is the date beside it,
    // since a client that holds an entity tag sends no date in If-Range: the
    // weak tag says the bytes may differ under it, and a date, good to the
    // second, names them no better. Such a file resumes from zero. A partial answer continues the
    // representation the kept validators name, so whatever it leaves out (a
    // digest, a validator) stays as recorded.
    const QByteArray tag = reply->rawHeader("ETag").trimmed();
    const bool weakTag = tag.startsWith("W/");
    QString etag = tag.isEmpty() || weakTag ? QStringLiteral("") : QString::fromLatin1(tag);
    QString lastModified = weakTag ? QStringLiteral("") : QString::fromLatin1(reply->rawHeader("Last-Modified").trimmed());
    a.digest = sha256Of(reply->rawHeader("Repr-Digest"));
    if (code == 206) {
        if (etag.isEmpty()) etag = row->etag;
        if (lastModified.isEmpty() && !weakTag) lastModified = row->lastModified;
        if (a.digest.isEmpty()) a.digest = row->reprDigest;
    }
    exec(QStringLiteral("UPDATE tasks SET etag = ?, last_modified = ?, expected = ?, durable = ?, repr_digest = ?"
                        " WHERE task_id = ?"),
         {etag, lastModified.isNull() ? QStringLiteral("") : lastModified, qlonglong(std::max<std::int64_t>(total, 0)),
          qlonglong(a.offset), QString::fromLatin1(a.digest.toHex()), taskId});
}

bool TransferWorker::keepPartOnDisk(const QString &taskId, Active &a) {
    struct stat held {}, named {};
    const int fd = a.part->handle();
    if (fd < 0 || ::fstat(fd, &held) != 0) return false;
    const QString path = a.part->fileName();
    const QByteArray name = QFile::encodeName(path);
    if (::stat(name.constData(), &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino) return true;
    // Its folder (or the file) was removed under the transfer: the bytes
    // taken are still in the open file, and go back where the path says.
    const auto row = readRow(taskId);
    if (!row || !prepareFolder(row->record.task.directory + QStringLiteral(".parts"))) return false;
    const int out = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0) return false;
    bool ok = true;
    QByteArray buffer(1024 * 1024, Qt::Uninitialized);
    for (off_t at = 0; ok && at < held.st_size;) {
        const ssize_t got = ::pread(fd, buffer.data(), size_t(std::min<off_t>(buffer.size(), held.st_size - at)), at);
        if (got < 0 && errno == EINTR) continue;
        ok = got > 0;
        for (ssize_t done = 0; ok && done < got;) {
            const ssize_t n = ::pwrite(out, buffer.constData() + done, size_t(got - done), at + done);
            if (n < 0 && errno == EINTR) continue;
            ok = n > 0;
            done += std::max<ssize_t>(n, 0);
        }
        at += std::max<ssize_t>(got, 0);
    }
    ok = ok && ::fdatasync(out) == 0;
    ::close(out);
    auto part = std::make_unique<QFile>(path);
    if (!ok || !part->open(QIODevice::ReadWrite | QIODevice::Unbuffered) || !part->seek(held.st_size)) {
        printWithPrefix(QStringLiteral("[transfers] "), QStringLiteral("the partial file of %1 vanished and cannot be written again").arg(taskId));
        return false;
    }
    syncFolder(QFileInfo(path).absolutePath());
    a.part = std::move(part);
    printWithPrefix(QStringLiteral("[transfers] "),
                    QStringLiteral("the partial file of %1 vanished; written again from the %2 bytes taken")
                        .arg(taskId, QString::number(qlonglong(held.st_size))));
    return true;
}

void TransferWorker::syncPart(const QString &taskId, Active &a) {
    // Whatever was taken from the network is written first.
    const std::int64_t length = a.writer ? a.writer->drain() : a.offset;
    if (!keepPartOnDisk(taskId, a)) return;
    if (!syncFile(*a.part)) return;
    a.unsynced = 0;
    recordDurable(taskId, a, length);
}

void TransferWorker::recordDurable(const QString &taskId, Active &a, std::int64_t length) {
    const double progress = a.total > 0 ? double(length) / double(a.total) : -1;
    exec(QStringLiteral("UPDATE tasks SET durable = ?, progress = ? WHERE task_id = ?"),
         {qlonglong(length), progress < 0 ? 0.0 : progress, taskId});
}

void TransferWorker::onData(const QString &taskId) {
    const auto it = m_active.find(taskId);
    if (it == m_active.end() || !(*it)->reply) return;
    Active &a = **it;
    if (!a.reply->isOpen()) return; // aborted (a time-out): nothing left to read
    if (!a.accepted || a.stopping) {
        a.reply->readAll();
        return;
    }
    const QByteArray data = a.reply->readAll();
    if (data.isEmpty() || !a.writer) return;
    a.received += data.size();
    a.unsynced += data.size();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // The resume point moves on in the background: the writer syncs once
    // this chunk is written, and the length is recorded then.
    const bool sync = a.unsynced >= kSyncBytes || now - a.lastSyncMs >= kSyncIntervalMs;
    if (sync) {
        a.lastSyncMs = now;
        a.unsynced = 0;
    }
    a.writer->add(data, sync);
    if (now - a.lastProgressMs >= kProgressIntervalMs && m_listening && a.total > 0) {
        a.lastProgressMs = now;
        TransferUpdate u;
        u.kind = TransferUpdate::Kind::progress;
        u.taskId = taskId;
        u.progress = double(a.offset + a.received) / double(a.total);
        u.expectedFileSize = a.total;
        emit update(u);
    }
}

void TransferWorker::discardPart(const QString &taskId, Active &a) {
    a.part->close();
    QFile::remove(a.part->fileName());
    exec(QStringLiteral("UPDATE tasks SET durable = 0, etag = '', last_modified = '', repr_digest = '' WHERE task_id = ?"),
         {taskId});
}

void TransferWorker::onFinished(const QString &taskId) {
    const auto it = m_active.find(taskId);
    if (it == m_active.end()) return;
    std::shared_ptr<Active> active = *it;
    Active &a = *active;
    QNetworkReply *reply = a.reply;
    if (!reply) return;
    reply->deleteLater();
    if (a.stopping) return; // pause or cancel has settled the task already
    if (a.accepted) onData(taskId);
    if (a.stopping) return;
    m_active.remove(taskId);
    stopStallCheck(taskId);
    const int code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const auto error = reply->error();
    // Every unusable answer below is a failed attempt: it waits out the
    // back-off and uses up the retry budget, so a server that always answers
    // so ends the task instead of spinning on it.
    if (a.encoded) {
        qCWarning(lcStorage).noquote() << "[transfers] refused a coded body for" << taskId;
        discardPart(taskId, a);
        failOrRetry(taskId, std::nullopt, true, false);
        return;
    }
    if (a.wrongStart) {
        // Another range than the one asked for: the partial file cannot be
        // continued. Once per run it starts over from zero at once (the server
        // may have changed the file); another such answer is a failure.
        discardPart(taskId, a);
        if (a.offset > 0 && !m_restartedFromZero.contains(taskId)) {
            m_restartedFromZero.insert(taskId);
            m_pending.insert(taskId, ++m_sequence);
            schedule();
            return;
        }
        failOrRetry(taskId, std::nullopt, true, false);
        return;
    }
    if (code == 416) {
        // Nothing left past the partial file: done if it already holds the
        // whole file, else it belongs to another representation.
        if (completeAtRangeEnd(taskId, a)) {
            m_attempts.remove(taskId);
            m_bestKept.remove(taskId);
            m_restartedFromZero.remove(taskId);
            schedule();
            return;
        }
        discardPart(taskId, a);
        failOrRetry(taskId, code, true, false);
        return;
    }
    if (code >= 400) {
        a.part->close();
        if (code == 404) {
            if (const auto row = readRow(taskId)) removeEmptyPart(*row);
            setStatus(taskId, TransferStatus::notFound, code);
            schedule();
            return;
        }
        failOrRetry(taskId, code, isRetryableHttp(code), false);
        return;
    }
    if (error != QNetworkReply::NoError || !a.accepted) {
        if (a.accepted) syncPart(taskId, a);
        a.part->close();
        failOrRetry(taskId, std::nullopt, true, false);
        return;
    }
    if (!complete(taskId, a)) return;
    m_attempts.remove(taskId);
    m_bestKept.remove(taskId);
    m_restartedFromZero.remove(taskId);
    schedule();
}

bool TransferWorker::completeAtRangeEnd(const QString &taskId, Active &a) {
    const auto row = readRow(taskId);
    if (!row || a.offset <= 0 || a.offset != row->record.expectedFileSize) return false;
    // "bytes */N": the server's current length must agree when it gives one.
    static const QRegularExpression form(QStringLiteral("^bytes \\*/(\\d+)$"));
    const auto m = form.match(QString::fromLatin1(a.reply ? a.reply->rawHeader("Content-Range") : QByteArray()).trimmed());
    if (m.hasMatch() && m.captured(1).toLongLong() != a.offset) return false;
    a.total = a.offset;
    a.received = 0;
    a.digest = row->reprDigest;
    a.accepted = true;
    return complete(taskId, a);
}

bool TransferWorker::complete(const QString &taskId, Active &a) {
    const std::int64_t have = a.writer ? a.writer->drain() : a.offset;
    if (const int error = a.writer ? a.writer->failure() : 0) {
        a.part->close();
        failOrRetry(taskId, std::nullopt, true, false, isDiskFull(error));
        return false;
    }
    if (a.total >= 0 && have != a.total) {
        qCWarning(lcStorage).noquote() << "[transfers] short body for" << taskId;
        syncPart(taskId, a);
        a.part->close();
        failOrRetry(taskId, std::nullopt, true, false);
        return false;
    }
    const QByteArray actual = a.writer ? a.writer->finish() : sha256Result(a.prefixHash);
    if (!a.digest.isEmpty() && actual != a.digest) {
        // Corrupt bytes cannot be resumed from: the retry starts at zero.
        qCWarning(lcStorage).noquote() << "[transfers] digest mismatch for" << taskId;
        discardPart(taskId, a);
        failOrRetry(taskId, std::nullopt, true, false);
        return false;
    }
    if (!syncFile(*a.part)) {
        const bool full = isDiskFull(errno);
        a.part->close();
        failOrRetry(taskId, std::nullopt, true, false, full);
        return false;
    }
    const auto row = readRow(taskId);
    if (!row) return false;
    if (!keepPartOnDisk(taskId, a) || !prepareFolder(row->record.task.directory)) {
        a.part->close();
        failOrRetry(taskId, std::nullopt, true, false);
        return false;
    }
    a.part->close();
    const QString target = finalPath(row->record.task.directory, row->record.task.filename);
    // The flag is committed before the rename, so a restart can tell a final
    // file of this task from a stranger's.
    if (!exec(QStringLiteral("UPDATE tasks SET renaming = 1, durable = ?, sha256 = ? WHERE task_id = ?"),
              {qlonglong(have), QString::fromLatin1(actual.toHex()), taskId})) {
        // Without the flag the renamed file would be nobody's after a
        // restart: the whole file stays partial until the record can say so.
        failOrRetry(taskId, std::nullopt, true, false, m_lastWriteFull);
        return false;
    }
    if (::rename(QFile::encodeName(a.part->fileName()).constData(), QFile::encodeName(target).constData()) != 0) {
        exec(QStringLiteral("UPDATE tasks SET renaming = 0 WHERE task_id = ?"), {taskId});
        failOrRetry(taskId, std::nullopt, true, false);
        return false;
    }
    syncFolder(QFileInfo(target).absolutePath());
    // One commit for the finished record and its status. Should it fail, the
    // completion holds until a later write, and a restart finds the renamed
    // file by its flag.
    writeUnwritten();
    if (exec(QStringLiteral("UPDATE tasks SET progress = 1, expected = ?, file_path = ?, status = ?, http_status = NULL,"
                            " unsignalled = ? WHERE task_id = ?"),
             {qlonglong(have), storedPath(target), int(TransferStatus::complete), m_listening ? 0 : 1, taskId})) {
        m_unwritten.remove(taskId);
    } else {
        m_unwritten.insert(taskId, Unwritten{.status = TransferStatus::complete,
                                             .unsignalled = !m_listening,
                                             .filePath = target,
                                             .expected = have});
    }
    stopStallCheck(taskId);
    signalStatus(taskId, TransferStatus::complete);
    return true;
}

void TransferWorker::failOrRetry(const QString &taskId, std::optional<int> httpStatus, bool retryable,
                                 bool discardPart, bool diskFull) {
    m_active.remove(taskId);
    stopStallCheck(taskId);
    const auto row = readRow(taskId);
    if (!row) return;
    if (discardPart) {
        removePart(*row);
        exec(QStringLiteral("UPDATE tasks SET durable = 0 WHERE task_id = ?"), {taskId});
    }
    removeEmptyPart(*row);
    // An attempt that left a longer partial file than any before it took the
    // download further: the origin works and only drops its connections, so
    // the attempt gives the budget back. The budget is for origins that
    // bring nothing new.
    const std::int64_t kept = discardPart ? 0 : row->durable;
    if (kept > m_bestKept.value(taskId)) {
        m_bestKept.insert(taskId, kept);
        m_attempts.remove(taskId);
    }
    const int attempt = m_attempts.value(taskId);
    if (retryable && attempt < row->record.task.retries) {
        m_attempts[taskId] = attempt + 1;
        const auto base = m_options.retryBaseDelay.count();
        const qint64 delay = base * (qint64(1) << std::min(attempt, 20)) + QRandomGenerator::global()->bounded(qint64(base / 4 + 1));
        // Armed before the status goes out, so whoever sees the wait can
        // already move the clock past it.
        armRetry(taskId, delay);
        setStatus(taskId, TransferStatus::waitingToRetry, httpStatus, diskFull);
    } else {
        m_attempts.remove(taskId);
        m_bestKept.remove(taskId);
        m_retryTimers.remove(taskId);
        setStatus(taskId, TransferStatus::failed, httpStatus, diskFull);
    }
    schedule();
}

void TransferWorker::armRetry(const QString &taskId, qint64 delayMs) {
    const quint64 token = ++m_retryTokens;
    m_retryTimers.insert(taskId, token);
    if (m_options.scheduler) {
        emit retryDelay(taskId, token, delayMs);
        return;
    }
    QTimer::singleShot(std::chrono::milliseconds(delayMs), this, [this, taskId, token] { onRetryDue(taskId, token); });
}

void TransferWorker::armStallCheck(const QString &taskId, Active &a) {
    a.stallToken = ++m_stallTokens;
    a.windowStart = a.received;
    const qint64 delay = m_options.stallWindow.count();
    if (delay <= 0) return;
    if (m_options.scheduler) {
        emit stallCheckDelay(taskId, a.stallToken, delay);
        return;
    }
    QTimer::singleShot(std::chrono::milliseconds(delay), this,
                       [this, taskId, token = a.stallToken] { onStallCheck(taskId, token); });
}

void TransferWorker::stopStallCheck(const QString &taskId) {
    // The outside scheduler drops the window's timer, so it never stands in
    // for a back-off there.
    if (m_options.scheduler) emit stallCheckDelay(taskId, 0, -1);
}

void TransferWorker::onStallCheck(const QString &taskId, quint64 token) {
    const auto it = m_active.constFind(taskId);
    if (it == m_active.constEnd() || (*it)->stallToken != token || (*it)->stopping) return;
    const std::shared_ptr<Active> active = *it;
    const std::int64_t taken = active->received - active->windowStart;
    const std::int64_t floor = m_options.stallFloorBytesPerSecond * m_options.stallWindow.count() / 1000;
    if (taken >= floor) {
        armStallCheck(taskId, *active);
        return;
    }
    printWithPrefix(QStringLiteral("[transfers] "), QStringLiteral("%1 stalled: %2 bytes in %3 s; retrying later")
                                                        .arg(taskId, QString::number(taken),
                                                             QString::number(m_options.stallWindow.count() / 1000)));
    // A stalled attempt gives its slot back and keeps what it brought.
    m_active.remove(taskId);
    active->stopping = true;
    if (active->accepted) syncPart(taskId, *active);
    // What trickled in during the stalled window is no headway: an origin
    // that only ever trickles uses up the budget like one that sends nothing.
    const std::int64_t best = m_bestKept.value(taskId);
    if (active->offset + active->windowStart <= best)
        m_bestKept.insert(taskId, std::max(best, active->offset + active->received));
    if (active->reply) active->reply->abort();
    active->part->close();
    failOrRetry(taskId, std::nullopt, true, false);
}

void TransferWorker::onRetryDue(const QString &taskId, quint64 token) {
    const auto it = m_retryTimers.constFind(taskId);
    if (it == m_retryTimers.constEnd() || *it != token) return;
    m_retryTimers.erase(it);
    const auto current = readRow(taskId);
    if (!current || current->record.status != TransferStatus::waitingToRetry) return;
    writeStatus(taskId, TransferStatus::queued);
    m_pending.insert(taskId, ++m_sequence);
    schedule();
}

bool TransferWorker::pause(const QString &taskId) {
    const auto row = readRow(taskId);
    if (!row) return false;
    if (const auto active = m_active.take(taskId)) {
        active->stopping = true;
        if (active->accepted) syncPart(taskId, *active);
        if (active->reply) active->reply->abort();
        active->part->close();
    } else if (!m_pending.remove(taskId) && !m_retryTimers.contains(taskId)) {
        return false;
    }
    m_retryTimers.remove(taskId);
    stopStallCheck(taskId);
    setStatus(taskId, TransferStatus::paused);
    schedule();
    return true;
}

bool TransferWorker::resume(const QString &taskId) {
    const auto row = readRow(taskId);
    if (!row || row->record.status != TransferStatus::paused) return false;
    setStatus(taskId, TransferStatus::queued);
    m_pending.insert(taskId, ++m_sequence);
    schedule();
    return true;
}

bool TransferWorker::cancel(const QString &taskId) {
    const auto row = readRow(taskId);
    if (!row) return false;
    const TransferStatus s = row->record.status;
    if (s == TransferStatus::complete || s == TransferStatus::canceled) return false;
    if (const auto active = m_active.take(taskId)) {
        active->stopping = true;
        if (active->reply) active->reply->abort();
        active->part->close();
    }
    m_pending.remove(taskId);
    m_retryTimers.remove(taskId);
    m_restartedFromZero.remove(taskId);
    m_bestKept.remove(taskId);
    stopStallCheck(taskId);
    removePart(*row);
    exec(QStringLiteral("UPDATE tasks SET durable = 0 WHERE task_id = ?"), {taskId});
    setStatus(taskId, TransferStatus::canceled);
    schedule();
    return true;
}

std::optional<QString> TransferWorker::fileSha256(const QString &taskId) {
    const auto row = readRow(taskId);
    if (!row || row->record.status != TransferStatus::complete || !row->record.filePath) return std::nullopt;
    QFile file(*row->record.filePath);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    if (!row->record.sha256.isEmpty()) return row->record.sha256;
    // Finished before digests were kept: measured once, then recorded.
    const auto hash = sha256OfPrefix(file, file.size());
    const QByteArray digest = sha256Result(hash);
    if (digest.isEmpty()) return std::nullopt;
    const QString hex = QString::fromLatin1(digest.toHex());
    exec(QStringLiteral("UPDATE tasks SET sha256 = ? WHERE task_id = ?"), {hex, taskId});
    return hex;
}

bool TransferWorker::isActive(const QString &taskId) const {
    return m_active.contains(taskId) || m_pending.contains(taskId) || m_retryTimers.contains(taskId);
}

void TransferWorker::deleteRecord(const QString &taskId) {
    const auto row = readRow(taskId);
    if (!row) return;
    if (const auto active = m_active.take(taskId)) {
        active->stopping = true;
        if (active->reply) active->reply->abort();
        active->part->close();
    }
    m_pending.remove(taskId);
    m_retryTimers.remove(taskId);
    m_restartedFromZero.remove(taskId);
    m_bestKept.remove(taskId);
    m_unwritten.remove(taskId);
    stopStallCheck(taskId);
    removePart(*row);
    // The recorded path is authoritative: a moved file is deleted where it
    // lies. Either is the task's only while its folder is what it says.
    const QString file = row->record.filePath.value_or(finalPath(row->record.task.directory, row->record.task.filename));
    if (ownsFile(file, row->record.task)) QFile::remove(file);
    exec(QStringLiteral("DELETE FROM tasks WHERE task_id = ?"), {taskId});
    schedule();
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

void TransferWorker::trackTasks(bool markComplete) {
    QSqlQuery q(m_db);
    q.exec(QStringLiteral("SELECT task_id FROM tasks"));
    QStringList ids;
    while (q.next()) ids.append(q.value(0).toString());
    for (const auto &id : ids) {
        const auto row = readRow(id);
        if (!row) continue;
        // A move to shared storage cut short: the file is where it was going.
        if (!row->movingTo.isEmpty()) {
            const auto moving = resolveStoredPath(row->movingTo, row->record.task);
            const bool arrived = moving && QFileInfo(*moving).isFile() &&
                                 !(row->record.filePath && QFileInfo(*row->record.filePath).isFile());
            exec(QStringLiteral("UPDATE tasks SET file_path = CASE WHEN ? THEN ? ELSE file_path END, moving_to = ''"
                                " WHERE task_id = ?"),
                 {arrived, row->movingTo, id});
        }
        if (!markComplete || row->record.status == TransferStatus::complete || !row->renaming) continue;
        const QString target = finalPath(row->record.task.directory, row->record.task.filename);
        if (!QFileInfo(target).isFile() || !ownsFile(target, row->record.task)) continue;
        exec(QStringLiteral("UPDATE tasks SET progress = 1, file_path = ? WHERE task_id = ?"), {storedPath(target), id});
        setStatus(id, TransferStatus::complete);
    }
}

void TransferWorker::resumeFromBackground() {
    m_listening = true;
    writeUnwritten();
    QSqlQuery q(m_db);
    q.exec(QStringLiteral("SELECT task_id FROM tasks WHERE unsignalled = 1 ORDER BY seq"));
    QStringList ids;
    while (q.next()) ids.append(q.value(0).toString());
    for (auto it = m_unwritten.begin(); it != m_unwritten.end(); ++it) {
        if (!std::exchange(it->unsignalled, false) || ids.contains(it.key())) continue;
        signalStatus(it.key(), it->status, it->httpStatus);
    }
    for (const auto &id : ids) {
        const auto row = readRow(id);
        if (!row) continue;
        exec(QStringLiteral("UPDATE tasks SET unsignalled = 0 WHERE task_id = ?"), {id});
        signalStatus(id, row->record.status, row->record.httpStatus);
    }
}

void TransferWorker::rescheduleKilledTasks() {
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("SELECT task_id, seq FROM tasks WHERE status IN (?, ?, ?) ORDER BY seq"));
    q.addBindValue(int(TransferStatus::queued));
    q.addBindValue(int(TransferStatus::running));
    q.addBindValue(int(TransferStatus::waitingToRetry));
    if (!q.exec()) return;
    QList<std::pair<QString, std::int64_t>> found;
    while (q.next()) found.append({q.value(0).toString(), q.value(1).toLongLong()});
    for (const auto &[id, seq] : found) {
        if (isActive(id)) continue;
        setStatus(id, TransferStatus::queued);
        m_pending.insert(id, seq);
    }
    schedule();
}

void TransferWorker::cleanUp(int maxAgeDays, int maxRecords) {
    // Only records that are no download's only copy may go: a finished file's
    // record is how the download is known after a restart.
    const std::int64_t oldest = nowMicros() - std::int64_t(maxAgeDays) * 86'400'000'000LL;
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
        const bool prunable = status == TransferStatus::failed || status == TransferStatus::canceled ||
                              status == TransferStatus::notFound || (status == TransferStatus::complete && fileGone());
        if (prunable) doomed.append(id);
    }
    for (const auto &id : doomed) {
        if (const auto row = readRow(id)) removePart(*row);
        exec(QStringLiteral("DELETE FROM tasks WHERE task_id = ?"), {id});
    }
}

std::optional<QString> TransferWorker::moveToSharedStorage(const QString &taskId, const QString &subdirectory) {
    const auto row = readRow(taskId);
    if (!row || row->record.status != TransferStatus::complete || !row->record.filePath) return std::nullopt;
    if (m_options.downloadLocation.isEmpty() || !isSafeRelativeFolder(subdirectory)) return std::nullopt;
    const QString source = *row->record.filePath;
    if (!QFileInfo(source).isFile()) return std::nullopt;
    QDir root(m_options.downloadLocation);
    if (!root.mkpath(subdirectory)) return std::nullopt;
    const QString rootCanonical = QFileInfo(m_options.downloadLocation).canonicalFilePath();
    const QString folder = QFileInfo(root.filePath(subdirectory)).canonicalFilePath();
    if (rootCanonical.isEmpty() || folder.isEmpty() || !(folder + QLatin1Char('/')).startsWith(rootCanonical + QLatin1Char('/')))
        return std::nullopt;
    // Already there: a second move changes nothing.
    const QString sourceFolder = QFileInfo(source).canonicalPath();
    if (sourceFolder == folder) return source;
    // Only a file that finished in the task's own folder moves.
    if (sourceFolder != QFileInfo(QDir(m_options.baseDir).filePath(row->record.task.directory)).canonicalFilePath())
        return std::nullopt;
    QString target = folder + QLatin1Char('/') + row->record.task.filename;
    for (int n = 1; QFileInfo::exists(target); ++n) target = folder + QLatin1Char('/') + numberedName(row->record.task.filename, n);
    // Unless a restart can tell where the file went, it stays where it is.
    if (!exec(QStringLiteral("UPDATE tasks SET moving_to = ? WHERE task_id = ?"), {storedPath(target), taskId}))
        return std::nullopt;
    bool moved = false;
    // link + unlink never replaces a file that appeared meanwhile; a copy
    // covers another file system, and counts once it is on the disk.
    if (::link(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) == 0) {
        ::unlink(QFile::encodeName(source).constData());
        moved = true;
    } else if (QFile::copy(source, target)) {
        QFile copied(target);
        moved = copied.open(QIODevice::ReadWrite) && syncFile(copied);
        if (moved) QFile::remove(source);
        else QFile::remove(target);
    }
    if (!moved) {
        exec(QStringLiteral("UPDATE tasks SET moving_to = '' WHERE task_id = ?"), {taskId});
        return std::nullopt;
    }
    syncFolder(folder);
    if (!exec(QStringLiteral("UPDATE tasks SET file_path = ?, moving_to = '' WHERE task_id = ?"), {storedPath(target), taskId})) {
        // Found there all the same: now through what waits to be written,
        // after a restart through the move on record.
        Unwritten &u = m_unwritten[taskId];
        u.status = row->record.status;
        u.httpStatus = row->record.httpStatus;
        u.filePath = target;
        u.expected = row->record.expectedFileSize;
    }
    return target;
}

template<typename T>
void TransferService::WorkerCall<T>::await_suspend(std::coroutine_handle<> handle) {
    TransferService *owner = service.data();
    if (!owner || !owner->m_worker) {
        error = std::make_exception_ptr(std::runtime_error("transfer service stopped"));
        QMetaObject::invokeMethod(QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
        return;
    }
    TransferWorker *worker = owner->m_worker;
    QMetaObject::invokeMethod(
        worker,
        [this, handle, worker] {
            try {
                result = call(*worker);
            } catch (...) {
                error = std::current_exception();
            }
            // Resumed from the application, not the service: a call the
            // service's destructor lets finish still wakes its caller, who
            // finds the service gone by its own guard.
            QMetaObject::invokeMethod(QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

TransferService::TransferService(Options options, QObject *parent) : QObject(parent), m_options(std::move(options)) {
    qRegisterMetaType<vel::TransferUpdate>();
    m_thread.setObjectName(QStringLiteral("vel-transfers"));
    m_worker = new TransferWorker(m_options);
    m_worker->moveToThread(&m_thread);
    // Deleted on its own thread as that thread ends, by a direct call: a
    // deleteLater posted there is dropped once the application object is gone,
    // which is when the process-wide store's service ends, and the worker, its
    // task database and its transfers would be left behind.
    connect(&m_thread, &QThread::finished, &m_thread, [worker = m_worker] { delete worker; }, Qt::DirectConnection);
    connect(m_worker, &TransferWorker::update, this, &TransferService::update, Qt::QueuedConnection);
    connect(m_worker, &TransferWorker::retryDelay, this, &TransferService::scheduleRetry, Qt::QueuedConnection);
    connect(m_worker, &TransferWorker::stallCheckDelay, this, &TransferService::scheduleStallCheck, Qt::QueuedConnection);
    m_thread.start();
    // The flag is written before any answer of the worker reaches this
    // thread, so whoever lists the tasks already knows whether they can be
    // changed.
    QMetaObject::invokeMethod(m_worker, [worker = m_worker, readOnly = &m_readOnly] {
        if (!worker->open()) printWithPrefix(QStringLiteral("[transfers] "), QStringLiteral("the task database cannot be opened"));
        readOnly->store(worker->readOnly());
    }, Qt::QueuedConnection);
    if (m_options.networkType) {
        connect(m_options.networkType, &NetworkTypeSignal::changed, this, &TransferService::forwardNetworkType);
        forwardNetworkType();
    }
}

TransferService::~TransferService() {
    // Calls already posted to the worker run before it stops, so none of
    // their callers is left waiting on an answer that never comes.
    if (m_worker && m_thread.isRunning())
        QMetaObject::invokeMethod(m_worker, [] {}, Qt::BlockingQueuedConnection);
    // The worker is deleted on its own thread, which closes the database there.
    m_thread.quit();
    m_thread.wait();
    m_worker = nullptr;
}

void TransferService::scheduleRetry(const QString &taskId, quint64 token, qint64 delayMs) {
    if (!m_options.scheduler) return;
    QPointer<TransferService> guard = this;
    m_options.scheduler->singleShot(Millis(delayMs), [guard, taskId, token] {
        if (!guard || !guard->m_worker) return;
        // Posted to the worker itself: dropped if the worker is gone first.
        TransferWorker *worker = guard->m_worker;
        QMetaObject::invokeMethod(worker, [worker, taskId, token] { worker->onRetryDue(taskId, token); },
                                  Qt::QueuedConnection);
    });
}

void TransferService::scheduleStallCheck(const QString &taskId, quint64 token, qint64 delayMs) {
    if (!m_options.scheduler) return;
    m_stallTimers.take(taskId).cancel();
    if (delayMs < 0) return;
    QPointer<TransferService> guard = this;
    m_stallTimers.insert(taskId, m_options.scheduler->singleShot(Millis(delayMs), [guard, taskId, token] {
        if (!guard || !guard->m_worker) return;
        guard->m_stallTimers.remove(taskId);
        TransferWorker *worker = guard->m_worker;
        QMetaObject::invokeMethod(worker, [worker, taskId, token] { worker->onStallCheck(taskId, token); },
                                  Qt::QueuedConnection);
    }));
}

void TransferService::forwardNetworkType() {
    // Unknown never blocks: only a known network other than Wi-Fi or Ethernet does.
    const bool blocked = m_options.networkType && m_options.networkType->onWifi() == false;
    QMetaObject::invokeMethod(m_worker, [worker = m_worker, blocked] { worker->setWifiBlocked(blocked); },
                              Qt::QueuedConnection);
}

// A database open for reading only (a data folder that cannot be written)
// lists and plays what it holds; every call that would change a record or a
// file answers as refused, and nothing is started.
QCoro::Task<> TransferService::configureHoldingQueue(int maxConcurrent) {
    std::function<bool(TransferWorker &)> call = [maxConcurrent](TransferWorker &w) { w.setMaxConcurrent(maxConcurrent); return true; };
    auto awaiter = onWorker<bool>(std::move(call));
    (void)co_await awaiter;
}
QCoro::Task<> TransferService::trackTasks(bool markComplete) {
    std::function<bool(TransferWorker &)> call = [markComplete](TransferWorker &w) {
        if (!w.readOnly()) w.trackTasks(markComplete);
        return true;
    };
    auto awaiter = onWorker<bool>(std::move(call));
    (void)co_await awaiter;
}
QCoro::Task<> TransferService::resumeFromBackground() {
    std::function<bool(TransferWorker &)> call = [](TransferWorker &w) { w.resumeFromBackground(); return true; };
    auto awaiter = onWorker<bool>(std::move(call));
    (void)co_await awaiter;
}
QCoro::Task<> TransferService::rescheduleKilledTasks() {
    std::function<bool(TransferWorker &)> call = [](TransferWorker &w) {
        if (!w.readOnly()) w.rescheduleKilledTasks();
        return true;
    };
    auto awaiter = onWorker<bool>(std::move(call));
    (void)co_await awaiter;
}
QCoro::Task<> TransferService::cleanUpDatabase(int maxAgeDays, int maxRecords) {
    std::function<bool(TransferWorker &)> call = [=](TransferWorker &w) {
        if (!w.readOnly()) w.cleanUp(maxAgeDays, maxRecords);
        return true;
    };
    auto awaiter = onWorker<bool>(std::move(call));
    (void)co_await awaiter;
}
QCoro::Task<QList<TransferRecord>> TransferService::allRecords(QString group) {
    std::function<QList<TransferRecord>(TransferWorker &)> call = [group](TransferWorker &w) { return w.allRecords(group); };
    auto awaiter = onWorker<QList<TransferRecord>>(std::move(call));
    QList<TransferRecord> out = co_await awaiter;
    co_return out;
}
QCoro::Task<std::optional<TransferRecord>> TransferService::recordForId(QString taskId) {
    std::function<std::optional<TransferRecord>(TransferWorker &)> call = [taskId](TransferWorker &w) { return w.recordForId(taskId); };
    auto awaiter = onWorker<std::optional<TransferRecord>>(std::move(call));
    std::optional<TransferRecord> out = co_await awaiter;
    co_return out;
}
QCoro::Task<bool> TransferService::enqueueTask(std::shared_ptr<const TransferTask> task) {
    std::function<bool(TransferWorker &)> call = [task](TransferWorker &w) { return !w.readOnly() && w.enqueue(*task); };
    auto awaiter = onWorker<bool>(std::move(call));
    const bool ok = co_await awaiter;
    co_return ok;
}
QCoro::Task<bool> TransferService::cancel(QString taskId) {
    std::function<bool(TransferWorker &)> call = [taskId](TransferWorker &w) { return !w.readOnly() && w.cancel(taskId); };
    auto awaiter = onWorker<bool>(std::move(call));
    const bool ok = co_await awaiter;
    co_return ok;
}
QCoro::Task<bool> TransferService::pause(QString taskId) {
    std::function<bool(TransferWorker &)> call = [taskId](TransferWorker &w) { return !w.readOnly() && w.pause(taskId); };
    auto awaiter = onWorker<bool>(std::move(call));
    const bool ok = co_await awaiter;
    co_return ok;
}
QCoro::Task<bool> TransferService::resume(QString taskId) {
    std::function<bool(TransferWorker &)> call = [taskId](TransferWorker &w) { return !w.readOnly() && w.resume(taskId); };
    auto awaiter = onWorker<bool>(std::move(call));
    const bool ok = co_await awaiter;
    co_return ok;
}
QCoro::Task<> TransferService::deleteRecord(QString taskId) {
    std::function<bool(TransferWorker &)> call = [taskId](TransferWorker &w) {
        if (!w.readOnly()) w.deleteRecord(taskId);
        return true;
    };
    auto awaiter = onWorker<bool>(std::move(call));
    (void)co_await awaiter;
}
QCoro::Task<> TransferService::updateMetaData(QString taskId, QString metaData) {
    std::function<bool(TransferWorker &)> call = [=](TransferWorker &w) {
        if (!w.readOnly()) w.updateMetaData(taskId, metaData);
        return true;
    };
    auto awaiter = onWorker<bool>(std::move(call));
    (void)co_await awaiter;
}
QCoro::Task<std::optional<QString>> TransferService::moveToSharedStorage(QString taskId, QString subdirectory) {
    std::function<std::optional<QString>(TransferWorker &)> call = [=](TransferWorker &w) {
        return w.readOnly() ? std::nullopt : w.moveToSharedStorage(taskId, subdirectory);
    };
    auto awaiter = onWorker<std::optional<QString>>(std::move(call));
    std::optional<QString> out = co_await awaiter;
    co_return out;
}
QCoro::Task<std::optional<QString>> TransferService::fileSha256(QString taskId) {
    std::function<std::optional<QString>(TransferWorker &)> call = [taskId](TransferWorker &w) { return w.fileSha256(taskId); };
    auto awaiter = onWorker<std::optional<QString>>(std::move(call));
    std::optional<QString> out = co_await awaiter;
    co_return out;
}
QCoro::Task<bool> TransferService::isActive(QString taskId) {
    std::function<bool(TransferWorker &)> call = [taskId](TransferWorker &w) { return w.isActive(taskId); };
    auto awaiter = onWorker<bool>(std::move(call));
    const bool out = co_await awaiter;
    co_return out;
}

} // namespace vel
