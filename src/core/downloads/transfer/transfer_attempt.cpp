// One HTTP attempt of a task: the request (a range under If-Range to resume),
// the checks on the answer's headers before any byte is kept, the body handed
// to the part writer, and the end: a finished file checked and renamed into
// place, or a failed attempt handed to the retry rules.

#include "core/downloads/transfer/transfer_worker.h"

#include "core/downloads/transfer/transfer_files.h"
#include "core/utils/logging.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QUrl>

#include <fcntl.h>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace vel {

namespace {

constexpr std::int64_t kSyncBytes = 64 * 1024 * 1024;
constexpr qint64 kSyncIntervalMs = 1000;
constexpr qint64 kProgressIntervalMs = 250;
// What the network stack holds for a reply before it stops reading the
// socket: memory stays bounded, and each chunk is taken while it is small.
constexpr qint64 kReadBufferBytes = 512 * 1024;

// "sha-256=:<base64>:" out of a Repr-Digest header; empty without one.
QByteArray representationSha256(const QByteArray &header) {
    for (const QByteArray &member : header.split(',')) {
        const QByteArray item = member.trimmed();
        if (!item.startsWith("sha-256=:") || !item.endsWith(':') || item.size() < 11) continue;
        return QByteArray::fromBase64(item.mid(9, item.size() - 10));
    }
    return {};
}

bool isRetryableHttp(int code) { return code == 408 || code == 429 || code >= 500; }

} // namespace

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
        const int failed = errno;
        const int error = transfer::writeRefusal(active->part->fileName(), failed);
        const bool full = transfer::isDiskFull(error);
        printWithPrefix(QStringLiteral("[transfers] "), QStringLiteral("cannot open the partial file of %1: %2")
                                                            .arg(taskId, transfer::writeErrorText(error)));
        // A failed attempt like any other: it waits out its back-off.
        m_active.remove(taskId);
        failOrRetry(taskId, std::nullopt, true, false, full);
        return;
    }
    // Only what was synced counts: anything past it may be garbage after a crash.
    std::int64_t have = std::min<std::int64_t>(active->part->size(), row->durable);
    // A partial file longer than the whole file is no beginning of it: no
    // range can continue it, and it starts over.
    const bool canResume = have > 0 && (!row->etag.isEmpty() || !row->lastModified.isEmpty()) &&
                           (row->record.expectedFileSize <= 0 || have <= row->record.expectedFileSize);
    if (!canResume) have = 0;
    active->part->resize(have);
    m_bestKept.insert(taskId, std::max(m_bestKept.value(taskId), have));
    active->prefixHash = have > 0 ? transfer::sha256OfPrefix(*active->part, have) : transfer::newSha256();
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
    if (a.accepted || a.wrongStart || a.encoded || a.badRange) return; // settled by the first headers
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
    const QByteArray tag = reply->rawHeader("ETag").trimmed();
    const bool weakTag = tag.startsWith("W/");
    std::int64_t total = -1;
    // A whole answer of the representation on record, of its length: the
    // digest on record is its body's too.
    bool known = false;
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
        // A range that ends at or past the file's end would have the disk
        // filled at the server's word and leave a resume point past the end
        // that no later answer can continue. The partial file stays as it
        // was for the retry. The body is held to the range as it comes
        // (onData), whatever length the headers promise: a server that
        // promises a byte more than it sends still finishes the file, and
        // one that sends more than its range never gets the excess written
        // as the bytes that follow it.
        const std::int64_t first = m.captured(1).toLongLong();
        const std::int64_t last = m.captured(2).toLongLong();
        if (last < first || last >= m.captured(3).toLongLong()) {
            qCWarning(lcStorage).noquote() << "[transfers] a range that does not fit the file for" << taskId;
            a.badRange = true;
            reply->abort();
            return;
        }
        total = m.captured(3).toLongLong();
        a.namedEnd = last + 1;
    } else {
        // A whole answer: whatever the partial file held is of no use.
        a.offset = 0;
        a.part->resize(0);
        a.part->seek(0);
        a.prefixHash = transfer::newSha256();
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid()) total = length.toLongLong();
        // Under the validator on record the server names the representation
        // an earlier answer described, and its length on record holds:
        // without a length, a body ended by a plain close (a dropped
        // connection looks no different) would pass for the whole file, and
        // another length under the same validator contradicts it, as a range
        // of another total does. A whole answer of another validator is the
        // server's newer word. A tag left out is unsaid: the date on record
        // then names the representation.
        const bool sameValidator =
            !weakTag && (!row->etag.isEmpty() && !tag.isEmpty()
                             ? QString::fromLatin1(tag) == row->etag
                             : !row->lastModified.isEmpty() &&
                                   QString::fromLatin1(reply->rawHeader("Last-Modified").trimmed()) == row->lastModified);
        known = sameValidator && row->record.expectedFileSize > 0;
        if (known) total = row->record.expectedFileSize;
        a.namedEnd = total;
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
                failOrRetry(taskId, std::nullopt, true, false, transfer::isDiskFull(error));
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
    QString etag = tag.isEmpty() || weakTag ? QStringLiteral("") : QString::fromLatin1(tag);
    QString lastModified = weakTag ? QStringLiteral("") : QString::fromLatin1(reply->rawHeader("Last-Modified").trimmed());
    a.digest = representationSha256(reply->rawHeader("Repr-Digest"));
    if (code == 206) {
        if (etag.isEmpty()) etag = row->etag;
        if (lastModified.isEmpty() && !weakTag) lastModified = row->lastModified;
    }
    if ((code == 206 || known) && a.digest.isEmpty()) a.digest = row->reprDigest;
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
    transfer::syncFolder(QFileInfo(path).absolutePath());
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
    if (!transfer::syncFile(*a.part)) return;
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
    // An abort below ends the attempt at once, which drops it from m_active.
    const std::shared_ptr<Active> active = *it;
    Active &a = *active;
    if (!a.reply->isOpen()) return; // aborted (a time-out): nothing left to read
    if (!a.accepted || a.stopping) {
        a.reply->readAll();
        return;
    }
    // Exactly what is buffered: when that is one chunk, as it is on each
    // readyRead, the network stack hands the chunk itself over instead of a
    // copy (readAll() copies every byte once more, into fresh memory).
    QByteArray data = a.reply->read(a.reply->bytesAvailable());
    if (data.isEmpty() || !a.writer) return;
    // Nothing past the range the answer names reaches the disk, whatever the
    // server sends (a whole answer names the file): the bytes up to its end
    // are kept and the attempt ends as a failure. Written on, bytes past a
    // range that ends inside the file would stand as the file's next ones.
    const bool overrun = a.namedEnd >= 0 && a.offset + a.received + data.size() > a.namedEnd;
    if (overrun) data.truncate(qsizetype(std::max<std::int64_t>(a.namedEnd - a.offset - a.received, 0)));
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
    if (!data.isEmpty()) a.writer->add(data, sync);
    if (overrun) {
        qCWarning(lcStorage).noquote() << "[transfers] a body longer than the range it names for" << taskId;
        a.badRange = true;
        a.reply->abort();
        return;
    }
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
    if (a.badRange) {
        // What the range named is kept, and the retry goes on from it. The
        // answer was a lie all the same: the bytes it brought are no headway
        // that gives the retry budget back, or a server that names a few
        // bytes and sends junk after them would be asked for ever.
        if (a.accepted) syncPart(taskId, a);
        a.part->close();
        if (const auto row = readRow(taskId)) m_bestKept.insert(taskId, std::max(m_bestKept.value(taskId), row->durable));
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
    a.namedEnd = a.offset;
    a.received = 0;
    a.digest = row->reprDigest;
    a.accepted = true;
    return complete(taskId, a);
}

