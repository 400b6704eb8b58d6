#pragma once
// The rules of the page chrome, the sidebar, the back and dismiss gestures and
// the shared sheets, as pure functions: the views and their holders call
// these instead of deciding anything in bindings.

#include "core/downloads/download_store.h"

#include <QList>
#include <QString>

#include <optional>

namespace vel::chrome {

// Sidebar.
inline constexpr qreal kSidebarExpandedWidth = 220;
inline constexpr qreal kSidebarCollapsedWidth = 72;
inline constexpr qreal kSidebarMargin = 12;
inline constexpr qreal kSidebarLabelMinWidth = 150;
inline constexpr int kSidebarAnimationMs = 220;
inline constexpr qreal kSidebarMinWindowWidth = 600;
inline constexpr qreal kSidebarExpandWindowWidth = 1024;

// The shell's sections in sidebar order; their index is the entry's index.
inline constexpr int kSidebarEntryCount = 3;
// The entry of the section the location belongs to: "/" is Home, "/explore"
// and below Explore, "/library" and below Library; -1 for every other page.
int sidebarIndexForLocation(const QString &location);
// The section root of entry `index` ("" outside the entries).
QString sidebarLocationFor(int index);
// Where selecting entry `index` goes from `location`: nothing when the
// location is that section's root already (or the index names none).
std::optional<QString> sidebarNavigationTarget(int index, const QString &location);
bool sidebarShown(qreal windowWidth);
bool sidebarCanToggle(qreal windowWidth);
bool sidebarExpanded(qreal windowWidth, bool userCollapsed);
// The whole rail including its margins and the system inset on its side.
qreal sidebarOuterWidth(bool expanded, qreal leadingInset);
// The glass panel's width inside the margins, for a rail `outerWidth` wide.
qreal sidebarPanelWidth(qreal outerWidth, qreal leadingInset);
// Labels follow the panel's current width, so they appear and vanish at the
// right moment of the width animation.
bool sidebarShowsLabels(bool expanded, qreal panelWidth);

// Page chrome.
inline constexpr qreal kPageColumnMaxWidth = 640;
// The title followed by " — VELNORIA"; the product name stays Latin in
// either language.
QString brandedTitle(const QString &title);
qreal cappedColumnWidth(qreal availableWidth);

// Edge swipe back.
inline constexpr qreal kEdgeStripWidth = 20;
inline constexpr qreal kEdgeCommitProgress = 0.35;
inline constexpr qreal kEdgeCommitVelocity = 700;
inline constexpr int kEdgeAnimationMs = 200;
inline constexpr int kEdgeResetMs = 400;
bool edgeStripShown(int historyIndex, bool fullPlayerOpen);
// Drags away from the leading edge always count positive, in either
// direction of the layout.
qreal edgeSwipeProgress(qreal progress, qreal dx, qreal dragWidth, bool rightToLeft);
bool edgeSwipeCommits(qreal progress, qreal velocityX, bool rightToLeft);
// The page's horizontal offset: towards the trailing side, none with reduced
// motion.
qreal edgeSwipeOffset(qreal progress, qreal dragWidth, bool rightToLeft, bool reducedMotion);

// Swipe to dismiss.
inline constexpr qreal kDismissCommitProgress = 0.25;
inline constexpr qreal kDismissCommitVelocity = 700;
inline constexpr int kDismissAnimationMs = 180;
inline constexpr qreal kDismissFade = 0.4;
qreal dismissProgress(qreal progress, qreal dy, qreal height);
bool dismissCommits(qreal progress, qreal velocityY);

// More sheet.
// Downloads still in progress: resolving, queued or downloading.
int activeDownloadCount(const DownloadSnapshot &items);
// `path` with the one query parameter "from" carrying the location under the
// sheet, encoded as a query component.
QString locationWithFrom(const QString &path, const QString &from);

} // namespace vel::chrome
