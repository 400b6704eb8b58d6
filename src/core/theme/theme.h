#pragma once
// The look of the client in one place: colour schemes (dark and light), the
// always-dark modal palette, the font of the language, card and page metrics,
// button sizes, tap targets and motion durations. QML reads every colour and
// size from the `Theme` singleton and never writes a literal of its own, so a
// change of the theme setting, the language or the form factor reaches every
// view through its bindings.
//
// Theme (QML singleton, Velnoria.Core). Every property notifies `changed`
// unless marked "fixed".
//
//  Mode and font
//   themeMode (SettingsEnums.AppThemeMode)  the setting: light, dark, system
//   dark (bool)            the brightness in force (system: the desktop's)
//   fontFamily (string)    "Vazirmatn" family in Persian, "" (platform default) in English
//   reducedMotion (bool)   the desktop asked for no animations
//
//  Colour scheme roles (color), dark / light values from the scheme tables:
//   primary onPrimary primaryContainer onPrimaryContainer primaryFixed
//   primaryFixedDim onPrimaryFixed onPrimaryFixedVariant secondary onSecondary
//   secondaryContainer onSecondaryContainer tertiary onTertiary
//   tertiaryContainer onTertiaryContainer error onError errorContainer
//   onErrorContainer surface onSurface surfaceDim surfaceBright
//   surfaceContainerLowest surfaceContainerLow surfaceContainer
//   surfaceContainerHigh surfaceContainerHighest onSurfaceVariant outline
//   outlineVariant shadow scrim inverseSurface onInverseSurface inversePrimary
//   surfaceTint
//
//  Derived colours (color)
//   background        page and window background (= surface)
//   textColor         body and display text (= onSurface)
//   accent            the accent of buttons and links (= primary)
//   divider           onSurface at alpha 0.12
//   selection         text selection: primary at alpha 0.35
//   cursor            text cursor and handles (= primary)
//   progress          progress indicators (= primary)
//   progressTrack     linear progress track: onSurface at alpha 0.12
//   activeNavColor    the selected navigation entry: #B5ABFC dark, primary light
//   destructive       system red: #FF453A on dark, #FF3B30 on light
//   glassColor        glass fill: #14FFFFFF dark, #1FCFD3E5 light
//   glassGlow         primary glow of glass (#A7A1DB)
//   focusRingFill     onSurface at alpha 0.12
//   focusRingBorder   onSurface at alpha 0.8
//   badgeFill badgeBorder badgeText   onSurface at alpha 0.08 / 0.2 / 0.8
//
//  Modal palette (color, fixed: modals are dark under either theme)
//   modalSurface #232532  modalText #E9E9ED  modalSecondaryText #B2B6CA
//   modalOutline #595D6C  modalAccent #9184D9  modalError #FF453A
//   modalDivider #14FFFFFF  modalBarrier #8C000000  modalHairline #1AFFFFFF
//   modalTopHighlight #1FFFFFFF  modalSheenTop #14FFFFFF  modalSheenBottom #08FFFFFF
//   modalShadow #66000000  modalGrabber #99595D6C
//  Modal sizes (real, fixed): modalHairlineWidth 1, modalShadowOffsetY 12,
//   modalShadowBlur 32, grabberWidth 36, grabberHeight 5, sheetCornerRadius 24,
//   sheetMaxWidth 560, dialogCornerRadius 20, menuCornerRadius 16
//
//  Durations (int ms)
//   themeAnimationMs 200 (fixed), artworkFadeMs 250 (fixed, also with reduced
//   motion), tooltipDelayMs 500 (fixed), modalEnterMs 220, modalExitMs 180,
//   focusRingMs 150, pressDimMs 90 (each 0 with reduced motion)
//
//  Sizes (real)
//   tabletBreakpoint 600, desktopBreakpoint 1024 (fixed, both inclusive)
//   cardSpacing 20 (fixed): the gap between cards of a grid
//   minTapTarget 44, 48 on a television; textScale 1.0, 1.3 on a television
//   buttonWidth 160, retryButtonWidth 120, buttonIconGap 6, buttonMaxTextScale
//   1.3, disabledOpacity 0.8, plainIconDisabledOpacity 0.4, pressedOpacity
//   0.75, focusRingWidth 2 (fixed)
//
//  Functions
//   cardMetrics(width) -> cardMetrics {width, isTablet, isDesktop,
//       posterCardWidth, squareCardWidth, recentCardWidth, horizontalPadding,
//       heroPeekCardWidth, heroHeight, cardWidthFor(shape)}
//   cardGrid(width) -> cardGridLayout {columns, cardWidth, width}
//   horizontalPaddingFor(width), heroPeekCardWidthFor(width) -> real
//   buttonMetrics(size: 0 small, 1 regular, 2 large) -> buttonMetrics {height,
//       fontSize, iconSize, iconButtonDiameter, iconButtonIconSize,
//       spinnerRadius, iconSpinnerRadius}

