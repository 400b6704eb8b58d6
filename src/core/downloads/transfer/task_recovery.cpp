// What a run finds that an earlier one left: a set-aside database's finished
// downloads and the files in the folders listed again, renames and moves cut
// short settled, updates nobody heard delivered, killed transfers queued again.

#include "core/downloads/transfer/transfer_worker.h"

#include "core/downloads/transfer/transfer_files.h"
#include "core/utils/logging.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>

namespace vel {

void TransferWorker::rebuildFrom(const QString &aside) {
    QSet<QString> claimed; // canonical paths of the files listed again
    const int salvaged = salvageRecords(aside, claimed);
    const int found = takeInFoundFiles();
    removeUnnamedParts();
    printWithPrefix(QStringLiteral("[transfers] "),
                    QStringLiteral("listed again: %1 finished downloads from the old task database, %2 from the files found")
                        .arg(salvaged)
                        .arg(found));
}

int TransferWorker::salvageRecords(const QString &aside, QSet<QString> &claimed) {
    if (!transfer::isPlainFileOrAbsent(aside) || !QFileInfo(aside).isFile()) return 0;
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
                    if (!transfer::isSafeName(task.filename) || !transfer::isSafeRelativeFolder(task.directory)) continue;
                    const auto path = resolveStoredPath(text("file_path"), task);
                    if (!path || !QFileInfo(*path).isFile()) continue;
                    // A file that failed the app's check comes back failed,
                    // for the person to retry or delete.
                    const auto failed = transfer::failedMark(*path);
                    const TransferStatus status =
                        failed && failed->taskId == task.taskId ? TransferStatus::failed : TransferStatus::complete;
                    const QString canonical = QFileInfo(*path).canonicalFilePath();
                    if (claimed.contains(canonical) || readRow(task.taskId)) continue;
                    const QString sha = text("sha256");
                    const bool ok = exec(
                        QStringLiteral("INSERT INTO tasks (task_id, grp, url, filename, directory, meta, priority, wifi,"
                                       " retries, status, progress, expected, http_status, created_us, seq, file_path, sha256)"
                                       " VALUES (?, ?, ?, ?, ?, ?, ?, ?, 3, ?, 1, ?, NULL, ?, ?, ?, ?)"),
                        {task.taskId, task.group, task.url, task.filename, task.directory, task.metaData, task.priority,
                         task.requiresWiFi, int(status), qlonglong(QFileInfo(*path).size()),
                         number("created_us", transfer::nowMicros()), qlonglong(++m_sequence + transfer::nowMicros()), storedPath(*path),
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

int TransferWorker::takeInFoundFiles() {
    const QString group = m_options.foundFilesGroup;
    if (group.isEmpty() || !m_options.foundFileMetaData || !transfer::isSafeRelativeFolder(group)) return 0;
    // What the records name: the file each finished in or was moving to,
    // and the name it holds in its task folder. Reading them costs a query
    // and a few calls per record, nothing a start with hundreds of
    // downloads would notice.
    struct Named {
        TransferTask task;
        TransferStatus status = TransferStatus::queued;
        std::int64_t sequence = 0;
    };
    QHash<QString, Named> records;   // by task id
    QHash<QString, QString> namedBy; // a path a record names, to its task id
    QStringList failedFiles;         // finished records whose file failed the app's check
    {
        QSqlQuery q(m_db);
        q.setForwardOnly(true);
        if (!q.exec(QStringLiteral("SELECT task_id, directory, filename, file_path, moving_to, status, seq FROM tasks"))) return 0;
        while (q.next()) {
            Named named{.task = TransferTask{.taskId = q.value(0).toString(), .url = QString(), .filename = q.value(2).toString(),
                                             .directory = q.value(1).toString()},
                        .status = TransferStatus(q.value(5).toInt()),
                        .sequence = q.value(6).toLongLong()};
            const QString &id = named.task.taskId;
            namedBy.insert(QDir::cleanPath(finalPath(named.task.directory, named.task.filename)), id);
            std::optional<QString> file;
            if (!q.value(3).isNull()) file = resolveStoredPath(q.value(3).toString(), named.task);
            if (file) namedBy.insert(QDir::cleanPath(*file), id);
            if (const QString moving = q.value(4).toString(); !moving.isEmpty()) {
                if (const auto to = resolveStoredPath(moving, named.task)) namedBy.insert(QDir::cleanPath(*to), id);
            }
            // Downloads finished before files were marked get their mark
            // while their record still names them, and a mark that does not
            // say it was given to this very file (given before marks said
            // so, or the profile was copied here) says so again. A file that
            // failed the app's check keeps its record failed: the journal
            // that said so may be what was lost.
            if (!m_readOnly && named.status == TransferStatus::complete && file) {
                if (const auto failed = transfer::failedMark(*file); failed && failed->taskId == id) {
                    failedFiles.append(id);
                } else if (const auto mark = transfer::finishedMark(*file);
                           !mark || (mark->taskId == id && !transfer::isPlacedHere(*file, *mark, true))) {
                    transfer::setFinishedMark(*file, {id, named.sequence, named.task.filename});
                }
            }
            records.insert(id, std::move(named));
        }
    }
    for (const QString &id : std::as_const(failedFiles)) {
        if (exec(QStringLiteral("UPDATE tasks SET status = ?, durable = 0, unsignalled = 0 WHERE task_id = ?"),
                 {int(TransferStatus::failed), id}))
            records[id].status = TransferStatus::failed;
    }
    // Where the component's files lie: its task folder, which is its own,
    // and the category folders of the downloads folder, which are the
    // person's too. In either, only the very file a task's mark was given
    // to counts, under the name the component gives that task's file there:
    // a copy or a backup of it (which keeps the mark), a file given a mark
    // by hand, and anything else is the person's, never listed and so never
    // deleted with a download.
    static const QRegularExpression subtitle(QStringLiteral("\\.(vtt|srt)$"));
    static const QRegularExpression numbered(QStringLiteral(" \\((\\d{1,6})\\)(\\.[^.]*)?$"));
    struct Found {
        QString path;
        QString relative; // to the folder it was found under
        QString taskId;
        bool completes = false; // finishes the record of its own submission
        std::pair<int, int> order; // the folder looked in, then a move's number
    };
    // One file per task: of two that both pass (a link made by hand, or
    // marks of before they named their file), the one the component would
    // have placed first, its own name before a move's numbered one.
    QHash<QString, Found> byTask;
    int folders = 0;
    auto collect = [&](const QString &root, const QString &relativeFolder, bool shared) {
        const QString folder = relativeFolder.isEmpty() ? root : QDir(root).filePath(relativeFolder);
        const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::NoSymLinks, QDir::Name);
        const int rank = folders++;
        for (const QFileInfo &file : files) {
            const QString path = QDir::cleanPath(file.filePath());
            const QString name = file.fileName();
            const auto mark = transfer::finishedMark(path);
            if (!mark || !transfer::isMarkedFile(path, *mark, shared)) continue;
            const QString id = mark->taskId;
            const auto number = numbered.match(name);
            const std::pair order{rank, number.hasMatch() ? number.captured(1).toInt() : 0};
            if (const auto seen = byTask.constFind(id); seen != byTask.constEnd() && seen->order <= order) continue;
            const QString owner = namedBy.value(path);
            const auto record = records.constFind(id);
            Found take{path, relativeFolder.isEmpty() ? name : relativeFolder + QLatin1Char('/') + name, id, false, order};
            if (record != records.constEnd()) {
                // Its own submission's record, still unfinished: the journal
                // that had it finished was lost. Any other record keeps the
                // file as it says.
                take.completes = record->status != TransferStatus::complete && record->sequence == mark->sequence &&
                                 (owner.isEmpty() || owner == id) && ownsFile(path, record->task);
                if (!take.completes) continue;
            } else {
                const TransferTask task{.taskId = id, .url = QString(), .filename = name, .directory = group, .group = group};
                if (!owner.isEmpty() || !ownsFile(path, task)) continue;
            }
            byTask.insert(id, take);
        }
    };
    collect(QDir(m_options.baseDir).filePath(group), QString(), false);
    if (!m_options.downloadLocation.isEmpty()) {
        const QDir downloads(m_options.downloadLocation);
        for (const QString &category : {QStringLiteral("Music"), QStringLiteral("Movies")}) collect(downloads.path(), category, true);
        for (const QString &category : {QStringLiteral("Series"), QStringLiteral("Podcasts")}) {
            for (const QString &owner : QDir(downloads.filePath(category)).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name))
                collect(downloads.path(), category + QLatin1Char('/') + owner, true);
        }
    }
    QList<Found> found = byTask.values();
    std::sort(found.begin(), found.end(), [](const Found &a, const Found &b) { return a.path < b.path; });
    if (found.isEmpty()) return 0;
    // A profile that cannot be written lists them from a private copy of
    // its database, for this run only.
    if (m_readOnly && !moveToPrivateCopy()) return 0;
    m_writingCopy = m_readOnly;
    const auto copyShut = qScopeGuard([this] { m_writingCopy = false; });
    // One commit for them all: hundreds of files found cost one sync, not one each.
    const bool batched = m_db.transaction();
    int count = 0;
    for (const Found &file : found) {
        const QFileInfo info(file.path);
        bool ok = false;
        if (file.completes) {
            ok = exec(QStringLiteral("UPDATE tasks SET status = ?, progress = 1, expected = ?, file_path = ?, renaming = 0,"
                                     " moving_to = '', http_status = NULL, unsignalled = 0 WHERE task_id = ?"),
                      {int(TransferStatus::complete), qlonglong(info.size()), storedPath(file.path), file.taskId});
        } else if (!readRow(file.taskId)) {
            const bool isSubtitle = subtitle.match(info.fileName()).hasMatch();
            ok = exec(
                QStringLiteral("INSERT INTO tasks (task_id, grp, url, filename, directory, meta, priority, wifi, retries, status,"
                               " progress, expected, http_status, created_us, seq, file_path)"
                               " VALUES (?, ?, '', ?, ?, ?, 5, 0, 3, ?, 1, ?, NULL, ?, ?, ?)"),
                {file.taskId, group, info.fileName(), group, isSubtitle ? QString() : m_options.foundFileMetaData(file.relative),
                 int(TransferStatus::complete), qlonglong(info.size()), qlonglong(transfer::nowMicros()),
                 qlonglong(++m_sequence + transfer::nowMicros()), storedPath(file.path)});
        }
        if (ok) ++count;
    }
    if (batched && !m_db.commit()) {
        m_db.rollback();
        return 0;
    }
    return count;
}

void TransferWorker::removeUnnamedParts() {
    if (m_readOnly) return;
    // A partial file is only ever resumed under the validator its record
    // kept, so one that no record names (its record was only in a lost
    // journal, or in a database set aside) can never be continued: it would
    // lie in the partial files' folder for good, counted nowhere, and keep
    // its name from the next download of the same task.
    QSet<QString> named;
    QSet<QString> folders;
    if (transfer::isSafeRelativeFolder(m_options.foundFilesGroup)) folders.insert(m_options.foundFilesGroup);
    {
        QSqlQuery q(m_db);
        q.setForwardOnly(true);
        if (!q.exec(QStringLiteral("SELECT directory, filename FROM tasks"))) return;
        while (q.next()) {
            const QString directory = q.value(0).toString();
            named.insert(QDir::cleanPath(partPath(directory, q.value(1).toString())));
            folders.insert(directory);
        }
    }
    static const QString suffix = QStringLiteral(".parts");
    for (const QString &entry : QDir(m_options.baseDir).entryList({QLatin1Char('*') + suffix}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks))
        folders.insert(entry.chopped(suffix.size()));
    int removed = 0;
    for (const QString &folder : std::as_const(folders)) {
        // Only the component's own folder of partial files, and only what
        // it writes there.
        const QString parts = QDir(m_options.baseDir).filePath(folder + suffix);
        if (!transfer::isSafeRelativeFolder(folder) || !transfer::isPlainFolderUnder(parts, m_options.baseDir)) continue;
        const QFileInfoList files =
            QDir(parts).entryInfoList({QStringLiteral("*.part")}, QDir::Files | QDir::Hidden | QDir::NoSymLinks);
        for (const QFileInfo &file : files) {
            const QString path = QDir::cleanPath(file.filePath());
            if (named.contains(path) || !transfer::isPlainFileOrAbsent(path)) continue;
            if (QFile::remove(path)) ++removed;
        }
    }
    if (removed > 0)
        printWithPrefix(QStringLiteral("[transfers] "),
                        QStringLiteral("removed %1 partial files that no record named").arg(removed));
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

} // namespace vel
