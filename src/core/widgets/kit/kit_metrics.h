#pragma once
// Sizes, colours and rules of the visual kit that the theme does not carry,
// and the kit's rules for QML. Views read every literal from here or from
// `Theme`, and call the rules instead of computing in bindings.
//
// KitMetrics (QML singleton, Velnoria.Core). Groups of fixed values:
//  typography  titleMedium 16, titleSmall 14, bodyLarge 16, bodyMedium 14,
//              bodySmall 12, labelLarge 14 (pixel sizes)
//  button      pressScale 1.05, stretch 0.5, contentPadding 16, labelWeight
//              600, iconPressScale 0.95, prominentDisc #F0FFFFFF,
//              textPaddingH 12, textPaddingV 10
//  badge       pill: paddingH 10, paddingV 5, fontSize 12; count: minSize 18,
//              radius 9, fontSize 11, lineHeight 1.3, paddingH 5, paddingV 1,
//              offset 2
//  chip        paddingH 12, paddingV 8, fontSize 14, leadingSize 16, gap 6,
//              deleteSize 18, selectedAlpha 0.35, pressScale 1.03, stretch 0.3
//  modal       entranceScale 0.96, outerInset 16, dialogMaxWidth 400,
//              dialogPaddingH 20, dialogPaddingTop 20, dialogPaddingBottom 16,
//              dialogTitleGap 8, dialogActionsGap 20, actionGap 8,
//              actionSheetMaxWidth 400, actionSheetRadius 20, actionSheetGap 8,
//              actionSheetTitlePaddingH 20, actionSheetTitlePaddingTop 14,
//              actionSheetTitlePaddingBottom 12, menuVerticalPadding 6,
//              menuCheckSize 18, sheetGrabberGap 8, sheetHeaderMinHeight 44,
//              sheetTitleStartPadding 20, sheetTitleEndPadding 12,
//              sheetTitleBottomPadding 8, sheetContentPaddingH 20,
//              sheetContentTopNoTitle 4, sheetContentBottom 16
//  row         minHeight 48, paddingH 20, paddingV 10, fontSize 17, iconSize
//              20, iconGap 14, trailingGap 12, disabledOpacity 0.4
//  panel       shimmerMs 1400 (the sweep stops with reduced motion), shimmerBase
//              #14FFFFFF, shimmerHighlight #29FFFFFF, iconAlpha 0.38,
//              messageAlpha 0.6, messagePadding 32, messageIconSize 48,
//              messageIconGap 16, messageTitleGap 8, messageRetryGap 20,
//              actionGap 16, demoNoteAlpha 0.38
//  statePanel(variant) -> {iconSize, iconGap, titleGap, messageAlpha,
//              actionWidth, innerPadding, radius, outerPaddingH,
//              outerPaddingV, titleCentered}

#include "core/widgets/kit/kit_enums.h"
#include "core/widgets/kit/kit_rules.h"

#include <QColor>
#include <QObject>
#include <QRectF>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace vel {

// Groups of fixed values, as typed values for QML.
struct KitTypographyMetrics {
    Q_GADGET
    QML_VALUE_TYPE(kitTypographyMetrics)
    Q_PROPERTY(qreal titleMedium MEMBER titleMedium CONSTANT)
    Q_PROPERTY(qreal titleSmall MEMBER titleSmall CONSTANT)
    Q_PROPERTY(qreal bodyLarge MEMBER bodyLarge CONSTANT)
    Q_PROPERTY(qreal bodyMedium MEMBER bodyMedium CONSTANT)
    Q_PROPERTY(qreal bodySmall MEMBER bodySmall CONSTANT)
    Q_PROPERTY(qreal labelLarge MEMBER labelLarge CONSTANT)
public:
    qreal titleMedium = 16;
    qreal titleSmall = 14;
    qreal bodyLarge = 16;
    qreal bodyMedium = 14;
    qreal bodySmall = 12;
    qreal labelLarge = 14;
};

