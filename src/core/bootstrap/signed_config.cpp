/*
 * Turns envelope bytes into a checked RemoteConfig in two stages. The verifier checks size,
 * envelope shape and Ed25519 signature, and parses the payload only after the signature holds;
 * RemoteConfig::parse then checks each field and the rules between fields. Every refusal made here
 * goes through fail, which throws a ConfigValidationException with a failure type and, where one
 * is known, the dotted name of the field. No partly filled configuration is returned.
 */
#include "signed_config.h"

#include "core/build_config.h"
#include "core/network/api_config.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <openssl/evp.h>

#include <memory>

namespace vel {
namespace {

using Type = BootstrapFailureType;

// Being noreturn, it lets callers use a pointer or optional right after the check that calls it.
[[noreturn]] void fail(Type type, const char *field = "") {
    throw ConfigValidationException(type, QString::fromLatin1(field));
}

std::optional<QByteArray> strictBase64(const std::string &text) {
    // Without the abort flag Qt skips characters outside the alphabet, and differently written
    // texts would decode to the same bytes.
    auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(text),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    return *decoded;
}

bool verifyEd25519(const QByteArray &key, const QByteArray &message, const QByteArray &signature) {
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char *>(key.constData()),
                                    size_t(key.size())),
        &EVP_PKEY_free);
    if (!pkey) return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // The digest argument is null because Ed25519 hashes internally; OpenSSL refuses a separate
    // digest for it and takes the message in one call.
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) return false;
    // Only 1 is a valid signature; 0 and the negative error answers are not.
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char *>(signature.constData()),
                            size_t(signature.size()), reinterpret_cast<const unsigned char *>(message.constData()),
                            size_t(message.size())) == 1;
}

bool isStrictUtf8(const QByteArray &bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder converts lazily, when its result becomes a QString, so this otherwise unread
    // variable is what makes hasError meaningful. Stateless makes a multi-byte character cut off
    // at the end count as an error instead of being held for a next chunk.
    const QString text = decoder.decode(bytes);
    return !decoder.hasError();
}

// The pointer refers into the given object and is valid only while that object lives unchanged;
// null means the name is absent.
const Json *member(const Json &object, const char *name) {
    const auto it = object.find(name);
    return it == object.end() ? nullptr : &*it;
}

// The name is the key looked up in the parent, while field is the full path put in the exception,
// such as "update" or "app.name".
const Json &objectMember(const Json &parent, const char *name, const char *field) {
    const Json *value = member(parent, name);
    if (!value || !value->is_object()) fail(Type::invalidSchema, field);
    return *value;
}

QString stringMember(const Json &parent, const char *name, const char *field) {
    const Json *value = member(parent, name);
    if (!value || !value->is_string()) fail(Type::invalidSchema, field);
    return QString::fromStdString(value->get<std::string>());
}

bool boolMember(const Json &parent, const char *name, const char *field) {
    const Json *value = member(parent, name);
    if (!value || !value->is_boolean()) fail(Type::invalidSchema, field);
    return value->get<bool>();
}

// A missing or non-string value is a schema failure from stringMember; a string that does not
// parse as a version is a configuration failure.
SemVer versionMember(const Json &parent, const char *name, const char *field) {
    const auto version = SemVer::tryParse(stringMember(parent, name, field));
    if (!version) fail(Type::invalidConfig, field);
    return *version;
}

// The authority as written, so an empty user part ("https://@host") is seen
// even though QUrl drops it.
QString rawAuthority(const QString &url) {
    const qsizetype start = url.indexOf(QLatin1String("://"));
    if (start < 0) return {};
    qsizetype end = start + 3;
    while (end < url.size() && url[end] != QLatin1Char('/') && url[end] != QLatin1Char('?') &&
           url[end] != QLatin1Char('#'))
        ++end;
    return url.mid(start + 3, end - start - 3);
}

bool isAcceptableApiBaseUrl(const QString &text) {
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || rawAuthority(text).contains(QLatin1Char('@'))) return false;
    if (!ApiConfig::isAllowedApiOrigin(url)) return false;
    const QString path = url.path();
    // Only an empty path or a single "/" passes, so the base URL names an origin and no path
    // prefix.
    if (!path.isEmpty() && path != QLatin1String("/")) return false;
    // QUrl gives -1 when no port is written. An explicit port is refused even if it is the
    // scheme's default, unless it equals a non-zero kLocalApiPort.
    if (url.port() == -1) return true;
    // The local emulator cannot serve on 443; only its own port may be named.
    return build::kLocalApiPort != 0 && url.port() == build::kLocalApiPort;
}

