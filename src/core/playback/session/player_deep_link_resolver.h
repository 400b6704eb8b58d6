#pragma once
// Turns the item id and kind of a player location back into an item: from the
// items already seen, then the sample catalog, then the detail source.

#include "core/models/media_item.h"
#include "core/utils/clock.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace vel {

class MediaItemRegistry;
class PlayerOverlayController;

class PlayerDeepLinkResolver {
public:
    using Fetch = std::function<QCoro::Task<std::optional<MediaItem>>(QString id)>;

    // The detail source by kind: the track item of a track bundle, the film
    // item, the podcast item of a podcast bundle.
    struct DetailFetchers {
        Fetch song;
        Fetch movie;
        Fetch podcast;
    };

    struct Dependencies {
        const MediaItemRegistry *registry = nullptr; // null: the process-wide one
        std::function<std::optional<MediaItem>(const QString &id)> catalogById; // empty: the sample catalog
        // Empty: the built-in sample details, each after 250 ms on `scheduler`.
        std::optional<DetailFetchers> details;
        Scheduler *scheduler = nullptr; // null: the system scheduler
    };

    PlayerDeepLinkResolver();
    explicit PlayerDeepLinkResolver(Dependencies deps);

    // Failures of the detail source reach the caller.
    QCoro::Task<std::optional<MediaItem>> resolve(QString id, std::optional<QString> kind);

    // The built-in details: the sample item of the id when it is of the kind
    // asked, after `delay`.
    static DetailFetchers sampleDetails(Scheduler &scheduler, Millis delay = Millis(250));

private:
    Dependencies m_deps;
    DetailFetchers m_details;
};

// Whether a location's item may play: none when it may, else the message
// that says why not.
using PlayerDeepLinkAdmission = std::function<QCoro::Task<std::optional<QString>>(MediaItem item)>;

struct PlayerDeepLinkOutcome {
    bool opened = false;
    // Set when the item resolved but was refused; empty when nothing resolved.
    QString refusal;
};

// Opens the overlay on the item a player location names, through the
// controller's play and therefore its maturity check; `startSeconds` is the
// raw "t" value. An item that `admit` refuses neither plays nor opens the
// player: otherwise the player would open on whatever was current before.
// Not opened: the caller shows the refusal (or, when nothing resolved, that
// the title has no stream) and removes the player keys.
QCoro::Task<PlayerDeepLinkOutcome> openPlayerDeepLink(PlayerDeepLinkResolver &resolver,
                                                      PlayerOverlayController &overlay, QString id,
                                                      std::optional<QString> kind, std::optional<QString> startSeconds,
                                                      PlayerDeepLinkAdmission admit = {});

} // namespace vel