struct KitButtonMetrics {
    Q_GADGET
    QML_VALUE_TYPE(kitButtonMetrics)
    Q_PROPERTY(qreal pressScale MEMBER pressScale CONSTANT)
    Q_PROPERTY(qreal stretch MEMBER stretch CONSTANT)
    Q_PROPERTY(qreal contentPadding MEMBER contentPadding CONSTANT)
    Q_PROPERTY(int labelWeight MEMBER labelWeight CONSTANT)
    Q_PROPERTY(qreal iconPressScale MEMBER iconPressScale CONSTANT)
    Q_PROPERTY(QColor prominentDisc MEMBER prominentDisc CONSTANT)
    Q_PROPERTY(qreal textPaddingH MEMBER textPaddingH CONSTANT)
    Q_PROPERTY(qreal textPaddingV MEMBER textPaddingV CONSTANT)
public:
    qreal pressScale = 1.05;
    qreal stretch = 0.5;
    qreal contentPadding = 16;
    int labelWeight = 600;
    qreal iconPressScale = 0.95;
    QColor prominentDisc = QColor::fromRgba(0xF0FFFFFF);
    qreal textPaddingH = 12;
    qreal textPaddingV = 10;
};

struct KitBadgeMetrics {
    Q_GADGET
    QML_VALUE_TYPE(kitBadgeMetrics)
    Q_PROPERTY(qreal paddingH MEMBER paddingH CONSTANT)
    Q_PROPERTY(qreal paddingV MEMBER paddingV CONSTANT)
    Q_PROPERTY(qreal fontSize MEMBER fontSize CONSTANT)
    Q_PROPERTY(qreal countMinSize MEMBER countMinSize CONSTANT)
    Q_PROPERTY(qreal countRadius MEMBER countRadius CONSTANT)
    Q_PROPERTY(qreal countFontSize MEMBER countFontSize CONSTANT)
    Q_PROPERTY(qreal countLineHeight MEMBER countLineHeight CONSTANT)
    Q_PROPERTY(qreal countPaddingH MEMBER countPaddingH CONSTANT)
    Q_PROPERTY(qreal countPaddingV MEMBER countPaddingV CONSTANT)
    Q_PROPERTY(qreal countOffset MEMBER countOffset CONSTANT)
public:
    qreal paddingH = 10;
    qreal paddingV = 5;
    qreal fontSize = 12;
    qreal countMinSize = 18;
    qreal countRadius = 9;
    qreal countFontSize = 11;
    qreal countLineHeight = 1.3;
    qreal countPaddingH = 5;
    qreal countPaddingV = 1;
    qreal countOffset = 2;
};

struct KitChipMetrics {
    Q_GADGET
    QML_VALUE_TYPE(kitChipMetrics)
    Q_PROPERTY(qreal paddingH MEMBER paddingH CONSTANT)
    Q_PROPERTY(qreal paddingV MEMBER paddingV CONSTANT)
    Q_PROPERTY(qreal fontSize MEMBER fontSize CONSTANT)
    Q_PROPERTY(qreal leadingSize MEMBER leadingSize CONSTANT)
    Q_PROPERTY(qreal gap MEMBER gap CONSTANT)
    Q_PROPERTY(qreal deleteSize MEMBER deleteSize CONSTANT)
    Q_PROPERTY(qreal selectedAlpha MEMBER selectedAlpha CONSTANT)
    Q_PROPERTY(qreal pressScale MEMBER pressScale CONSTANT)
    Q_PROPERTY(qreal stretch MEMBER stretch CONSTANT)
public:
    qreal paddingH = 12;
    qreal paddingV = 8;
    qreal fontSize = 14;
    qreal leadingSize = 16;
    qreal gap = 6;
    qreal deleteSize = 18;
    qreal selectedAlpha = 0.35;
    qreal pressScale = 1.03;
    qreal stretch = 0.3;
};