// Looser than the API check: any host, path and port will do, but the scheme must be https and no
// user part may appear, not even an empty one.
bool isAcceptableDownloadUrl(const QString &text) {
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.authority().isEmpty() &&
           !url.host().isEmpty() && url.userInfo().isEmpty() && !rawAuthority(text).contains(QLatin1Char('@'));
}

} // namespace

QString bootstrapFailureTypeName(BootstrapFailureType type) {
    switch (type) {
    case Type::connectionRefused: return QStringLiteral("connectionRefused");
    case Type::dns: return QStringLiteral("dns");
    case Type::http4xx: return QStringLiteral("http4xx");
    case Type::http5xx: return QStringLiteral("http5xx");
    case Type::invalidConfig: return QStringLiteral("invalidConfig");
    case Type::invalidSchema: return QStringLiteral("invalidSchema");
    case Type::invalidSignature: return QStringLiteral("invalidSignature");
    case Type::malformedJson: return QStringLiteral("malformedJson");
    case Type::noNetwork: return QStringLiteral("noNetwork");
    case Type::timeout: return QStringLiteral("timeout");
    case Type::tls: return QStringLiteral("tls");
    case Type::unknown: return QStringLiteral("unknown");
    }
    return QStringLiteral("unknown");
}

// toString reads m_type and m_field while m_text is being initialised, so the class must declare
// both ahead of m_text.
ConfigValidationException::ConfigValidationException(BootstrapFailureType type, QString field)
    : m_type(type), m_field(std::move(field)), m_text(toString().toStdString()) {}

QString ConfigValidationException::toString() const {
    return QStringLiteral("ConfigValidationException(") + bootstrapFailureTypeName(m_type) +
           QStringLiteral(", field: ") + m_field + QLatin1Char(')');
}

SignedConfigVerifier::PublicKeys SignedConfigVerifier::builtInPublicKeys() {
    PublicKeys keys;
    const QByteArray key = QByteArray::fromBase64(QByteArray(build::kConfigPublicKey));
    // A key that decodes to nothing is left out, and verify then finds no entry for its id and
    // reports invalidSignature.
    if (!key.isEmpty()) keys.insert(QString::fromLatin1(build::kConfigKeyId), key);
    return keys;
}

SignedConfigVerifier SignedConfigVerifier::builtIn() {
    return SignedConfigVerifier(builtInPublicKeys());
}

Json SignedConfigVerifier::verify(const QByteArray &envelopeText) const {
    // Checked before parsing, so an oversized body costs no parsing work.
    if (envelopeText.size() > kMaxSignedConfigBytes) fail(Type::invalidConfig);
    Json envelope;
    try {
        envelope = json::parse(envelopeText);
    } catch (const JsonError &error) {
        // Only the malformed kind is translated; other parser errors reach the caller as
        // JsonError.
        if (error.kind() == JsonError::Kind::Malformed) fail(Type::malformedJson);
        throw;
    }
    if (!envelope.is_object()) fail(Type::malformedJson);
    // Settles presence and type for all four members first, so the direct lookups and string reads
    // below cannot meet a missing or differently typed value.
    for (const char *name : {"format", "key_id", "payload", "signature"}) {
        const Json *value = member(envelope, name);
        if (!value || !value->is_string()) fail(Type::malformedJson);
    }
    const auto payload = strictBase64(envelope["payload"].get<std::string>());
    if (!payload) fail(Type::malformedJson);
    const auto signature = strictBase64(envelope["signature"].get<std::string>());
    if (!signature) fail(Type::malformedJson);

    const auto key = m_publicKeys.constFind(QString::fromStdString(envelope["key_id"].get<std::string>()));
    // The end check must come before key->size(), which would otherwise read through an end
    // iterator. Ed25519 fixes the lengths at 64 bytes for a signature and 32 for a public key. A
    // wrong format, unknown key id and wrong length all report the same failure as a bad
    // signature.
    if (envelope["format"].get<std::string>() != "vel-signed-config/1" || key == m_publicKeys.constEnd() ||
        signature->size() != 64 || key->size() != 32)
        fail(Type::invalidSignature, "signature");
    // The signature covers the decoded payload bytes, and those same bytes are parsed below, so
    // nothing is re-serialised between check and use.
    if (!verifyEd25519(*key, *payload, *signature)) fail(Type::invalidSignature, "signature");

    if (!isStrictUtf8(*payload)) fail(Type::malformedJson);
    try {
        return json::parse(*payload);
    } catch (const JsonError &) {
        fail(Type::malformedJson);
    }
}

