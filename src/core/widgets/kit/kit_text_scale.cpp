/*
 * Keeps one object's `font` at its own size times a scale, reaching the property through the
 * meta-object system. A change of the switch, the factor or the form factor enters `follow`, which
 * records the unscaled size and starts watching the font. From then on `fontChanged` sorts new own
 * sizes from other font changes, and `apply` multiplies from the recorded size, so repeated
 * scaling does not compound.
 */
#include "core/widgets/kit/kit_text_scale.h"

#include "core/focus/form_factor.h"

#include <QtMath>

namespace vel {

KitTextScale::KitTextScale(QObject *target) : QObject(target), m_target(target) {
    if (!target) return;
    const int index = target->metaObject()->indexOfProperty("font");
    if (index >= 0) m_font = target->metaObject()->property(index);
    connect(&formFactor(), &FormFactorScope::isTvChanged, this, &KitTextScale::scaleChanged);
}

void KitTextScale::setEnabled(bool enabled) {
    if (enabled == m_enabled) return;
    m_enabled = enabled;
    follow();
    emit enabledChanged();
}

void KitTextScale::setFactor(qreal factor) {
    if (factor == m_factor) return;
    m_factor = factor;
    follow();
    emit factorChanged();
}

qreal KitTextScale::scale() const {
    if (!m_enabled) return 1.0;
    return m_factor >= 0 ? m_factor : formFactor().textScale();
}

QFont KitTextScale::font() const { return m_target ? m_font.read(m_target).value<QFont>() : QFont(); }

KitTextScale::Size KitTextScale::sizeOf(const QFont &font) {
    if (font.pixelSize() > 0) return {true, qreal(font.pixelSize())};
    return {false, font.pointSizeF()};
}

void KitTextScale::setSize(QFont &font, const Size &size) {
    if (size.pixels) font.setPixelSize(qMax(1, qRound(size.value)));
    else font.setPointSizeF(size.value);
}

void KitTextScale::scaleChanged() { follow(); }

void KitTextScale::follow() {
    if (!m_target || !m_font.isValid() || !m_font.hasNotifySignal()) return;
    const bool scaled = !qFuzzyCompare(scale(), 1.0);
    if (scaled && !m_watch) {
        // Until now the font held the item's own size.
        m_own = sizeOf(font());
        m_applied.reset();
        const int slot = metaObject()->indexOfSlot("fontChanged()");
        m_watch = connect(m_target, m_font.notifySignal(), this, metaObject()->method(slot));
    }
    if (!m_watch) return;
    // Runs before the disconnect as well: back at scale 1 it writes the own size into the font,
    // which `m_own` no longer holds after the reset.
    apply();
    if (!scaled) {
        disconnect(m_watch);
        m_watch = {};
        m_own.reset();
        m_applied.reset();
    }
}

void KitTextScale::fontChanged() {
    if (m_writing || !m_own) return;
    const Size now = sizeOf(font());
    // Another part of the font changed; the size is still the scaled one.
    if (m_applied && now == *m_applied) return;
    m_own = now;
    apply();
}

void KitTextScale::apply() {
    if (!m_target || !m_own) return;
    QFont f = font();
    Size target{m_own->pixels, m_own->value * scale()};
    // Rounded as `setSize` rounds, so that the size read back equals `m_applied`: 14 px at 1.25 is
    // 17.5, kept as 18. With 17.5 stored, a later change to bold would look like a new own size of
    // 18.
    if (target.pixels) target.value = qMax(1, qRound(target.value));
    m_applied = target;
    if (sizeOf(f) == target) return;
    setSize(f, target);
    // The write can fire the font's notify signal at once, which would re-enter `fontChanged`.
    m_writing = true;
    m_font.write(m_target, QVariant::fromValue(f));
    m_writing = false;
}

} // namespace vel
