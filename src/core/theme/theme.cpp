/*
 * Supplies the colour schemes, the size rules for cards, grids and buttons, and the Theme object
 * that gives the interface its current look. Theme keeps copies of the theme mode, brightness and
 * language; settings and language signals lead to update(), which compares fresh values with the
 * copies and emits changed() when one differs. A change of brightness either swaps the scheme at
 * once or runs an animation that mixes the scheme on screen into the new one. Tap target and text
 * scale are read through from the form factor each time.
 */
#include "core/theme/theme.h"

#include "core/focus/form_factor.h"
#include "core/l10n/app_language.h"
#include "core/platform/platform_appearance.h"
#include "core/settings/settings_service.h"

#include <QQmlEngine>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace vel {

// Colours are 0xAARRGGBB. The scheme starts zeroed, so a role added to ColorScheme but not set
// here and in light() would be fully transparent.
ColorScheme ColorScheme::dark() {
    ColorScheme s{};
    s.primary = 0xFF9184D9;
    s.onPrimary = 0xFF10111B;
    s.primaryContainer = 0xFF423A6A;
    s.onPrimaryContainer = 0xFFE7E5FE;
    s.primaryFixed = 0xFFE7E5FE;
    s.primaryFixedDim = 0xFFD2CEFD;
    s.onPrimaryFixed = 0xFF2B2741;
    s.onPrimaryFixedVariant = 0xFF5D5294;
    s.secondary = 0xFFA7A1DB;
    s.onSecondary = 0xFF10111B;
    s.secondaryContainer = 0xFF2B2741;
    s.onSecondaryContainer = 0xFFE7E5FE;
    s.tertiary = 0xFFCFD3E5;
    s.onTertiary = 0xFF10111B;
    s.tertiaryContainer = 0xFF3F424D;
    s.onTertiaryContainer = 0xFFF3F5FE;
    s.error = 0xFFFFB4AB;
    s.onError = 0xFF690005;
    s.errorContainer = 0xFF93000A;
    s.onErrorContainer = 0xFFFFDAD6;
    s.surface = 0xFF161826;
    s.onSurface = 0xFFE9E9ED;
    s.surfaceDim = 0xFF10111B;
    s.surfaceBright = 0xFF3F424D;
    s.surfaceContainerLowest = 0xFF10111B;
    s.surfaceContainerLow = 0xFF1C1E2C;
    s.surfaceContainer = 0xFF232532;
    s.surfaceContainerHigh = 0xFF292B31;
    s.surfaceContainerHighest = 0xFF3F424D;
    s.onSurfaceVariant = 0xFFB2B6CA;
    s.outline = 0xFF75798C;
    s.outlineVariant = 0xFF595D6C;
    s.shadow = 0xFF000000;
    s.scrim = 0xFF000000;
    s.inverseSurface = 0xFFE9E9ED;
    s.onInverseSurface = 0xFF161826;
    s.inversePrimary = 0xFF5D5294;
    s.surfaceTint = 0x00000000;
    return s;
}

ColorScheme ColorScheme::light() {
    ColorScheme s{};
    s.primary = 0xFF5D5294;
    s.onPrimary = 0xFFFFFFFF;
    s.primaryContainer = 0xFFE7E5FE;
    s.onPrimaryContainer = 0xFF423A6A;
    s.primaryFixed = 0xFFE7E5FE;
    s.primaryFixedDim = 0xFFD2CEFD;
    s.onPrimaryFixed = 0xFF2B2741;
    s.onPrimaryFixedVariant = 0xFF5D5294;
    s.secondary = 0xFF423A6A;
    s.onSecondary = 0xFFFFFFFF;
    s.secondaryContainer = 0xFFF5F4FF;
    s.onSecondaryContainer = 0xFF423A6A;
    s.tertiary = 0xFF595D6C;
    s.onTertiary = 0xFFFFFFFF;
    s.tertiaryContainer = 0xFFE4E7F5;
    s.onTertiaryContainer = 0xFF292B31;
    s.error = 0xFFBA1A1A;
    s.onError = 0xFFFFFFFF;
    s.errorContainer = 0xFFFFDAD6;
    s.onErrorContainer = 0xFF410002;
    s.surface = 0xFFF3F5FE;
    s.onSurface = 0xFF292B31;
    s.surfaceDim = 0xFFE4E7F5;
    s.surfaceBright = 0xFFFFFFFF;
    s.surfaceContainerLowest = 0xFFFFFFFF;
    s.surfaceContainerLow = 0xFFF3F5FE;
    s.surfaceContainer = 0xFFE4E7F5;
    s.surfaceContainerHigh = 0xFFE4E7F5;
    s.surfaceContainerHighest = 0xFFCFD3E5;
    s.onSurfaceVariant = 0xFF595D6C;
    s.outline = 0xFF75798C;
    s.outlineVariant = 0xFFCFD3E5;
    s.shadow = 0xFF000000;
    s.scrim = 0xFF000000;
    s.inverseSurface = 0xFF292B31;
    s.onInverseSurface = 0xFFF3F5FE;
    s.inversePrimary = 0xFFD2CEFD;
    s.surfaceTint = 0x00000000;
    return s;
}

