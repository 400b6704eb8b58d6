/*
 * Offers QML one shared object with the English and Persian texts, both created up front, and
 * moves its current pointer when the application language changes.
 */
#include "l10n_object.h"

#include "core/l10n/app_language.h"

namespace vel {

L10n::L10n()
    : m_english(new L10nTexts(lookupAppLocalizations(QStringLiteral("en")), this)),
      m_persian(new L10nTexts(lookupAppLocalizations(QStringLiteral("fa")), this)) {
    m_current = appLanguage().isPersian() ? m_persian : m_english;
    connect(&appLanguage(), &AppLanguage::codeChanged, this, [this] { reload(); });
}

L10n &L10n::instance() {
    static L10n *object = new L10n();
    return *object;
}

L10n *L10n::create(QQmlEngine *, QJSEngine *) {
    L10n &self = instance();
    // Otherwise the QML engine could take ownership and delete objects that C++ still uses.
    QQmlEngine::setObjectOwnership(&self, QQmlEngine::CppOwnership);
    QQmlEngine::setObjectOwnership(self.m_english, QQmlEngine::CppOwnership);
    QQmlEngine::setObjectOwnership(self.m_persian, QQmlEngine::CppOwnership);
    return &self;
}

void L10n::reload() {
    L10nTexts *next = appLanguage().isPersian() ? m_persian : m_english;
    // Two different codes can select the same texts; then nothing is signalled.
    if (next == m_current) return;
    m_current = next;
    emit languageChanged();
}

} // namespace vel
