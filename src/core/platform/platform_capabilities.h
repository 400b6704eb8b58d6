#pragma once
// What this platform offers and lacks, and the texts the settings page shows
// on the rows it cannot offer.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vel {

class AppLocalizations;

struct PlatformCapabilities {
    bool hasPush = false;
    bool hasAnalytics = false;
    // The settings page offers the share-analytics switch.
    bool hasShareAnalyticsSetting = true;
    // That switch covers only error and failed-download reports, because
    // without push and analytics nothing else could be shared.
    bool shareAnalyticsCoversErrorReportsOnly = true;
    bool canGoogleSignIn = false;
};

// The values on this platform (defined beside the build settings they read;
// nothing reads them before main()).
extern const PlatformCapabilities kPlatformCapabilities;

// A namespace type of its own: QML reads the values as
// PlatformEnums.NotificationsPush (enum values need an upper-case first letter
// there).
namespace PlatformEnums {
Q_NAMESPACE
QML_ELEMENT

// The settings rows that a platform may be unable to offer.
enum class SettingsRowId {
    DownloadsQuality,
    DownloadsWifiOnly,
    DownloadsStorageCap,
    DownloadsAutoDeleteWatched,
    DownloadsPrefetchCount,
    NotificationsPush,
    PrivacyShareAnalytics,
};
Q_ENUM_NS(SettingsRowId)
} // namespace PlatformEnums

using PlatformEnums::SettingsRowId;

namespace SettingsAvailability {
// Why a row is unavailable; nothing when the row is available.
std::optional<QString> reasonFor(SettingsRowId row, const AppLocalizations &texts,
                                 const PlatformCapabilities &caps = kPlatformCapabilities);
// The description under the share-analytics switch.
QString shareAnalyticsDescription(const AppLocalizations &texts,
                                  const PlatformCapabilities &caps = kPlatformCapabilities);
} // namespace SettingsAvailability

namespace LegalLinks {
// The service's web site origin, "/", the language ("en" for English, "fa"
// for every other language), then "/tos/" or "/privacy/".
QString termsUrl(const QString &languageCode, const QString &origin);
QString privacyUrl(const QString &languageCode, const QString &origin);
// With the origin of this build.
QString termsUrl(const QString &languageCode);
QString privacyUrl(const QString &languageCode);
} // namespace LegalLinks

// Diagnostics need no separate consent here: the user's opt-in stands.
inline bool resolveDiagnosticsOptIn(bool optIn) { return optIn; }

// A browser tab opened before its address is known (for hand-offs to the
// browser): not supported here, every operation does nothing.
class PendingTabPort {
public:
    bool isSupported() const { return false; }
    void open() {}
    void navigate(const QString &) {}
    void close() {}
};

} // namespace vel