struct KitModalMetrics {
    Q_GADGET
    QML_VALUE_TYPE(kitModalMetrics)
    Q_PROPERTY(qreal entranceScale MEMBER entranceScale CONSTANT)
    Q_PROPERTY(qreal outerInset MEMBER outerInset CONSTANT)
    Q_PROPERTY(qreal dialogMaxWidth MEMBER dialogMaxWidth CONSTANT)
    Q_PROPERTY(qreal dialogPaddingH MEMBER dialogPaddingH CONSTANT)
    Q_PROPERTY(qreal dialogPaddingTop MEMBER dialogPaddingTop CONSTANT)
    Q_PROPERTY(qreal dialogPaddingBottom MEMBER dialogPaddingBottom CONSTANT)
    Q_PROPERTY(qreal dialogTitleGap MEMBER dialogTitleGap CONSTANT)
    Q_PROPERTY(qreal dialogActionsGap MEMBER dialogActionsGap CONSTANT)
    Q_PROPERTY(qreal actionGap MEMBER actionGap CONSTANT)
    Q_PROPERTY(qreal actionSheetMaxWidth MEMBER actionSheetMaxWidth CONSTANT)
    Q_PROPERTY(qreal actionSheetRadius MEMBER actionSheetRadius CONSTANT)
    Q_PROPERTY(qreal actionSheetGap MEMBER actionSheetGap CONSTANT)
    Q_PROPERTY(qreal actionSheetTitlePaddingH MEMBER actionSheetTitlePaddingH CONSTANT)
    Q_PROPERTY(qreal actionSheetTitlePaddingTop MEMBER actionSheetTitlePaddingTop CONSTANT)
    Q_PROPERTY(qreal actionSheetTitlePaddingBottom MEMBER actionSheetTitlePaddingBottom CONSTANT)
    Q_PROPERTY(qreal menuVerticalPadding MEMBER menuVerticalPadding CONSTANT)
    Q_PROPERTY(qreal menuCheckSize MEMBER menuCheckSize CONSTANT)
    Q_PROPERTY(qreal sheetGrabberGap MEMBER sheetGrabberGap CONSTANT)
    Q_PROPERTY(qreal sheetHeaderMinHeight MEMBER sheetHeaderMinHeight CONSTANT)
    Q_PROPERTY(qreal sheetTitleStartPadding MEMBER sheetTitleStartPadding CONSTANT)
    Q_PROPERTY(qreal sheetTitleEndPadding MEMBER sheetTitleEndPadding CONSTANT)
    Q_PROPERTY(qreal sheetTitleBottomPadding MEMBER sheetTitleBottomPadding CONSTANT)
    Q_PROPERTY(qreal sheetContentPaddingH MEMBER sheetContentPaddingH CONSTANT)
    Q_PROPERTY(qreal sheetContentTopNoTitle MEMBER sheetContentTopNoTitle CONSTANT)
    Q_PROPERTY(qreal sheetContentBottom MEMBER sheetContentBottom CONSTANT)
public:
    qreal entranceScale = 0.96;
    qreal outerInset = kit::kSheetOuterInset;
    qreal dialogMaxWidth = 400;
    qreal dialogPaddingH = 20;
    qreal dialogPaddingTop = 20;
    qreal dialogPaddingBottom = 16;
    qreal dialogTitleGap = 8;
    qreal dialogActionsGap = 20;
    qreal actionGap = kit::kDialogActionGap;
    qreal actionSheetMaxWidth = 400;
    qreal actionSheetRadius = 20;
    qreal actionSheetGap = 8;
    qreal actionSheetTitlePaddingH = 20;
    qreal actionSheetTitlePaddingTop = 14;
    qreal actionSheetTitlePaddingBottom = 12;
    qreal menuVerticalPadding = 6;
    qreal menuCheckSize = 18;
    qreal sheetGrabberGap = 8;
    qreal sheetHeaderMinHeight = 44;
    qreal sheetTitleStartPadding = 20;
    qreal sheetTitleEndPadding = 12;
    qreal sheetTitleBottomPadding = 8;
    qreal sheetContentPaddingH = 20;
    qreal sheetContentTopNoTitle = 4;
    qreal sheetContentBottom = 16;
};

