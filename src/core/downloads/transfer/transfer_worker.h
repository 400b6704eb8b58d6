#pragma once
// The worker side of TransferService: lives on the service's thread and is
// only ever called there.

#include "core/downloads/transfer/part_writer.h"
#include "core/downloads/transfer/transfer_service.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>

namespace vel {

class TransferWorker final : public QObject {
    Q_OBJECT
public:
    explicit TransferWorker(TransferService::Options options);
    ~TransferWorker() override;

    // Opens the database; false when it cannot be opened or migrated. A
    // data folder that cannot be written gets its database opened for
    // reading only.
    bool open();
    // Nothing may change: the database was opened for reading only.
    bool readOnly() const { return m_readOnly; }

    void setMaxConcurrent(int max);
    void setWifiBlocked(bool blocked);
    void trackTasks(bool markComplete);
    void resumeFromBackground();
    void rescheduleKilledTasks();
    void cleanUp(int maxAgeDays, int maxRecords);
    QList<TransferRecord> allRecords(const QString &group);
    std::optional<TransferRecord> recordForId(const QString &taskId);
    bool enqueue(const TransferTask &task);
    bool cancel(const QString &taskId);
    bool pause(const QString &taskId);
    bool resume(const QString &taskId);
    void deleteRecord(const QString &taskId);
    void updateMetaData(const QString &taskId, const QString &metaData);
    bool rejectFile(const QString &taskId, const QString &metaData);
    std::optional<QString> moveToSharedStorage(const QString &taskId, const QString &subdirectory);
    bool isActive(const QString &taskId) const;
    std::optional<QString> fileSha256(const QString &taskId);

    // A back-off delay has run out; stale tokens (the task was paused,
    // canceled or queued anew meanwhile) are ignored.
    void onRetryDue(const QString &taskId, quint64 token);
    // A stall window of a running transfer has ended; stale tokens (the
    // attempt ended meanwhile) are ignored.
    void onStallCheck(const QString &taskId, quint64 token);

signals:
    void update(const vel::TransferUpdate &update);
    // With an outside scheduler: asks the service to call onRetryDue after `delayMs`.
    void retryDelay(const QString &taskId, quint64 token, qint64 delayMs);
    // With an outside scheduler: asks the service to call onStallCheck after `delayMs`.
    void stallCheckDelay(const QString &taskId, quint64 token, qint64 delayMs);

private:
    struct Row {
        TransferRecord record;
        QString etag;
        QString lastModified;
        std::int64_t durable = 0;
        bool renaming = false;
        QString movingTo;
        QByteArray reprDigest; // the server's SHA-256 of the representation, raw
        std::int64_t sequence = 0;
    };

    // damaged: not a database any more; unusable: a database (or something
    // else) that cannot serve as ours, such as one of another shape or of a
    // newer version; failed: the file says nothing (busy, no permission).
    enum class OpenResult { ok, damaged, unusable, failed };
    // How a database file is opened: to be written, for reading only (its
    // journals read as they are), or for reading only as a file nobody
    // changes (its journals left alone).
    enum class Access { write, read, readImmutable };
    // A status (and where the finished file lies) that could not be written
    // (a full disk): it holds in place of the record's until a later write
    // gets it in, so nothing decided from the record is lost meanwhile.
    struct Unwritten {
        TransferStatus status = TransferStatus::queued;
        std::optional<int> httpStatus;
        bool unsignalled = false;
        std::optional<QString> filePath;
        std::int64_t expected = 0;
    };
    struct Active {
        QPointer<QNetworkReply> reply;
        std::unique_ptr<QFile> part;
        std::int64_t offset = 0;      // bytes already in the part file when the answer began
        std::int64_t received = 0;    // bytes of this answer taken from the network
        std::int64_t total = -1;      // of the whole file; -1 unknown
        // One past the last byte of the file this answer names: the end of
        // a partial answer's range, the length of a whole one (stated, or
        // on record for its validator); -1 unknown (a whole answer of no
        // stated length of a representation of no known size). Nothing past
        // it is the server's word for the file.
        std::int64_t namedEnd = -1;
        std::int64_t unsynced = 0;    // taken since the last sync was asked for
        QByteArray digest;            // expected SHA-256, raw
        // SHA-256 of what the part file held when the answer began; the
        // writer carries it on over the body as it arrives, so the check at
        // the end needs no second pass over the file.
        std::shared_ptr<void> prefixHash;
        std::unique_ptr<PartWriter> writer;
        bool accepted = false;        // headers checked, body goes to the file
        // A partial answer that does not continue the file: it begins
        // elsewhere than asked, or is of another representation.
        bool wrongStart = false;
        // A range that does not fit the file, or a body past the range it
        // names: a failed attempt that keeps the partial file up to the
        // range's end.
        bool badRange = false;
        QString ifRange;              // the validator the range was asked under
        bool ifRangeIsTag = false;
        bool encoded = false;         // a body under a content coding: not the file's bytes
        bool stopping = false;        // paused or canceled by the user
        qint64 lastProgressMs = 0;
        qint64 lastSyncMs = 0;
        quint64 stallToken = 0;       // of the stall window under way
        std::int64_t windowStart = 0; // bytes taken when the window began
    };