#include "core/models/media_kind.h"
#include "core/settings/settings_enums.h"

#include <QColor>
#include <QObject>
#include <QVariantAnimation>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace vel {

class AppLanguage;
class FormFactorScope;
class PlatformAppearance;
class SettingsService;

// Every role of one colour scheme, as ARGB.
struct ColorScheme {
    QRgb primary;
    QRgb onPrimary;
    QRgb primaryContainer;
    QRgb onPrimaryContainer;
    QRgb primaryFixed;
    QRgb primaryFixedDim;
    QRgb onPrimaryFixed;
    QRgb onPrimaryFixedVariant;
    QRgb secondary;
    QRgb onSecondary;
    QRgb secondaryContainer;
    QRgb onSecondaryContainer;
    QRgb tertiary;
    QRgb onTertiary;
    QRgb tertiaryContainer;
    QRgb onTertiaryContainer;
    QRgb error;
    QRgb onError;
    QRgb errorContainer;
    QRgb onErrorContainer;
    QRgb surface;
    QRgb onSurface;
    QRgb surfaceDim;
    QRgb surfaceBright;
    QRgb surfaceContainerLowest;
    QRgb surfaceContainerLow;
    QRgb surfaceContainer;
    QRgb surfaceContainerHigh;
    QRgb surfaceContainerHighest;
    QRgb onSurfaceVariant;
    QRgb outline;
    QRgb outlineVariant;
    QRgb shadow;
    QRgb scrim;
    QRgb inverseSurface;
    QRgb onInverseSurface;
    QRgb inversePrimary;
    QRgb surfaceTint;
    static ColorScheme dark();
    static ColorScheme light();
    friend bool operator==(const ColorScheme &, const ColorScheme &) = default;
};

// Every role `t` of the way from `from` to `to` (0: from, 1: to), channel by
// channel, alpha included.
ColorScheme lerpColorScheme(const ColorScheme &from, const ColorScheme &to, qreal t);

inline const ColorScheme &colorSchemeFor(bool dark) {
    static const ColorScheme darkScheme = ColorScheme::dark();
    static const ColorScheme lightScheme = ColorScheme::light();
    return dark ? darkScheme : lightScheme;
}

// The colour of the selected navigation entry: a lighter violet on dark
// backgrounds, where the scheme's primary would be too dim.
QColor activeNavColorOf(bool dark);

// The font family for a language: Vazirmatn for Persian, none (the platform's
// default) for every other language.
QString vazirmatnFontFamilyFor(const QString &languageCode);

// The width-driven sizes of cards, page margins and the home hero.
struct CardMetrics {
    Q_GADGET
    QML_VALUE_TYPE(cardMetrics)
    Q_PROPERTY(qreal width MEMBER width)
    Q_PROPERTY(bool isTablet READ isTablet)
    Q_PROPERTY(bool isDesktop READ isDesktop)
    Q_PROPERTY(qreal posterCardWidth READ posterCardWidth)
    Q_PROPERTY(qreal squareCardWidth READ squareCardWidth)
    Q_PROPERTY(qreal recentCardWidth READ recentCardWidth)
    Q_PROPERTY(qreal horizontalPadding READ horizontalPadding)
    Q_PROPERTY(qreal heroPeekCardWidth READ heroPeekCardWidth)
    Q_PROPERTY(qreal heroHeight READ heroHeight)
public:
    static constexpr qreal kTabletBreakpoint = 600;
    static constexpr qreal kDesktopBreakpoint = 1024;

    CardMetrics() = default;
    explicit CardMetrics(qreal availableWidth) : width(availableWidth) {}