struct KitRowMetrics {
    Q_GADGET
    QML_VALUE_TYPE(kitRowMetrics)
    Q_PROPERTY(qreal minHeight MEMBER minHeight CONSTANT)
    Q_PROPERTY(qreal paddingH MEMBER paddingH CONSTANT)
    Q_PROPERTY(qreal paddingV MEMBER paddingV CONSTANT)
    Q_PROPERTY(qreal fontSize MEMBER fontSize CONSTANT)
    Q_PROPERTY(qreal iconSize MEMBER iconSize CONSTANT)
    Q_PROPERTY(qreal iconGap MEMBER iconGap CONSTANT)
    Q_PROPERTY(qreal trailingGap MEMBER trailingGap CONSTANT)
    Q_PROPERTY(qreal disabledOpacity MEMBER disabledOpacity CONSTANT)
public:
    qreal minHeight = 48;
    qreal paddingH = 20;
    qreal paddingV = 10;
    qreal fontSize = 17;
    qreal iconSize = 20;
    qreal iconGap = 14;
    qreal trailingGap = 12;
    qreal disabledOpacity = 0.4;
};

struct KitPanelMetrics {
    Q_GADGET
    QML_VALUE_TYPE(kitPanelMetrics)
    Q_PROPERTY(int shimmerMs MEMBER shimmerMs CONSTANT)
    Q_PROPERTY(QColor shimmerBase MEMBER shimmerBase CONSTANT)
    Q_PROPERTY(QColor shimmerHighlight MEMBER shimmerHighlight CONSTANT)
    Q_PROPERTY(qreal iconAlpha MEMBER iconAlpha CONSTANT)
    Q_PROPERTY(qreal messageAlpha MEMBER messageAlpha CONSTANT)
    Q_PROPERTY(qreal messagePadding MEMBER messagePadding CONSTANT)
    Q_PROPERTY(qreal messageIconSize MEMBER messageIconSize CONSTANT)
    Q_PROPERTY(qreal messageIconGap MEMBER messageIconGap CONSTANT)
    Q_PROPERTY(qreal messageTitleGap MEMBER messageTitleGap CONSTANT)
    Q_PROPERTY(qreal messageRetryGap MEMBER messageRetryGap CONSTANT)
    Q_PROPERTY(qreal actionGap MEMBER actionGap CONSTANT)
    Q_PROPERTY(qreal demoNoteAlpha MEMBER demoNoteAlpha CONSTANT)
public:
    int shimmerMs = 1400;
    QColor shimmerBase = QColor::fromRgba(0x14FFFFFF);
    QColor shimmerHighlight = QColor::fromRgba(0x29FFFFFF);
    qreal iconAlpha = 0.38;
    qreal messageAlpha = 0.6;
    qreal messagePadding = 32;
    qreal messageIconSize = 48;
    qreal messageIconGap = 16;
    qreal messageTitleGap = 8;
    qreal messageRetryGap = 20;
    qreal actionGap = 16;
    qreal demoNoteAlpha = 0.38;
};
struct KitStatePanelMetrics {
    Q_GADGET
    QML_VALUE_TYPE(kitStatePanelMetrics)
    Q_PROPERTY(qreal iconSize MEMBER iconSize CONSTANT)
    Q_PROPERTY(qreal iconGap MEMBER iconGap CONSTANT)
    Q_PROPERTY(qreal titleGap MEMBER titleGap CONSTANT)
    Q_PROPERTY(qreal messageAlpha MEMBER messageAlpha CONSTANT)
    Q_PROPERTY(qreal actionWidth MEMBER actionWidth CONSTANT)
    Q_PROPERTY(qreal innerPadding MEMBER innerPadding CONSTANT)
    Q_PROPERTY(qreal radius MEMBER radius CONSTANT)
    Q_PROPERTY(qreal outerPaddingH MEMBER outerPaddingH CONSTANT)
    Q_PROPERTY(qreal outerPaddingV MEMBER outerPaddingV CONSTANT)
    Q_PROPERTY(bool titleCentered MEMBER titleCentered CONSTANT)
public:
    qreal iconSize = 48;
    qreal iconGap = 16;
    qreal titleGap = 8;
    qreal messageAlpha = 0.54;
    qreal actionWidth = 160;
    qreal innerPadding = 28;
    qreal radius = 12;
    qreal outerPaddingH = 32;
    qreal outerPaddingV = 32;
    bool titleCentered = true;

