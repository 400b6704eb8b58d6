#pragma once
// The wiring point through which start-up configures playback before the
// controller exists: which engine, the maturity check, the catalog resolvers,
// the start loggers and the texts. The controller copies the check and the
// resolvers when it is built, so these must be set before its first use.

#include "playback_types.h"

#include "core/models/media_item.h"

#include <QHash>
#include <QList>
#include <QString>

#include <exception>
#include <functional>
#include <memory>

namespace vel {

class AppLocalizations;
class PlaybackEngine;

struct PlaybackDefaults {
    using MaturityCheck = std::function<bool(const MediaItem &)>;
    using CatalogItems = std::function<QList<MediaItem>()>;
    using CatalogById = std::function<QHash<QString, MediaItem>()>;
    using Localizations = std::function<std::shared_ptr<const AppLocalizations>()>;
    using TransitionFailureHook = std::function<void(std::exception_ptr)>;

    bool useRealEngine = false;
    // libmpv's audio output for the real engine; empty for its own choice
    // ("null" where a machine has no sound device, as under Xvfb).
    QString realEngineAudioOutput;
    // True when the active profile may not play the item; never throws.
    // Until start-up wires the profile's maturity cache nobody is known to
    // be an adult, so adult-only items stay blocked.
    MaturityCheck maturityCheck = [](const MediaItem &item) {
        return item.contentRating().has_value() && item.contentRating()->isAdultOnly();
    };
    std::function<void(const MediaItem &)> playStartLogger;
    std::function<void(const PlaybackStartSample &)> playbackStartedLogger;
    // The sample catalog until start-up hands over the item registry.
    CatalogItems catalogItems;
    CatalogById catalogById;
    // English until start-up wires the language setting.
    Localizations localizations;
    // Where an unexpected failure of a queued transition is reported besides
    // the log; the crash reporter's non-fatal path installs itself here.
    TransitionFailureHook transitionFailureHook;

    // A new libmpv engine when the real engine is selected, else a new
    // simulated one on the system scheduler.
    std::unique_ptr<PlaybackEngine> defaultEngine() const;
};

// The one instance, created on first use and never destroyed.
PlaybackDefaults &playbackDefaults();

void useRealPlaybackEngine();
void wireMaturityCheck(PlaybackDefaults::MaturityCheck check);
void wirePlaybackStartLogger(std::function<void(const MediaItem &)> logger);
void wirePlaybackStartedLogger(std::function<void(const PlaybackStartSample &)> logger);
void wireCatalogResolver(PlaybackDefaults::CatalogItems items, PlaybackDefaults::CatalogById byId);
void wirePlaybackLocalizations(PlaybackDefaults::Localizations provider);

} // namespace vel
