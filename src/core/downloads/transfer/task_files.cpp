// Where a task's files lie: the partial and the finished file, the recorded
// form of a path, which files are a task's own, folders made safe to write
// into, names that no two tasks share, and the move into the downloads folder.

#include "core/downloads/transfer/transfer_worker.h"

#include "core/downloads/transfer/transfer_files.h"
#include "core/utils/logging.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlQuery>

#include <unistd.h>

namespace vel {

namespace {

const QString kBasePrefix = QStringLiteral("base:");
const QString kDownloadsPrefix = QStringLiteral("downloads:");

} // namespace

bool TransferWorker::ownsFile(const QString &path, const TransferTask &task) const {
    // Only the task's own folder, and the folders of the downloads folder a
    // finished file is moved into under the task's name, hold its files: a
    // damaged record naming a file of the user's elsewhere must not get it
    // moved, deleted or played. Each folder must be what its path says (no
    // link in it leads elsewhere), and a link is never the file.
    const QFileInfo info(path);
    if (!info.isAbsolute() || !transfer::isSafeName(info.fileName()) || info.isSymLink()) return false;
    const QString folder = QDir::cleanPath(info.absolutePath());
    if (transfer::isSafeRelativeFolder(task.directory) && transfer::relativeTo(folder, m_options.baseDir) == task.directory &&
        transfer::isPlainFolderUnder(folder, m_options.baseDir))
        return true;
    if (!transfer::isPlainFolderUnder(folder, m_options.downloadLocation)) return false;
    return info.fileName() == task.filename || transfer::isNumberedName(info.fileName(), task.filename);
}

QString TransferWorker::storedPath(const QString &path) const {
    const QString folder = QFileInfo(path).absolutePath();
    const QString name = QFileInfo(path).fileName();
    if (const auto relative = transfer::relativeTo(folder, m_options.baseDir)) return kBasePrefix + *relative + QLatin1Char('/') + name;
    if (const auto relative = transfer::relativeTo(folder, m_options.downloadLocation))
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
    if (transfer::isSafeRelativeFolder(task.directory) &&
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
    if (!transfer::isSafeRelativeFolder(relative)) return false;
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
    return QDir().mkpath(folder) && transfer::isPlainFolderUnder(folder, m_options.baseDir);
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
    if (transfer::isPlainFolderUnder(QFileInfo(path).absolutePath(), m_options.baseDir)) QFile::remove(path);
}

void TransferWorker::removeEmptyPart(const Row &row) {
    // An attempt that brought nothing (a refused redirect, an error before
    // the body) leaves nothing behind.
    const QFileInfo part(partPath(row.record.task.directory, row.record.task.filename));
    if (part.isFile() && part.size() == 0 && transfer::isPlainFolderUnder(part.absolutePath(), m_options.baseDir))
        QFile::remove(part.filePath());
}

QString TransferWorker::uniqueFilename(const TransferTask &task, const std::optional<Row> &previous) {
    // Two ids can clean to one name ("song:1" and "song/1"), in this run or
    // across runs: a name that another task's record holds, or that a file in
    // the folders already has, is never shared, so no transfer writes into
    // another item's file. The task's own earlier files do not count.
    auto own = [&](const QString &name) {
        if (previous && previous->record.task.directory == task.directory &&
            previous->record.task.filename.compare(name, Qt::CaseInsensitive) == 0)
            return true;
        // The task's file that failed the app's check, its record lost with
        // a journal: the new file takes its place.
        const auto failed = transfer::failedMark(finalPath(task.directory, name));
        return failed && failed->taskId == task.taskId;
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

std::optional<QString> TransferWorker::fileSha256(const QString &taskId) {
    const auto row = readRow(taskId);
    if (!row || row->record.status != TransferStatus::complete || !row->record.filePath) return std::nullopt;
    QFile file(*row->record.filePath);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    if (!row->record.sha256.isEmpty()) return row->record.sha256;
    // Finished before digests were kept: measured once, then recorded.
    const auto hash = transfer::sha256OfPrefix(file, file.size());
    const QByteArray digest = transfer::sha256Result(hash);
    if (digest.isEmpty()) return std::nullopt;
    const QString hex = QString::fromLatin1(digest.toHex());
    exec(QStringLiteral("UPDATE tasks SET sha256 = ? WHERE task_id = ?"), {hex, taskId});
    return hex;
}

bool TransferWorker::rejectFile(const QString &taskId, const QString &metaData) {
    const auto row = readRow(taskId);
    // Failed already: a record an earlier version left finished, or a crash
    // between the record and the mark, gets the mark all the same.
    if (!row || (row->record.status != TransferStatus::complete && row->record.status != TransferStatus::failed)) return false;
    const QString file = row->record.filePath.value_or(finalPath(row->record.task.directory, row->record.task.filename));
    if (row->record.status == TransferStatus::complete) {
        // Nothing of it is resumed: a new submission fetches the file afresh.
        if (!exec(QStringLiteral("UPDATE tasks SET status = ?, meta = ?, durable = 0, unsignalled = 0 WHERE task_id = ?"),
                  {int(TransferStatus::failed), metaData.isNull() ? QStringLiteral("") : metaData, taskId}))
            return false;
        m_unwritten.remove(taskId);
    }
    if (QFileInfo(file).isFile() && ownsFile(file, row->record.task))
        transfer::setFailedMark(file, {taskId, row->sequence, row->record.task.filename});
    return true;
}

std::optional<QString> TransferWorker::moveToSharedStorage(const QString &taskId, const QString &subdirectory) {
    const auto row = readRow(taskId);
    if (!row || row->record.status != TransferStatus::complete || !row->record.filePath) return std::nullopt;
    if (m_options.downloadLocation.isEmpty() || !transfer::isSafeRelativeFolder(subdirectory)) return std::nullopt;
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
    for (int n = 1; QFileInfo::exists(target); ++n) target = folder + QLatin1Char('/') + transfer::numberedName(row->record.task.filename, n);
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
        if (auto mark = transfer::finishedMark(source)) {
            mark->filename = row->record.task.filename;
            transfer::setFinishedMark(target, *mark);
        }
        moved = copied.open(QIODevice::ReadWrite) && transfer::syncFile(copied);
        if (moved) QFile::remove(source);
        else QFile::remove(target);
    }
    if (!moved) {
        exec(QStringLiteral("UPDATE tasks SET moving_to = '' WHERE task_id = ?"), {taskId});
        return std::nullopt;
    }
    transfer::syncFolder(folder);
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

} // namespace vel
