/*
 * Turns a mouse release into a resting offset on a grid of card extents. The caller supplies the
 * projected rest point and owns `memory`, which `onRelease` fills; until it is cleared, later
 * releases reuse that target. Offsets count from the rail's start, and two conversions, each the
 * inverse of the other, tie them to content positions.
 */
#include "rail_snap.h"

#include <algorithm>
#include <cmath>

namespace vel {

qreal RailSnap::projectFling(qreal position, qreal velocity, qreal deceleration) {
    if (!(deceleration > 0)) return position;
    // Multiplying by the absolute value keeps the direction: 1000 at deceleration 2000 coasts 250,
    // -1000 coasts -250.
    return position + velocity * std::abs(velocity) / (2 * deceleration);
}

qreal RailSnap::targetFor(qreal position, qreal velocity, qreal projected, qreal extent, qreal minScroll,
                          qreal maxScroll) {
    const qreal d = extent;
    const qreal p = position;
    qreal target;
    if (std::abs(velocity) >= kVelocityTolerance) {
        target = std::round(projected / d) * d;
        // At extent 100, a release at 130 projected to 140 rounds back to 100; this lifts it to
        // 200.
        if (velocity > 0) target = std::max(target, std::floor(p / d) * d + d);
        else target = std::min(target, std::ceil(p / d) * d - d);
    } else {
        target = std::round(p / d) * d;
    }
    // The inner max covers a `maxScroll` below `minScroll`, bounds that `std::clamp` does not
    // allow.
    return std::clamp(target, minScroll, std::max(minScroll, maxScroll));
}

RailSnap::Decision RailSnap::onRelease(bool lastPointerWasMouse, qreal extent, qreal position, qreal velocity,
                                       qreal projected, qreal minScroll, qreal maxScroll,
                                       std::optional<qreal> &memory) {
    if (!lastPointerWasMouse || !(extent > 0)) return {};
    // A rail at an end and not moving inwards gets the default outcome, and `memory` stays as it
    // was.
    if ((velocity <= 0 && position <= minScroll) || (velocity >= 0 && position >= maxScroll)) return {};
    qreal target = memory ? *memory : targetFor(position, velocity, projected, extent, minScroll, maxScroll);
    // Clamped again because the scroll range may have changed since the target was remembered.
    target = std::clamp(target, minScroll, std::max(minScroll, maxScroll));
    memory = target;
    if (std::abs(target - position) < kDistanceTolerance) return {Outcome::Stay, target};
    return {Outcome::Snap, target};
}

qreal railOffsetFromContentX(qreal contentX, qreal minContentX, qreal maxContentX, bool rightToLeft) {
    return rightToLeft ? maxContentX - contentX : contentX - minContentX;
}

qreal contentXForRailOffset(qreal offset, qreal minContentX, qreal maxContentX, bool rightToLeft) {
    return rightToLeft ? maxContentX - offset : minContentX + offset;
}

QString railStorageKey(const QString &railId) { return QStringLiteral("rail:") + railId; }

} // namespace vel
