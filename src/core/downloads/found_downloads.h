#pragma once
// A download listed again from its file alone, after the record that named
// it was lost, knows nothing of its item but the file's name. The app fills
// in what it knows of the item: the title, the artist and the art.

#include "core/downloads/download_store.h"
#include "core/models/media_item.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace vel {

// Whether the record knows no more of its item than the name of its file:
// the title is the id, with no artist and no art.
bool knowsOnlyItsFile(const DownloadItem &item);

// What the app knows of the item of such a record; none when it knows nothing.
using FoundDownloadLookup = std::function<QCoro::Task<std::optional<MediaItem>>(DownloadItem found)>;

// Looks up each such record of the store in turn and describes it with what
// the lookup found; the number described. A lookup that fails leaves its
// record as it was.
QCoro::Task<int> describeFoundDownloads(DownloadStore &store, FoundDownloadLookup lookup);

} // namespace vel
