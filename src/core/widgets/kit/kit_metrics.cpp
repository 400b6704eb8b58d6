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

KitMetrics &KitMetrics::instance() {
    static KitMetrics *object = new KitMetrics();
    return *object;
}

KitMetrics *KitMetrics::create(QQmlEngine *, QJSEngine *) {
    KitMetrics *object = &instance();
    QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
    return object;
}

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
    const qreal base = height >= 0 ? height : ButtonMetrics::forSize(static_cast<int>(size)).height;
    return kit::scaledButtonHeight(base, textScale);
}

namespace {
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
    if (style >= 0 && style <= static_cast<int>(AppButtonStyle::destructive)) given = static_cast<AppButtonStyle>(style);
    return kit::effectiveButtonStyle(given, colorOf(tint).has_value());
}

QColor KitMetrics::buttonGlassColor(const QVariant &tint) { return colorOf(tint).value_or(QColor(Qt::white)); }

QColor KitMetrics::buttonContentColor(KitEnums::AppButtonStyle style, const QVariant &tint, const QColor &ambient,
                                      const QColor &accent, bool dark) {
    switch (style) {
    case AppButtonStyle::primary: return kit::onColorFor(buttonGlassColor(tint));
    case AppButtonStyle::secondary: return ambient;
    case AppButtonStyle::plain: return colorOf(tint).value_or(accent);
    case AppButtonStyle::destructive: return kit::destructiveColorFor(dark);
    }
    return ambient;
}

QColor KitMetrics::onColorFor(const QColor &background) { return kit::onColorFor(background); }

bool KitMetrics::isDarkContext(const QColor &ambientText) { return kit::onColorFor(ambientText) == QColor(Qt::black); }

QColor KitMetrics::destructiveColor(bool dark) { return kit::destructiveColorFor(dark); }

QColor KitMetrics::iconButtonColor(bool destructive, bool selected, KitEnums::AppIconButtonStyle style,
                                   const QVariant &color, const QColor &accent, bool dark) {
    return kit::iconButtonColor(destructive, selected, style, colorOf(color), accent, dark);
}

QString KitMetrics::countBadgeText(int count) { return kit::countBadgeText(count); }

bool KitMetrics::isActivateKey(int key) { return key == Qt::Key_Return || isDpadActivateKey(key); }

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
    return kit::popupMenuPlacement(QSizeF(windowWidth, windowHeight), QMarginsF(0, safeTop, 0, safeBottom), anchor,
                                   QSizeF(menuWidth, menuHeight), rightToLeft)
        .rect;
}

qreal KitMetrics::popupMenuMaxHeight(qreal windowHeight, qreal safeTop, qreal safeBottom) {
    return kit::popupMenuPlacement(QSizeF(0, windowHeight), QMarginsF(0, safeTop, 0, safeBottom), QRectF(), QSizeF(),
                                   false)
        .maxSize.height();
}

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
    for (const QVariant &w : labelWidths) widths.push_back(w.toReal());
    return kit::dialogActionsStacked(availableWidth, widths);
}

