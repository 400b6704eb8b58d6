/*
 * Passes download commands to the transfer component and turns its updates into engine events. A
 * command typically takes a life watch, awaits the component and checks the watch before going on,
 * since the engine may be destroyed while the coroutine is suspended; failures end as false or
 * nothing. Updates run the other way: the component's signal enters the mapper, which drops or
 * converts them and calls hooks that emit the engine's signals. A completed task first goes
 * through filePathOf so that its event can carry the path.
 */
#include "core/downloads/background_downloader_engine.h"

#include "core/utils/async.h"

#include <QFileInfo>

#include <cmath>

namespace vel {

void PluginTaskUpdateMapper::onPluginUpdate(const TransferUpdate &update) {
    if (update.kind == TransferUpdate::Kind::progress) {
        const double p = update.progress;
        // NaN needs its own test because it compares false with both bounds and would otherwise
        // reach the rounding below. The ends 0 and 1 are valid progress.
        if (std::isnan(p) || p < 0 || p > 1) return; // such values signal states, which come as status updates
        // Without a known size both numbers are 0, even halfway through. With one, the fraction is
        // scaled and rounded: 0.25 of 1001 bytes is 250.25 and is reported as 250.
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
        // Returns without the shared emit at the end, so completion is reported once, by the
        // coroutine, and possibly after this call has returned.
        fireAndForget(emitComplete(update.taskId), QStringLiteral("download completion lookup failed: "));
        return;
    case TransferStatus::notFound: event.status = EngineTaskStatus::notFound; break;
    case TransferStatus::failed:
        event.status = EngineTaskStatus::failed;
        // A missing or non-positive code leaves statusCode empty and authError false, so such a
        // failure never counts as an authorization problem.
        if (update.httpStatus && *update.httpStatus > 0) {
            event.statusCode = update.httpStatus;
            event.authError = isAuthErrorStatus(*update.httpStatus);
        }
        if (update.diskFull) event.error = diskFullError();
        break;
    case TransferStatus::canceled: event.status = EngineTaskStatus::canceled; break;
    case TransferStatus::paused: event.status = EngineTaskStatus::paused; break;
    case TransferStatus::waitingToRetry: return; // the component's own retries are not reported
    }
    if (m_hooks.status) m_hooks.status(event);
}

// The id is taken by value because the update it came from may be gone once the lookup resumes. A
// lookup that throws still yields a complete event, just without a path.
QCoro::Task<> PluginTaskUpdateMapper::emitComplete(QString taskId) {
    std::optional<QString> path;
    try {
        path = co_await m_hooks.filePathOf(taskId);
    } catch (...) {
    }
    if (m_hooks.status) m_hooks.status({taskId, EngineTaskStatus::complete, std::nullopt, false, path});
}

// The component is kept by reference and must outlive the engine. The mapper's hooks capture this
// engine, so path lookups and both event kinds come back to it.
BackgroundDownloaderEngine::BackgroundDownloaderEngine(TransferService &component, Restoration restoration,
                                                       QObject *parent)
    : DownloadEngine(parent), m_component(component), m_restoration(std::move(restoration)),
      m_mapper({.filePathOf = [this](QString id) { return filePathOf(std::move(id)); },
                .status = [this](const EngineStatusEvent &e) { emit statusUpdate(e); },
                .progress = [this](const EngineProgressEvent &e) { emit progressUpdate(e); }}) {
    // Naming the engine as context ends the connection when it is destroyed.
    connect(&m_component, &TransferService::update, this,
            [this](const TransferUpdate &update) { m_mapper.onPluginUpdate(update); });
}

// Lets a failing record lookup throw; its callers, emitComplete and statFile, catch it. A task
// without a record gives nothing.
QCoro::Task<std::optional<QString>> BackgroundDownloaderEngine::filePathOf(QString taskId) {
    const LifeWatch alive = m_life.watch();
    const std::optional<TransferRecord> record = co_await m_component.recordForId(taskId);
    if (!alive) co_return std::optional<QString>{};
    std::optional<QString> path;
    if (record) path = record->filePath;
    co_return path;
}

// False covers a refusal by the component, an exception and an engine destroyed meanwhile; the
// caller cannot tell them apart. Missing metadata is handed over as an empty string.
QCoro::Task<bool> BackgroundDownloaderEngine::enqueue(EngineDownloadRequest request) {
    const LifeWatch alive = m_life.watch();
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
        if (!alive) co_return false;
        co_return ok;
    } catch (...) {
        co_return false;
    }
}

