#pragma once
// The size, placement and choice rules of the visual kit as plain functions,
// so they are tested without a window and QML only binds to their results.

#include "core/widgets/kit/kit_enums.h"

#include <QColor>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace vel::kit {

// ---- Buttons -------------------------------------------------------------

// Text scaling grows a button with its text, but only up to 1.3 so a large
// accessibility scale cannot push buttons off small windows; below 1.0 the
// button keeps its size so it never drops under the tap target.
qreal scaledButtonHeight(qreal baseHeight, qreal textScale);

// The style a button is drawn in: a tint asks for the prominent look.
AppButtonStyle effectiveButtonStyle(std::optional<AppButtonStyle> style, bool hasTint);

// White on colours the eye reads as dark, black elsewhere (the relative
// luminance threshold of the Material estimate).
QColor onColorFor(const QColor &background);

// The focus ring of a button filled with the opaque colour `fill`, in
// surroundings that draw text in `ambientText`. The ring is the ambient text
// colour at 80 %, a little outside the button's edge, as long as it stands
// out from the fill by 3:1; on a fill it would not stand out from (a white
// button in a dark context) it is the fill's own on-colour, drawn just inside
// the edge, where it lies on that fill. A translucent fill takes the colour
// of whatever lies under it and keeps the ambient ring.
struct ButtonFocusRing {
    QColor color;
    bool inside = false;
};
ButtonFocusRing buttonFocusRing(const QColor &fill, const QColor &ambientText);

// The system red for a background brightness and contrast setting.
QColor destructiveColorFor(bool dark, bool highContrast = false);

// The icon colour of an icon button, first rule that applies: destructive,
// selected, prominent (black on its near-white disc), the caller's colour,
// then the label colour of the brightness.
QColor iconButtonColor(bool destructive, bool selected, AppIconButtonStyle style,
                       std::optional<QColor> color, const QColor &accent, bool dark);

// A count badge never grows past three characters.
QString countBadgeText(int count);

// ---- Modal motion ---------------------------------------------------------

// The entrance curve of every modal: ease-out cubic forward, flipped while the
// animation runs backwards so closing starts fast; `linear` while a finger
// drives the value, so the sheet tracks it exactly.
qreal easedModalValue(qreal value, bool reversing, bool linear = false);

// ---- Sheets ---------------------------------------------------------------

struct SheetGeometry {
    bool floating = false;
    // Space kept between the sheet and the window's edges.
    QMarginsF outerInset;
    // Tallest the sheet may grow.
    qreal maxHeight = 0;
    // Width of the sheet.
    qreal width = 0;
    qreal topRadius = 0;
    qreal bottomRadius = 0;
    // Distance from the window's bottom edge to the sheet's bottom edge.
    qreal bottomPadding = 0;
    friend bool operator==(const SheetGeometry &, const SheetGeometry &) = default;
};

inline constexpr qreal kSheetFloatBreakpoint = 600;
inline constexpr qreal kSheetOuterInset = 16;
inline constexpr qreal kSheetHeightFactor = 0.9;
inline constexpr qreal kSheetCornerRadius = 24;
inline constexpr qreal kSheetFlingVelocity = 700;

// Narrow windows dock the sheet to the bottom edge at full width; from 600 up
// (or when asked) it floats as a card 16 from the edges, at most `maxWidth`.
SheetGeometry sheetGeometry(QSizeF window, bool forceFloating, qreal maxWidth, qreal keyboardInset = 0,
                            qreal safeTop = 0, qreal safeBottom = 0);

// The open amount after a drag of `dy` pixels downward over a sheet `height`
// tall; a sheet not laid out yet (height 0) does not move.
qreal sheetValueAfterDrag(qreal value, qreal dy, qreal height);

// Fully open stays; a fast fling down or a release below half closes; anything
// else springs back open.
SheetDragOutcome sheetDragOutcome(qreal value, qreal velocity);

// ---- Dialogs --------------------------------------------------------------

struct DialogActionTraits {
    bool isPrimary = false;
    bool destructive = false;
};

// Which action is drawn prominent, -1 for none: a marked non-destructive one,
// else the last of two or more unless it is destructive (a destructive action
// is never made to look like the safe default).
int dialogPrimaryIndex(const std::vector<DialogActionTraits> &actions);

inline constexpr qreal kDialogActionGap = 8;
inline constexpr qreal kDialogLabelAllowance = 32;

// Whether the buttons stack (last on top) rather than stand in a row: more
// than two always stack, and so does any label wider than its slot.
bool dialogActionsStacked(qreal availableWidth, const std::vector<qreal> &labelWidths);

// ---- Popup menus ----------------------------------------------------------

inline constexpr qreal kMenuAnchorGap = 6;
inline constexpr qreal kMenuEdgeMargin = 8;

struct PopupMenuPlacement {
    QRectF rect;
    // The most the menu may take of the window.
    QSizeF maxSize;
    // Whether it opened above its anchor.
    bool above = false;
    friend bool operator==(const PopupMenuPlacement &, const PopupMenuPlacement &) = default;
};

// Below the anchor when it fits, else above it when that fits under the safe
// top, else as low as allowed; its start edge on the anchor's start edge;
// always 8 from the window's edges.
PopupMenuPlacement popupMenuPlacement(QSizeF window, QMarginsF safeArea, QRectF anchor, QSizeF menu,
                                      bool rightToLeft);

struct MenuItemTraits {
    bool selected = false;
    bool enabled = true;
};

// The row that has focus when the menu opens, -1 for none: the caller's index,
// else the selected item, else the first that can be chosen.
int popupMenuFocusIndex(std::optional<int> initialFocusIndex, const std::vector<MenuItemTraits> &items);

// ---- State panels ---------------------------------------------------------

// Failure wins over data so a stale initial value never hides an error;
// emptiness is only asked about real data.
AsyncBranch asyncViewBranch(bool failed, bool hasData, const std::function<bool()> &isEmpty);

struct ShimmerBand {
    // Start and end of the gradient as fractions of the shape's width; the
    // band runs outside the shape at both ends of the cycle.
    qreal start = 0;
    qreal end = 0;
    friend bool operator==(const ShimmerBand &, const ShimmerBand &) = default;
};
ShimmerBand shimmerBand(qreal progress);

// SVG path data for shapes the scene graph draws as vector paths.
QString roundedRectPath(qreal width, qreal height, qreal radius);
QString roundedRectPath(qreal width, qreal height, qreal topRadius, qreal bottomRadius);
QString circlePath(qreal width, qreal height);

} // namespace vel::kit
