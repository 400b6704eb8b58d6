#pragma once
// The one entry every play action on catalog items goes through: the active
// profile's verdict on the item that plays first, an outside player when the
// play method says so (films and series), then the playback gate.

#include "core/models/media_item.h"
#include "core/playback/control/pending_play.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QStringList>

#include <optional>

namespace vel {

class PlaybackController;
class SettingsService;

struct ProfilePlayOptions {
    int startIndex = 0; // clamped to the list
    std::optional<Micros> startAt;
    bool shuffle = false;
    bool isTrailer = false;
    QStringList advisories;
    bool forcePlayMethodChoice = false;
    std::optional<PendingPlay> pendingPlay;
    PlaybackController *playback = nullptr; // null: the process-wide controller
    SettingsService *settings = nullptr;    // null: the process-wide settings
};

// Whether the full player may open at once on a tap, before the verdict: not
// for a film or series whose play method is not the built-in player (or must
// be chosen), trailers included.
bool opensPlayerOnTap(const MediaItem &item, const PlaybackController &playback, const SettingsService &settings,
                      bool forcePlayMethodChoice = false, bool isTrailer = false);

QCoro::Task<> playGatedForProfile(PlayGateContext context, QList<MediaItem> items, ProfilePlayOptions options = {});

} // namespace vel
