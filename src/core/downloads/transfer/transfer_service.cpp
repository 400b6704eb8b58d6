#include "core/downloads/transfer/transfer_service.h"

#include "core/downloads/transfer/transfer_worker.h"
#include "core/sync/connectivity.h"
#include "core/utils/clock.h"
#include "core/utils/logging.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace vel {

template<typename T>
void TransferService::WorkerCall<T>::await_suspend(std::coroutine_handle<> handle) {
    TransferService *owner = service.data();
    if (!owner || !owner->m_worker) {
        error = std::make_exception_ptr(std::runtime_error("transfer service stopped"));
        QMetaObject::invokeMethod(QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
        return;
    }
    TransferWorker *worker = owner->m_worker;
    QMetaObject::invokeMethod(
        worker,
        [this, handle, worker] {
            try {
                result = call(*worker);
            } catch (...) {
                error = std::current_exception();
            }
            // Resumed from the application, not the service: a call the
            // service's destructor lets finish still wakes its caller, who
            // finds the service gone by its own guard.
            QMetaObject::invokeMethod(QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

TransferService::TransferService(Options options, QObject *parent) : QObject(parent), m_options(std::move(options)) {
    qRegisterMetaType<vel::TransferUpdate>();
    m_thread.setObjectName(QStringLiteral("vel-transfers"));
    m_worker = new TransferWorker(m_options);
    m_worker->moveToThread(&m_thread);
    // Deleted on its own thread as that thread ends, by a direct call: a
    // deleteLater posted there is dropped once the application object is gone,
    // which is when the process-wide store's service ends, and the worker, its
    // task database and its transfers would be left behind.
    connect(&m_thread, &QThread::finished, &m_thread, [worker = m_worker] { delete worker; }, Qt::DirectConnection);
    connect(m_worker, &TransferWorker::update, this, &TransferService::update, Qt::QueuedConnection);
    connect(m_worker, &TransferWorker::retryDelay, this, &TransferService::scheduleRetry, Qt::QueuedConnection);
    connect(m_worker, &TransferWorker::stallCheckDelay, this, &TransferService::scheduleStallCheck, Qt::QueuedConnection);
    m_thread.start();
    // The flag is written before any answer of the worker reaches this
    // thread, so whoever lists the tasks already knows whether they can be
    // changed.
    QMetaObject::invokeMethod(m_worker, [worker = m_worker, readOnly = &m_readOnly] {
        if (!worker->open()) printWithPrefix(QStringLiteral("[transfers] "), QStringLiteral("the task database cannot be opened"));
        readOnly->store(worker->readOnly());
    }, Qt::QueuedConnection);
    if (m_options.networkType) {
        connect(m_options.networkType, &NetworkTypeSignal::changed, this, &TransferService::forwardNetworkType);
        forwardNetworkType();
    }
}

TransferService::~TransferService() {
    // Calls already posted to the worker run before it stops, so none of
    // their callers is left waiting on an answer that never comes.
    if (m_worker && m_thread.isRunning())
        QMetaObject::invokeMethod(m_worker, [] {}, Qt::BlockingQueuedConnection);
    // The worker is deleted on its own thread, which closes the database there.
    m_thread.quit();
    m_thread.wait();
    m_worker = nullptr;
}

void TransferService::scheduleRetry(const QString &taskId, quint64 token, qint64 delayMs) {
    if (!m_options.scheduler) return;
    QPointer<TransferService> guard = this;
    m_options.scheduler->singleShot(Millis(delayMs), [guard, taskId, token] {
        if (!guard || !guard->m_worker) return;
        // Posted to the worker itself: dropped if the worker is gone first.
        TransferWorker *worker = guard->m_worker;
        QMetaObject::invokeMethod(worker, [worker, taskId, token] { worker->onRetryDue(taskId, token); },
                                  Qt::QueuedConnection);
    });
}

void TransferService::scheduleStallCheck(const QString &taskId, quint64 token, qint64 delayMs) {
    if (!m_options.scheduler) return;
    m_stallTimers.take(taskId).cancel();
    if (delayMs < 0) return;
    QPointer<TransferService> guard = this;
    m_stallTimers.insert(taskId, m_options.scheduler->singleShot(Millis(delayMs), [guard, taskId, token] {
        if (!guard || !guard->m_worker) return;
        guard->m_stallTimers.remove(taskId);
        TransferWorker *worker = guard->m_worker;
        QMetaObject::invokeMethod(worker, [worker, taskId, token] { worker->onStallCheck(taskId, token); },
                                  Qt::QueuedConnection);
    }));
}

void TransferService::forwardNetworkType() {
    // Unknown never blocks: only a known network other than Wi-Fi or Ethernet does.
    const bool blocked = m_options.networkType && m_options.networkType->onWifi() == false;
    QMetaObject::invokeMethod(m_worker, [worker = m_worker, blocked] { worker->setWifiBlocked(blocked); },
                              Qt::QueuedConnection);
}

// A database open for reading only (a data folder that cannot be written)
// lists and plays what it holds; every call that would change a record or a
// file answers as refused, and nothing is started.
QCoro::Task<> TransferService::configureHoldingQueue(int maxConcurrent) {
    std::function<bool(TransferWorker &)> call = [maxConcurrent](TransferWorker &w) { w.setMaxConcurrent(maxConcurrent); return true; };
    auto awaiter = onWorker<bool>(std::move(call));
    (void)co_await awaiter;
}
QCoro::Task<> TransferService::trackTasks(bool markComplete) {
    std::function<bool(TransferWorker &)> call = [markComplete](TransferWorker &w) {
        if (!w.readOnly()) w.trackTasks(markComplete);
        return true;
    };
    auto awaiter = onWorker<bool>(std::move(call));
    (void)co_await awaiter;
}
QCoro::Task<> TransferService::resumeFromBackground() {
    std::function<bool(TransferWorker &)> call = [](TransferWorker &w) { w.resumeFromBackground(); return true; };
    auto awaiter = onWorker<bool>(std::move(call));
    (void)co_await awaiter;
}
QCoro::Task<> TransferService::rescheduleKilledTasks() {
    std::function<bool(TransferWorker &)> call = [](TransferWorker &w) {
        if (!w.readOnly()) w.rescheduleKilledTasks();
        return true;
    };
    auto awaiter = onWorker<bool>(std::move(call));
    (void)co_await awaiter;
}
QCoro::Task<> TransferService::cleanUpDatabase(int maxAgeDays, int maxRecords) {
    std::function<bool(TransferWorker &)> call = [=](TransferWorker &w) {
        if (!w.readOnly()) w.cleanUp(maxAgeDays, maxRecords);
        return true;
    };
    auto awaiter = onWorker<bool>(std::move(call));
    (void)co_await awaiter;
}
QCoro::Task<QList<TransferRecord>> TransferService::allRecords(QString group) {
    std::function<QList<TransferRecord>(TransferWorker &)> call = [group](TransferWorker &w) { return w.allRecords(group); };
    auto awaiter = onWorker<QList<TransferRecord>>(std::move(call));
    QList<TransferRecord> out = co_await awaiter;
    co_return out;
}
QCoro::Task<std::optional<TransferRecord>> TransferService::recordForId(QString taskId) {
    std::function<std::optional<TransferRecord>(TransferWorker &)> call = [taskId](TransferWorker &w) { return w.recordForId(taskId); };
    auto awaiter = onWorker<std::optional<TransferRecord>>(std::move(call));
    std::optional<TransferRecord> out = co_await awaiter;
    co_return out;
}
QCoro::Task<bool> TransferService::enqueueTask(std::shared_ptr<const TransferTask> task) {
    std::function<bool(TransferWorker &)> call = [task](TransferWorker &w) { return !w.readOnly() && w.enqueue(*task); };
    auto awaiter = onWorker<bool>(std::move(call));
    const bool ok = co_await awaiter;
    co_return ok;
}
QCoro::Task<bool> TransferService::cancel(QString taskId) {
    std::function<bool(TransferWorker &)> call = [taskId](TransferWorker &w) { return !w.readOnly() && w.cancel(taskId); };
    auto awaiter = onWorker<bool>(std::move(call));
    const bool ok = co_await awaiter;
    co_return ok;
}
QCoro::Task<bool> TransferService::pause(QString taskId) {
    std::function<bool(TransferWorker &)> call = [taskId](TransferWorker &w) { return !w.readOnly() && w.pause(taskId); };
    auto awaiter = onWorker<bool>(std::move(call));
    const bool ok = co_await awaiter;
    co_return ok;
}
QCoro::Task<bool> TransferService::resume(QString taskId) {
    std::function<bool(TransferWorker &)> call = [taskId](TransferWorker &w) { return !w.readOnly() && w.resume(taskId); };
    auto awaiter = onWorker<bool>(std::move(call));
    const bool ok = co_await awaiter;
    co_return ok;
}
QCoro::Task<> TransferService::deleteRecord(QString taskId) {
    std::function<bool(TransferWorker &)> call = [taskId](TransferWorker &w) {
        if (!w.readOnly()) w.deleteRecord(taskId);
        return true;
    };
    auto awaiter = onWorker<bool>(std::move(call));
    (void)co_await awaiter;
}
QCoro::Task<> TransferService::updateMetaData(QString taskId, QString metaData) {
    std::function<bool(TransferWorker &)> call = [=](TransferWorker &w) {
        if (!w.readOnly()) w.updateMetaData(taskId, metaData);
        return true;
    };
    auto awaiter = onWorker<bool>(std::move(call));
    (void)co_await awaiter;
}
QCoro::Task<bool> TransferService::rejectFile(QString taskId, QString metaData) {
    std::function<bool(TransferWorker &)> call = [=](TransferWorker &w) {
        return !w.readOnly() && w.rejectFile(taskId, metaData);
    };
    auto awaiter = onWorker<bool>(std::move(call));
    const bool out = co_await awaiter;
    co_return out;
}
QCoro::Task<std::optional<QString>> TransferService::moveToSharedStorage(QString taskId, QString subdirectory) {
    std::function<std::optional<QString>(TransferWorker &)> call = [=](TransferWorker &w) {
        return w.readOnly() ? std::nullopt : w.moveToSharedStorage(taskId, subdirectory);
    };
    auto awaiter = onWorker<std::optional<QString>>(std::move(call));
    std::optional<QString> out = co_await awaiter;
    co_return out;
}
QCoro::Task<std::optional<QString>> TransferService::fileSha256(QString taskId) {
    std::function<std::optional<QString>(TransferWorker &)> call = [taskId](TransferWorker &w) { return w.fileSha256(taskId); };
    auto awaiter = onWorker<std::optional<QString>>(std::move(call));
    std::optional<QString> out = co_await awaiter;
    co_return out;
}
QCoro::Task<bool> TransferService::isActive(QString taskId) {
    std::function<bool(TransferWorker &)> call = [taskId](TransferWorker &w) { return w.isActive(taskId); };
    auto awaiter = onWorker<bool>(std::move(call));
    const bool out = co_await awaiter;
    co_return out;
}

} // namespace vel
