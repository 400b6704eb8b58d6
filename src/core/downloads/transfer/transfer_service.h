#pragma once
// The background transfer component of the desktop build: a holding queue of
// HTTP downloads with resume, retries and integrity checks, and a task
// database that outlives the process. A worker thread owns the database
// connection, its own network access manager and all file I/O; callers on the
// UI thread get answers as awaited tasks and updates as queued signals.
// Over a base folder that cannot be written the database is only read: its
// records are listed and their files found, and every call that would change
// anything is refused.

#include "core/utils/clock.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>

#include <atomic>
#include <chrono>
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace vel {

class NetworkTypeSignal;
class Scheduler;
class TransferWorker;

enum class TransferStatus { queued, running, complete, notFound, failed, canceled, waitingToRetry, paused };

struct TransferTask {
    QString taskId;
    QString url;
    QString filename;
    QString directory; // relative to the component's base folder
    QString group;
    QString metaData;
    int priority = 5;
    bool requiresWiFi = false;
    int retries = 3;
    bool operator==(const TransferTask &) const = default;
};

struct TransferRecord {
    TransferTask task;
    TransferStatus status = TransferStatus::queued;
    double progress = 0;            // 0..1; negative while unknown
    std::int64_t expectedFileSize = 0; // 0 while unknown
    std::optional<int> httpStatus;  // of a failed transfer
    std::optional<QString> filePath; // the finished file, where it lies now
    std::int64_t createdMicros = 0;
    QString sha256;                 // lower-case hex of the finished file; empty while unknown
};

struct TransferUpdate {
    enum class Kind { status, progress } kind = Kind::status;
    QString taskId;
    TransferStatus status = TransferStatus::queued;
    std::optional<int> httpStatus;
    double progress = 0;
    std::int64_t expectedFileSize = 0;
    // A failed or waiting task: its last attempt could not write to the disk
    // (no space left, or over a size limit).
    bool diskFull = false;
};

class TransferService : public QObject {
    Q_OBJECT
public:
    struct Options {
        // Where task folders lie ("vel_downloads"); the task database goes
        // beside it as "vel_transfers.sqlite".
        QString baseDir;
        // The user's downloads folder; moved files stay inside it.
        QString downloadLocation;
        std::chrono::milliseconds inactivityTimeout{60'000};
        // A transfer that brings less than `stallFloorBytesPerSecond` over a
        // whole `stallWindow` is a stalled attempt: it gives its slot back and
        // is retried with its back-off. An origin that sends a byte now and
        // then never trips the inactivity timeout, yet would hold a slot for
        // ever. 1 KiB/s is far below the lowest bitrate of any media served
        // here (64 kbit/s audio is 8 KiB/s), so only such an origin falls
        // under it; a minute lets a slow link ride out a short bad spell.
        std::chrono::milliseconds stallWindow{60'000};
        std::int64_t stallFloorBytesPerSecond = 1024;
        // First back-off of the component's own retries; doubled each time.
        std::chrono::milliseconds retryBaseDelay{2'000};
        // Null: Wi-Fi-only tasks never wait.
        NetworkTypeSignal *networkType = nullptr;
        // Where back-off delays run, on the service's thread; null: timers of
        // the worker's own.
        Scheduler *scheduler = nullptr;
        // Tests: while it answers true, every write to the task database and
        // to a partial file fails as on a full disk. Asked on the worker's
        // threads.
        std::function<bool()> diskFull;
        // When a task database had to be set aside, the finished files that
        // no record read back from it names are listed again as finished
        // tasks of this group, whose folder under `baseDir` has the same
        // name: those in that folder and those in the category folders of
        // the downloads folder. `foundFileMetaData` gives the metadata text
        // of such a file from its path relative to the folder it lies in.
        // Empty: no file is taken in.
        QString foundFilesGroup;
        std::function<QString(const QString &relativePath)> foundFileMetaData;
    };

    explicit TransferService(Options options, QObject *parent = nullptr);
    ~TransferService() override;

    QCoro::Task<> configureHoldingQueue(int maxConcurrent);
    // Keeps records of every task (always on here) and, with markComplete,
    // completes unfinished records whose rename had begun and whose file
    // exists; settles a move to shared storage that was cut short.
    QCoro::Task<> trackTasks(bool markComplete);
    // Delivers the updates stored while nobody listened.
    QCoro::Task<> resumeFromBackground();
    // Queues again tasks the database shows as queued, running or waiting to
    // retry that no transfer holds; they resume from their partial file.
    QCoro::Task<> rescheduleKilledTasks();
    QCoro::Task<> cleanUpDatabase(int maxAgeDays, int maxRecords);
    QCoro::Task<QList<TransferRecord>> allRecords(QString group);
    QCoro::Task<std::optional<TransferRecord>> recordForId(QString taskId);
    // False for an unsafe task (scheme, name) or a database failure. A task
    // whose id is known already replaces it and goes on from its partial
    // file, also from another address, while the server's validator agrees.
    QCoro::Task<bool> enqueue(TransferTask task) { return enqueueTask(std::make_shared<const TransferTask>(std::move(task))); }
    QCoro::Task<bool> cancel(QString taskId);
    QCoro::Task<bool> pause(QString taskId);
    QCoro::Task<bool> resume(QString taskId);
    // Removes the record, its partial file and its finished file.
    QCoro::Task<> deleteRecord(QString taskId);
    QCoro::Task<> updateMetaData(QString taskId, QString metaData);
    // The finished file failed the app's check: the record turns failed with
    // `metaData` and keeps the file, which loses its finished mark, so no
    // start lists it as finished or moves it, until a new submission of the
    // task finishes. Nothing is signalled. False without a finished record.
    QCoro::Task<bool> rejectFile(QString taskId, QString metaData);
    // Moves the finished file into `subdirectory` of the downloads folder and
    // records its new path; the path, or nothing.
    QCoro::Task<std::optional<QString>> moveToSharedStorage(QString taskId, QString subdirectory);
    // Whether the task is queued, running, waiting to retry or paused.
    QCoro::Task<bool> isActive(QString taskId);
    // Lower-case hex SHA-256 of the task's finished file, where it lies now;
    // nothing without a finished file.
    QCoro::Task<std::optional<QString>> fileSha256(QString taskId);
    // True once the task database turned out to lie in a folder that cannot
    // be written: tasks are listed, nothing is changed.
    bool readOnly() const { return m_readOnly.load(); }

    // Runs `call` on the worker and resumes the caller on this thread.
    template<typename T>
    struct WorkerCall {
        QPointer<TransferService> service;
        std::function<T(TransferWorker &)> call;
        std::optional<T> result;
        std::exception_ptr error;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle);
        T await_resume() {
            if (error) std::rethrow_exception(error);
            return std::move(*result);
        }
    };

signals:
    void update(const vel::TransferUpdate &update);

private:
    template<typename T>
    WorkerCall<T> onWorker(std::function<T(TransferWorker &)> call) {
        return WorkerCall<T>{this, std::move(call), std::nullopt, nullptr};
    }
    void forwardNetworkType();
    void scheduleRetry(const QString &taskId, quint64 token, qint64 delayMs);
    void scheduleStallCheck(const QString &taskId, quint64 token, qint64 delayMs);
    // GCC 12 may destroy a class-type argument of a coroutine twice when the
    // caller passes a temporary; the task travels behind a pointer instead.
    QCoro::Task<bool> enqueueTask(std::shared_ptr<const TransferTask> task);

    Options m_options;
    QHash<QString, TimerHandle> m_stallTimers; // with an outside scheduler
    QThread m_thread;
    TransferWorker *m_worker = nullptr;
    std::atomic<bool> m_readOnly{false};
};

} // namespace vel

Q_DECLARE_METATYPE(vel::TransferUpdate)
