#pragma once
// What the download store asks of a transfer engine: submit, pause, resume
// and cancel tasks, reach their files and records, and report what happens
// to them. Events are delivered on the UI thread, in the order of each task.

#include "core/downloads/download_item.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>
#include <optional>

namespace vel {

struct EngineDownloadRequest {
    QString taskId;
    QString url;
    QString filename;
    std::optional<QString> metaData;
    std::optional<QString> groupId;
    bool requiresWiFi = false;
    int priority = 5;

    struct Changes {
        std::optional<QString> url;
        std::optional<QString> filename;
        std::optional<QString> metaData;
        std::optional<int> priority;
    };
    EngineDownloadRequest copyWith(const Changes &c) const {
        EngineDownloadRequest out = *this;
        if (c.url) out.url = *c.url;
        if (c.filename) out.filename = *c.filename;
        if (c.metaData) out.metaData = c.metaData;
        if (c.priority) out.priority = *c.priority;
        return out;
    }
    bool operator==(const EngineDownloadRequest &) const = default;
};

enum class EngineTaskStatus { enqueued, running, complete, failed, canceled, paused, notFound };

struct EngineStatusEvent {
    QString taskId;
    EngineTaskStatus status = EngineTaskStatus::enqueued;
    std::optional<int> statusCode;
    bool authError = false;
    std::optional<QString> filePath;
    // Why a failed transfer failed, when the engine can tell
    // (`diskFullError`); it becomes the item's error.
    std::optional<QString> error;
};

struct EngineProgressEvent {
    QString taskId;
    std::int64_t receivedBytes = 0;
    std::int64_t totalBytes = 0;
};

struct PendingSubtitleChild {
    QString language;
    QString parentId;
    QString taskId;
    bool operator==(const PendingSubtitleChild &) const = default;
};

struct RestoredDownloads {
    QList<DownloadItem> items;
    QList<PendingSubtitleChild> pendingSubtitleChildren;
};

// The status a failed transfer with this HTTP status reports as an expired
// or refused address, so the store asks for a fresh one.
inline bool isAuthErrorStatus(int code) { return code == 400 || code == 401 || code == 403 || code == 410; }

class DownloadEngine : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QCoro::Task<bool> enqueue(EngineDownloadRequest request) = 0;
    virtual QCoro::Task<bool> cancel(QString taskId) = 0;
    virtual QCoro::Task<bool> pause(QString taskId) = 0;
    virtual QCoro::Task<bool> resume(QString taskId) = 0;
    // Deletes the task's file and its record.
    virtual QCoro::Task<> deleteFile(QString taskId) = 0;
    virtual QCoro::Task<std::optional<std::int64_t>> statFile(QString taskId) = 0;
    virtual QCoro::Task<QString> transportFor(QString taskId) = 0;
    virtual QCoro::Task<> updateMetaData(QString taskId, QString metaData) = 0;
    virtual QCoro::Task<std::optional<QString>> moveToSharedStorage(QString taskId, QString subdirectory) = 0;
    virtual QCoro::Task<RestoredDownloads> restoredItems() = 0;
    // Lower-case hex SHA-256 of the task's finished file, for an item that
    // carries a checksum; nothing when the engine cannot tell.
    virtual QCoro::Task<std::optional<QString>> fileSha256(QString) { co_return std::nullopt; }
    // The task's finished file failed the size or digest check: its record
    // keeps `metaData` and no longer counts as finished, and nothing takes
    // the file for a finished download (a start, the move into the
    // downloads folder) until a new submission finishes. An engine that
    // keeps no such state only writes the metadata.
    virtual QCoro::Task<> rejectFile(QString taskId, QString metaData) { co_await updateMetaData(taskId, metaData); }
    // Whether the engine can change what it holds (cancel a task, delete a
    // file and its record): false over a data folder that cannot be written,
    // whose downloads are only listed and played.
    virtual bool canWrite() const { return true; }

signals:
    // Emitted from the event loop, never from inside a call of the store.
    void statusUpdate(const vel::EngineStatusEvent &event);
    void progressUpdate(const vel::EngineProgressEvent &event);
};

// The error of an item whose transfer could not write its file: the disk (or
// the user's quota) is full.
inline QString diskFullError() { return QStringLiteral("disk full"); }

// The transport name reported for transfers of this client's own engine.
inline QString builtInTransportName() { return QStringLiteral("vel_background_transfer"); }

} // namespace vel
