/*
 * Turns a download's subtitle tracks into child transfers and ties their results back to the
 * parent item. The plan settles one track and one task id per language; enqueueing registers each
 * id and hands it to the engine, and a later status is matched against that registry to write the
 * finished path into the parent through the store hooks. The registry is a hash by task id beside
 * a list that keeps the order, and the two must change together. After a restart, children have to
 * be registered again before their statuses can be matched.
 */
#include "core/downloads/subtitle_downloads.h"

#include <QUrl>

namespace vel {

namespace {

bool isWebAddress(const QString &url) {
    const QUrl parsed(url.trimmed(), QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    return parsed.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
           && !parsed.host().isEmpty();
}

// The text after the last separator; desktop paths may use either.
QString subtitleFileName(const QString &path) {
    // With no separator both searches give -1, so the whole text is the name.
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

} // namespace

SubtitleBundle SubtitleBundler::plan(const QList<SubtitleTrack> &tracks, const QString &parentId) {
    SubtitleBundle bundle;
    for (const auto &track : tracks) {
        const auto kept = std::find_if(bundle.tracks.begin(), bundle.tracks.end(),
                                       [&](const SubtitleTrack &t) { return t.language == track.language; });
        // A replacement takes the earlier track's place, so languages keep the order in which they
        // first appear: en/srt, fa/vtt, en/vtt gives en/vtt, fa/vtt.
        if (kept == bundle.tracks.end()) {
            bundle.tracks.append(track);
        } else if (track.format == QLatin1String("vtt") && kept->format != QLatin1String("vtt")) {
            *kept = track;
        }
    }
    // The ids wait until the tracks are settled, because the format is part of the id.
    for (const auto &track : bundle.tracks) bundle.childIds.append({track.language, childId(parentId, track)});
    return bundle;
}

QCoro::Task<> SubtitleChildCoordinator::enqueueChildren(DownloadItem parent, QList<SubtitleTrack> tracks,
                                                        std::optional<QString> groupId, bool requiresWiFi) {
    const SubtitleBundle bundle = SubtitleBundler::plan(tracks, parent.id);
    const LifeWatch alive = m_life.watch();
    for (qsizetype i = 0; i < bundle.tracks.size(); ++i) {
        const SubtitleTrack &track = bundle.tracks.at(i);
        // Only web addresses reach the transfer component.
        if (!isWebAddress(track.url)) continue;
        const QString id = bundle.childIds.at(i).second;
        if (!m_children.contains(id)) m_order.append(id);
        // Registered before the engine is asked, so a status that arrives during the wait is
        // recognised. The id also fills localPath, the fallback for a completion that brings no
        // path.
        m_children.insert(id, Child{track.language, id, parent.id});
        const EngineDownloadRequest request{.taskId = id,
                                            .url = track.url,
                                            .filename = downloadFilename(id, QString()),
                                            .metaData = std::nullopt,
                                            .groupId = groupId,
                                            .requiresWiFi = requiresWiFi,
                                            .priority = 5};
        (void)co_await m_engine.enqueue(request);
        // The coordinator may be gone after the wait, and the next round would touch its members.
        if (!alive) co_return;
    }
}

bool SubtitleChildCoordinator::handleStatus(const QString &taskId, EngineTaskStatus status,
                                            const std::optional<QString> &filePath) {
    const auto child = m_children.constFind(taskId);
    if (child == m_children.constEnd()) return false;
    // True means that the id is a child's, not that something was stored: other statuses, and a
    // parent no longer in the store, are claimed without any change.
    if (status != EngineTaskStatus::complete) return true;
    const DownloadItemPtr parent = m_hooks.item(child->parentId);
    if (!parent) return true;
    auto paths = parent->subtitlePaths;
    const QString path = filePath.value_or(child->localPath);
    const auto existing = std::find_if(paths.begin(), paths.end(),
                                       [&](const auto &entry) { return entry.first == child->language; });
    // A repeated completion replaces the language's path, so each language is added once.
    if (existing != paths.end()) existing->second = path;
    else paths.append({child->language, path});
    m_hooks.put(parent->copyWith({.subtitlePaths = paths}));
    m_hooks.publish();
    return true;
}

QCoro::Task<> SubtitleChildCoordinator::removeChildrenOf(DownloadItem parent) {
    QStringList collected;
    for (const auto &id : std::as_const(m_order)) {
        if (m_children.value(id).parentId == parent.id) collected.append(id);
    }
    // Unregistered before the first wait, so a completion that arrives during the cancels finds no
    // child and cannot put a path back into the parent.
    for (const auto &id : collected) {
        m_children.remove(id);
        m_order.removeOne(id);
    }
    // Finished files whose child is no longer registered (after a restart):
    // found by the task id the language names, else by the recorded name.
    QStringList orphans;
    for (const auto &[language, path] : parent.subtitlePaths) {
        const QString name = subtitleFileName(path);
        if (name.isEmpty()) continue;
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        const QString format = dot >= 0 ? name.mid(dot + 1) : QString();
        const QString byId = parent.id + QLatin1Char('.') + language + QLatin1Char('.') + format;
        const bool known = format == QLatin1String("vtt") || format == QLatin1String("srt");
        // For parent m1 and language en, /d/m1.en.vtt gives m1.en.vtt both ways and is listed
        // once; /d/film.vtt gives m1.en.vtt and film.vtt. Any other extension leaves the name
        // alone.
        for (const QString &taskId : known ? QStringList{byId, name} : QStringList{name}) {
            if (collected.contains(taskId) || orphans.contains(taskId)) continue;
            orphans.append(taskId);
        }
    }
    // Only the engine is touched from here on; it outlives the store.
    for (const auto &id : collected) {
        (void)co_await m_engine.cancel(id);
        co_await m_engine.deleteFile(id);
    }
    for (const auto &id : orphans) co_await m_engine.deleteFile(id);
}

void SubtitleChildCoordinator::registerRestored(const PendingSubtitleChild &child) {
    // A child already registered keeps its entry and its place in the order.
    if (m_children.contains(child.taskId)) return;
    m_order.append(child.taskId);
    m_children.insert(child.taskId, Child{child.language, child.taskId, child.parentId});
}

} // namespace vel