    static KitStatePanelMetrics forVariant(StatePanelVariant variant);
};

// Where a sheet sits (see kit::sheetGeometry), for QML.
struct KitSheetGeometry {
    Q_GADGET
    QML_VALUE_TYPE(kitSheetGeometry)
    Q_PROPERTY(bool floating MEMBER floating CONSTANT)
    Q_PROPERTY(bool docked READ docked CONSTANT)
    Q_PROPERTY(qreal insetLeft MEMBER insetLeft CONSTANT)
    Q_PROPERTY(qreal insetTop MEMBER insetTop CONSTANT)
    Q_PROPERTY(qreal insetRight MEMBER insetRight CONSTANT)
    Q_PROPERTY(qreal insetBottom MEMBER insetBottom CONSTANT)
    Q_PROPERTY(qreal maxHeight MEMBER maxHeight CONSTANT)
    Q_PROPERTY(qreal width MEMBER width CONSTANT)
    Q_PROPERTY(qreal topRadius MEMBER topRadius CONSTANT)
    Q_PROPERTY(qreal bottomRadius MEMBER bottomRadius CONSTANT)
    Q_PROPERTY(qreal bottomPadding MEMBER bottomPadding CONSTANT)
public:
    bool floating = false;
    qreal insetLeft = 0;
    qreal insetTop = 0;
    qreal insetRight = 0;
    qreal insetBottom = 0;
    qreal maxHeight = 0;
    qreal width = 0;
    qreal topRadius = 0;
    qreal bottomRadius = 0;
    qreal bottomPadding = 0;
    bool docked() const { return !floating; }
};

// The gradient of a shimmer (see kit::shimmerBand), for QML.
struct KitShimmerBand {
    Q_GADGET
    QML_VALUE_TYPE(kitShimmerBand)
    Q_PROPERTY(qreal start MEMBER start CONSTANT)
    Q_PROPERTY(qreal end MEMBER end CONSTANT)
public:
    qreal start = 0;
    qreal end = 0;
};

class KitMetrics : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(vel::KitTypographyMetrics typography READ typography CONSTANT)
    Q_PROPERTY(vel::KitButtonMetrics button READ button CONSTANT)
    Q_PROPERTY(vel::KitBadgeMetrics badge READ badge CONSTANT)
    Q_PROPERTY(vel::KitChipMetrics chip READ chip CONSTANT)
    Q_PROPERTY(vel::KitModalMetrics modal READ modal CONSTANT)
    Q_PROPERTY(vel::KitRowMetrics row READ row CONSTANT)
    Q_PROPERTY(vel::KitPanelMetrics panel READ panel CONSTANT)