qreal KitMetrics::textAdvance(const QString &text, const QString &family, qreal pixelSize, int weight) {
    QFont font = QGuiApplication::font();
    if (!family.isEmpty()) font.setFamily(family);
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

QString KitMetrics::roundedRectPath(qreal width, qreal height, qreal topRadius, qreal bottomRadius) {
    return kit::roundedRectPath(width, height, topRadius, bottomRadius);
}

QString KitMetrics::circlePath(qreal width, qreal height) { return kit::circlePath(width, height); }

namespace {
// The kit's icons on a 24 × 24 grid, as SVG path data: the lines drawn, and
// for a filled disc the shape filled under them. One table for the process:
// an icon only looks its paths up.
const QHash<QString, QString> &kitIconStrokes() {
    static const QHash<QString, QString> table{
        {QStringLiteral("close"), QStringLiteral("M6 6 L18 18 M18 6 L6 18")},
        {QStringLiteral("check"), QStringLiteral("M5 12.5 L10 17.5 L19 7")},
        {QStringLiteral("refresh"), QStringLiteral("M19 12 A7 7 0 1 1 16.95 7.05 M16.95 2.6 V7.05 H12.5")},
        {QStringLiteral("cloudOff"), QStringLiteral("M8 18 H17 A3.5 3.5 0 0 0 17.6 11.05 A6 6 0 0 0 7 8.4 M5.6 10.2 A4 4 0 0 0 8 18 M4 4 L20 20")},
        {QStringLiteral("inbox"), QStringLiteral("M4 13 V19 H20 V13 L17.5 5 H6.5 L4 13 H8.5 L9.5 15.5 H14.5 L15.5 13 H20")},
        {QStringLiteral("more"), QStringLiteral("M12 5.5 V5.51 M12 12 V12.01 M12 18.5 V18.51")},
        {QStringLiteral("add"), QStringLiteral("M12 5 V19 M5 12 H19")},
        {QStringLiteral("delete"), QStringLiteral("M5 7 H19 M10 7 V4.5 H14 V7 M7 7 L8 19.5 H16 L17 7")},
        {QStringLiteral("share"), QStringLiteral("M12 4 V15 M8 8 L12 4 L16 8 M6 12 V19.5 H18 V12")},
        {QStringLiteral("heart"), QStringLiteral("M12 19.5 C5.5 15 3.5 12 3.5 8.8 A4.2 4.2 0 0 1 12 7.2 A4.2 4.2 0 0 1 20.5 8.8 C20.5 12 18.5 15 12 19.5 Z")},
        {QStringLiteral("play"), QStringLiteral("M8 5 L19 12 L8 19 Z")},
        {QStringLiteral("sort"), QStringLiteral("M4 7 H20 M7 12 H17 M10 17 H14")},
        {QStringLiteral("download"), QStringLiteral("M12 4 V15 M7 10 L12 15 L17 10 M5 19.5 H19")},
        {QStringLiteral("playlist"), QStringLiteral("M4 6 H16 M4 11 H16 M4 16 H11 M15 15 V20 M17.5 17.5 H12.5")},
        {QStringLiteral("settings"), QStringLiteral("M12 9 A3 3 0 1 1 11.99 9 M12 3 V5 M12 19 V21 M3 12 H5 M19 12 H21 M5.6 5.6 L7 7 M17 17 L18.4 18.4 M5.6 18.4 L7 17 M17 7 L18.4 5.6")},
        {QStringLiteral("cancel"), QStringLiteral("M9 9 L15 15 M15 9 L9 15")},
        {QStringLiteral("chevronLeft"), QStringLiteral("M15 5 L8 12 L15 19")},
        {QStringLiteral("chevronRight"), QStringLiteral("M9 5 L16 12 L9 19")},
        {QStringLiteral("account"), QStringLiteral("M12 5 A3.5 3.5 0 1 1 11.99 5 M5.5 19.5 C6.5 14.5 17.5 14.5 18.5 19.5")},
        {QStringLiteral("search"), QStringLiteral("M10.5 4.5 A6 6 0 1 1 10.49 4.5 M15 15 L20 20")},
        {QStringLiteral("searchOff"), QStringLiteral("M10.5 4.5 A6 6 0 1 1 10.49 4.5 M15 15 L20 20 M4 4 L20 20")},
        {QStringLiteral("tune"), QStringLiteral("M4 7 H13 M17 7 H20 M15 5 V9 M4 17 H7 M11 17 H20 M9 15 V19")},
        {QStringLiteral("swapVert"), QStringLiteral("M8 19 V5 M4.5 8.5 L8 5 L11.5 8.5 M16 5 V19 M12.5 15.5 L16 19 L19.5 15.5")},
        {QStringLiteral("chevronDown"), QStringLiteral("M6 9 L12 15 L18 9")},
        {QStringLiteral("grid"), QStringLiteral("M5 5 H10.5 V10.5 H5 Z M13.5 5 H19 V10.5 H13.5 Z M5 13.5 H10.5 V19 H5 Z M13.5 13.5 H19 V19 H13.5 Z")},
        {QStringLiteral("list"), QStringLiteral("M4 6.5 H5 M9 6.5 H20 M4 12 H5 M9 12 H20 M4 17.5 H5 M9 17.5 H20")},
        {QStringLiteral("pause"), QStringLiteral("M9 5.5 V18.5 M15 5.5 V18.5")},
        {QStringLiteral("arrowUp"), QStringLiteral("M12 19 V5 M6 11 L12 5 L18 11")},
        {QStringLiteral("arrowDown"), QStringLiteral("M12 5 V19 M6 13 L12 19 L18 13")},
        {QStringLiteral("downloadCircle"), QStringLiteral("M3 12 A9 9 0 1 1 21 12 A9 9 0 1 1 3 12 Z M12 7.5 V16 M8.5 12.5 L12 16 L15.5 12.5")},
        {QStringLiteral("shuffle"), QStringLiteral("M4 7 H7.5 L16.5 17 H20 M17.5 14.5 L20 17 L17.5 19.5 M4 17 H7.5 L10.5 13.7 M13.5 10.3 L16.5 7 H20 M17.5 4.5 L20 7 L17.5 9.5")},
        {QStringLiteral("liveTv"), QStringLiteral("M3.5 7.5 H20.5 V19 H3.5 Z M8.5 3.5 L12 7.5 L15.5 3.5")},
        {QStringLiteral("musicOff"), QStringLiteral("M9 18 A2.5 2.5 0 1 1 9 17.99 M11.5 18 V9 M11.5 5.5 L19 4 V13.5 M19 16 A2.5 2.5 0 0 1 16.8 17.4 M4 4 L20 20")},
        {QStringLiteral("queueMusic"), QStringLiteral("M4 6.5 H15 M4 11 H15 M4 15.5 H10 M17 18 A2 2 0 1 1 17 17.99 M19 18 V8 H21")},
        {QStringLiteral("sparkle"), QStringLiteral("M12 3.5 C12.8 8.6 15.4 11.2 20.5 12 C15.4 12.8 12.8 15.4 12 20.5 C11.2 15.4 8.6 12.8 3.5 12 C8.6 11.2 11.2 8.6 12 3.5 Z")},
        {QStringLiteral("personAdd"), QStringLiteral("M10 11 A3.5 3.5 0 1 1 10 10.99 M3.5 19.5 C4.5 15.5 15.5 15.5 16.5 19.5 M19 8 V14 M16 11 H22")},
        {QStringLiteral("globe"), QStringLiteral("M12 3.5 A8.5 8.5 0 1 1 11.99 3.5 M3.5 12 H20.5 M12 3.5 C8.5 8 8.5 16 12 20.5 M12 3.5 C15.5 8 15.5 16 12 20.5")},
        {QStringLiteral("person"), QStringLiteral("M12 11 A3.5 3.5 0 1 1 12 10.99 M5 20 C6 15.5 18 15.5 19 20")},
        {QStringLiteral("group"), QStringLiteral("M9 10.5 A3 3 0 1 1 9 10.49 M2.5 19.5 C3.5 15.5 14.5 15.5 15.5 19.5 M15.5 4.8 A3 3 0 0 1 15.5 10.2 M17.5 14.6 C19.6 15.2 21 16.8 21.5 19.5")},
        {QStringLiteral("event"), QStringLiteral("M4.5 6 H19.5 V20 H4.5 Z M4.5 10 H19.5 M8.5 3.5 V7.5 M15.5 3.5 V7.5 M14 14 H16.5 V16.5 H14 Z")},
        {QStringLiteral("place"), QStringLiteral("M12 21 C7.5 15.8 5.5 12.5 5.5 9.5 A6.5 6.5 0 0 1 18.5 9.5 C18.5 12.5 16.5 15.8 12 21 Z M12 11.5 A2 2 0 1 1 12 11.49")},
        {QStringLiteral("badge"), QStringLiteral("M3.5 6.5 H20.5 V18.5 H3.5 Z M8.5 11.5 A1.8 1.8 0 1 1 8.5 11.49 M5.8 16 C6.3 14 10.7 14 11.2 16 M13.5 11 H18 M13.5 14 H17")},
        {QStringLiteral("heartFilled"), QStringLiteral("")},
        {QStringLiteral("bookmarkAdd"), QStringLiteral("M6.5 4 H17.5 V20 L12 16 L6.5 20 Z M12 7.5 V12.5 M9.5 10 H14.5")},
        {QStringLiteral("bookmarkCheck"), QStringLiteral("M9.3 10.2 L11.3 12.2 L14.8 8.4")},
        {QStringLiteral("info"), QStringLiteral("M3 12 A9 9 0 1 1 21 12 A9 9 0 1 1 3 12 Z M12 11 V16.5 M12 7.5 V7.51")},
    };
    return table;
}
const QHash<QString, QString> &kitIconFills() {
    static const QHash<QString, QString> table{
        {QStringLiteral("cancel"), QStringLiteral("M2 12 A10 10 0 1 1 22 12 A10 10 0 1 1 2 12 Z")},
        {QStringLiteral("heartFilled"), QStringLiteral("M12 19.5 C5.5 15 3.5 12 3.5 8.8 A4.2 4.2 0 0 1 12 7.2 A4.2 4.2 0 0 1 20.5 8.8 C20.5 12 18.5 15 12 19.5 Z")},
        {QStringLiteral("bookmarkCheck"), QStringLiteral("M6.5 4 H17.5 V20 L12 16 L6.5 20 Z")},
    };
    return table;
}
} // namespace

QString KitMetrics::iconStroke(const QString &name) { return kitIconStrokes().value(name); }

QString KitMetrics::iconFill(const QString &name) { return kitIconFills().value(name); }

} // namespace vel