RemoteConfig RemoteConfig::parse(const Json &value) {
    if (!value.is_object()) fail(Type::malformedJson);

    const Json *schema = member(value, "schema_version");
    if (!schema || !schema->is_number_integer()) fail(Type::invalidSchema, "schema_version");
    // Each number is read in the signedness it was stored with, because a large unsigned value
    // read as signed could wrap.
    if (schema->is_number_unsigned() ? schema->get<std::uint64_t>() != 1 : schema->get<std::int64_t>() != 1)
        fail(Type::invalidSchema, "schema_version");

    // This is 2^53 - 1, up to which a double holds every integer exactly. The bound also keeps the
    // signed read of the serial below in range: 0 and 9007199254740992 are both refused.
    constexpr std::uint64_t kMaxSerial = 9007199254740991ULL;
    const Json *serial = member(value, "config_serial");
    if (!serial || !serial->is_number_integer()) fail(Type::invalidConfig, "config_serial");
    if (serial->is_number_unsigned() ? serial->get<std::uint64_t>() > kMaxSerial || serial->get<std::uint64_t>() < 1
                                     : serial->get<std::int64_t>() < 1)
        fail(Type::invalidConfig, "config_serial");

    RemoteConfig config;
    config.configSerial = serial->get<std::int64_t>();

    const Json &app = objectMember(value, "app", "app");
    if (stringMember(app, "name", "app.name").isEmpty()) fail(Type::invalidConfig, "app.name");
    config.minimumSupportedVersion = versionMember(app, "minimum_supported_version", "app.minimum_supported_version");

    const Json &api = objectMember(value, "api", "api");
    config.api.baseUrl = stringMember(api, "base_url", "api.base_url");
    if (!isAcceptableApiBaseUrl(config.api.baseUrl)) fail(Type::invalidConfig, "api.base_url");
    config.api.version = stringMember(api, "version", "api.version");
    if (config.api.version != QLatin1String("v1")) fail(Type::invalidConfig, "api.version");

    const Json &update = objectMember(value, "update", "update");
    config.update.enabled = boolMember(update, "enabled", "update.enabled");
    config.update.mandatory = boolMember(update, "mandatory", "update.mandatory");
    config.update.latestVersion = versionMember(update, "latest_version", "update.latest_version");
    // A minimum above the latest would leave no supported version to update to: minimum 2.0.0 with
    // latest 1.9.0 is refused, while equal versions pass.
    if (config.minimumSupportedVersion > config.update.latestVersion)
        fail(Type::invalidConfig, "app.minimum_supported_version");

    const QString download = stringMember(update, "download_url", "update.download_url");
    if (!isAcceptableDownloadUrl(download)) fail(Type::invalidConfig, "update.download_url");
    config.update.downloadUrl = QUrl(download, QUrl::StrictMode);

    // The digest is optional: absent and null both leave it unset, but any other non-string is a
    // schema failure. Uppercase hex is refused.
    if (const Json *sha = member(update, "sha256"); sha && !sha->is_null()) {
        if (!sha->is_string()) fail(Type::invalidSchema, "update.sha256");
        static const QRegularExpression kDigest(QStringLiteral("^[0-9a-f]{64}$"));
        const QString digest = QString::fromStdString(sha->get<std::string>());
        if (!kDigest.match(digest).hasMatch()) fail(Type::invalidConfig, "update.sha256");
        config.update.sha256 = digest;
    }

    const Json *notes = member(update, "release_notes");
    if (!notes || !notes->is_array()) fail(Type::invalidSchema, "update.release_notes");
    for (const Json &note : *notes) {
        if (!note.is_string()) fail(Type::invalidSchema, "update.release_notes");
        config.update.releaseNotes.append(QString::fromStdString(note.get<std::string>()));
    }
    // Twenty notes pass and twenty-one do not. The length limit below counts UTF-16 units, so a
    // character outside the basic plane, such as most emoji, uses two of the 500.
    if (config.update.releaseNotes.size() > 20) fail(Type::invalidConfig, "update.release_notes");
    for (const QString &note : std::as_const(config.update.releaseNotes))
        if (note.size() > 500) fail(Type::invalidConfig, "update.release_notes");
    return config;
}

// The inner call throws before parse sees anything, so field checks run only on a payload whose
// signature held. The serial is not compared with earlier ones here; that is left to the caller,
// as BootstrapConfigStore::acceptable does.
RemoteConfig decodeSignedConfig(const QByteArray &envelopeText, const SignedConfigVerifier &verifier) {
    return RemoteConfig::parse(verifier.verify(envelopeText));
}

} // namespace vel