public:
    static KitMetrics &instance();
    static KitMetrics *create(QQmlEngine *, QJSEngine *);

    static KitTypographyMetrics typography() { return {}; }
    static KitButtonMetrics button() { return {}; }
    static KitBadgeMetrics badge() { return {}; }
    static KitChipMetrics chip() { return {}; }
    static KitModalMetrics modal() { return {}; }
    static KitRowMetrics row() { return {}; }
    static KitPanelMetrics panel() { return {}; }
    Q_INVOKABLE static vel::KitStatePanelMetrics statePanel(vel::KitEnums::StatePanelVariant variant);

    // Buttons. `height` below 0 means the size's own height; `style` below 0
    // means none was given; `tint` undefined means none.
    Q_INVOKABLE static qreal buttonHeight(vel::KitEnums::AppButtonSize size, qreal height, qreal textScale);
    Q_INVOKABLE static vel::KitEnums::AppButtonStyle effectiveButtonStyle(int style, const QVariant &tint);
    // The glass colour of a primary button: the tint, else white.
    Q_INVOKABLE static QColor buttonGlassColor(const QVariant &tint);
    // The content colour; `ambient` is what the surroundings draw text in.
    Q_INVOKABLE static QColor buttonContentColor(vel::KitEnums::AppButtonStyle style, const QVariant &tint,
                                                 const QColor &ambient, const QColor &accent, bool dark);
    Q_INVOKABLE static QColor onColorFor(const QColor &background);
    // The focus ring of a button with the opaque fill `fill` among text in
    // `ambientText`: its colour, and whether it lies inside the button's edge.
    Q_INVOKABLE static QColor buttonRingColor(const QColor &fill, const QColor &ambientText);
    Q_INVOKABLE static bool buttonRingInside(const QColor &fill, const QColor &ambientText);
    // Whether surroundings that draw text in `ambientText` are dark (their
    // text is light): modals are dark under either theme.
    Q_INVOKABLE static bool isDarkContext(const QColor &ambientText);
    Q_INVOKABLE static QColor destructiveColor(bool dark);
    Q_INVOKABLE static QColor iconButtonColor(bool destructive, bool selected, vel::KitEnums::AppIconButtonStyle style,
                                              const QVariant &color, const QColor &accent, bool dark);
    Q_INVOKABLE static QString countBadgeText(int count);
    // Enter, Return, Space and Select run a focused control.
    Q_INVOKABLE static bool isActivateKey(int key);
    // Scales content down (never up) so it fits the space it gets.
    Q_INVOKABLE static qreal fitScale(qreal contentWidth, qreal contentHeight, qreal availableWidth,
                                      qreal availableHeight);

    // Modals.
    Q_INVOKABLE static qreal easedModalValue(qreal value, bool reversing, bool linear);
    Q_INVOKABLE static vel::KitSheetGeometry sheetGeometry(qreal windowWidth, qreal windowHeight, bool forceFloating,
                                                 qreal maxWidth, qreal keyboardInset, qreal safeTop,
                                                 qreal safeBottom);
    Q_INVOKABLE static QRectF popupMenuRect(qreal windowWidth, qreal windowHeight, qreal safeTop, qreal safeBottom,
                                            const QRectF &anchor, qreal menuWidth, qreal menuHeight,
                                            bool rightToLeft);
    Q_INVOKABLE static qreal popupMenuMaxHeight(qreal windowHeight, qreal safeTop, qreal safeBottom);
    // Index of the prominent action of a dialog, -1 for none; each action is
    // a map with optional isPrimary and destructive flags.
    Q_INVOKABLE static int dialogPrimaryIndex(const QVariantList &actions);
    Q_INVOKABLE static bool dialogActionsStacked(qreal availableWidth, const QVariantList &labelWidths);
    // The width of `text` on one line in the given font (empty family: the
    // application's font).
    Q_INVOKABLE static qreal textAdvance(const QString &text, const QString &family, qreal pixelSize, int weight);

    // Panels.
    Q_INVOKABLE static vel::KitShimmerBand shimmerBand(qreal progress);
    Q_INVOKABLE static QString roundedRectPath(qreal width, qreal height, qreal radius);
    Q_INVOKABLE static QString roundedRectPath(qreal width, qreal height, qreal topRadius, qreal bottomRadius);
    Q_INVOKABLE static QString circlePath(qreal width, qreal height);

private:
    KitMetrics() = default;
};

} // namespace vel
