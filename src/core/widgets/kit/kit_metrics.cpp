/*
 * Gives QML the kit's measurements, colours and placement rules as plain calls. Most methods are
 * thin adapters: they turn loose QML values (variants, integers, separate lengths) into the types
 * the kit:: rules take, call the rule and flatten its result into something QML can read. Optional
 * colours all pass through colorOf, so "not given" means the same thing everywhere. No method here
 * writes any state of the object, so calls may come in any order.
 */
#include "core/widgets/kit/kit_metrics.h"

#include "core/focus/input_modality.h"
#include "core/theme/theme.h"
#include "core/widgets/kit/kit_rules.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QQmlEngine>

#include <algorithm>
#include <cmath>

namespace vel {

// Created on first use and never deleted, so the reference stays valid until the process ends.
KitMetrics &KitMetrics::instance() {
    static KitMetrics *object = new KitMetrics();
    return *object;
}

KitMetrics *KitMetrics::create(QQmlEngine *, QJSEngine *) {
    KitMetrics *object = &instance();
    // Without this the QML engine could delete the object on teardown while instance() went on
    // returning it.
    QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
    return object;
}

// Starts from the struct's own defaults and overrides them for compact alone, so changing a
// default also changes compact wherever it is not listed here.
KitStatePanelMetrics KitStatePanelMetrics::forVariant(StatePanelVariant variant) {
    KitStatePanelMetrics m;
    if (variant == StatePanelVariant::compact) {
        m.iconSize = 40;
        m.iconGap = 12;
        m.titleGap = 6;
        m.messageAlpha = 0.6;
        m.actionWidth = 96;
        m.innerPadding = 24;
        m.radius = 16;
        m.outerPaddingV = 48;
        m.titleCentered = false;
    }
    return m;
}

KitStatePanelMetrics KitMetrics::statePanel(KitEnums::StatePanelVariant variant) {
    return KitStatePanelMetrics::forVariant(variant);
}

qreal KitMetrics::buttonHeight(KitEnums::AppButtonSize size, qreal height, qreal textScale) {
    // A negative height means "not given" and falls back to the size's table entry, indexed by the
    // enum's integer value. Zero counts as a given height.
    const qreal base = height >= 0 ? height : ButtonMetrics::forSize(static_cast<int>(size)).height;
    return kit::scaledButtonHeight(base, textScale);
}

namespace {
// Yields nothing for undefined, null or text that names no colour. A transparent colour is still
// valid, so it counts as given.
std::optional<QColor> colorOf(const QVariant &value) {
    if (!value.isValid() || value.isNull()) return std::nullopt;
    QColor c = value.value<QColor>();
    if (!c.isValid() && value.canConvert<QString>()) c = QColor::fromString(value.toString());
    if (!c.isValid()) return std::nullopt;
    return c;
}
} // namespace

KitEnums::AppButtonStyle KitMetrics::effectiveButtonStyle(int style, const QVariant &tint) {
    std::optional<AppButtonStyle> given;
    // Out-of-range integers such as -1 or 4 mean no style was given, leaving the choice to the
    // rule. The upper bound relies on destructive being the last enumerator; a style added after
    // it would be treated as not given.
    if (style >= 0 && style <= static_cast<int>(AppButtonStyle::destructive)) given = static_cast<AppButtonStyle>(style);
    return kit::effectiveButtonStyle(given, colorOf(tint).has_value());
}

QColor KitMetrics::buttonGlassColor(const QVariant &tint) { return colorOf(tint).value_or(QColor(Qt::white)); }

// Only primary and plain look at the tint. Primary needs a colour readable on its glass, which is
// white without a tint, while plain has no glass here and uses the tint itself, or else the
// accent.
QColor KitMetrics::buttonContentColor(KitEnums::AppButtonStyle style, const QVariant &tint, const QColor &ambient,
                                      const QColor &accent, bool dark) {
    switch (style) {
    case AppButtonStyle::primary: return kit::onColorFor(buttonGlassColor(tint));
    case AppButtonStyle::secondary: return ambient;
    case AppButtonStyle::plain: return colorOf(tint).value_or(accent);
    case AppButtonStyle::destructive: return kit::destructiveColorFor(dark);
    }
    // Reached only if the value matches no enumerator, which a cast integer can cause.
    return ambient;
}

QColor KitMetrics::onColorFor(const QColor &background) { return kit::onColorFor(background); }

// Calls the same rule with the same arguments as buttonRingInside, so pass both the same colours
// or the ring's colour and position may not belong together.
QColor KitMetrics::buttonRingColor(const QColor &fill, const QColor &ambientText) {
    return kit::buttonFocusRing(fill, ambientText).color;
}

bool KitMetrics::buttonRingInside(const QColor &fill, const QColor &ambientText) {
    return kit::buttonFocusRing(fill, ambientText).inside;
}

// Judges the surroundings by their text: if black is the colour to put on top of the text colour,
// the text is light and so the surface behind it is taken as dark.
bool KitMetrics::isDarkContext(const QColor &ambientText) { return kit::onColorFor(ambientText) == QColor(Qt::black); }

QColor KitMetrics::destructiveColor(bool dark) { return kit::destructiveColorFor(dark); }

QColor KitMetrics::iconButtonColor(bool destructive, bool selected, KitEnums::AppIconButtonStyle style,
                                   const QVariant &color, const QColor &accent, bool dark) {
    return kit::iconButtonColor(destructive, selected, style, colorOf(color), accent, dark);
}

QString KitMetrics::countBadgeText(int count) { return kit::countBadgeText(count); }

bool KitMetrics::isActivateKey(int key) { return key == Qt::Key_Return || isDpadActivateKey(key); }

// Starts at 1, so content is shrunk but never enlarged, and the tighter side wins: 400 x 200 into
// 300 x 180 gives min(0.75, 0.9) = 0.75. An empty content side is skipped, which avoids dividing
// by zero, and a negative available length leaves that side unlimited. An available length of 0
// gives scale 0.
qreal KitMetrics::fitScale(qreal contentWidth, qreal contentHeight, qreal availableWidth, qreal availableHeight) {
    qreal scale = 1.0;
    if (contentWidth > 0 && availableWidth >= 0) scale = std::min(scale, availableWidth / contentWidth);
    if (contentHeight > 0 && availableHeight >= 0) scale = std::min(scale, availableHeight / contentHeight);
    return std::max(0.0, scale);
}

qreal KitMetrics::easedModalValue(qreal value, bool reversing, bool linear) {
    return kit::easedModalValue(value, reversing, linear);
}

KitSheetGeometry KitMetrics::sheetGeometry(qreal windowWidth, qreal windowHeight, bool forceFloating,
                                           qreal maxWidth, qreal keyboardInset, qreal safeTop, qreal safeBottom) {
    const kit::SheetGeometry g = kit::sheetGeometry(QSizeF(windowWidth, windowHeight), forceFloating, maxWidth,
                                                    keyboardInset, safeTop, safeBottom);
    KitSheetGeometry out;
    out.floating = g.floating;
    out.insetLeft = g.outerInset.left();
    out.insetTop = g.outerInset.top();
    out.insetRight = g.outerInset.right();
    out.insetBottom = g.outerInset.bottom();
    out.maxHeight = g.maxHeight;
    out.width = g.width;
    out.topRadius = g.topRadius;
    out.bottomRadius = g.bottomRadius;
    out.bottomPadding = g.bottomPadding;
    return out;
}

QRectF KitMetrics::popupMenuRect(qreal windowWidth, qreal windowHeight, qreal safeTop, qreal safeBottom,
                                 const QRectF &anchor, qreal menuWidth, qreal menuHeight, bool rightToLeft) {
    // The safe areas become top and bottom margins only; the left and right margins are passed as
    // 0.
    return kit::popupMenuPlacement(QSizeF(windowWidth, windowHeight), QMarginsF(0, safeTop, 0, safeBottom), anchor,
                                   QSizeF(menuWidth, menuHeight), rightToLeft)
        .rect;
}

qreal KitMetrics::popupMenuMaxHeight(qreal windowHeight, qreal safeTop, qreal safeBottom) {
    // Only the height limit is read from the placement, so the window width, anchor and menu size
    // are passed empty.
    return kit::popupMenuPlacement(QSizeF(0, windowHeight), QMarginsF(0, safeTop, 0, safeBottom), QRectF(), QSizeF(),
                                   false)
        .maxSize.height();
}

// Keeps one entry per action in the same order, so positions in `traits` match those in `actions`.
// A missing key reads as false.
int KitMetrics::dialogPrimaryIndex(const QVariantList &actions) {
    std::vector<kit::DialogActionTraits> traits;
    traits.reserve(actions.size());
    for (const QVariant &a : actions) {
        const QVariantMap m = a.toMap();
        traits.push_back({m.value(QStringLiteral("isPrimary")).toBool(), m.value(QStringLiteral("destructive")).toBool()});
    }
    return kit::dialogPrimaryIndex(traits);
}

bool KitMetrics::dialogActionsStacked(qreal availableWidth, const QVariantList &labelWidths) {
    std::vector<qreal> widths;
    widths.reserve(labelWidths.size());
    // A value that can't be read as a number becomes width 0.
    for (const QVariant &w : labelWidths) widths.push_back(w.toReal());
    return kit::dialogActionsStacked(availableWidth, widths);
}

// Measures how far the text advances on one line, not its inked bounds. An empty family or a size
// of 0 or less keeps the application font's own.
qreal KitMetrics::textAdvance(const QString &text, const QString &family, qreal pixelSize, int weight) {
    QFont font = QGuiApplication::font();
    if (!family.isEmpty()) font.setFamily(family);
    // QFont takes whole pixel sizes above zero, so 13.4 is measured as 13 and 0.3 is raised to 1.
    if (pixelSize > 0) font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixelSize))));
    font.setWeight(static_cast<QFont::Weight>(std::clamp(weight, 100, 900)));
    return QFontMetricsF(font).horizontalAdvance(text);
}

KitShimmerBand KitMetrics::shimmerBand(qreal progress) {
    const kit::ShimmerBand band = kit::shimmerBand(progress);
    return {band.start, band.end};
}

QString KitMetrics::roundedRectPath(qreal width, qreal height, qreal radius) {
    return kit::roundedRectPath(width, height, radius);
}

// Takes separate radii for the top and bottom corners, as a sheet needs when sheetGeometry gives
// it two.
QString KitMetrics::roundedRectPath(qreal width, qreal height, qreal topRadius, qreal bottomRadius) {
    return kit::roundedRectPath(width, height, topRadius, bottomRadius);
}

QString KitMetrics::circlePath(qreal width, qreal height) { return kit::circlePath(width, height); }

} // namespace vel
