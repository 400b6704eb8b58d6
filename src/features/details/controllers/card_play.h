#pragma once
// What Play on a media card does. Songs play with the songs around them; an
// album or a series is fetched first and then played, unless another play
// started meanwhile (that one wins) or the card's page has gone.

#include "core/models/media_item.h"

#include <QList>

#include <functional>
#include <optional>

namespace vel {

class DetailRepository;

struct CardPlayContext {
    // Empty: always mounted.
    std::function<bool()> isMounted;
    // Null: the installed detail source, else the sample one.
    DetailRepository *repository = nullptr;
};

using CardPlay = std::function<void()>;

// Every play of the detail pages counts here; a fetch-then-play started
// before a later play gives up.
int noteDetailPlay();
int currentDetailPlay();

// Song: the songs of the list from the tapped one; album: fetch-then-play;
// anything else: none.
std::optional<CardPlay> cardPlayAction(QList<MediaItem> items, int index, CardPlayContext context = {});
// As cardPlayAction, and also films and podcasts (alone) and series (the
// first season, fetched).
std::optional<CardPlay> mediaPlayAction(QList<MediaItem> items, int index, CardPlayContext context = {});

} // namespace vel
