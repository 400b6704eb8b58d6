/*
 * Turns the capability flags into what the settings page shows, and builds the addresses of the
 * legal pages. The functions keep no state: texts, flags, language and origin come in as
 * arguments, so other flags or another origin can be passed in. The shorter overloads of the link
 * functions fill in the origin of the build.
 */
#include "core/platform/platform_capabilities.h"

#include "app_localizations.h"
#include "core/build_config.h"

namespace vel {

// Google sign-in exists exactly when the build names an OAuth client.
const PlatformCapabilities kPlatformCapabilities{.canGoogleSignIn = build::kOAuthClientId[0] != '\0'};

std::optional<QString> SettingsAvailability::reasonFor(SettingsRowId row, const AppLocalizations &texts,
                                                       const PlatformCapabilities &caps) {
    switch (row) {
    case SettingsRowId::NotificationsPush:
        // With the default flags hasPush is false, so this row gets a reason, while the
        // share-analytics row below gets none.
        if (!caps.hasPush) return texts.platformPushUnavailable();
        return std::nullopt;
    case SettingsRowId::PrivacyShareAnalytics:
        if (!caps.hasShareAnalyticsSetting) return texts.platformAnalyticsUnavailable();
        return std::nullopt;
    // The download rows do not depend on a flag and count as available.
    default:
        return std::nullopt;
    }
}

QString SettingsAvailability::shareAnalyticsDescription(const AppLocalizations &texts,
                                                        const PlatformCapabilities &caps) {
    return caps.shareAnalyticsCoversErrorReportsOnly ? texts.settingsShareAnalyticsErrorReportsDescription()
                                                     : texts.settingsShareAnalyticsUsageDescription();
}

namespace {
QString legalUrl(const QString &languageCode, const QString &origin, QLatin1String page) {
    // The comparison is exact: "en" gives "en", but "en_US" or an empty code gives "fa".
    const QString language = languageCode == QLatin1String("en") ? QStringLiteral("en") : QStringLiteral("fa");
    // The origin must not end in a slash, because one is added here; the page brings its own
    // slashes at both ends.
    return origin + QLatin1Char('/') + language + page;
}
} // namespace

QString LegalLinks::termsUrl(const QString &languageCode, const QString &origin) {
    return legalUrl(languageCode, origin, QLatin1String("/tos/"));
}

QString LegalLinks::privacyUrl(const QString &languageCode, const QString &origin) {
    return legalUrl(languageCode, origin, QLatin1String("/privacy/"));
}

QString LegalLinks::termsUrl(const QString &languageCode) {
    return termsUrl(languageCode, QString::fromUtf8(build::kWebOrigin));
}

QString LegalLinks::privacyUrl(const QString &languageCode) {
    return privacyUrl(languageCode, QString::fromUtf8(build::kWebOrigin));
}

} // namespace vel
