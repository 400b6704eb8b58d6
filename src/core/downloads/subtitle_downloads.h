#pragma once
// Subtitle files of a download: one child transfer per language beside the
// parent's own task, whose finished path lands in the parent's subtitlePaths.

#include "core/downloads/download_engine.h"
#include "core/downloads/download_item.h"
#include "core/downloads/download_source.h"
#include "core/utils/lifetime.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace vel {

struct SubtitleBundle {
    QList<SubtitleTrack> tracks;
    // Language to child task id, in the order of `tracks`.
    QList<std::pair<QString, QString>> childIds;
};

struct SubtitleBundler {
    // One track per language, a later "vtt" replacing an earlier other format.
    static SubtitleBundle plan(const QList<SubtitleTrack> &tracks, const QString &parentId);
    static QString childId(const QString &parentId, const SubtitleTrack &track) {
        return parentId + QLatin1Char('.') + track.language + QLatin1Char('.') + track.format;
    }
};

class SubtitleChildCoordinator {
public:
    struct Child {
        QString language;
        QString localPath;
        QString parentId;
    };

    SubtitleChildCoordinator(DownloadEngine &engine, DownloadStoreHooks hooks)
        : m_engine(engine), m_hooks(std::move(hooks)) {}

    QCoro::Task<> enqueueChildren(DownloadItem parent, QList<SubtitleTrack> tracks, std::optional<QString> groupId,
                                  bool requiresWiFi);
    bool handleStatus(const QString &taskId, EngineTaskStatus status, const std::optional<QString> &filePath);
    QCoro::Task<> removeChildrenOf(DownloadItem parent);
    void registerRestored(const PendingSubtitleChild &child);

    bool isChild(const QString &taskId) const { return m_children.contains(taskId); }

private:
    DownloadEngine &m_engine;
    DownloadStoreHooks m_hooks;
    QHash<QString, Child> m_children;
    QList<QString> m_order;
    LifeToken m_life;
};

} // namespace vel
