/*
 * Stores the outcome of a successful walk in the preferences and turns it back into a
 * configuration when no mirror supplies one. The signed envelope text is kept rather than the
 * parsed result, so each load repeats the signature, schema and serial checks. The bundled
 * envelope passes through the same checks when the stored one is missing or refused.
 */
#include "config_store.h"

#include "core/storage/preferences_store.h"

#include <QFile>

namespace vel {

BootstrapConfigStore::BootstrapConfigStore(PreferencesStore &preferences, BundledLoader loadBundled,
                                           const ConfigDomainSequence &domains)
    : m_preferences(preferences), m_loadBundled(std::move(loadBundled)), m_domains(domains) {}

QByteArray BootstrapConfigStore::loadBundledConfig() {
    QFile file(QStringLiteral(":/assets/bootstrap/default_config.json"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

std::optional<qint64> BootstrapConfigStore::highestAcceptedSerial() const {
    return m_preferences.getInt(QLatin1String(kHighestConfigSerialKey));
}

std::optional<int> BootstrapConfigStore::lastSuccessfulIndex() const {
    const auto host = m_preferences.getString(QLatin1String(kLastSuccessfulDomainKey));
    if (!host) return std::nullopt;
    // The name is stored rather than the index, so a reordered list still finds the right mirror
    // and a removed host gives nothing.
    return m_domains.indexOfHost(*host);
}

void BootstrapConfigStore::saveSuccess(int domainIndex, const QByteArray &envelopeText, qint64 configSerial) {
    // Looked up before the first write, so an index out of range throws with the preferences
    // untouched.
    const QString host = domainIndex != 0 ? m_domains.hostFor(domainIndex) : QString();
    m_preferences.setString(QLatin1String(kCachedSignedConfigKey), QString::fromUtf8(envelopeText));
    const auto highest = highestAcceptedSerial();
    // Raised only after the envelope is written: in the other order, a failed envelope write would
    // leave the older cached one below the highest serial and refused on load.
    if (!highest || *highest < configSerial) m_preferences.setInt(QLatin1String(kHighestConfigSerialKey), configSerial);
    if (domainIndex != 0) m_preferences.setString(QLatin1String(kLastSuccessfulDomainKey), host);
}

std::optional<RemoteConfig> BootstrapConfigStore::acceptable(const QByteArray &text,
                                                             const SignedConfigVerifier &verifier,
                                                             std::optional<qint64> highest) const {
    try {
        RemoteConfig config = decodeSignedConfig(text, verifier);
        // An equal serial passes, or the envelope that set the highest could not be loaded again:
        // with 7 stored, 7 is accepted and 6 refused.
        if (highest && config.configSerial < *highest) return std::nullopt;
        return config;
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<RemoteConfig> BootstrapConfigStore::loadCachedConfig(const SignedConfigVerifier &verifier) const {
    std::optional<qint64> highest;
    try {
        highest = highestAcceptedSerial();
    } catch (...) {
    }
    std::optional<RemoteConfig> candidate;
    if (const auto stored = m_preferences.getString(QLatin1String(kCachedSignedConfigKey)))
        candidate = acceptable(stored->toUtf8(), verifier, highest);
    if (candidate) return candidate;
    try {
        const QByteArray bundled = m_loadBundled ? m_loadBundled() : QByteArray();
        return acceptable(bundled, verifier, highest);
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace vel
