// What a run finds that an earlier one left: a set-aside database's finished
// downloads and the files in the folders listed again, renames and moves cut
// short settled, updates nobody heard delivered, killed transfers queued again.

#include "core/downloads/transfer/transfer_worker.h"

#include "core/downloads/transfer/transfer_files.h"
#include "core/utils/logging.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>

namespace vel {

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
                    const QString canonical = QFileInfo(*path).canonicalFilePath();
                    if (claimed.contains(canonical) || readRow(task.taskId)) continue;
                    const QString sha = text("sha256");
                    const bool ok = exec(
                        QStringLiteral("INSERT INTO tasks (task_id, grp, url, filename, directory, meta, priority, wifi,"
                                       " retries, status, progress, expected, http_status, created_us, seq, file_path, sha256)"
                                       " VALUES (?, ?, ?, ?, ?, ?, ?, ?, 3, ?, 1, ?, NULL, ?, ?, ?, ?)"),
                        {task.taskId, task.group, task.url, task.filename, task.directory, task.metaData, task.priority,
                         task.requiresWiFi, int(TransferStatus::complete), qlonglong(QFileInfo(*path).size()),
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

int TransferWorker::takeInFoundFiles(QSet<QString> &claimed) {
    const QString group = m_options.foundFilesGroup;
    if (group.isEmpty() || !m_options.foundFileMetaData || !transfer::isSafeRelativeFolder(group)) return 0;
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
             qlonglong(QFileInfo(file.path).size()), qlonglong(transfer::nowMicros()), qlonglong(++m_sequence + transfer::nowMicros()),
             storedPath(file.path)});
        if (!ok) continue;
        claimed.insert(canonical);
        ++count;
    }
    return count;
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
