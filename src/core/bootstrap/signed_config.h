#pragma once
// The remote configuration and its signed envelope. Every envelope, whether it
// came from a mirror, the preferences or the built-in asset, goes through the
// same verification and the same schema before anything of it is used.

#include "core/utils/json.h"
#include "core/version/semver.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <exception>
#include <optional>
#include <string>

namespace vel {

enum class BootstrapFailureType {
    connectionRefused,
    dns,
    http4xx,
    http5xx,
    invalidConfig,
    invalidSchema,
    invalidSignature,
    malformedJson,
    noNetwork,
    timeout,
    tls,
    unknown,
};

QString bootstrapFailureTypeName(BootstrapFailureType type);

class ConfigValidationException : public std::exception {
public:
    ConfigValidationException(BootstrapFailureType type, QString field);
    BootstrapFailureType type() const { return m_type; }
    const QString &field() const { return m_field; }
    // "ConfigValidationException(invalidConfig, field: api.version)"
    QString toString() const;
    const char *what() const noexcept override { return m_text.c_str(); }

private:
    BootstrapFailureType m_type;
    QString m_field;
    std::string m_text;
};

// Envelopes and payloads are limited to this many bytes of UTF-8.
inline constexpr qsizetype kMaxSignedConfigBytes = 65536;

class SignedConfigVerifier {
public:
    // Key id → raw 32-byte Ed25519 public key.
    using PublicKeys = QHash<QString, QByteArray>;
    explicit SignedConfigVerifier(PublicKeys publicKeys) : m_publicKeys(std::move(publicKeys)) {}
    // The one key compiled into this build.
    static SignedConfigVerifier builtIn();
    static PublicKeys builtInPublicKeys();

    // The decoded payload; throws ConfigValidationException.
    Json verify(const QByteArray &envelopeText) const;

private:
    PublicKeys m_publicKeys;
};

struct ApiEndpointConfig {
    QString baseUrl; // exactly as received
    QString version;
};

struct UpdateConfig {
    bool enabled = false;
    SemVer latestVersion;
    bool mandatory = false;
    QUrl downloadUrl;
    std::optional<QString> sha256;
    QStringList releaseNotes;
};

struct RemoteConfig {
    qint64 configSerial = 0;
    SemVer minimumSupportedVersion;
    ApiEndpointConfig api;
    UpdateConfig update;

    // Throws ConfigValidationException.
    static RemoteConfig parse(const Json &value);
};

// parse(verifier.verify(text)).
RemoteConfig decodeSignedConfig(const QByteArray &envelopeText, const SignedConfigVerifier &verifier);

} // namespace vel
