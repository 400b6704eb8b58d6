#include "core/downloads/download_migration.h"

#include "core/storage/preferences_store.h"
#include "core/utils/async.h"
#include "core/utils/logging.h"

#include <exception>

namespace vel {

QCoro::Task<> DownloadMigration::run(PreferencesStore &prefs) {
    try {
        prefs.remove(QStringLiteral("downloads.records"));
    } catch (...) {
        // A C++ exception carries no stack trace; say so rather than leave the
        // reader guessing whether the second line was lost.
        printWithPrefix(QStringLiteral("DownloadMigration.run error: "),
                        describeException(std::current_exception()) + QStringLiteral("\n(no stack trace)"));
    }
    co_return;
}

} // namespace vel