// The result is only the component's answer. No event is emitted here; a canceled status reaches
// listeners when the component sends the matching update. The same holds for pause and resume.
QCoro::Task<bool> BackgroundDownloaderEngine::cancel(QString taskId) {
    const LifeWatch alive = m_life.watch();
    try {
        const bool ok = co_await m_component.cancel(taskId);
        if (!alive) co_return false;
        co_return ok;
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<bool> BackgroundDownloaderEngine::pause(QString taskId) {
    const LifeWatch alive = m_life.watch();
    try {
        const bool ok = co_await m_component.pause(taskId);
        if (!alive) co_return false;
        co_return ok;
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<bool> BackgroundDownloaderEngine::resume(QString taskId) {
    const LifeWatch alive = m_life.watch();
    try {
        const bool ok = co_await m_component.resume(taskId);
        if (!alive) co_return false;
        co_return ok;
    } catch (...) {
        co_return false;
    }
}

// Deletes through the component's record call and reports no failure, so a caller that must know
// has to check afterwards.
QCoro::Task<> BackgroundDownloaderEngine::deleteFile(QString taskId) {
    const LifeWatch alive = m_life.watch();
    try {
        co_await m_component.deleteRecord(taskId);
        if (!alive) co_return;
    } catch (...) {
    }
}

QCoro::Task<std::optional<std::int64_t>> BackgroundDownloaderEngine::statFile(QString taskId) {
    const LifeWatch alive = m_life.watch();
    std::optional<std::int64_t> size;
    try {
        const std::optional<QString> path = co_await filePathOf(taskId);
        if (!alive) co_return std::optional<std::int64_t>{};
        // The isFile test keeps a missing file apart from an empty one: QFileInfo gives size 0 for
        // both, but here the missing file answers nothing and the empty one 0. A directory also
        // answers nothing.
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
    const LifeWatch alive = m_life.watch();
    try {
        co_await m_component.updateMetaData(taskId, metaData);
        if (!alive) co_return;
    } catch (...) {
    }
}

// The component's answer is discarded, so a rejection that did not happen looks the same to the
// caller as one that did.
QCoro::Task<> BackgroundDownloaderEngine::rejectFile(QString taskId, QString metaData) {
    const LifeWatch alive = m_life.watch();
    try {
        (void)co_await m_component.rejectFile(taskId, metaData);
        if (!alive) co_return;
    } catch (...) {
    }
}

// Nothing means that no new path is known, whether the component gave none or threw.
QCoro::Task<std::optional<QString>> BackgroundDownloaderEngine::moveToSharedStorage(QString taskId,
                                                                                    QString subdirectory) {
    const LifeWatch alive = m_life.watch();
    std::optional<QString> path;
    try {
        path = co_await m_component.moveToSharedStorage(taskId, subdirectory);
        if (!alive) co_return std::optional<QString>{};
    } catch (...) {
    }
    co_return path;
}

bool BackgroundDownloaderEngine::canWrite() const { return !m_component.readOnly(); }

// An empty answer means the digest could not be obtained, which is different from a digest that
// does not match.
QCoro::Task<std::optional<QString>> BackgroundDownloaderEngine::fileSha256(QString taskId) {
    const LifeWatch alive = m_life.watch();
    std::optional<QString> digest;
    try {
        digest = co_await m_component.fileSha256(taskId);
        if (!alive) co_return std::optional<QString>{};
    } catch (...) {
    }
    co_return digest;
}

QCoro::Task<RestoredDownloads> BackgroundDownloaderEngine::restoredItems() {
    const LifeWatch alive = m_life.watch();
    RestoredDownloads out;
    try {
        // The callback is read at call time, so setRestoration must come before this call to have
        // an effect. Without one, the result stays empty.
        if (m_restoration) out = co_await m_restoration();
        if (!alive) co_return RestoredDownloads{};
    } catch (...) {
        out = RestoredDownloads{};
    }
    co_return out;
}

// Each step is awaited before the next begins, so the concurrency limit is set and tracking
// requested before tasks are resumed or rescheduled. If a step throws, the backfill is not started
// and backfillFinished does not follow.
QCoro::Task<> BackgroundDownloaderEngine::boot(int maxConcurrent) {
    const LifeWatch alive = m_life.watch();
    try {
        co_await m_component.configureHoldingQueue(maxConcurrent);
        if (!alive) co_return;
        co_await m_component.trackTasks(true);
        if (!alive) co_return;
        co_await m_component.resumeFromBackground();
        if (!alive) co_return;
        co_await m_component.rescheduleKilledTasks();
        if (!alive) co_return;
        co_await m_component.cleanUpDatabase(10, 500);
        if (!alive) co_return;
        if (m_backfill && !m_backfillRunning) {
            // Set before the call because a QCoro task starts running at once: a backfill that
            // finishes without suspending clears the flag inside the call, and setting it
            // afterwards would leave it stuck at true. The flag also keeps a second boot from
            // starting a parallel backfill.
            m_backfillRunning = true;
            fireAndForget(runBackfill(), QStringLiteral("download path backfill failed: "));
        }
    } catch (...) {
        // A failing step skips the rest; the store runs on with what it has.
    }
}

QCoro::Task<> BackgroundDownloaderEngine::runBackfill() {
    const LifeWatch alive = m_life.watch();
    try {
        co_await m_backfill();
        if (!alive) co_return;
    } catch (...) {
    }
    // Reached after a failed backfill too, so the signal means finished, not successful. The flag
    // is cleared first, so a slot already sees backfillRunning() as false.
    m_backfillRunning = false;
    emit backfillFinished();
}

// A shorter form of boot that leaves the queue limit, rescheduling, cleanup and backfill alone. If
// trackTasks throws, resuming is skipped as well.
QCoro::Task<> BackgroundDownloaderEngine::rehydrate() {
    const LifeWatch alive = m_life.watch();
    try {
        co_await m_component.trackTasks(false);
        if (!alive) co_return;
        co_await m_component.resumeFromBackground();
        if (!alive) co_return;
    } catch (...) {
    }
}

} // namespace vel
