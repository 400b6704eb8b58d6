#pragma once
// Where a mouse fling of a rail of cards comes to rest: always on a card
// boundary and at least one card further, so a flick of the wheel-less mouse
// pages through a rail like a remote would. Touch flings are left alone.

#include <QString>

#include <optional>

namespace vel {

class RailSnap {
public:
    // Below this release speed (logical px/s) a release is slow, not a fling.
    static constexpr qreal kVelocityTolerance = 20;
    // Closer than this to the target, the rail stays where it is.
    static constexpr qreal kDistanceTolerance = 1;

    // Where a free fling would coast to with constant deceleration (the
    // toolkit's own flick model).
    static qreal projectFling(qreal position, qreal velocity, qreal deceleration);

    // The snap target of a release at `position` (offset from the start) with
    // `velocity` (positive towards the end); `projected` is where the fling
    // would rest unsnapped. Snap points are multiples of `extent`; the result
    // is clamped to [minScroll, maxScroll].
    static qreal targetFor(qreal position, qreal velocity, qreal projected, qreal extent, qreal minScroll,
                           qreal maxScroll);

    enum class Outcome { Default, Stay, Snap };
    struct Decision {
        Outcome outcome = Outcome::Default;
        qreal target = 0;
    };
    // What a release does. `memory` is the target of the fling in progress:
    // kept from the first release after a pointer went down until the next
    // pointer goes down, so a restarted fling keeps its destination.
    static Decision onRelease(bool lastPointerWasMouse, qreal extent, qreal position, qreal velocity, qreal projected,
                              qreal minScroll, qreal maxScroll, std::optional<qreal> &memory);
};

// The offset from the rail's start for a content position: a right-to-left
// rail starts at its right end.
qreal railOffsetFromContentX(qreal contentX, qreal minContentX, qreal maxContentX, bool rightToLeft);
qreal contentXForRailOffset(qreal offset, qreal minContentX, qreal maxContentX, bool rightToLeft);

// The page-storage key of a rail's offset.
QString railStorageKey(const QString &railId);

} // namespace vel