    qreal width = 0;

    bool isTablet() const { return width >= kTabletBreakpoint; }
    bool isDesktop() const { return width >= kDesktopBreakpoint; }
    qreal posterCardWidth() const { return isDesktop() ? 170 : isTablet() ? 150 : 130; }
    qreal squareCardWidth() const { return isDesktop() ? 170 : isTablet() ? 155 : 140; }
    qreal recentCardWidth() const { return isDesktop() ? 320 : isTablet() ? 280 : 240; }
    qreal horizontalPadding() const { return horizontalPaddingFor(width); }
    qreal heroPeekCardWidth() const { return heroPeekCardWidthFor(width); }
    qreal heroHeight() const;
    // Poster cards for films and series, square ones for everything else.
    Q_INVOKABLE qreal cardWidthFor(vel::catalog::MediaShape shape) const;

    static qreal horizontalPaddingFor(qreal width);
    static qreal heroPeekCardWidthFor(qreal width);

    friend bool operator==(const CardMetrics &, const CardMetrics &) = default;
};

// Cards of equal width filling a content width, 20 apart.
struct CardGridLayout {
    Q_GADGET
    QML_VALUE_TYPE(cardGridLayout)
    Q_PROPERTY(int columns MEMBER columns)
    Q_PROPERTY(qreal cardWidth MEMBER cardWidth)
    Q_PROPERTY(qreal width MEMBER width)
public:
    static constexpr qreal kSpacing = 20;
    static constexpr qreal kMaxWidth = 1760;

    int columns = 1;
    qreal cardWidth = 0;
    qreal width = 0;

    static CardGridLayout forWidth(qreal width);

    friend bool operator==(const CardGridLayout &, const CardGridLayout &) = default;
};

// The sizes of one button size (small, regular, large).
struct ButtonMetrics {
    Q_GADGET
    QML_VALUE_TYPE(buttonMetrics)
    Q_PROPERTY(qreal height MEMBER height)
    Q_PROPERTY(qreal fontSize MEMBER fontSize)
    Q_PROPERTY(qreal iconSize MEMBER iconSize)
    Q_PROPERTY(qreal iconButtonDiameter MEMBER iconButtonDiameter)
    Q_PROPERTY(qreal iconButtonIconSize MEMBER iconButtonIconSize)
    Q_PROPERTY(qreal spinnerRadius READ spinnerRadius)
    Q_PROPERTY(qreal iconSpinnerRadius READ iconSpinnerRadius)
public:
    qreal height = 44;
    qreal fontSize = 15;
    qreal iconSize = 18;
    qreal iconButtonDiameter = 44;
    qreal iconButtonIconSize = 22;

    qreal spinnerRadius() const { return fontSize * 0.6; }
    qreal iconSpinnerRadius() const { return iconButtonIconSize * 0.45; }

    // 0 small, 1 regular, 2 large; anything else is regular.
    static ButtonMetrics forSize(int size);

    friend bool operator==(const ButtonMetrics &, const ButtonMetrics &) = default;
};

