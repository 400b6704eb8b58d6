/*
 * Picks where focus goes, from rectangles and flags alone. For an arrow key, bestCandidate filters
 * the candidates by section and line, then ranks the rest with score. For entering a section,
 * resolveSectionEntry reduces its nodes to one per item, then takes the remembered item or the
 * first in reading order. The step functions at the end decide, attempt by attempt, whether focus
 * is placed without a key press; they keep no state, so the caller counts the attempts.
 */
#include "traversal_rules.h"

#include <Qt>

#include <algorithm>
#include <cmath>

namespace vel {

std::optional<TraversalDirection> traversalDirectionForKey(int key) {
    switch (key) {
    case Qt::Key_Up: return TraversalDirection::Up;
    case Qt::Key_Down: return TraversalDirection::Down;
    case Qt::Key_Left: return TraversalDirection::Left;
    case Qt::Key_Right: return TraversalDirection::Right;
    default: return std::nullopt;
    }
}

std::optional<qreal> DpadTraversalPolicy::score(const QRectF &originRect, const QRectF &candidate,
                                                TraversalDirection direction, bool sameSection) {
    const QPointF origin = originRect.center();
    const QPointF centre = candidate.center();
    const qreal dx = centre.x() - origin.x();
    const qreal dy = centre.y() - origin.y();
    // Sideways: how far the origin's centre lies outside the candidate, so a
    // wide item straight ahead is not off to the side of a small origin. In
    // the origin's own list, also no further than the candidate's centre lies
    // outside the origin: a row's button is not off to the side of the row
    // next to it. (Not for what lies on the origin itself: a card's own
    // buttons.)
    const auto outside = [](qreal at, qreal low, qreal high) {
        // Distance from a point to a range, 0 inside it: for the range 10 to 30, 5 gives 5, 20
        // gives 0 and 34 gives 4.
        return at < low ? low - at : at > high ? at - high : 0.0;
    };
    qreal acrossX = outside(origin.x(), candidate.left(), candidate.right());
    qreal acrossY = outside(origin.y(), candidate.top(), candidate.bottom());
    if (sameSection && !originRect.intersects(candidate)) {
        acrossX = std::min(acrossX, outside(centre.x(), originRect.left(), originRect.right()));
        acrossY = std::min(acrossY, outside(centre.y(), originRect.top(), originRect.bottom()));
    }
    qreal primary = 0;
    qreal lateral = 0;
    switch (direction) {
    case TraversalDirection::Up: primary = -dy; lateral = acrossX; break;
    case TraversalDirection::Down: primary = dy; lateral = acrossX; break;
    case TraversalDirection::Left: primary = -dx; lateral = acrossY; break;
    case TraversalDirection::Right: primary = dx; lateral = acrossY; break;
    }
    // The negated test also rejects a NaN distance, which a plain less-than would let through.
    if (!(primary >= kMinAdvance)) return std::nullopt;
    // A centre 100 ahead and 10 to the side scores 100 + 5 * 10 = 150, so it loses to one 140
    // straight ahead.
    return primary + kLateralWeight * lateral;
}

bool DpadTraversalPolicy::inLine(const QRectF &origin, const QRectF &candidate, TraversalDirection direction) {
    const bool vertical = direction == TraversalDirection::Up || direction == TraversalDirection::Down;
    // The comparisons are strict: extents that only touch, such as 0 to 10 and 10 to 20, are not
    // in line.
    return vertical ? candidate.left() < origin.right() && candidate.right() > origin.left()
                    : candidate.top() < origin.bottom() && candidate.bottom() > origin.top();
}

std::optional<int> DpadTraversalPolicy::bestCandidate(const QRectF &origin, TraversalDirection direction,
                                                      const std::vector<TraversalCandidate> &candidates,
                                                      int lockedSection, bool inLineOnly, int originSection) {
    std::optional<int> best;
    qreal bestScore = 0;
    for (int i = 0; i < int(candidates.size()); ++i) {
        const auto &c = candidates[std::size_t(i)];
        if (lockedSection >= 0 && c.section >= 0 && c.section != lockedSection) continue;
        if (inLineOnly && !inLine(origin, c.rect, direction)) continue;
        // Left and right keep to the line being read inside the section: an
        // item of another line of it (a button rows further down a list) is
        // never the next one sideways.
        if (lockedSection >= 0 && c.section == lockedSection && !inLine(origin, c.rect, direction)) continue;
        // Without the first test, an origin and a candidate that both lie outside every section
        // would match as -1 == -1 and get the same-section rule.
        const auto s = score(origin, c.rect, direction, originSection >= 0 && c.section == originSection);
        if (!s) continue;
        if (!best || *s < bestScore) {
            best = i;
            bestScore = *s;
        }
    }
    return best;
}

std::vector<int> liveItemEntries(const std::vector<SectionNode> &nodes) {
    std::vector<int> out;
    for (int i = 0; i < int(nodes.size()); ++i) {
        const auto &node = nodes[std::size_t(i)];
        const auto same = std::find_if(out.begin(), out.end(),
                                       [&](int j) { return nodes[std::size_t(j)].itemKey == node.itemKey; });
        if (same == out.end()) out.push_back(i);
        else if (node.depth < nodes[std::size_t(*same)].depth) *same = i;
    }
    return out;
}

std::optional<int> firstInReadingOrder(const std::vector<QRectF> &rects, bool rightToLeft) {
    std::optional<int> best;
    for (int i = 0; i < int(rects.size()); ++i) {
        if (!best) {
            best = i;
            continue;
        }
        const QRectF &r = rects[std::size_t(i)];
        const QRectF &b = rects[std::size_t(*best)];
        // Tops compare exactly: a rectangle at top 10 comes before one at 10.5 wherever they lie
        // sideways.
        const bool before = r.top() < b.top() ||
                            (r.top() == b.top() && (rightToLeft ? r.right() > b.right() : r.left() < b.left()));
        if (before) best = i;
    }
    return best;
}

std::optional<int> resolveSectionEntry(const std::vector<SectionNode> &nodes,
                                       const std::optional<QString> &rememberedKey, bool rightToLeft) {
    const std::vector<int> entries = liveItemEntries(nodes);
    if (entries.empty()) return std::nullopt;
    if (rememberedKey) {
        for (int i : entries)
            if (nodes[std::size_t(i)].itemKey == *rememberedKey) return i;
    }
    std::vector<QRectF> rects;
    rects.reserve(entries.size());
    for (int i : entries) rects.push_back(nodes[std::size_t(i)].rect);
    const auto first = firstInReadingOrder(rects, rightToLeft);
    // The result indexes rects, which runs parallel to entries, so it is mapped back to a node
    // index here. It holds a value because entries is not empty.
    return entries[std::size_t(*first)];
}

PlacementStep selfRestoreStep(const SelfRestoreInput &input) {
    if (!input.mounted || !input.hasRouteKey || !input.lastSectionOfRoute) return PlacementStep::Stop;
    if (input.focusClaimed) return PlacementStep::Stop;
    if (!input.placementAllowed) return PlacementStep::Stop;
    return PlacementStep::Try;
}

bool retryAfterFailedAttempt(int attempt) { return attempt < kMaxPlacementAttempt; }

// After a failed restore, attempts 0 to 29 wait a frame even when something focusable is already
// there. From attempt 30 the page settles for its first focusable item, or stops when it has none.
PagePlacement pagePlacementStep(const PagePlacementInput &input) {
    if (!input.current || input.focusHeld) return PagePlacement::Stop;
    if (input.placementAllowed && input.hasRememberedSection) {
        if (!input.restoreFailed) return PagePlacement::RestoreSection;
        if (input.attempt < kMaxPlacementAttempt) return PagePlacement::Retry;
    }
    // This answer does not depend on placementAllowed; when that is false, pagePlacementScrolls
    // lets the page scroll only on scrollIntoView.
    if (input.hasFocusable) return PagePlacement::FirstFocusable;
    if (input.placementAllowed && input.attempt < kMaxPlacementAttempt) return PagePlacement::Retry;
    return PagePlacement::Stop;
}

bool pagePlacementScrolls(bool placementAllowed, bool scrollIntoView) { return placementAllowed || scrollIntoView; }

} // namespace vel
