#pragma once
// Brings the downloads of earlier runs back from the transfer component's task
// database, refills finished paths at each start, and files finished
// downloads into the category folders of the user's downloads folder.

#include "core/downloads/download_engine.h"
#include "core/downloads/download_item.h"
#include "core/downloads/download_source.h"
#include "core/downloads/transfer/transfer_service.h"
#include "core/utils/lifetime.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <map>
#include <optional>

namespace vel {

// The id of a subtitle transfer beside its parent: "<parent>.<lang>.<vtt|srt>".
struct SubtitleChildId {
    QString parentId;
    QString language;
};
std::optional<SubtitleChildId> parseSubtitleChildTaskId(const QString &taskId);
// The task metadata as a map of texts; empty for empty, malformed or
// non-object text. `malformed`, when given, receives why malformed text was
// refused.
std::map<QString, QString> decodeTaskMetaData(const QString &text, QString *malformed = nullptr);
// The metadata text of a finished file found in a download folder when the
// task database that listed it was lost: what its place tells (the category
// folder, the series or podcast folder) and its name as the title.
// `relativePath` is relative to the folder it lies in ("Music/x.mp3",
// "Series/s1/e1.mp4", or a bare name in the task folder).
QString foundDownloadMetaData(const QString &relativePath);

class DownloadRestorationCoordinator {
public:
    // What the coordinator reads of the component.
    struct Port {
        std::function<QCoro::Task<QList<TransferRecord>>()> allRecords;
        // The finished file of a task; nothing when the lookup fails.
        std::function<QCoro::Task<std::optional<QString>>(QString taskId)> filePathOf;
    };
    DownloadRestorationCoordinator(Port port, std::function<void(const EngineStatusEvent &)> publish)
        : m_port(std::move(port)), m_publish(std::move(publish)) {}
    // Over the component's records of the downloads group.
    static Port portOver(TransferService &component);

    // A record that cannot be read is skipped with a printed line: one bad
    // record must not hide every other download.
    QCoro::Task<RestoredDownloads> restoredItems();
    QCoro::Task<DownloadItem> itemFromRecord(TransferRecord record);
    // Publishes a completion for every finished task, in record order.
    QCoro::Task<> backfillCompletedFilePaths();

    static constexpr int kBatchSize = 20;

private:
    QCoro::Task<QList<std::optional<QString>>> resolveFilePaths(QList<TransferRecord> records);
    QCoro::Task<std::optional<QString>> resolveFilePath(TransferRecord record);

    Port m_port;
    std::function<void(const EngineStatusEvent &)> m_publish;
    LifeToken m_life;
};

class DownloadCategoryMover {
public:
    DownloadCategoryMover(DownloadEngine &engine, DownloadStoreHooks hooks)
        : m_engine(engine), m_hooks(std::move(hooks)) {}

    // Never throws: a failure is printed and leaves the item and its file.
    QCoro::Task<> moveIfNeeded(DownloadItem item);
    // Reads gone once the mover (with its store) is.
    LifeWatch watch() const { return m_life.watch(); }

private:
    DownloadEngine &m_engine;
    DownloadStoreHooks m_hooks;
    LifeToken m_life;
};

struct FlatDirectoryMigration {
    // Whether the path lies in the single folder older versions kept every
    // file in (either separator counts).
    static bool liesInFlatFolder(const QString &path);
    static QCoro::Task<> run(QList<DownloadItemPtr> items, DownloadCategoryMover &mover);
};

} // namespace vel
