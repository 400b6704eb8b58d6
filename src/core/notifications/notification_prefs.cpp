/*
 * Answers from a flag in memory, loads it from a PreferencesStore on demand and writes changes
 * back. A store given to hydrate also serves later writes; otherwise the store function is asked.
 */
#include "core/notifications/notification_prefs.h"

#include "core/bootstrap/app_preferences.h"
#include "core/storage/preferences_store.h"

namespace vel {

NotificationPrefs::NotificationPrefs(StoreFn store, QObject *parent)
    : QObject(parent), m_storeFn(store ? std::move(store) : StoreFn([]() -> PreferencesStore & { return appPreferences(); })) {}

void NotificationPrefs::hydrate(PreferencesStore &preferences) {
    // Only the address is kept for later writes, so the store must outlive the last setEnabled.
    m_store = &preferences;
    m_enabled = preferences.getBool(QString::fromLatin1(kEnabledKey)).value_or(kPlatformDefaultEnabled);
    m_hydrated = true;
    emit changed();
}

void NotificationPrefs::ensureHydrated() {
    if (m_hydrated) return;
    try {
        hydrate(m_storeFn());
    } catch (...) {
        // A failed read counts as hydrated too: ensureHydrated does not try again, and the flag
        // keeps its value.
        m_hydrated = true;
    }
}

void NotificationPrefs::setEnabled(bool enabled) {
    m_enabled = enabled;
    emit changed();
    try {
        PreferencesStore &store = m_store ? *m_store : m_storeFn();
        store.setBool(QString::fromLatin1(kEnabledKey), enabled);
    } catch (...) {
        // The switch shows the new value; a lost write only means the next
        // start reads the old one.
    }
}

NotificationPrefs &demoNotificationPrefs() {
    static NotificationPrefs *prefs = new NotificationPrefs();
    return *prefs;
}

} // namespace vel
