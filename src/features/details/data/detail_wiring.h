#pragma once
// What the player reaches of the detail data: its deep-link resolver's
// fetchers and the series lookup of its live episode adjacency, both going
// through the installed detail source (the sample one while none is).

#include "core/playback/session/player_deep_link_resolver.h"
#include "core/playback/session/player_overlay_controller.h"

namespace vel {

// Each reads the slot when it runs, so a source installed later is used.
PlayerDeepLinkResolver::DetailFetchers appDetailFetchers();
LiveEpisodeAdjacency::SeriesForEpisode appSeriesForEpisode();

// The app's resolver: it fetches through the installed detail source.
PlayerDeepLinkResolver &playerDeepLinkResolver();

} // namespace vel
