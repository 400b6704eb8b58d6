/*
 * Holds the start-up configuration of playback in one shared object and builds engines from it.
 * The first access fills in the demo catalog and English texts; the wiring functions then
 * overwrite single fields, the last call winning. Nothing here notifies readers of a change, so
 * wiring has to come before the values are read or copied.
 */
#include "playback_defaults.h"

#include "app_localizations.h"
#include "core/data/demo_catalog.h"
#include "core/playback/mpv_engine.h"
#include "core/playback/simulated_engine.h"

namespace vel {

std::unique_ptr<PlaybackEngine> PlaybackDefaults::defaultEngine() const {
    // Read on each call, so switching the flag later leaves engines already built as they are.
    if (useRealEngine) {
        MpvEngine::Options options;
        options.audioOutput = realEngineAudioOutput;
        return std::make_unique<MpvEngine>(options);
    }
    return std::make_unique<SimulatedEngine>();
}

PlaybackDefaults &playbackDefaults() {
    // The defaults are set inside the initializer, so they can't overwrite a wired value. Without
    // a destructor run, code in static teardown can still reach the object.
    static PlaybackDefaults *instance = [] {
        auto *d = new PlaybackDefaults();
        d->catalogItems = [] { return allCatalogItems(); };
        d->catalogById = [] { return demoCatalogById(); };
        d->localizations = []() -> std::shared_ptr<const AppLocalizations> {
            return lookupAppLocalizations(QStringLiteral("en"));
        };
        return d;
    }();
    return *instance;
}

void useRealPlaybackEngine() { playbackDefaults().useRealEngine = true; }

void wireMaturityCheck(PlaybackDefaults::MaturityCheck check) { playbackDefaults().maturityCheck = std::move(check); }

void wirePlaybackStartLogger(std::function<void(const MediaItem &)> logger) {
    playbackDefaults().playStartLogger = std::move(logger);
}

void wirePlaybackStartedLogger(std::function<void(const PlaybackStartSample &)> logger) {
    playbackDefaults().playbackStartedLogger = std::move(logger);
}

// Replaces both together; changing just one would let the list and the lookup by id disagree.
void wireCatalogResolver(PlaybackDefaults::CatalogItems items, PlaybackDefaults::CatalogById byId) {
    playbackDefaults().catalogItems = std::move(items);
    playbackDefaults().catalogById = std::move(byId);
}

void wirePlaybackLocalizations(PlaybackDefaults::Localizations provider) {
    playbackDefaults().localizations = std::move(provider);
}

} // namespace vel
