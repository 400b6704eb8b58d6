/*
 * Computes the kit's colours, sizes, placements and choices as plain functions of their arguments.
 * Nothing a call passes in is kept for the next, so the functions can be called in any order. The
 * colour rules share one chain: channels become linear, then luminance, then a contrast ratio that
 * picks a readable colour. The modal rules turn window, keyboard and anchor sizes into clamped
 * rectangles, and the shape rules write SVG path strings.
 */
#include "core/widgets/kit/kit_rules.h"

#include <QEasingCurve>

#include <algorithm>
#include <cmath>

namespace vel::kit {

qreal scaledButtonHeight(qreal baseHeight, qreal textScale) {
    // The finite check comes first because clamp would let NaN through. A height of 40 at text
    // scale 2 gives 40 * 1.3 = 52.
    const qreal scale = std::isfinite(textScale) ? std::clamp(textScale, 1.0, 1.3) : 1.0;
    return baseHeight * scale;
}

AppButtonStyle effectiveButtonStyle(std::optional<AppButtonStyle> style, bool hasTint) {
    if (style) return *style;
    return hasTint ? AppButtonStyle::primary : AppButtonStyle::secondary;
}

namespace {
// Undoes the sRGB gamma for one channel in 0..1, as luminance needs linear light.
qreal linearChannel(qreal c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
} // namespace

QColor onColorFor(const QColor &background) {
    const QColor c = background.toRgb();
    const qreal luminance =
        0.2126 * linearChannel(c.redF()) + 0.7152 * linearChannel(c.greenF()) + 0.0722 * linearChannel(c.blueF());
    // The test flips at a luminance of about 0.337, so mid tones get white: #808080 has about
    // 0.216, and 0.266 squared is 0.07. The background's alpha plays no part.
    const bool light = (luminance + 0.05) * (luminance + 0.05) > 0.15;
    return light ? QColor(Qt::black) : QColor(Qt::white);
}

namespace {
qreal luminanceOf(const QColor &color) {
    const QColor c = color.toRgb();
    return 0.2126 * linearChannel(c.redF()) + 0.7152 * linearChannel(c.greenF()) + 0.0722 * linearChannel(c.blueF());
}
// `over` at its own opacity on the opaque `under`.
QColor blended(const QColor &over, const QColor &under) {
    const QColor o = over.toRgb();
    const QColor u = under.toRgb();
    const qreal a = o.alphaF();
    return QColor::fromRgbF(o.redF() * a + u.redF() * (1 - a), o.greenF() * a + u.greenF() * (1 - a),
                            o.blueF() * a + u.blueF() * (1 - a));
}
qreal contrastBetween(const QColor &a, const QColor &b) {
    const qreal la = luminanceOf(a);
    const qreal lb = luminanceOf(b);
    // The lighter colour goes on top, so argument order does not matter; 0.05 keeps black from
    // dividing by zero. The ratio runs from 1 to 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
constexpr qreal kRingAlpha = 0.8;
constexpr qreal kRingMinContrast = 3.0;
} // namespace

ButtonFocusRing buttonFocusRing(const QColor &fill, const QColor &ambientText) {
    QColor ambient = ambientText.toRgb();
    ambient.setAlphaF(kRingAlpha);
    // A translucent fill takes the ambient ring at once, since its contrast depends on what lies
    // behind it. On an opaque fill the ring is measured as blended: white text on a white fill
    // gives 1:1 and falls through to the black ring inside.
    if (fill.alphaF() < 1 || contrastBetween(blended(ambient, fill), fill) >= kRingMinContrast) return {ambient, false};
    // Black or white, whichever stands out more: one of them stands out from
    // any fill by at least 4.5:1.
    const QColor black(Qt::black);
    const QColor white(Qt::white);
    return {contrastBetween(black, fill) >= contrastBetween(white, fill) ? black : white, true};
}

QColor destructiveColorFor(bool dark, bool highContrast) {
    // The values are AARRGGBB, so the leading FF must stay or the colour turns transparent.
    if (highContrast) return QColor::fromRgba(dark ? 0xFFFF6961 : 0xFFD70015);
    return QColor::fromRgba(dark ? 0xFFFF453A : 0xFFFF3B30);
}

QColor iconButtonColor(bool destructive, bool selected, AppIconButtonStyle style, std::optional<QColor> color,
                       const QColor &accent, bool dark) {
    // The order is the priority: destructive beats selected, and both beat the style and the
    // caller's colour.
    if (destructive) return destructiveColorFor(dark);
    if (selected) return accent;
    // Black under either theme, because the prominent disc is nearly opaque white.
    if (style == AppIconButtonStyle::prominent) return QColor(Qt::black);
    if (color && color->isValid()) return *color;
    return dark ? QColor(Qt::white) : QColor(Qt::black);
}

QString countBadgeText(int count) {
    return count > 99 ? QStringLiteral("99+") : QString::number(count);
}

qreal easedModalValue(qreal value, bool reversing, bool linear) {
    if (linear) return value;
    static const QEasingCurve curve(QEasingCurve::OutCubic);
    const qreal v = std::clamp(value, 0.0, 1.0);
    // Reversing mirrors the curve, so closing also starts fast and ends slowly. At 0.5 the forward
    // value is 0.875 and the reversed one 0.125.
    return reversing ? 1.0 - curve.valueForProgress(1.0 - v) : curve.valueForProgress(v);
}

SheetGeometry sheetGeometry(QSizeF window, bool forceFloating, qreal maxWidth, qreal keyboardInset, qreal safeTop,
                            qreal safeBottom) {
    SheetGeometry g;
    g.floating = forceFloating || window.width() >= kSheetFloatBreakpoint;
    if (g.floating) {
        // safeBottom enters the geometry only here, through the bottom inset of a floating sheet.
        g.outerInset = QMarginsF(kSheetOuterInset, kSheetOuterInset, kSheetOuterInset, kSheetOuterInset + safeBottom);
    }
    // For a floating sheet in a height of 800 with no keyboard, safeTop 24 and safeBottom 20, the
    // insets take 16 + 36 and 724 is free. The floor at zero covers a keyboard taller than the
    // remaining space.
    const qreal free =
        std::max(0.0, window.height() - keyboardInset - safeTop - (g.outerInset.top() + g.outerInset.bottom()));
    g.maxHeight = kSheetHeightFactor * free;
    const qreal room = std::max(0.0, window.width() - g.outerInset.left() - g.outerInset.right());
    g.width = g.floating ? std::min(maxWidth, room) : room;
    g.topRadius = kSheetCornerRadius;
    g.bottomRadius = g.floating ? kSheetCornerRadius : 0;
    g.bottomPadding = keyboardInset + g.outerInset.bottom();
    return g;
}

qreal sheetValueAfterDrag(qreal value, qreal dy, qreal height) {
    // Written as a negation so that a NaN height is refused along with zero and negative ones.
    if (!(height > 0)) return value;
    // Dragging down is positive and lowers the value: 100 of a height of 400 takes 1 to 0.75.
    return std::clamp(value - dy / height, 0.0, 1.0);
}

SheetDragOutcome sheetDragOutcome(qreal value, qreal velocity) {
    // Must come first: a fully open sheet stays open even when the velocity is a fling.
    if (value >= 1.0) return SheetDragOutcome::stayOpen;
    if (velocity > kSheetFlingVelocity || value < 0.5) return SheetDragOutcome::close;
    return SheetDragOutcome::snapOpen;
}

// The first primary action that is not destructive wins, else the last of two or more unless it is
// destructive. Cancel and OK without flags give 1; Cancel and a destructive Delete give -1.
int dialogPrimaryIndex(const std::vector<DialogActionTraits> &actions) {
    for (size_t i = 0; i < actions.size(); ++i) {
        if (actions[i].isPrimary && !actions[i].destructive) return static_cast<int>(i);
    }
    if (actions.size() >= 2 && !actions.back().destructive) return static_cast<int>(actions.size() - 1);
    return -1;
}

bool dialogActionsStacked(qreal availableWidth, const std::vector<qreal> &labelWidths) {
    const auto n = static_cast<qreal>(labelWidths.size());
    if (labelWidths.empty()) return false;
    if (labelWidths.size() > 2) return true;
    // The empty case has returned by now, so n is not zero. Two labels in 320 with a gap of 8 get
    // 156 each, and one label that needs more stacks them all.
    const qreal slot = (availableWidth - (n - 1) * kDialogActionGap) / n;
    return std::any_of(labelWidths.begin(), labelWidths.end(),
                       [slot](qreal w) { return w + kDialogLabelAllowance > slot; });
}

PopupMenuPlacement popupMenuPlacement(QSizeF window, QMarginsF safeArea, QRectF anchor, QSizeF menu,
                                      bool rightToLeft) {
    const qreal W = window.width();
    const qreal H = window.height();
    PopupMenuPlacement p;
    p.maxSize = QSizeF(std::max(0.0, W - 2 * kMenuEdgeMargin),
                       std::max(0.0, H - safeArea.top() - safeArea.bottom() - 2 * kMenuEdgeMargin));
    const qreal w = std::clamp(menu.width(), 0.0, p.maxSize.width());
    const qreal h = std::clamp(menu.height(), 0.0, p.maxSize.height());

    const qreal below = anchor.bottom() + kMenuAnchorGap;
    const qreal limit = H - safeArea.bottom() - kMenuEdgeMargin;
    qreal y = 0;
    // The menu flips above the anchor only when it overflows below and fits above. Otherwise it
    // slides up to the limit and may cover the anchor.
    if (below + h > limit && anchor.top() - kMenuAnchorGap - h >= safeArea.top()) {
        y = anchor.top() - kMenuAnchorGap - h;
        p.above = true;
    } else {
        y = std::min(below, limit - h);
    }
    y = std::max(y, safeArea.top() + kMenuEdgeMargin);

    qreal x = rightToLeft ? anchor.right() - w : anchor.left();
    // The inner max keeps the upper bound from dropping under the lower one in a narrow window,
    // which std::clamp does not allow.
    x = std::clamp(x, kMenuEdgeMargin, std::max(kMenuEdgeMargin, W - w - kMenuEdgeMargin));
    p.rect = QRectF(x, y, w, h);
    return p;
}

int popupMenuFocusIndex(std::optional<int> initialFocusIndex, const std::vector<MenuItemTraits> &items) {
    int index = -1;
    if (initialFocusIndex) {
        index = *initialFocusIndex;
    } else {
        const auto it = std::find_if(items.begin(), items.end(), [](const MenuItemTraits &i) { return i.selected; });
        if (it != items.end()) index = static_cast<int>(it - items.begin());
    }
    // Reached with no selected item or with a negative given index, which skips the search for a
    // selected one. A given index of 0 or more is returned without looking at the items.
    if (index < 0) {
        const auto it = std::find_if(items.begin(), items.end(), [](const MenuItemTraits &i) { return i.enabled; });
        index = it != items.end() ? static_cast<int>(it - items.begin()) : -1;
    }
    return index;
}

AsyncBranch asyncViewBranch(bool failed, bool hasData, const std::function<bool()> &isEmpty) {
    if (failed) return AsyncBranch::error;
    if (!hasData) return AsyncBranch::loading;
    // The callback runs only when there is data and no failure, so it may rely on the data;
    // without a callback the data counts as content.
    if (isEmpty && isEmpty()) return AsyncBranch::empty;
    return AsyncBranch::content;
}

ShimmerBand shimmerBand(qreal progress) {
    // Alignment runs from -1 (left edge) to 1 (right edge); the gradient goes
    // from 4v - 3 to 4v - 1.
    const qreal v = std::clamp(progress, 0.0, 1.0);
    // Maps alignment a to the fraction (a + 1) / 2. The band is always one width long: -1..0 at
    // progress 0, 0..1 at 0.5 and 1..2 at 1, so it starts and ends outside the shape and a repeat
    // shows no jump.
    return {(4 * v - 3 + 1) / 2, (4 * v - 1 + 1) / 2};
}

namespace {
QString num(qreal v) { return QString::number(v, 'g', 10); }
} // namespace

QString roundedRectPath(qreal width, qreal height, qreal radius) {
    return roundedRectPath(width, height, radius, radius);
}

QString roundedRectPath(qreal width, qreal height, qreal topRadius, qreal bottomRadius) {
    const qreal w = std::max(0.0, width);
    const qreal h = std::max(0.0, height);
    // Half the shorter side caps both radii, so arcs never overlap: 100 by 40 with radius 30 uses
    // 20.
    const qreal limit = std::min(w, h) / 2;
    const qreal t = std::clamp(topRadius, 0.0, limit);
    const qreal b = std::clamp(bottomRadius, 0.0, limit);
    QString d;
    // The outline runs clockwise from the end of the top left corner; a zero radius leaves out its
    // arcs and keeps square corners.
    d += QStringLiteral("M %1 0 H %2 ").arg(num(t), num(w - t));
    if (t > 0) d += QStringLiteral("A %1 %1 0 0 1 %2 %1 ").arg(num(t), num(w));
    d += QStringLiteral("V %1 ").arg(num(h - b));
    if (b > 0) d += QStringLiteral("A %1 %1 0 0 1 %2 %3 ").arg(num(b), num(w - b), num(h));
    d += QStringLiteral("H %1 ").arg(num(b));
    if (b > 0) d += QStringLiteral("A %1 %1 0 0 1 0 %2 ").arg(num(b), num(h - b));
    d += QStringLiteral("V %1 ").arg(num(t));
    if (t > 0) d += QStringLiteral("A %1 %1 0 0 1 %1 0 ").arg(num(t));
    d += QStringLiteral("Z");
    return d;
}

QString circlePath(qreal width, qreal height) {
    const qreal r = std::max(0.0, std::min(width, height)) / 2;
    const qreal cx = std::max(0.0, width) / 2;
    const qreal cy = std::max(0.0, height) / 2;
    if (r <= 0) return QString();
    // Two half circles, because an SVG arc that ends where it starts draws nothing. A 100 by 40
    // box gives radius 20, from 30,20 to 70,20 and back.
    return QStringLiteral("M %1 %2 A %3 %3 0 1 1 %4 %2 A %3 %3 0 1 1 %1 %2 Z")
        .arg(num(cx - r), num(cy), num(r), num(cx + r));
}

} // namespace vel::kit
