/*
 * Gives C++ and QML one shared registry, created on first use and never deleted.
 */
#include "core/focus/section_focus_registry.h"

#include <QQmlEngine>

namespace vel {

SectionFocusRegistry &SectionFocusRegistry::instance() {
    static SectionFocusRegistry *object = new SectionFocusRegistry();
    return *object;
}

SectionFocusRegistry *SectionFocusRegistry::create(QQmlEngine *, QJSEngine *) {
    SectionFocusRegistry *object = &instance();
    // Otherwise the QML engine could delete the object instance() still returns.
    QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
    return object;
}

} // namespace vel
