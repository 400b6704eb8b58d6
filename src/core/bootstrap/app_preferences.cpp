#include "app_preferences.h"

#include "core/storage/preferences_store.h"

namespace vel {

PreferencesStore &appPreferences() {
    static PreferencesStore *store = [] {
        auto opened = PreferencesStore::open(PreferencesStore::defaultPath());
        if (!opened) opened = PreferencesStore::inMemory();
        return opened.release();
    }();
    return *store;
}

} // namespace vel