class Theme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(vel::SettingsEnums::AppThemeMode themeMode READ themeMode NOTIFY changed)
    Q_PROPERTY(bool dark READ dark NOTIFY changed)
    Q_PROPERTY(QString fontFamily READ fontFamily NOTIFY changed)
    Q_PROPERTY(bool reducedMotion READ reducedMotion NOTIFY changed)

    Q_PROPERTY(QColor primary READ primary NOTIFY changed)
    Q_PROPERTY(QColor onPrimary READ onPrimary NOTIFY changed)
    Q_PROPERTY(QColor primaryContainer READ primaryContainer NOTIFY changed)
    Q_PROPERTY(QColor onPrimaryContainer READ onPrimaryContainer NOTIFY changed)
    Q_PROPERTY(QColor primaryFixed READ primaryFixed NOTIFY changed)
    Q_PROPERTY(QColor primaryFixedDim READ primaryFixedDim NOTIFY changed)
    Q_PROPERTY(QColor onPrimaryFixed READ onPrimaryFixed NOTIFY changed)
    Q_PROPERTY(QColor onPrimaryFixedVariant READ onPrimaryFixedVariant NOTIFY changed)
    Q_PROPERTY(QColor secondary READ secondary NOTIFY changed)
    Q_PROPERTY(QColor onSecondary READ onSecondary NOTIFY changed)
    Q_PROPERTY(QColor secondaryContainer READ secondaryContainer NOTIFY changed)
    Q_PROPERTY(QColor onSecondaryContainer READ onSecondaryContainer NOTIFY changed)
    Q_PROPERTY(QColor tertiary READ tertiary NOTIFY changed)
    Q_PROPERTY(QColor onTertiary READ onTertiary NOTIFY changed)
    Q_PROPERTY(QColor tertiaryContainer READ tertiaryContainer NOTIFY changed)
    Q_PROPERTY(QColor onTertiaryContainer READ onTertiaryContainer NOTIFY changed)
    Q_PROPERTY(QColor error READ error NOTIFY changed)
    Q_PROPERTY(QColor onError READ onError NOTIFY changed)
    Q_PROPERTY(QColor errorContainer READ errorContainer NOTIFY changed)
    Q_PROPERTY(QColor onErrorContainer READ onErrorContainer NOTIFY changed)
    Q_PROPERTY(QColor surface READ surface NOTIFY changed)
    Q_PROPERTY(QColor onSurface READ onSurface NOTIFY changed)
    Q_PROPERTY(QColor surfaceDim READ surfaceDim NOTIFY changed)
    Q_PROPERTY(QColor surfaceBright READ surfaceBright NOTIFY changed)
    Q_PROPERTY(QColor surfaceContainerLowest READ surfaceContainerLowest NOTIFY changed)
    Q_PROPERTY(QColor surfaceContainerLow READ surfaceContainerLow NOTIFY changed)
    Q_PROPERTY(QColor surfaceContainer READ surfaceContainer NOTIFY changed)
    Q_PROPERTY(QColor surfaceContainerHigh READ surfaceContainerHigh NOTIFY changed)
    Q_PROPERTY(QColor surfaceContainerHighest READ surfaceContainerHighest NOTIFY changed)
    Q_PROPERTY(QColor onSurfaceVariant READ onSurfaceVariant NOTIFY changed)
    Q_PROPERTY(QColor outline READ outline NOTIFY changed)
    Q_PROPERTY(QColor outlineVariant READ outlineVariant NOTIFY changed)
    Q_PROPERTY(QColor shadow READ shadow NOTIFY changed)
    Q_PROPERTY(QColor scrim READ scrim NOTIFY changed)
    Q_PROPERTY(QColor inverseSurface READ inverseSurface NOTIFY changed)
    Q_PROPERTY(QColor onInverseSurface READ onInverseSurface NOTIFY changed)
    Q_PROPERTY(QColor inversePrimary READ inversePrimary NOTIFY changed)
    Q_PROPERTY(QColor surfaceTint READ surfaceTint NOTIFY changed)
    Q_PROPERTY(QColor background READ background NOTIFY changed)
    Q_PROPERTY(QColor textColor READ textColor NOTIFY changed)
    Q_PROPERTY(QColor accent READ accent NOTIFY changed)
    Q_PROPERTY(QColor divider READ divider NOTIFY changed)
    Q_PROPERTY(QColor selection READ selection NOTIFY changed)
    Q_PROPERTY(QColor cursor READ cursor NOTIFY changed)
    Q_PROPERTY(QColor progress READ progress NOTIFY changed)
    Q_PROPERTY(QColor progressTrack READ progressTrack NOTIFY changed)
    Q_PROPERTY(QColor activeNavColor READ activeNavColor NOTIFY changed)
    Q_PROPERTY(QColor destructive READ destructive NOTIFY changed)
    Q_PROPERTY(QColor glassColor READ glassColor NOTIFY changed)
    Q_PROPERTY(QColor glassGlow READ glassGlow NOTIFY changed)
    Q_PROPERTY(QColor focusRingFill READ focusRingFill NOTIFY changed)
    Q_PROPERTY(QColor focusRingBorder READ focusRingBorder NOTIFY changed)
    Q_PROPERTY(QColor badgeFill READ badgeFill NOTIFY changed)
    Q_PROPERTY(QColor badgeBorder READ badgeBorder NOTIFY changed)
    Q_PROPERTY(QColor badgeText READ badgeText NOTIFY changed)

    Q_PROPERTY(QColor modalSurface READ modalSurface CONSTANT)
    Q_PROPERTY(QColor modalText READ modalText CONSTANT)
    Q_PROPERTY(QColor modalSecondaryText READ modalSecondaryText CONSTANT)
    Q_PROPERTY(QColor modalOutline READ modalOutline CONSTANT)
    Q_PROPERTY(QColor modalAccent READ modalAccent CONSTANT)
    Q_PROPERTY(QColor modalError READ modalError CONSTANT)
    Q_PROPERTY(QColor modalDivider READ modalDivider CONSTANT)
    Q_PROPERTY(QColor modalBarrier READ modalBarrier CONSTANT)
    Q_PROPERTY(QColor modalHairline READ modalHairline CONSTANT)
    Q_PROPERTY(QColor modalTopHighlight READ modalTopHighlight CONSTANT)
    Q_PROPERTY(QColor modalSheenTop READ modalSheenTop CONSTANT)
    Q_PROPERTY(QColor modalSheenBottom READ modalSheenBottom CONSTANT)
    Q_PROPERTY(QColor modalShadow READ modalShadow CONSTANT)
    Q_PROPERTY(QColor modalGrabber READ modalGrabber CONSTANT)
    Q_PROPERTY(qreal modalHairlineWidth READ modalHairlineWidth CONSTANT)
    Q_PROPERTY(qreal modalShadowOffsetY READ modalShadowOffsetY CONSTANT)
    Q_PROPERTY(qreal modalShadowBlur READ modalShadowBlur CONSTANT)
    Q_PROPERTY(qreal grabberWidth READ grabberWidth CONSTANT)
    Q_PROPERTY(qreal grabberHeight READ grabberHeight CONSTANT)
    Q_PROPERTY(qreal sheetCornerRadius READ sheetCornerRadius CONSTANT)
    Q_PROPERTY(qreal sheetMaxWidth READ sheetMaxWidth CONSTANT)
    Q_PROPERTY(qreal dialogCornerRadius READ dialogCornerRadius CONSTANT)
    Q_PROPERTY(qreal menuCornerRadius READ menuCornerRadius CONSTANT)

    Q_PROPERTY(int themeAnimationMs READ themeAnimationMs CONSTANT)
    // Set by the root view: a change of brightness then blends the scheme's
    // colours over themeAnimationMs, linearly; unset, they change at once.
    Q_PROPERTY(bool animatesChanges READ animatesChanges WRITE setAnimatesChanges NOTIFY animatesChangesChanged)
    Q_PROPERTY(int artworkFadeMs READ artworkFadeMs CONSTANT)
    Q_PROPERTY(int tooltipDelayMs READ tooltipDelayMs CONSTANT)
    Q_PROPERTY(int modalEnterMs READ modalEnterMs NOTIFY changed)
    Q_PROPERTY(int modalExitMs READ modalExitMs NOTIFY changed)
    Q_PROPERTY(int focusRingMs READ focusRingMs NOTIFY changed)
    Q_PROPERTY(int pressDimMs READ pressDimMs NOTIFY changed)

    Q_PROPERTY(qreal tabletBreakpoint READ tabletBreakpoint CONSTANT)
    Q_PROPERTY(qreal desktopBreakpoint READ desktopBreakpoint CONSTANT)
    Q_PROPERTY(qreal cardSpacing READ cardSpacing CONSTANT)
    Q_PROPERTY(qreal minTapTarget READ minTapTarget NOTIFY changed)
    Q_PROPERTY(qreal textScale READ textScale NOTIFY changed)
    Q_PROPERTY(qreal buttonWidth READ buttonWidth CONSTANT)
    Q_PROPERTY(qreal retryButtonWidth READ retryButtonWidth CONSTANT)
    Q_PROPERTY(qreal buttonIconGap READ buttonIconGap CONSTANT)
    Q_PROPERTY(qreal buttonMaxTextScale READ buttonMaxTextScale CONSTANT)
    Q_PROPERTY(qreal disabledOpacity READ disabledOpacity CONSTANT)
    Q_PROPERTY(qreal plainIconDisabledOpacity READ plainIconDisabledOpacity CONSTANT)
    Q_PROPERTY(qreal pressedOpacity READ pressedOpacity CONSTANT)
    Q_PROPERTY(qreal focusRingWidth READ focusRingWidth CONSTANT)

