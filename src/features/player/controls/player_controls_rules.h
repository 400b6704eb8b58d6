#pragma once
// The rules both player bodies share: time labels of the seek bar, its
// keyboard step, which bar actions stand inline, which transport buttons a
// kind gets and how far apart they stand, and where the lyrics list sits.

#include "core/models/media_kind.h"
#include "core/playback/lyrics.h"
#include "core/playback/queue/queue_enums.h"
#include "core/utils/clock.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vel {

// The docked mini player's pill: as tall as a tap target and never below 45.
// The shell reserves exactly this much for it.
inline constexpr double kMiniPlayerMinPillHeight = 45;
constexpr double miniPlayerPillHeight(double tapTarget) {
    return tapTarget > kMiniPlayerMinPillHeight ? tapTarget : kMiniPlayerMinPillHeight;
}

// "m:ss", or "h:mm:ss" with hours; truncating, a negative time counts as zero.
QString formatPlaybackTime(Micros d, bool withHours);

struct PlaybackTimeLabels {
    QString elapsed;
    QString remaining; // starts with U+2212
    bool operator==(const PlaybackTimeLabels &) const = default;
};
// In the digits of `localeName`.
PlaybackTimeLabels playbackTimeLabels(const QString &localeName, Micros duration, double fraction);

// The fraction one arrow press moves: ten seconds of the item, the whole bar
// for items under ten seconds, `fallback` without a known duration.
double seekKeyboardStep(std::optional<Micros> duration, double fallback = 0.05);

// The keys that step back out of the player: Escape, the system Back key,
// Backspace and Alt+Left, as in a browser. `modifiers` are Qt's, without the
// keypad flag.
bool isPlayerBackKey(int key, int modifiers);

struct PlayerBarActionSpec {
    QString id;
    bool primary = false;
    int rank = 0;
};

class PlayerControlBar {
public:
    struct Layout {
        QStringList inlineIds;
        QStringList overflowIds;
        bool hasMenu() const { return !overflowIds.isEmpty(); }
        bool operator==(const Layout &) const = default;
    };
    // `offeredWidth` < 0: unbounded.
    static Layout layout(const QList<PlayerBarActionSpec> &actions, double offeredWidth, double tap = 44);
};

enum class TransportButton { Shuffle, Previous, Rewind, PlayPause, FastForward, Next, Stop, Repeat };

struct TransportInputs {
    MediaKind kind = MediaKind::Song;
    bool hasStop = false;
    bool episodeNavigation = false;
    bool hasShuffle = false;
    bool hasRepeat = false;
};
QList<TransportButton> transportButtons(const TransportInputs &inputs);
// The gap between buttons for `count` buttons at `offeredWidth` (< 0:
// unbounded); scrolls = the row does not fit even at the smallest gap.
struct TransportGap {
    double gap = 0;
    bool scrolls = false;
};
TransportGap transportGap(int count, double offeredWidth, double maxGap, double tap = 44);

// -1 before the first line's time; the last line stays active after its time.
int activeLyricIndex(const QList<LyricLine> &lines, Micros position);
// The scroll offset that centres `activeIndex` (each line 40 high).
double lyricScrollTarget(int activeIndex, double viewportHeight, double maxExtent);

} // namespace vel
