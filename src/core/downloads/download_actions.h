#pragma once
// Resolving catalog items to download sources and handing them to the store,
// one at a time or as a batch (a season, an album).

#include "core/downloads/download_store.h"
#include "core/models/media_item.h"
#include "core/settings/settings_enums.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace vel {

class PlaybackService;
class SettingsService;

struct DownloadPlacement {
    std::optional<QString> seriesId;
    std::optional<int> seasonNumber;
    std::optional<int> episodeNumber;
};

// Shows the item resolving, runs `onVisible`, resolves its source and queues
// it (an empty address leaves it failed with "no download url"); true when an
// address was found. False at once, without `onVisible`, where a record that
// is queued, running, paused or done already stands for the item.
QCoro::Task<bool> resolveAndEnqueueDownload(DownloadStore &store, MediaItem item, StreamQuality quality,
                                            PlaybackService *service, SettingsService &settings,
                                            DownloadPlacement placement = {}, std::function<void()> onVisible = {});

using DownloadItemBuilder = std::function<DownloadItem(const MediaItem &item, std::int64_t expectedBytes)>;

// Resolves every item in turn and queues those with an address in one batch
// of the group; the number handed over.
QCoro::Task<int> resolveAndEnqueueBatch(DownloadStore &store, QList<MediaItem> items, std::optional<QString> groupId,
                                        DownloadItemBuilder build, StreamQuality quality, PlaybackService *service,
                                        SettingsService &settings, std::function<void()> onVisible = {});

} // namespace vel
