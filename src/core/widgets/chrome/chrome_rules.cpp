/*
 * Computes what the chrome shows and when a gesture counts, from arguments and constants alone.
 * The sidebar functions turn a location into an entry and a window width into a layout; the
 * gesture functions come in pairs, one adding drag movement to a progress between 0 and 1, the
 * other deciding on release whether that progress or the speed is enough. The callers hold the
 * state and pass it in again each time.
 */
#include "core/widgets/chrome/chrome_rules.h"

#include "core/navigation/router.h"

#include <QUrl>

#include <algorithm>
#include <array>

namespace vel::chrome {

namespace {

const std::array<QString, kSidebarEntryCount> &sectionRoots() {
    static const std::array<QString, kSidebarEntryCount> roots{QStringLiteral("/"), QStringLiteral("/explore"),
                                                               QStringLiteral("/library")};
    return roots;
}

// "/explore" matches "/explore" and "/explore/…" but not "/explorer".
bool isAtOrBelow(const QString &path, const QString &root) {
    return path == root || path.startsWith(root + QLatin1Char('/'));
}

} // namespace

int sidebarIndexForLocation(const QString &location) {
    const QString path = Router::pathOf(location);
    // An empty path counts as Home; the loop can therefore start at 1.
    if (path.isEmpty() || path == QLatin1String("/")) return 0;
    for (int i = 1; i < kSidebarEntryCount; ++i) {
        if (isAtOrBelow(path, sectionRoots()[static_cast<size_t>(i)])) return i;
    }
    return -1;
}

QString sidebarLocationFor(int index) {
    if (index < 0 || index >= kSidebarEntryCount) return {};
    return sectionRoots()[static_cast<size_t>(index)];
}

std::optional<QString> sidebarNavigationTarget(int index, const QString &location) {
    const QString target = sidebarLocationFor(index);
    if (target.isEmpty()) return std::nullopt;
    QString path = Router::pathOf(location);
    if (path.isEmpty()) path = QStringLiteral("/");
    // Only the exact root is refused: entry 2 chosen on "/library/x" still leads to "/library".
    if (path == target) return std::nullopt;
    return target;
}

bool sidebarShown(qreal windowWidth) { return windowWidth >= kSidebarMinWindowWidth; }

bool sidebarCanToggle(qreal windowWidth) { return windowWidth >= kSidebarExpandWindowWidth; }

bool sidebarExpanded(qreal windowWidth, bool userCollapsed) {
    return windowWidth >= kSidebarExpandWindowWidth && !userCollapsed;
}

qreal sidebarOuterWidth(bool expanded, qreal leadingInset) {
    // With no inset this gives 220 + 24 = 244 expanded and 72 + 24 = 96 collapsed. A negative
    // inset counts as zero.
    return (expanded ? kSidebarExpandedWidth : kSidebarCollapsedWidth) + 2 * kSidebarMargin + std::max<qreal>(0, leadingInset);
}

qreal sidebarPanelWidth(qreal outerWidth, qreal leadingInset) {
    // Undoes sidebarOuterWidth: 244 - 24 = 220. The outer limit keeps the panel from going
    // negative when the rail is narrower than its margins.
    return std::max<qreal>(0, outerWidth - std::max<qreal>(0, leadingInset) - 2 * kSidebarMargin);
}

bool sidebarShowsLabels(bool expanded, qreal panelWidth) { return expanded && panelWidth >= kSidebarLabelMinWidth; }

QString brandedTitle(const QString &title) { return title + QStringLiteral(" \u2014 VELNORIA"); }

qreal cappedColumnWidth(qreal availableWidth) {
    return std::clamp<qreal>(availableWidth, 0, kPageColumnMaxWidth);
}

bool edgeStripShown(int historyIndex, bool fullPlayerOpen) { return historyIndex >= 1 && !fullPlayerOpen; }

qreal edgeSwipeProgress(qreal progress, qreal dx, qreal dragWidth, bool rightToLeft) {
    // Without a width there is nothing to divide by, so the progress stays as it was.
    if (dragWidth <= 0) return progress;
    const qreal along = rightToLeft ? -dx : dx;
    // A drag of 80 over a width of 400 adds 0.2; right to left, -80 does the same. Dragging back
    // lowers the progress, down to 0.
    return std::clamp<qreal>(progress + along / dragWidth, 0, 1);
}

bool edgeSwipeCommits(qreal progress, qreal velocityX, bool rightToLeft) {
    const qreal v = rightToLeft ? -velocityX : velocityX;
    // Either condition is enough, and both are strict: a flick at 800 commits at progress 0.1,
    // while one at exactly 700 does not.
    return progress > kEdgeCommitProgress || v > kEdgeCommitVelocity;
}

qreal edgeSwipeOffset(qreal progress, qreal dragWidth, bool rightToLeft, bool reducedMotion) {
    if (reducedMotion || progress <= 0) return 0;
    const qreal offset = progress * dragWidth;
    return rightToLeft ? -offset : offset;
}

qreal dismissProgress(qreal progress, qreal dy, qreal height) {
    if (height <= 0) return progress;
    // Downward movement is positive: 200 over a height of 800 gives 0.25, which dismissCommits
    // does not yet accept without speed.
    return std::clamp<qreal>(progress + dy / height, 0, 1);
}

bool dismissCommits(qreal progress, qreal velocityY) {
    return progress > kDismissCommitProgress || velocityY > kDismissCommitVelocity;
}

int activeDownloadCount(const DownloadSnapshot &items) {
    return static_cast<int>(std::count_if(items.begin(), items.end(), [](const DownloadItemPtr &item) {
        return item->status == DownloadItemStatus::resolving || item->status == DownloadItemStatus::queued
               || item->status == DownloadItemStatus::downloading;
    }));
}

QString locationWithFrom(const QString &path, const QString &from) {
    // Encoded as a component, so "&", "=", "?" and "#" of the origin survive.
    return path + QStringLiteral("?from=") + QString::fromLatin1(QUrl::toPercentEncoding(from));
}

} // namespace vel::chrome