    OpenResult openDatabase(const QString &path, QString *why, Access access = Access::write);
    void closeDatabase();
    // Opens the database of a folder that cannot be written for listing
    // and playing. With none there that can be read, an empty private one
    // takes its place, which lists the files found; false when not even
    // that can be made.
    bool openReadOnly(const QString &path);
    bool readDatabaseAt(const QString &path, QString *why);
    // Reads a copy of the database (and, `withJournal`, its journal) made
    // in a private temporary folder: a journal left by a killed run can only
    // be played into a file that can be written.
    OpenResult openCopy(const QString &path, QString *why, bool withJournal = true);
    // What a database left with a journal beside it holds, told from a copy
    // of both, so one that is set aside is as it was found; ok when there is
    // no such journal.
    OpenResult lookAtCopy(const QString &path, QString *why);
    // Over a folder that cannot be written: the connection moves to a
    // private copy of the database, which this run may write into; false
    // when none can be made (the database is read where it lies again).
    bool moveToPrivateCopy();
    // The open database file is still the one its path names; otherwise its
    // records are written out under the path again and the connection moves
    // over to them.
    void keepDatabaseOnDisk();
    bool remakeDatabase(QString *why);
    void rememberDatabaseFile(const QString &path);
    // Lists again what a set-aside database and the folders still hold.
    void rebuildFrom(const QString &aside);
    int salvageRecords(const QString &aside, QSet<QString> &claimed);
    // Lists as finished downloads the files in the task folder of the
    // found-files group and in the category folders of the downloads folder
    // that no record names: the very file a finished task's mark was given
    // to, under the name the component gives that task's file there, one
    // per task. A record still unfinished whose own submission's marked
    // file is there is completed. The number listed.
    int takeInFoundFiles();
    // The same at a start whose database opened as it was, saying so.
    void takeInUnnamedFiles();
    // Removes the partial files no record names: nothing can resume them.
    void removeUnnamedParts();
    std::optional<Row> readRow(const QString &taskId);
    bool ownsFile(const QString &path, const TransferTask &task) const;
    // The form a file path is recorded in: relative to the base folder or to
    // the downloads folder where it lies in one, so a profile restored under
    // another home finds its files.
    QString storedPath(const QString &path) const;
    // The file a recorded path names now, if it is the task's; the absolute
    // form of older records is read too.
    std::optional<QString> resolveStoredPath(const QString &stored, const TransferTask &task) const;
    // Makes a folder of the base folder, setting aside a link that stands
    // in the way of it: files are only ever written, moved or deleted in
    // folders that are what their path says.
    bool prepareFolder(const QString &relative);
    // The partial file is still where its path says; a file whose folder
    // vanished under it is written there again from the open descriptor.
    bool keepPartOnDisk(const QString &taskId, Active &active);
    void armStallCheck(const QString &taskId, Active &active);
    void stopStallCheck(const QString &taskId);
    void stopAndForget(const QString &taskId);
    bool writeStatus(const QString &taskId, TransferStatus status, std::optional<int> httpStatus = std::nullopt);
    void writeUnwritten();
    void signalStatus(const QString &taskId, TransferStatus status, std::optional<int> httpStatus = std::nullopt,
                      bool diskFull = false);
    void setStatus(const QString &taskId, TransferStatus status, std::optional<int> httpStatus = std::nullopt,
                   bool diskFull = false);
    void schedule();
    void start(const QString &taskId);
    void onHeaders(const QString &taskId);
    void onData(const QString &taskId);
    void onFinished(const QString &taskId);
    void failOrRetry(const QString &taskId, std::optional<int> httpStatus, bool retryable, bool discardPart,
                     bool diskFull = false);
    void discardPart(const QString &taskId, Active &active);
    bool completeAtRangeEnd(const QString &taskId, Active &active);
    void armRetry(const QString &taskId, qint64 delayMs);
    QString uniqueFilename(const TransferTask &task, const std::optional<Row> &previous);
    bool complete(const QString &taskId, Active &active);
    void syncPart(const QString &taskId, Active &active);
    void recordDurable(const QString &taskId, Active &active, std::int64_t length);
    QString partPath(const QString &directory, const QString &filename) const;
    QString finalPath(const QString &directory, const QString &filename) const;
    void removePart(const Row &row);
    void removeEmptyPart(const Row &row);
    bool exec(const QString &sql, const QVariantList &values);

    TransferService::Options m_options;
    QString m_connection;
    QSqlDatabase m_db;
    bool m_readOnly = false;
    std::unique_ptr<QTemporaryDir> m_readCopy;
    // The connection is on such a copy; while `m_writingCopy`, what only
    // this run knows is written into it.
    bool m_onCopy = false;
    bool m_writingCopy = false;
    // The database file the connection writes into, as the file system
    // knows it (device, inode); unset while none is open for writing.
    std::optional<std::pair<std::uint64_t, std::uint64_t>> m_dbFile;
    QString m_dbPath;
    // A remake that failed is tried again no sooner than this (a folder that
    // cannot be made again would cost a copy at every write).
    qint64 m_remakeAfterMs = 0;
    // The last write to it failed for want of space.
    bool m_lastWriteFull = false;
    QHash<QString, Unwritten> m_unwritten;
    QNetworkAccessManager *m_network = nullptr;
    // Nothing runs until the holding queue is configured, so tasks queued
    // before it are ordered by priority rather than by arrival.
    int m_maxConcurrent = 0;
    bool m_wifiBlocked = false;
    bool m_listening = false;
    std::int64_t m_sequence = 0;
    QHash<QString, std::int64_t> m_pending; // task id to its arrival number
    QHash<QString, std::shared_ptr<Active>> m_active;
    QHash<QString, quint64> m_retryTimers; // task id to the token of its pending back-off
    quint64 m_retryTokens = 0;
    quint64 m_stallTokens = 0;
    QHash<QString, int> m_attempts;
    // The longest partial file each task has kept in this run: an attempt
    // that leaves more behind took the download further, and costs nothing
    // of the retry budget.
    QHash<QString, std::int64_t> m_bestKept;
    // Tasks that already started again from zero after a partial answer
    // began elsewhere than asked; a second such answer counts as a failure.
    QSet<QString> m_restartedFromZero;
};

} // namespace vel