QColor activeNavColorOf(bool dark) {
    return dark ? QColor::fromRgba(0xFFB5ABFC) : QColor::fromRgba(colorSchemeFor(false).primary);
}

QString vazirmatnFontFamilyFor(const QString &languageCode) {
    return languageCode == QLatin1String("fa") ? QStringLiteral("Vazirmatn") : QString();
}

qreal CardMetrics::heroHeight() const {
    // Card height at 16:9 plus 64 around it: a card 880 wide gives 495 + 64 = 559. The rule for
    // narrower windows takes three quarters of the width, so 400 gives 300, while 200 gives 150
    // and is raised to 160.
    if (width >= kTabletBreakpoint) return heroPeekCardWidth() / (16.0 / 9.0) + 32 + 32;
    return std::clamp(width * 0.75, 160.0, 560.0);
}

qreal CardMetrics::cardWidthFor(vel::catalog::MediaShape shape) const {
    return shape == MediaShape::Poster ? posterCardWidth() : squareCardWidth();
}

qreal CardMetrics::horizontalPaddingFor(qreal width) {
    return width >= kDesktopBreakpoint ? 32 : width >= kTabletBreakpoint ? 24 : 16;
}

// The share drops at the desktop breakpoint, and with the 0.48 share the cap of 880 is reached at
// a width of about 1834.
qreal CardMetrics::heroPeekCardWidthFor(qreal width) {
    const qreal share = width >= kDesktopBreakpoint ? 0.48 : 0.54;
    return std::clamp(width * share, 0.0, 880.0);
}

CardGridLayout CardGridLayout::forWidth(qreal width) {
    // NaN and infinite widths count as the maximum, since converting them to a column count would
    // be undefined.
    const qreal w = std::isfinite(width) ? std::clamp(width, 0.0, kMaxWidth) : kMaxWidth;
    if (w <= 0) return {1, 0, 0};
    // Each column takes a card plus one gap, hence w + kSpacing. Rounding up at 240 keeps columns
    // from getting wider than that, and rounding down at 150 keeps them from getting narrower: a
    // sum of 1000 gives 5 columns of 200, gap included. For 250 the two disagree (2 against 1) and
    // the maximum count wins, leaving one column.
    const int maxColumns = std::max(1, static_cast<int>(std::floor((w + kSpacing) / 150)));
    const int columns = std::clamp(static_cast<int>(std::ceil((w + kSpacing) / 240)), 1, maxColumns);
    return {columns, (w - (columns - 1) * kSpacing) / columns, w};
}

ButtonMetrics ButtonMetrics::forSize(int size) {
    switch (size) {
    case 0: return {36, 13, 16, 36, 18};
    case 2: return {52, 17, 20, 56, 26};
    // Size 1 and unknown sizes share the middle set.
    default: return {44, 15, 18, 44, 22};
    }
}

Theme::Theme(SettingsService &settings, AppLanguage &language, PlatformAppearance &appearance,
             FormFactorScope &formFactor, QObject *parent)
    : QObject(parent), m_settings(settings), m_language(language), m_appearance(appearance), m_formFactor(formFactor) {
    // The same reading as in update(), but without a signal, since no one can be connected yet.
    // The four services are held by reference and must outlive the theme.
    m_reducedMotion = m_appearance.reducedMotion();
    m_mode = m_settings.root().themeMode;
    m_dark = m_mode == AppThemeMode::system ? m_appearance.prefersDark() : m_mode == AppThemeMode::dark;
    m_scheme = colorSchemeFor(m_dark);
    m_persian = m_language.isPersian();
    // rootChanged fires only when the theme mode or the language changed, so
    // other settings never re-evaluate every colour binding.
    connect(&m_settings, &SettingsService::rootChanged, this, &Theme::update);
    connect(&m_language, &AppLanguage::codeChanged, this, &Theme::update);
    // The form factor is not copied, so its change needs no update() and goes straight out as
    // changed().
    connect(&m_formFactor, &FormFactorScope::isTvChanged, this, &Theme::changed);
}