public:
    // The theme of the given services; the application uses appTheme().
    Theme(SettingsService &settings, AppLanguage &language, PlatformAppearance &appearance,
          FormFactorScope &formFactor, QObject *parent = nullptr);
    static Theme *create(QQmlEngine *, QJSEngine *);

    AppThemeMode themeMode() const { return m_mode; }
    bool dark() const { return m_dark; }
    QString fontFamily() const;
    bool reducedMotion() const { return m_reducedMotion; }
    const ColorScheme &scheme() const { return m_scheme; }

    // The face the application loaded for Persian text; "Vazirmatn" until set.
    void setPersianFontFamily(const QString &family);

    bool animatesChanges() const { return m_animatesChanges; }
    void setAnimatesChanges(bool on);
    // Whether the colours are still on their way to a new brightness.
    bool blending() const;

    QColor primary() const { return QColor::fromRgba(m_scheme.primary); }
    QColor onPrimary() const { return QColor::fromRgba(m_scheme.onPrimary); }
    QColor primaryContainer() const { return QColor::fromRgba(m_scheme.primaryContainer); }
    QColor onPrimaryContainer() const { return QColor::fromRgba(m_scheme.onPrimaryContainer); }
    QColor primaryFixed() const { return QColor::fromRgba(m_scheme.primaryFixed); }
    QColor primaryFixedDim() const { return QColor::fromRgba(m_scheme.primaryFixedDim); }
    QColor onPrimaryFixed() const { return QColor::fromRgba(m_scheme.onPrimaryFixed); }
    QColor onPrimaryFixedVariant() const { return QColor::fromRgba(m_scheme.onPrimaryFixedVariant); }
    QColor secondary() const { return QColor::fromRgba(m_scheme.secondary); }
    QColor onSecondary() const { return QColor::fromRgba(m_scheme.onSecondary); }
    QColor secondaryContainer() const { return QColor::fromRgba(m_scheme.secondaryContainer); }
    QColor onSecondaryContainer() const { return QColor::fromRgba(m_scheme.onSecondaryContainer); }
    QColor tertiary() const { return QColor::fromRgba(m_scheme.tertiary); }
    QColor onTertiary() const { return QColor::fromRgba(m_scheme.onTertiary); }
    QColor tertiaryContainer() const { return QColor::fromRgba(m_scheme.tertiaryContainer); }
    QColor onTertiaryContainer() const { return QColor::fromRgba(m_scheme.onTertiaryContainer); }
    QColor error() const { return QColor::fromRgba(m_scheme.error); }
    QColor onError() const { return QColor::fromRgba(m_scheme.onError); }
    QColor errorContainer() const { return QColor::fromRgba(m_scheme.errorContainer); }
    QColor onErrorContainer() const { return QColor::fromRgba(m_scheme.onErrorContainer); }
    QColor surface() const { return QColor::fromRgba(m_scheme.surface); }
    QColor onSurface() const { return QColor::fromRgba(m_scheme.onSurface); }
    QColor surfaceDim() const { return QColor::fromRgba(m_scheme.surfaceDim); }
    QColor surfaceBright() const { return QColor::fromRgba(m_scheme.surfaceBright); }
    QColor surfaceContainerLowest() const { return QColor::fromRgba(m_scheme.surfaceContainerLowest); }
    QColor surfaceContainerLow() const { return QColor::fromRgba(m_scheme.surfaceContainerLow); }
    QColor surfaceContainer() const { return QColor::fromRgba(m_scheme.surfaceContainer); }
    QColor surfaceContainerHigh() const { return QColor::fromRgba(m_scheme.surfaceContainerHigh); }
    QColor surfaceContainerHighest() const { return QColor::fromRgba(m_scheme.surfaceContainerHighest); }
    QColor onSurfaceVariant() const { return QColor::fromRgba(m_scheme.onSurfaceVariant); }
    QColor outline() const { return QColor::fromRgba(m_scheme.outline); }
    QColor outlineVariant() const { return QColor::fromRgba(m_scheme.outlineVariant); }
    QColor shadow() const { return QColor::fromRgba(m_scheme.shadow); }
    QColor scrim() const { return QColor::fromRgba(m_scheme.scrim); }
    QColor inverseSurface() const { return QColor::fromRgba(m_scheme.inverseSurface); }
    QColor onInverseSurface() const { return QColor::fromRgba(m_scheme.onInverseSurface); }
    QColor inversePrimary() const { return QColor::fromRgba(m_scheme.inversePrimary); }
    QColor surfaceTint() const { return QColor::fromRgba(m_scheme.surfaceTint); }
    QColor background() const { return surface(); }
    QColor textColor() const { return onSurface(); }
    QColor accent() const { return primary(); }
    QColor divider() const { return withAlpha(m_scheme.onSurface, 0.12); }
    QColor selection() const { return withAlpha(m_scheme.primary, 0.35); }
    QColor cursor() const { return primary(); }
    QColor progress() const { return primary(); }
    QColor progressTrack() const { return withAlpha(m_scheme.onSurface, 0.12); }
    QColor activeNavColor() const { return activeNavColorOf(m_dark); }
    QColor destructive() const { return QColor::fromRgba(m_dark ? 0xFFFF453A : 0xFFFF3B30); }
    QColor glassColor() const { return QColor::fromRgba(m_dark ? 0x14FFFFFF : 0x1FCFD3E5); }
    QColor glassGlow() const { return QColor::fromRgba(0xFFA7A1DB); }
    QColor focusRingFill() const { return withAlpha(m_scheme.onSurface, 0.12); }
    QColor focusRingBorder() const { return withAlpha(m_scheme.onSurface, 0.8); }
    QColor badgeFill() const { return withAlpha(m_scheme.onSurface, 0.08); }
    QColor badgeBorder() const { return withAlpha(m_scheme.onSurface, 0.2); }
    QColor badgeText() const { return withAlpha(m_scheme.onSurface, 0.8); }

    static QColor modalSurface() { return QColor::fromRgba(0xFF232532); }
    static QColor modalText() { return QColor::fromRgba(0xFFE9E9ED); }
    static QColor modalSecondaryText() { return QColor::fromRgba(0xFFB2B6CA); }
    static QColor modalOutline() { return QColor::fromRgba(0xFF595D6C); }
    static QColor modalAccent() { return QColor::fromRgba(0xFF9184D9); }
    static QColor modalError() { return QColor::fromRgba(0xFFFF453A); }
    static QColor modalDivider() { return QColor::fromRgba(0x14FFFFFF); }
    static QColor modalBarrier() { return QColor::fromRgba(0x8C000000); }
    static QColor modalHairline() { return QColor::fromRgba(0x1AFFFFFF); }
    static QColor modalTopHighlight() { return QColor::fromRgba(0x1FFFFFFF); }
    static QColor modalSheenTop() { return QColor::fromRgba(0x14FFFFFF); }
    static QColor modalSheenBottom() { return QColor::fromRgba(0x08FFFFFF); }
    static QColor modalShadow() { return QColor::fromRgba(0x66000000); }
    static QColor modalGrabber() { return QColor::fromRgba(0x99595D6C); }

    int modalEnterMs() const { return m_reducedMotion ? 0 : 220; }
    int modalExitMs() const { return m_reducedMotion ? 0 : 180; }
    int focusRingMs() const { return m_reducedMotion ? 0 : 150; }
    int pressDimMs() const { return m_reducedMotion ? 0 : 90; }

    qreal minTapTarget() const;
    static constexpr qreal modalHairlineWidth() { return kModalHairlineWidth; }
    static constexpr qreal modalShadowOffsetY() { return kModalShadowOffsetY; }
    static constexpr qreal modalShadowBlur() { return kModalShadowBlur; }
    static constexpr qreal grabberWidth() { return kGrabberWidth; }
    static constexpr qreal grabberHeight() { return kGrabberHeight; }
    static constexpr qreal sheetCornerRadius() { return kSheetCornerRadius; }
    static constexpr qreal sheetMaxWidth() { return kSheetMaxWidth; }
    static constexpr qreal dialogCornerRadius() { return kDialogCornerRadius; }
    static constexpr qreal menuCornerRadius() { return kMenuCornerRadius; }
    static constexpr int themeAnimationMs() { return kThemeAnimationMs; }
    static constexpr int artworkFadeMs() { return kArtworkFadeMs; }
    static constexpr int tooltipDelayMs() { return kTooltipDelayMs; }
    static constexpr qreal tabletBreakpoint() { return kTabletBreakpoint; }
    static constexpr qreal desktopBreakpoint() { return kDesktopBreakpoint; }
    static constexpr qreal cardSpacing() { return kCardSpacing; }
    static constexpr qreal buttonWidth() { return kButtonWidth; }
    static constexpr qreal retryButtonWidth() { return kRetryButtonWidth; }
    static constexpr qreal buttonIconGap() { return kButtonIconGap; }
    static constexpr qreal buttonMaxTextScale() { return kButtonMaxTextScale; }
    static constexpr qreal disabledOpacity() { return kDisabledOpacity; }
    static constexpr qreal plainIconDisabledOpacity() { return kPlainIconDisabledOpacity; }
    static constexpr qreal pressedOpacity() { return kPressedOpacity; }
    static constexpr qreal focusRingWidth() { return kFocusRingWidth; }
    qreal textScale() const;

    Q_INVOKABLE vel::CardMetrics cardMetrics(qreal width) const { return CardMetrics(width); }
    Q_INVOKABLE vel::CardGridLayout cardGrid(qreal width) const { return CardGridLayout::forWidth(width); }
    Q_INVOKABLE qreal horizontalPaddingFor(qreal width) const { return CardMetrics::horizontalPaddingFor(width); }
    Q_INVOKABLE qreal heroPeekCardWidthFor(qreal width) const { return CardMetrics::heroPeekCardWidthFor(width); }
    Q_INVOKABLE vel::ButtonMetrics buttonMetrics(int size) const { return ButtonMetrics::forSize(size); }

