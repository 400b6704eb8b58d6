#include "app/shell/deferred_route.h"

#include "core/utils/logging.h"

namespace vel {

QSet<QString> &deferredLoadedUnits() {
    static QSet<QString> units;
    return units;
}

void DeferredRouteState::setUnit(const QString &unit) {
    if (unit == m_unit) return;
    m_unit = unit;
    emit changed();
}

DeferredRouteEnums::View DeferredRouteState::view() const {
    using View = DeferredRouteEnums::View;
    if (deferredLoadedUnits().contains(m_unit)) return View::Page;
    if (!m_hasError) return View::Loading;
    return m_failures >= kFailuresBeforeReload ? View::Reload : View::Retry;
}

void DeferredRouteState::loaded() {
    deferredLoadedUnits().insert(m_unit);
    m_loading = false;
    m_hasError = false;
    emit changed();
}

void DeferredRouteState::failed(const QString &error) {
    printWithPrefix(QStringLiteral("[deferred route] "), m_unit + QStringLiteral(": ") + error);
    m_loading = false;
    m_hasError = true;
    ++m_failures;
    emit changed();
}

void DeferredRouteState::retry() {
    m_hasError = false;
    m_loading = true;
    emit changed();
}

} // namespace vel
