#pragma once
// The geometry of directional focus moves and of section entry, as plain
// functions over rectangles: the Qt Quick side gathers the candidates of a
// scope and asks here, so every rule is tested without a window.

#include <QRectF>
#include <QString>

#include <optional>
#include <vector>

namespace vel {

enum class TraversalDirection { Up, Right, Down, Left };

// The arrow key's screen direction; nothing for any other key. Left and right
// are never mirrored here: a move goes where the arrow points on screen.
std::optional<TraversalDirection> traversalDirectionForKey(int key);

// One focusable candidate of a scope, in traversal order.
struct TraversalCandidate {
    QRectF rect;          // in scene coordinates
    int section = -1;     // the live section it belongs to; -1 for none
};

class DpadTraversalPolicy {
public:
    // How far ahead a candidate's centre must lie to count, in logical pixels:
    // items of the same row or column differ by rounding only.
    static constexpr qreal kMinAdvance = 1.0;
    // Sideways distance weighs five times the forward one, so a move prefers
    // the neighbour in line over a nearer one off to the side.
    static constexpr qreal kLateralWeight = 5.0;

    // The score of a candidate seen from the origin: how far its centre lies
    // ahead of the origin's centre, plus the weighted distance sideways from
    // the origin's centre to the candidate's extent (none when the candidate
    // spans it, so a wide item straight ahead is not taken for one far off
    // to the side). For a candidate of the origin's own section the sideways
    // distance is at most that from the candidate's centre to the origin's
    // extent: in a list, a row's button lying within the next row's extent
    // is in line with that row. Nothing when its centre is not at least
    // kMinAdvance ahead.
    static std::optional<qreal> score(const QRectF &origin, const QRectF &candidate, TraversalDirection direction,
                                      bool sameSection = false);

    // Whether a candidate lies in line with the origin: their extents across
    // the direction overlap (the rows of a rail for up and down, one row for
    // left and right).
    static bool inLine(const QRectF &origin, const QRectF &candidate, TraversalDirection direction);

    // The index of the best candidate: lowest score; of equal scores the one
    // earlier in traversal order. Under a lock (left and right moves start in a
    // section), candidates of other sections are skipped, and those of the
    // locked section that are not in line; candidates outside every section
    // stay. With `inLineOnly`, candidates off to the side are
    // skipped too: a move first looks for one in line in every wider scope
    // and only then takes the nearest scope's best off to the side, so a
    // header's button off at the far end never wins over the row straight on.
    static std::optional<int> bestCandidate(const QRectF &origin, TraversalDirection direction,
                                            const std::vector<TraversalCandidate> &candidates,
                                            int lockedSection = -1, bool inLineOnly = false,
                                            int originSection = -1);

    // Left and right stay in the row the user is reading; up and down leave it.
    static bool locksSection(TraversalDirection direction) {
        return direction == TraversalDirection::Left || direction == TraversalDirection::Right;
    }

    // Whether the chosen candidate is replaced by its section's entry: only
    // when the move enters a different section.
    static bool entersSection(int originSection, int candidateSection) {
        return candidateSection >= 0 && candidateSection != originSection;
    }
};

// One focusable node of a section: the item key it belongs to and how deep it
// sits below the root (its ancestor count).
struct SectionNode {
    QString itemKey;
    int depth = 0;
    QRectF rect;
};

// Per item key, the index of the node that stands for the item: the shallowest
// one, the first met on equal depth. In order of first appearance.
std::vector<int> liveItemEntries(const std::vector<SectionNode> &nodes);

// Index of the first rectangle in reading order: topmost; on an equal top the
// leftmost (left to right) or the rightmost (right to left).
std::optional<int> firstInReadingOrder(const std::vector<QRectF> &rects, bool rightToLeft);

// The node a section is entered at: its remembered item when that item is
// still live, else its first item in reading order. Nothing without items.
std::optional<int> resolveSectionEntry(const std::vector<SectionNode> &nodes,
                                       const std::optional<QString> &rememberedKey, bool rightToLeft);

// ---- Placing focus without a key press ------------------------------------

// Frames a section or page keeps trying while its items are still arriving.
inline constexpr int kMaxPlacementAttempt = 30;

struct SelfRestoreInput {
    bool mounted = true;
    bool hasRouteKey = false;
    // The route's remembered section is this one.
    bool lastSectionOfRoute = false;
    // Some item holds focus that is not a bare focus scope.
    bool focusClaimed = false;
    bool placementAllowed = false;
};

enum class PlacementStep { Stop, Try };

// Whether a new section tries to take focus back on this frame.
PlacementStep selfRestoreStep(const SelfRestoreInput &input);
// After a failed try: whether another frame is worth waiting for.
bool retryAfterFailedAttempt(int attempt);

struct PagePlacementInput {
    bool current = true;      // mounted and the latest generation
    bool focusHeld = false;
    bool placementAllowed = false;
    bool hasRememberedSection = false;
    bool hasFocusable = false;
    int attempt = 0;
    // The remembered section was tried on this attempt and gave no item.
    bool restoreFailed = false;
};

enum class PagePlacement {
    Stop,            // nothing to do
    RestoreSection,  // try the remembered section; retry next frame on failure
    FirstFocusable,  // focus the page's first focusable item
    Retry,           // wait a frame for items to arrive
};

// What a page does on one attempt: first ask without restoreFailed; when the
// answer was RestoreSection and it failed, ask again with restoreFailed.
PagePlacement pagePlacementStep(const PagePlacementInput &input);
// Whether the page scrolls the item it focused into view.
bool pagePlacementScrolls(bool placementAllowed, bool scrollIntoView);

} // namespace vel
