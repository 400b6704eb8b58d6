/*
 * Rebuilds download items from the transfer component's task records, publishes the file paths of
 * finished tasks, and moves finished files into their shared storage folders. A restore decodes
 * each record's metadata to tell items from subtitle children, builds the items in batches, then
 * attaches each child's file to its parent by id. Record reading goes through a port of two
 * functions, so the coordinator itself holds no reference to the component. Work resumed after an
 * await may find its owner gone, so a life watch is taken before suspending and tested before
 * members are used again. The flat folder migration hands finished files one by one to the
 * category mover.
 */
#include "core/downloads/download_restoration.h"

#include "core/downloads/background_downloader_engine.h"
#include "core/utils/async.h"
#include "core/utils/json.h"
#include "core/utils/logging.h"

#include <QCoro/QCoroTask>
#include <QFileInfo>

#include <cmath>

namespace vel {

namespace {

// Several transfer states fold into one item state: a task waiting to retry shows as queued, and
// one the server did not find shows as failed, the same as any other failure.
DownloadItemStatus statusOfRecord(TransferStatus status) {
    switch (status) {
    case TransferStatus::queued: return DownloadItemStatus::queued;
    case TransferStatus::running: return DownloadItemStatus::downloading;
    case TransferStatus::complete: return DownloadItemStatus::done;
    case TransferStatus::notFound: return DownloadItemStatus::failed;
    case TransferStatus::failed: return DownloadItemStatus::failed;
    case TransferStatus::canceled: return DownloadItemStatus::canceled;
    case TransferStatus::waitingToRetry: return DownloadItemStatus::queued;
    case TransferStatus::paused: return DownloadItemStatus::paused;
    }
    // Reached only by a value outside the listed cases. The switch has no default, so a compiler
    // that warns about unhandled enumerators can point here when a state is added.
    return DownloadItemStatus::failed;
}

const QString kRestorePrefix = QStringLiteral("download restoration: ");

} // namespace

// Reads the id from its end, because the parent id may itself contain dots: "a.b.en.vtt" gives
// format "vtt", language "en" and parent "a.b". The format test is case-sensitive, and "en.vtt" is
// refused for having only two parts.
std::optional<SubtitleChildId> parseSubtitleChildTaskId(const QString &taskId) {
    QStringList parts = taskId.split(QLatin1Char('.'));
    if (parts.size() < 3) return std::nullopt;
    const QString format = parts.takeLast();
    if (format != QLatin1String("vtt") && format != QLatin1String("srt")) return std::nullopt;
    const QString language = parts.takeLast();
    if (language.isEmpty()) return std::nullopt;
    const QString parent = parts.join(QLatin1Char('.'));
    // An id such as ".en.vtt" does split into three parts, but the first is empty and could match
    // no parent.
    if (parent.isEmpty()) return std::nullopt;
    return SubtitleChildId{parent, language};
}

// The restore treats an empty result as "not an item record", so what comes back empty here
// decides how a record is classed. Valid JSON that is not an object also gives an empty map, but
// leaves `malformed` untouched; only a parse error fills it.
std::map<QString, QString> decodeTaskMetaData(const QString &text, QString *malformed) {
    std::map<QString, QString> out;
    if (text.isEmpty()) return out;
    // Depth-limited: a record nested deeper than any metadata we write is
    // malformed, never a reason to exhaust the stack at every start.
    Json value;
    try {
        value = json::parse(json::toStd(text));
    } catch (const JsonError &error) {
        if (malformed) *malformed = QString::fromUtf8(error.what());
        return out;
    }
    if (!value.is_object()) return out;
    for (const auto &[key, member] : value.items()) {
        // Strings are stored without their quotes and other values as their JSON text, so the
        // number 3 becomes "3" and true becomes "true".
        out.emplace(json::toQString(key), member.is_string() ? json::toQString(member.get<std::string>())
                                                             : json::toQString(member.dump()));
    }
    return out;
}

// Builds an item from the path alone and returns its metadata text. "Series/s1/e1.mp4" gives id,
// media id and title "e1", kind Series and series id "s1".
QString foundDownloadMetaData(const QString &relativePath) {
    const QStringList parts = relativePath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const QString name = parts.isEmpty() ? relativePath : parts.last();
    const QFileInfo file(name);
    DownloadItem item;
    // Only the last suffix is dropped, so "a.b.mp4" is named "a.b".
    item.id = item.mediaId = file.completeBaseName();
    item.title = file.completeBaseName();
    // A bare file name has no category folder; its single part is the name itself and must not be
    // read as one.
    const QString category = parts.size() > 1 ? parts.first() : QString();
    static const QStringList videos{QStringLiteral("mp4"), QStringLiteral("m4v"), QStringLiteral("mkv"),
                                    QStringLiteral("webm"), QStringLiteral("mov"), QStringLiteral("ts")};
    // The folder decides first, and the suffix counts only for a bare name: "x.mp4" is a Movie,
    // while "Music/x.mp4" falls through to Song, as does any folder not named here.
    if (category == QLatin1String("Movies")) item.kind = MediaKind::Movie;
    else if (category == QLatin1String("Series")) item.kind = MediaKind::Series;
    else if (category == QLatin1String("Podcasts")) item.kind = MediaKind::Podcast;
    else if (category.isEmpty() && videos.contains(file.suffix().toLower())) item.kind = MediaKind::Movie;
    else item.kind = MediaKind::Song;
    // Three parts mean a folder lies between category and file. This is taken whatever the
    // category is.
    if (parts.size() > 2) item.seriesId = parts.at(1);
    return item.metaDataText();
}

// Both functions capture the component by reference, so it must outlive the port and any
// coordinator holding it.
DownloadRestorationCoordinator::Port DownloadRestorationCoordinator::portOver(TransferService &component) {
    return {.allRecords = [&component] { return component.allRecords(downloadTaskGroup()); },
            .filePathOf = [&component](QString taskId) -> QCoro::Task<std::optional<QString>> {
                const std::optional<TransferRecord> record = co_await component.recordForId(taskId);
                std::optional<QString> path;
                if (record) path = record->filePath;
                co_return path;
            }};
}

// Only a complete record is looked up; the rest have no finished file. A lookup that throws counts
// as no path, so one bad record cannot end the batch it belongs to.
QCoro::Task<std::optional<QString>> DownloadRestorationCoordinator::resolveFilePath(TransferRecord record) {
    const LifeWatch alive = m_life.watch();
    std::optional<QString> path;
    if (record.status != TransferStatus::complete) co_return path;
    try {
        path = co_await m_port.filePathOf(record.task.taskId);
        if (!alive) co_return std::optional<QString>{};
    } catch (...) {
        path.reset();
    }
    co_return path;
}

// The result has one entry per record in the same order, with an empty one where no path was
// found; both callers pair paths and records by index. With batches of 20, 45 records run as 20,
// 20 and 5.
QCoro::Task<QList<std::optional<QString>>>
DownloadRestorationCoordinator::resolveFilePaths(QList<TransferRecord> records) {
    QList<std::optional<QString>> out;
    out.reserve(records.size());
    for (qsizetype start = 0; start < records.size(); start += kBatchSize) {
        // The lookups of one run proceed together on the worker; the runs
        // follow each other so the loop stays responsive.
        std::vector<QCoro::Task<std::optional<QString>>> run;
        for (qsizetype i = start; i < std::min(records.size(), start + kBatchSize); ++i) {
            // A QCoro task starts when it is created, so filling the vector sets the whole run
            // going before the first await below.
            run.push_back(resolveFilePath(records.at(i)));
        }
        // Awaiting in creation order keeps the output aligned with the records, whichever lookup
        // finishes first.
        for (auto &task : run) out.append(co_await std::move(task));
    }
    co_return out;
}

QCoro::Task<DownloadItem> DownloadRestorationCoordinator::itemFromRecord(TransferRecord record) {
    const LifeWatch alive = m_life.watch();
    // An expected size below 1 means the size is unknown, and is stored as 0.
    const std::int64_t total = record.expectedFileSize >= 1 ? record.expectedFileSize : 0;
    std::int64_t received = 0;
    // Progress is a fraction of the total, so 0.25 of 1000 bytes gives 250 received. Without a
    // known total, or with a NaN or negative progress, the count stays 0; rounding NaN to an
    // integer would give an unspecified value.
    if (total > 0 && !std::isnan(record.progress) && record.progress >= 0) {
        received = std::llround(record.progress * double(total));
    }
    const std::optional<QString> path = co_await resolveFilePath(record);
    if (!alive) co_return DownloadItem{};
    const QString id = record.task.taskId;
    DownloadItem item = DownloadItem::fromMetaData(id, id, decodeTaskMetaData(record.task.metaData),
                                                   statusOfRecord(record.status), received, total, path);
    co_return item;
}

// Works in two passes, items first and subtitle children second, because a child can only be
// attached to a parent that is already in the list. If the records cannot be read at all, the
// result is empty and nothing is thrown.
QCoro::Task<RestoredDownloads> DownloadRestorationCoordinator::restoredItems() {
    const LifeWatch alive = m_life.watch();
    RestoredDownloads out;
    QList<TransferRecord> records;
    try {
        records = co_await m_port.allRecords();
        if (!alive) co_return RestoredDownloads{};
    } catch (...) {
        printWithPrefix(kRestorePrefix, QStringLiteral("task records unreadable: ")
                                            + describeException(std::current_exception()));
        co_return out;
    }
    QList<TransferRecord> itemRecords;
    QList<std::pair<TransferRecord, SubtitleChildId>> children;
    for (const auto &record : records) {
        QString malformed;
        // Metadata outranks the shape of the id: a record with readable metadata is an item even
        // if its id ends like a subtitle's. A record whose metadata is broken can still count as a
        // child by its id, so the line about malformed text is printed only when neither reading
        // works.
        if (!decodeTaskMetaData(record.task.metaData, &malformed).empty()) {
            itemRecords.append(record);
        } else if (const auto child = parseSubtitleChildTaskId(record.task.taskId)) {
            children.append({record, *child});
        } else if (!malformed.isEmpty()) {
            printWithPrefix(kRestorePrefix, QStringLiteral("skipped unreadable record ") + record.task.taskId
                                                + QStringLiteral(": ") + malformed);
        }
    }
    QList<DownloadItem> items;
    for (qsizetype start = 0; start < itemRecords.size(); start += kBatchSize) {
        std::vector<std::pair<QString, QCoro::Task<DownloadItem>>> run;
        for (qsizetype i = start; i < std::min(itemRecords.size(), start + kBatchSize); ++i) {
            // The id travels beside its task because a task that throws yields no item to take the
            // id from for the printed line.
            run.emplace_back(itemRecords.at(i).task.taskId, itemFromRecord(itemRecords.at(i)));
        }
        for (auto &[id, task] : run) {
            try {
                items.append(co_await std::move(task));
            } catch (...) {
                printWithPrefix(kRestorePrefix, QStringLiteral("skipped unreadable record ") + id + QStringLiteral(": ")
                                                    + describeException(std::current_exception()));
            }
        }
    }
    QList<TransferRecord> childRecords;
    for (const auto &[record, child] : children) childRecords.append(record);
    const QList<std::optional<QString>> childPaths = co_await resolveFilePaths(childRecords);
    if (!alive) co_return RestoredDownloads{};
    for (qsizetype i = 0; i < children.size(); ++i) {
        const auto &[record, child] = children.at(i);
        const auto parent = std::find_if(items.begin(), items.end(),
                                         [&](const DownloadItem &item) { return item.id == child.parentId; });
        // A child whose parent was not restored has nothing to hang on and is left out, also from
        // the pending list.
        if (parent == items.end()) continue;
        const std::optional<QString> &path = childPaths.at(i);
        // An unfinished child, or a finished one whose file cannot be located, is reported as
        // pending so that its language and parent stay known to the caller.
        if (record.status != TransferStatus::complete || !path) {
            out.pendingSubtitleChildren.append({child.language, child.parentId, record.task.taskId});
            continue;
        }
        auto paths = parent->subtitlePaths;
        const auto existing = std::find_if(paths.begin(), paths.end(),
                                           [&](const auto &entry) { return entry.first == child.language; });
        // A language appears once per item: a later record for the same language replaces the
        // earlier path.
        if (existing != paths.end()) existing->second = *path;
        else paths.append({child.language, *path});
        *parent = parent->copyWith({.subtitlePaths = paths});
    }
    out.items = items;
    co_return out;
}

// Resolves the paths of all complete records first and then publishes, so events go out in record
// order. It changes no item itself; whoever receives the events applies the paths.
QCoro::Task<> DownloadRestorationCoordinator::backfillCompletedFilePaths() {
    const LifeWatch alive = m_life.watch();
    try {
        QList<TransferRecord> complete;
        for (const auto &record : co_await m_port.allRecords()) {
            if (record.status == TransferStatus::complete) complete.append(record);
        }
        // The loop above touches only locals, so testing the watch after it is early enough; the
        // next call needs the object.
        if (!alive) co_return;
        const QList<std::optional<QString>> paths = co_await resolveFilePaths(complete);
        if (!alive) co_return;
        for (qsizetype i = 0; i < complete.size(); ++i) {
            // A completion without a path would have nothing to refill, so that record is passed
            // over.
            if (!paths.at(i)) continue;
            m_publish({complete.at(i).task.taskId, EngineTaskStatus::complete, std::nullopt, false, paths.at(i)});
        }
    } catch (...) {
        // The next start tries again.
    }
}

// Asks the engine to move the file, then records the new path on the item. An empty answer from
// the engine leaves the item as it is.
QCoro::Task<> DownloadCategoryMover::moveIfNeeded(DownloadItem item) {
    try {
        const QString folder = sharedStorageSubdirectoryFor(item);
        const LifeWatch alive = m_life.watch();
        const std::optional<QString> moved = co_await m_engine.moveToSharedStorage(item.id, folder);
        if (!alive || !moved) co_return;
        // The item is read again because it may have been changed or removed during the move.
        // Copying from the older `item` would overwrite such changes, and putting it would bring a
        // removed item back.
        const DownloadItemPtr current = m_hooks.item(item.id);
        if (!current) co_return;
        // An unchanged path needs no write and no publish.
        if (current->filePath == moved) co_return;
        m_hooks.put(current->copyWith({.filePath = *moved}));
        m_hooks.publish();
    } catch (...) {
        printWithPrefix(QStringLiteral("download category move failed: "),
                        item.id + QStringLiteral(": ") + describeException(std::current_exception()));
    }
}

// The separators on both sides make this match a whole folder name: "/x/vel_downloads/a.mp4"
// counts, "/x/my_vel_downloads/a.mp4" does not.
bool FlatDirectoryMigration::liesInFlatFolder(const QString &path) {
    return path.contains(QLatin1String("/vel_downloads/")) || path.contains(QLatin1String("\\vel_downloads\\"));
}

QCoro::Task<> FlatDirectoryMigration::run(QList<DownloadItemPtr> items, DownloadCategoryMover &mover) {
    // Started and not awaited: the store that owns the mover may go while
    // the files are still being moved.
    const LifeWatch alive = mover.watch();
    for (const auto &item : items) {
        // Only a finished download moves: a file that failed its check stays
        // out of the person's folders until a new download of it finishes.
        if (!item || item->status != DownloadItemStatus::done || !item->filePath || !liesInFlatFolder(*item->filePath))
            continue;
        // Each move is awaited before the next starts. The mover catches its own failures, so one
        // file that cannot be moved does not stop the rest.
        co_await mover.moveIfNeeded(*item);
        // `mover` is only a reference, so it must not be used for the next item once its watch
        // reads gone.
        if (!alive) co_return;
    }
}

} // namespace vel