signals:
    void changed();
    void animatesChangesChanged();

private:
    // Eight-bit alpha, as the colour tables state their values.
    static QColor withAlpha(QRgb rgb, qreal alpha) {
        return QColor::fromRgba(qRgba(qRed(rgb), qGreen(rgb), qBlue(rgb), qRound(alpha * 255)));
    }
    void update();

    static constexpr qreal kModalHairlineWidth = 1;
    static constexpr qreal kModalShadowOffsetY = 12;
    static constexpr qreal kModalShadowBlur = 32;
    static constexpr qreal kGrabberWidth = 36;
    static constexpr qreal kGrabberHeight = 5;
    static constexpr qreal kSheetCornerRadius = 24;
    static constexpr qreal kSheetMaxWidth = 560;
    static constexpr qreal kDialogCornerRadius = 20;
    static constexpr qreal kMenuCornerRadius = 16;
    static constexpr int kThemeAnimationMs = 200;
    static constexpr int kArtworkFadeMs = 250;
    static constexpr int kTooltipDelayMs = 500;
    static constexpr qreal kTabletBreakpoint = CardMetrics::kTabletBreakpoint;
    static constexpr qreal kDesktopBreakpoint = CardMetrics::kDesktopBreakpoint;
    static constexpr qreal kCardSpacing = CardGridLayout::kSpacing;
    static constexpr qreal kButtonWidth = 160;
    static constexpr qreal kRetryButtonWidth = 120;
    static constexpr qreal kButtonIconGap = 6;
    static constexpr qreal kButtonMaxTextScale = 1.3;
    static constexpr qreal kDisabledOpacity = 0.8;
    static constexpr qreal kPlainIconDisabledOpacity = 0.4;
    static constexpr qreal kPressedOpacity = 0.75;
    static constexpr qreal kFocusRingWidth = 2;

    SettingsService &m_settings;
    AppLanguage &m_language;
    PlatformAppearance &m_appearance;
    FormFactorScope &m_formFactor;
    QString m_persianFamily = QStringLiteral("Vazirmatn");
    AppThemeMode m_mode = AppThemeMode::dark;
    bool m_dark = true;
    bool m_persian = true;
    bool m_reducedMotion = false;
    bool m_animatesChanges = false;
    ColorScheme m_scheme = ColorScheme::dark();
    // The blend of a brightness change: from the colours shown when it
    // started to the new scheme.
    ColorScheme m_blendFrom = ColorScheme::dark();
    QVariantAnimation *m_blend = nullptr;
};

// The process-wide theme over demoSettings(), appLanguage(), the platform's
// appearance and the form factor.
Theme &appTheme();

} // namespace vel
