#pragma once
// Clean-up of download state that older versions kept in preferences. The
// settings load awaits it first, so no reader ever sees the old records.

#include <QCoro/QCoroTask>

namespace vel {

class PreferencesStore;

class DownloadMigration {
public:
    DownloadMigration() = delete;

    // Removes the legacy "downloads.records" preference. Never fails: start-up
    // must go on with or without the clean-up, so a failure is only printed.
    static QCoro::Task<> run(PreferencesStore &prefs);
};

} // namespace vel
