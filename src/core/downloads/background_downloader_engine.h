#pragma once
// The download engine over the background transfer component: builds its
// tasks, answers the store's commands and turns the component's updates into
// engine events. No operation throws; each answers false or nothing instead.

#include "core/downloads/download_engine.h"
#include "core/downloads/transfer/transfer_service.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include "core/utils/lifetime.h"

namespace vel {

// The group and folder every task of the store lies in.
inline QString downloadTaskGroup() { return QStringLiteral("vel_downloads"); }

class PluginTaskUpdateMapper {
public:
    struct Hooks {
        // The finished file of a task, or nothing.
        std::function<QCoro::Task<std::optional<QString>>(QString taskId)> filePathOf;
        std::function<void(const EngineStatusEvent &)> status;
        std::function<void(const EngineProgressEvent &)> progress;
    };
    explicit PluginTaskUpdateMapper(Hooks hooks) : m_hooks(std::move(hooks)) {}

    void onPluginUpdate(const TransferUpdate &update);

private:
    QCoro::Task<> emitComplete(QString taskId);
    Hooks m_hooks;
};

class BackgroundDownloaderEngine final : public DownloadEngine {
    Q_OBJECT
public:
    using Restoration = std::function<QCoro::Task<RestoredDownloads>()>;

    // `restoration` rebuilds the items of the task database; none: nothing
    // is restored.
    explicit BackgroundDownloaderEngine(TransferService &component, Restoration restoration = {},
                                        QObject *parent = nullptr);

    QCoro::Task<bool> enqueue(EngineDownloadRequest request) override;
    QCoro::Task<bool> cancel(QString taskId) override;
    QCoro::Task<bool> pause(QString taskId) override;
    QCoro::Task<bool> resume(QString taskId) override;
    QCoro::Task<> deleteFile(QString taskId) override;
    QCoro::Task<std::optional<std::int64_t>> statFile(QString taskId) override;
    QCoro::Task<QString> transportFor(QString taskId) override;
    QCoro::Task<> updateMetaData(QString taskId, QString metaData) override;
    QCoro::Task<> rejectFile(QString taskId, QString metaData) override;
    QCoro::Task<std::optional<QString>> moveToSharedStorage(QString taskId, QString subdirectory) override;
    QCoro::Task<RestoredDownloads> restoredItems() override;
    QCoro::Task<std::optional<QString>> fileSha256(QString taskId) override;
    bool canWrite() const override;

    void setRestoration(Restoration restoration) { m_restoration = std::move(restoration); }
    // The file-path backfill that boot starts last and does not await.
    void setBackfill(std::function<QCoro::Task<>()> backfill) { m_backfill = std::move(backfill); }
    bool backfillRunning() const { return m_backfillRunning; }

    QCoro::Task<> boot(int maxConcurrent);
    QCoro::Task<> rehydrate();

    TransferService &component() const { return m_component; }

signals:
    void backfillFinished();

private:
    QCoro::Task<> runBackfill();

    QCoro::Task<std::optional<QString>> filePathOf(QString taskId);

    TransferService &m_component;
    Restoration m_restoration;
    std::function<QCoro::Task<>()> m_backfill;
    bool m_backfillRunning = false;
    PluginTaskUpdateMapper m_mapper;
    LifeToken m_life;
};

} // namespace vel