bool TransferWorker::complete(const QString &taskId, Active &a) {
    const std::int64_t have = a.writer ? a.writer->drain() : a.offset;
    if (const int error = a.writer ? a.writer->failure() : 0) {
        a.part->close();
        failOrRetry(taskId, std::nullopt, true, false, transfer::isDiskFull(error));
        return false;
    }
    if (a.total >= 0 && have != a.total) {
        qCWarning(lcStorage).noquote() << "[transfers] short body for" << taskId;
        syncPart(taskId, a);
        a.part->close();
        failOrRetry(taskId, std::nullopt, true, false);
        return false;
    }
    // The last guard: the file is only ever the answers the server named
    // laid end to end. Each answer began where the kept bytes ended (its
    // start is checked against the resume point), so the file holds exactly
    // them when this one added nothing but its own bytes and ended where its
    // range does. Anything else, however it came about, is no file the
    // server vouched for: it starts over.
    if (have != a.offset + a.received || (a.namedEnd >= 0 && have != a.namedEnd)) {
        qCWarning(lcStorage).noquote() << "[transfers] the bytes written are not the ranges the server named for" << taskId;
        discardPart(taskId, a);
        failOrRetry(taskId, std::nullopt, true, false);
        return false;
    }
    const QByteArray actual = a.writer ? a.writer->finish() : transfer::sha256Result(a.prefixHash);
    if (!a.digest.isEmpty() && actual != a.digest) {
        // Corrupt bytes cannot be resumed from: the retry starts at zero.
        qCWarning(lcStorage).noquote() << "[transfers] digest mismatch for" << taskId;
        discardPart(taskId, a);
        failOrRetry(taskId, std::nullopt, true, false);
        return false;
    }
    if (!transfer::syncFile(*a.part)) {
        const bool full = transfer::isDiskFull(errno);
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
    // Marked before the rename: wherever the file goes, it can be told as
    // this task's finished download, also once no record names it (the
    // task database lost its journal). The folder's sync after the rename
    // commits the mark with the rename. A file system without such marks
    // takes the file all the same.
    transfer::setFinishedMark(a.part->handle(), {taskId, row->sequence, row->record.task.filename});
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
        // The whole file stays partial, and says why it waits: a folder
        // turned read-only under a finished body is a thing a person can fix.
        const int error = transfer::writeRefusal(target, errno);
        printWithPrefix(QStringLiteral("[transfers] "), QStringLiteral("cannot move the finished file of %1 into place: %2")
                                                            .arg(taskId, transfer::writeErrorText(error)));
        exec(QStringLiteral("UPDATE tasks SET renaming = 0 WHERE task_id = ?"), {taskId});
        failOrRetry(taskId, std::nullopt, true, false, transfer::isDiskFull(error));
        return false;
    }
    transfer::syncFolder(QFileInfo(target).absolutePath());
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

} // namespace vel
