#pragma once
// The last accepted configuration, the highest serial ever accepted (replay
// protection: a mirror can never push an older configuration back) and the
// mirror that last worked, kept in the preferences.

#include "domain_sequence.h"
#include "signed_config.h"

#include <QByteArray>

#include <functional>
#include <optional>

namespace vel {

class PreferencesStore;

class BootstrapConfigStore {
public:
    static constexpr auto kCachedSignedConfigKey = "bootstrap.cached_signed_config";
    static constexpr auto kHighestConfigSerialKey = "bootstrap.highest_config_serial";
    static constexpr auto kLastSuccessfulDomainKey = "bootstrap.last_successful_domain";

    using BundledLoader = std::function<QByteArray()>;

    BootstrapConfigStore(PreferencesStore &preferences, BundledLoader loadBundled = loadBundledConfig,
                         const ConfigDomainSequence &domains = ConfigDomainSequence::builtIn());

    // The built-in envelope from the resources; empty when it cannot be read.
    static QByteArray loadBundledConfig();

    std::optional<qint64> highestAcceptedSerial() const;
    std::optional<int> lastSuccessfulIndex() const;
    // Writes the envelope, raises the highest serial, and remembers the mirror
    // unless it is the primary one. Throws when the preferences refuse it.
    void saveSuccess(int domainIndex, const QByteArray &envelopeText, qint64 configSerial);
    // The stored configuration, else the built-in one; nothing when neither
    // verifies or both are older than the highest accepted serial. Never throws.
    std::optional<RemoteConfig> loadCachedConfig(const SignedConfigVerifier &verifier) const;

private:
    std::optional<RemoteConfig> acceptable(const QByteArray &text, const SignedConfigVerifier &verifier,
                                           std::optional<qint64> highest) const;

    PreferencesStore &m_preferences;
    BundledLoader m_loadBundled;
    const ConfigDomainSequence &m_domains;
};

} // namespace vel
