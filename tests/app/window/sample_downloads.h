#pragma once
// The device's two downloads the downloads window tests start from: a song
// and a film, fetched from the emulator's sample media.

#include "core/downloads/download_store.h"
#include "core/models/media_item.h"
#include "support/wait.h"

#include <QString>

#include <tuple>

namespace vel::test {

inline void enqueueSampleDownloads(DownloadStore &store, const QString &baseUrl) {
    for (const auto &[id, title, kind, media] :
         {std::tuple{QStringLiteral("sg1"), QStringLiteral("Afterglow"), MediaKind::Song, QStringLiteral("song1.m4a")},
          std::tuple{QStringLiteral("mv1"), QStringLiteral("Midnight Circuit"), MediaKind::Movie, QStringLiteral("film.mp4")}}) {
        DownloadItem item;
        item.id = item.mediaId = id;
        item.title = title;
        item.kind = kind;
        waitForOrThrow(store.enqueue(item, false, {}, baseUrl + QStringLiteral("/media/") + media));
    }
}

} // namespace vel::test
