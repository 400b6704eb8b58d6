/*
 * Keeps one television-or-not answer and derives tap target and page sizes from it. The attached
 * detector delivers the answer through a callback to setIsTv(), which signals only a real change.
 * QML and C++ share the instance that formFactor() makes on first use.
 */
#include "core/focus/form_factor.h"

#include <QPointer>
#include <QQmlEngine>

#include <algorithm>

namespace vel {

static_assert(!std::is_default_constructible_v<FormFactorScope>, "QML must get formFactor() through create()");

FormFactorScope::FormFactorScope(std::shared_ptr<TvPlatformDetector> detector, QObject *parent) : QObject(parent) {
    attachDetector(std::move(detector));
}

FormFactorScope *FormFactorScope::create(QQmlEngine *, QJSEngine *) {
    FormFactorScope *instance = &formFactor();
    QQmlEngine::setObjectOwnership(instance, QQmlEngine::CppOwnership);
    return instance;
}

qreal FormFactorScope::minTapTarget() const { return minTapTargetOf(m_isTv); }

// A 1920x1080 screen on a television gives 1824x1026; a width below 96 gives 0.
QSizeF FormFactorScope::pageSizeFor(QSizeF screen) const {
    if (!m_isTv) return screen;
    return {std::max<qreal>(0, screen.width() - 2 * kTvOverscanHorizontal),
            std::max<qreal>(0, screen.height() - 2 * kTvOverscanVertical)};
}

void FormFactorScope::setOverscanBleedEnabled(bool enabled) {
    if (enabled == m_overscanBleed) return;
    m_overscanBleed = enabled;
    emit overscanBleedEnabledChanged();
}

void FormFactorScope::attachDetector(std::shared_ptr<TvPlatformDetector> detector) {
    m_detector = std::move(detector);
    // Replacing the token expires the weak pointer in an earlier callback, so its late answer is
    // dropped. This precedes the null check so that detaching silences the old detector too.
    m_generation = std::make_shared<int>(0);
    if (!m_detector) return;
    const std::weak_ptr<int> generation = m_generation;
    const QPointer<FormFactorScope> self(this);
    m_detector->isTelevision([self, generation](bool isTv) {
        if (!self || generation.expired()) return;
        self->setIsTv(isTv);
    });
}

void FormFactorScope::setIsTv(bool isTv) {
    if (isTv == m_isTv) return;
    m_isTv = isTv;
    emit isTvChanged();
}

FormFactorScope &formFactor() {
    static FormFactorScope *instance = new FormFactorScope(std::make_shared<DesktopTvPlatformDetector>());
    return *instance;
}

qreal minTapTargetOf() { return minTapTargetOf(formFactor().isTv()); }

} // namespace vel
