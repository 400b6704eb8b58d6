#include "core/downloads/background_downloader_engine.h"

#include "core/utils/async.h"

#include <QFileInfo>

#include <cmath>

namespace vel {

void PluginTaskUpdateMapper::onPluginUpdate(const TransferUpdate &update) {
    if (update.kind == TransferUpdate::Kind::progress) {
        const double p = update.progress;
        if (std::isnan(p) || p < 0 || p > 1) return; // such values signal states, which come as status updates
        const std::int64_t total = update.expectedFileSize >= 1 ? update.expectedFileSize : 0;
        const std::int64_t received = total >= 1 ? std::llround(p * double(total)) : 0;
        if (m_hooks.progress) m_hooks.progress({update.taskId, received, total});
        return;
    }
    EngineStatusEvent event{update.taskId, EngineTaskStatus::enqueued, std::nullopt, false, std::nullopt};
    switch (update.status) {
    case TransferStatus::queued: event.status = EngineTaskStatus::enqueued; break;
    case TransferStatus::running: event.status = EngineTaskStatus::running; break;
    case TransferStatus::complete:
        fireAndForget(emitComplete(update.taskId), QStringLiteral("download completion lookup failed: "));
        return;
    case TransferStatus::notFound: event.status = EngineTaskStatus::notFound; break;
    case TransferStatus::failed:
        event.status = EngineTaskStatus::failed;
        if (update.httpStatus && *update.httpStatus > 0) {
            event.statusCode = update.httpStatus;
            event.authError = isAuthErrorStatus(*update.httpStatus);
        }
        break;
    case TransferStatus::canceled: event.status = EngineTaskStatus::canceled; break;
    case TransferStatus::paused: event.status = EngineTaskStatus::paused; break;
    case TransferStatus::waitingToRetry: return; // the component's own retries are not reported
    }
    if (m_hooks.status) m_hooks.status(event);
}

QCoro::Task<> PluginTaskUpdateMapper::emitComplete(QString taskId) {
    std::optional<QString> path;
    try {
        path = co_await m_hooks.filePathOf(taskId);
    } catch (...) {
    }
    if (m_hooks.status) m_hooks.status({taskId, EngineTaskStatus::complete, std::nullopt, false, path});
}

BackgroundDownloaderEngine::BackgroundDownloaderEngine(TransferService &component, Restoration restoration,
                                                       QObject *parent)
    : DownloadEngine(parent), m_component(component), m_restoration(std::move(restoration)),
      m_mapper({.filePathOf = [this](QString id) { return filePathOf(std::move(id)); },
                .status = [this](const EngineStatusEvent &e) { emit statusUpdate(e); },
                .progress = [this](const EngineProgressEvent &e) { emit progressUpdate(e); }}) {
    connect(&m_component, &TransferService::update, this,
            [this](const TransferUpdate &update) { m_mapper.onPluginUpdate(update); });
}

QCoro::Task<std::optional<QString>> BackgroundDownloaderEngine::filePathOf(QString taskId) {
    const std::optional<TransferRecord> record = co_await m_component.recordForId(taskId);
    std::optional<QString> path;
    if (record) path = record->filePath;
    co_return path;
}

QCoro::Task<bool> BackgroundDownloaderEngine::enqueue(EngineDownloadRequest request) {
    try {
        TransferTask task{.taskId = request.taskId,
                          .url = request.url,
                          .filename = request.filename,
                          .directory = downloadTaskGroup(),
                          .group = downloadTaskGroup(),
                          .metaData = request.metaData.value_or(QString()),
                          .priority = request.priority,
                          .requiresWiFi = request.requiresWiFi,
                          .retries = 3};
        const bool ok = co_await m_component.enqueue(std::move(task));
        co_return ok;
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<bool> BackgroundDownloaderEngine::cancel(QString taskId) {
    try {
        const bool ok = co_await m_component.cancel(taskId);
        co_return ok;
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<bool> BackgroundDownloaderEngine::pause(QString taskId) {
    try {
        const bool ok = co_await m_component.pause(taskId);
        co_return ok;
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<bool> BackgroundDownloaderEngine::resume(QString taskId) {
    try {
        const bool ok = co_await m_component.resume(taskId);
        co_return ok;
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<> BackgroundDownloaderEngine::deleteFile(QString taskId) {
    try {
        co_await m_component.deleteRecord(taskId);
    } catch (...) {
    }
}

QCoro::Task<std::optional<std::int64_t>> BackgroundDownloaderEngine::statFile(QString taskId) {
    std::optional<std::int64_t> size;
    try {
        const std::optional<QString> path = co_await filePathOf(taskId);
        if (path && QFileInfo(*path).isFile()) size = QFileInfo(*path).size();
    } catch (...) {
    }
    co_return size;
}

QCoro::Task<QString> BackgroundDownloaderEngine::transportFor(QString) {
    // The component has no segmented transfers.
    QString name = builtInTransportName();
    co_return name;
}

QCoro::Task<> BackgroundDownloaderEngine::updateMetaData(QString taskId, QString metaData) {
    try {
        co_await m_component.updateMetaData(taskId, metaData);
    } catch (...) {
    }
}

QCoro::Task<std::optional<QString>> BackgroundDownloaderEngine::moveToSharedStorage(QString taskId,
                                                                                    QString subdirectory) {
    std::optional<QString> path;
    try {
        path = co_await m_component.moveToSharedStorage(taskId, subdirectory);
    } catch (...) {
    }
    co_return path;
}

QCoro::Task<std::optional<QString>> BackgroundDownloaderEngine::fileSha256(QString taskId) {
    std::optional<QString> digest;
    try {
        digest = co_await m_component.fileSha256(taskId);
    } catch (...) {
    }
    co_return digest;
}

QCoro::Task<RestoredDownloads> BackgroundDownloaderEngine::restoredItems() {
    RestoredDownloads out;
    try {
        if (m_restoration) out = co_await m_restoration();
    } catch (...) {
        out = RestoredDownloads{};
    }
    co_return out;
}

QCoro::Task<> BackgroundDownloaderEngine::boot(int maxConcurrent) {
    try {
        co_await m_component.configureHoldingQueue(maxConcurrent);
        co_await m_component.trackTasks(true);
        co_await m_component.resumeFromBackground();
        co_await m_component.rescheduleKilledTasks();
        co_await m_component.cleanUpDatabase(10, 500);
        if (m_backfill && !m_backfillRunning) {
            m_backfillRunning = true;
            fireAndForget(runBackfill(), QStringLiteral("download path backfill failed: "));
        }
    } catch (...) {
        // A failing step skips the rest; the store runs on with what it has.
    }
}

QCoro::Task<> BackgroundDownloaderEngine::runBackfill() {
    try {
        co_await m_backfill();
    } catch (...) {
    }
    m_backfillRunning = false;
    emit backfillFinished();
}

QCoro::Task<> BackgroundDownloaderEngine::rehydrate() {
    try {
        co_await m_component.trackTasks(false);
        co_await m_component.resumeFromBackground();
    } catch (...) {
    }
}

} // namespace vel
