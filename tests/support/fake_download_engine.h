#pragma once
// An engine that answers from fields a test sets and records every call; the
// test sends status and progress events itself.

#include "core/downloads/download_engine.h"

#include <QCoro/QCoroTimer>
#include <QHash>
#include <QList>
#include <QTimer>
#include <QStringList>

#include <stdexcept>

namespace vel::test {

class FakeDownloadEngine final : public DownloadEngine {
public:
    QList<EngineDownloadRequest> enqueued;
    QStringList canceled, paused, resumed, deleted;
    QList<std::pair<QString, QString>> metaWrites;
    QList<std::pair<QString, QString>> moves;
    // Each move answers on a later turn of the event loop, as the real
    // component's do, instead of at once.
    bool movesTakeATurn = false;
    bool accept = true;
    bool deleteThrows = false;
    // False: a data folder that cannot be written.
    bool writable = true;
    bool canWrite() const override { return writable; }
    // Task id to the length of its file; absent: no file.
    QHash<QString, std::int64_t> fileSizes;
    QString transport = builtInTransportName();
    RestoredDownloads restored;

    QCoro::Task<bool> enqueue(EngineDownloadRequest request) override {
        enqueued.append(request);
        co_return accept;
    }
    QCoro::Task<bool> cancel(QString taskId) override {
        canceled.append(taskId);
        co_return true;
    }
    QCoro::Task<bool> pause(QString taskId) override {
        paused.append(taskId);
        co_return true;
    }
    QCoro::Task<bool> resume(QString taskId) override {
        resumed.append(taskId);
        co_return true;
    }
    QCoro::Task<> deleteFile(QString taskId) override {
        if (deleteThrows) throw std::runtime_error("disk");
        deleted.append(taskId);
        fileSizes.remove(taskId);
        co_return;
    }
    QCoro::Task<std::optional<std::int64_t>> statFile(QString taskId) override {
        std::optional<std::int64_t> size;
        if (fileSizes.contains(taskId)) size = fileSizes.value(taskId);
        co_return size;
    }
    QCoro::Task<QString> transportFor(QString) override {
        QString out = transport;
        co_return out;
    }
    QCoro::Task<> updateMetaData(QString taskId, QString metaData) override {
        metaWrites.append({taskId, metaData});
        co_return;
    }
    QCoro::Task<std::optional<QString>> moveToSharedStorage(QString taskId, QString subdirectory) override {
        moves.append({taskId, subdirectory});
        if (movesTakeATurn) {
            QTimer turn;
            turn.setSingleShot(true);
            turn.start(0);
            co_await qCoro(turn).waitForTimeout();
        }
        co_return std::nullopt;
    }
    QCoro::Task<RestoredDownloads> restoredItems() override {
        RestoredDownloads out = restored;
        co_return out;
    }

    void sendStatus(EngineStatusEvent event) { emit statusUpdate(event); }
    void sendStatus(const QString &id, EngineTaskStatus status, std::optional<int> code = std::nullopt) {
        emit statusUpdate({id, status, code, code && isAuthErrorStatus(*code), std::nullopt});
    }
    void sendProgress(const QString &id, std::int64_t received, std::int64_t total) {
        emit progressUpdate({id, received, total});
    }
};

} // namespace vel::test
