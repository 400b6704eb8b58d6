#include "app_preferences.h"

#include "core/storage/preferences_store.h"
#include "core/platform/profile_storage.h"

namespace vel {

PreferencesStore &appPreferences() {
    static PreferencesStore *store = [] {
        auto opened = PreferencesStore::open(PreferencesStore::defaultPath());
        if (!opened) opened = PreferencesStore::inMemory();
        // A file that is only read, or that refuses a commit later, is what
        // the read-only notice tells the user about.
        profileStorage().watch(opened.get());
        return opened.release();
    }();
    return *store;
}

} // namespace vel
