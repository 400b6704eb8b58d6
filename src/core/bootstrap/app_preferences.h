#pragma once
// The one process-wide preferences store. The configuration cache, the
// bootstrap gate and the service wiring all read and write this same copy.

namespace vel {

class PreferencesStore;

// Opened on first use at PreferencesStore::defaultPath() (in memory when no
// file can be written); never destroyed before the process ends.
PreferencesStore &appPreferences();

} // namespace vel