Theme *Theme::create(QQmlEngine *, QJSEngine *) {
    Theme *instance = &appTheme();
    QQmlEngine::setObjectOwnership(instance, QQmlEngine::CppOwnership);
    return instance;
}

QString Theme::fontFamily() const { return m_persian ? m_persianFamily : QString(); }

void Theme::setPersianFontFamily(const QString &family) {
    const QString next = family.isEmpty() ? QStringLiteral("Vazirmatn") : family;
    if (next == m_persianFamily) return;
    m_persianFamily = next;
    if (m_persian) emit changed();
}

qreal Theme::minTapTarget() const { return m_formFactor.minTapTarget(); }
qreal Theme::textScale() const { return m_formFactor.textScale(); }

ColorScheme lerpColorScheme(const ColorScheme &from, const ColorScheme &to, qreal t) {
    // The scheme is treated as a flat array of colours, so new roles are mixed without a change
    // here; ColorScheme must therefore hold nothing but QRgb fields.
    constexpr std::size_t kRoles = sizeof(ColorScheme) / sizeof(QRgb);
    static_assert(sizeof(ColorScheme) == kRoles * sizeof(QRgb), "a scheme holds colours only");
    std::array<QRgb, kRoles> a{};
    std::array<QRgb, kRoles> b{};
    std::memcpy(a.data(), &from, sizeof(ColorScheme));
    std::memcpy(b.data(), &to, sizeof(ColorScheme));
    const qreal k = std::clamp(t, 0.0, 1.0);
    // Signed ints let a channel fall as well as rise: red from 0x16 (22) to 0xF3 (243) at 0.5 is
    // 132.5, rounded to 133.
    const auto mix = [k](int x, int y) { return qRound(x + (y - x) * k); };
    for (std::size_t i = 0; i < kRoles; ++i)
        a[i] = qRgba(mix(qRed(a[i]), qRed(b[i])), mix(qGreen(a[i]), qGreen(b[i])), mix(qBlue(a[i]), qBlue(b[i])),
                     mix(qAlpha(a[i]), qAlpha(b[i])));
    ColorScheme out{};
    std::memcpy(&out, a.data(), sizeof(ColorScheme));
    return out;
}

void Theme::setAnimatesChanges(bool on) {
    if (on == m_animatesChanges) return;
    m_animatesChanges = on;
    if (!on && m_blend && m_blend->state() == QAbstractAnimation::Running) {
        // stop() does not emit finished, so the final scheme has to be set here; otherwise the
        // colours would stay half mixed.
        m_blend->stop();
        m_scheme = colorSchemeFor(m_dark);
        emit changed();
    }
    emit animatesChangesChanged();
}

bool Theme::blending() const { return m_blend && m_blend->state() == QAbstractAnimation::Running; }

void Theme::update() {
    const AppThemeMode mode = m_settings.root().themeMode;
    // The desktop is asked only while the user follows it.
    const bool dark = mode == AppThemeMode::system ? m_appearance.prefersDark() : mode == AppThemeMode::dark;
    const bool persian = m_language.isPersian();
    if (mode == m_mode && dark == m_dark && persian == m_persian) return;
    const bool brightnessChanged = dark != m_dark;
    m_mode = mode;
    m_dark = dark;
    m_persian = persian;
    if (!brightnessChanged || !m_animatesChanges) {
        if (brightnessChanged && m_blend) m_blend->stop();
        m_scheme = colorSchemeFor(dark);
        emit changed();
        return;
    }
    // From whatever is on screen now, a blend that was under way included.
    m_blendFrom = m_scheme;
    if (!m_blend) {
        m_blend = new QVariantAnimation(this);
        m_blend->setStartValue(0.0);
        m_blend->setEndValue(1.0);
        m_blend->setDuration(kThemeAnimationMs);
        m_blend->setEasingCurve(QEasingCurve::Linear);
        connect(m_blend, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            // The target is looked up from m_dark on each step, so the same animation serves both
            // directions.
            m_scheme = lerpColorScheme(m_blendFrom, colorSchemeFor(m_dark), value.toReal());
            emit changed();
        });
        connect(m_blend, &QAbstractAnimation::finished, this, [this] {
            m_scheme = colorSchemeFor(m_dark);
            emit changed();
        });
    }
    // start() does nothing on a running animation, so a blend under way is stopped first. The
    // changed() in between announces the new mode and brightness while the colours are still the
    // old ones.
    m_blend->stop();
    emit changed();
    m_blend->start();
}

Theme &appTheme() {
    static Theme *instance = new Theme(demoSettings(), appLanguage(), platformAppearance(), formFactor());
    return *instance;
}

} // namespace vel
