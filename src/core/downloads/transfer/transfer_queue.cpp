// The holding queue: tasks enqueued, started by priority within the slots,
// paused, resumed, canceled and deleted; the retry budget and its back-off,
// and the stall window that takes a slot back from a trickling origin.

#include "core/downloads/transfer/transfer_worker.h"

#include "core/downloads/transfer/transfer_files.h"
#include "core/utils/logging.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTimer>
#include <QUrl>
#include <QUuid>

#include <algorithm>

namespace vel {

TransferWorker::TransferWorker(TransferService::Options options)
    : m_options(std::move(options)), m_connection(QStringLiteral("vel-transfers-") + QUuid::createUuid().toString()) {}

TransferWorker::~TransferWorker() {
    for (auto &active : m_active) {
        if (active->reply) {
            active->stopping = true;
            active->reply->abort();
        }
        if (active->part) transfer::syncFile(*active->part);
    }
    m_active.clear();
    // A last chance for what a full disk kept out; a restart copes without.
    writeUnwritten();
    closeDatabase();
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
    if (submitted.taskId.isEmpty() || !transfer::isSafeName(submitted.filename) || !transfer::isSafeRelativeFolder(submitted.directory))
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
    if (!transfer::isSafeName(task.filename)) return false;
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
        if (ownsFile(oldFile, old->record.task)) {
            transfer::clearFinishedMark(oldFile);
            QFile::remove(oldFile);
        }
    }
    if (!prepareFolder(task.directory + QStringLiteral(".parts")) || !prepareFolder(task.directory)) return false;
    const std::int64_t seq = ++m_sequence + transfer::nowMicros();
    if (!exec(QStringLiteral("INSERT OR REPLACE INTO tasks (task_id, grp, url, filename, directory, meta, priority, wifi,"
                             " retries, status, progress, expected, http_status, created_us, seq, etag, last_modified,"
                             " durable, renaming, file_path, moving_to, unsignalled, repr_digest, sha256)"
                             " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, NULL, ?, ?, ?, ?, ?, 0, NULL, '', 0, ?, '')"),
              {task.taskId, task.group, task.url, task.filename, task.directory,
               task.metaData.isNull() ? QStringLiteral("") : task.metaData,
               std::clamp(task.priority, 0, 10), task.requiresWiFi, std::max(0, task.retries), int(TransferStatus::queued),
               resumes ? old->record.progress : 0.0, qlonglong(resumes ? old->record.expectedFileSize : 0),
               qlonglong(transfer::nowMicros()), qlonglong(seq), resumes ? old->etag : QString(),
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

// Whatever the task had running or waiting stops, and nothing of its
// attempts is remembered: cancelling and deleting both start from here.
void TransferWorker::stopAndForget(const QString &taskId) {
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
}

bool TransferWorker::cancel(const QString &taskId) {
    const auto row = readRow(taskId);
    if (!row) return false;
    const TransferStatus s = row->record.status;
    if (s == TransferStatus::complete || s == TransferStatus::canceled) return false;
    stopAndForget(taskId);
    removePart(*row);
    exec(QStringLiteral("UPDATE tasks SET durable = 0 WHERE task_id = ?"), {taskId});
    setStatus(taskId, TransferStatus::canceled);
    schedule();
    return true;
}

bool TransferWorker::isActive(const QString &taskId) const {
    return m_active.contains(taskId) || m_pending.contains(taskId) || m_retryTimers.contains(taskId);
}

void TransferWorker::deleteRecord(const QString &taskId) {
    const auto row = readRow(taskId);
    if (!row) return;
    stopAndForget(taskId);
    m_unwritten.remove(taskId);
    removePart(*row);
    // The recorded path is authoritative: a moved file is deleted where it
    // lies. Either is the task's only while its folder is what it says.
    const QString file = row->record.filePath.value_or(finalPath(row->record.task.directory, row->record.task.filename));
    if (ownsFile(file, row->record.task)) {
        transfer::clearFinishedMark(file);
        QFile::remove(file);
    }
    exec(QStringLiteral("DELETE FROM tasks WHERE task_id = ?"), {taskId});
    schedule();
}

} // namespace vel
