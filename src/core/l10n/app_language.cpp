/*
 * Keeps one never-destroyed language object, which signals only when its code really changes.
 */
#include "core/l10n/app_language.h"

namespace vel {

void AppLanguage::setCode(const QString &code) {
    if (code == m_code) return;
    m_code = code;
    emit codeChanged(m_code);
}

AppLanguage &appLanguage() {
    static AppLanguage *instance = new AppLanguage();
    return *instance;
}

} // namespace vel
