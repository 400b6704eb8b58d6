// Envelope verification, the payload schema, the configuration cache with its
// replay rule, the mirror order, and the built-in asset this build ships.

#include "config_signing.h"
#include "core/bootstrap/config_store.h"
#include "core/bootstrap/domain_sequence.h"
#include "core/bootstrap/signed_config.h"
#include "core/build_config.h"
#include "core/storage/preferences_store.h"
#include "support/test_env.h"

#include <QtTest/QtTest>

#include <functional>

using namespace vel;

namespace {

// One key pair is generated on first use and kept for the whole process. The envelope helpers sign
// with it and testVerifier trusts its public half, so a fresh key on each call would make even
// untouched envelopes fail.
const signing::SigningKey &testKey() {
    static const auto key = signing::SigningKey::generate();
    return key;
}

// The verifier is a map from key id to raw public key. The id t1 matches the default of
// envelopeOf, so an envelope built without an explicit id is one this verifier accepts.
SignedConfigVerifier testVerifier() {
    return SignedConfigVerifier({{QStringLiteral("t1"), testKey().rawPublicKey()}});
}

// The baseline that RemoteConfig::parse accepts. Tests change one member at a time, so a failure
// can be put down to that member. The API host comes from the build's own domain because the
// parser refuses foreign hosts.
Json validPayload(qint64 serial = 7) {
    Json payload = {
        {"schema_version", 1},
        {"config_serial", 1},
        {"app", {{"name", "Velnoria"}, {"minimum_supported_version", "1.0.0"}}},
        {"api", {{"base_url", "https://api." + std::string(build::kServiceDomain) + "/"}, {"version", "v1"}}},
        {"update",
         {{"enabled", true},
          {"mandatory", false},
          {"latest_version", "1.4.0"},
          {"download_url", "https://dl.example/velnoria.deb"},
          {"sha256", nullptr},
          {"release_notes", {"Faster start"}}}},
    };
    // A JSON Patch replace needs its target to exist, which is why the literal above already holds
    // a config_serial. Json::array keeps the patch a list of one operation, and patch returns a
    // changed copy: validPayload(8) differs from validPayload() only in carrying serial 8 instead
    // of 7.
    return payload
        .patch(Json::array({{{"op", "replace"}, {"path", "/config_serial"}, {"value", serial}}}));
}

// Signs whatever bytes it is given, without looking at them. That lets the rows build envelopes
// whose signature is good while the payload inside is broken.
QByteArray envelopeOf(const QByteArray &payload, const QString &keyId = QStringLiteral("t1")) {
    return signing::makeEnvelope(testKey(), keyId, payload);
}

QByteArray envelopeOf(const Json &payload) {
    return envelopeOf(json::dumpBytes(payload));
}

// The envelope with one member replaced by raw JSON text.
QByteArray withMember(const QByteArray &envelope, const char *name, const Json &value) {
    Json parsed = json::parse(envelope);
    // Only the outer JSON is rewritten and the signature is not renewed, so replacing the payload
    // leaves a signature over the old bytes. A name that is not there yet is added, which is how
    // the extra "comment" member gets in.
    parsed[name] = value;
    return json::dumpBytes(parsed);
}

using Failure = std::pair<BootstrapFailureType, QString>;

// Turns a throw into a value the tests can compare; an empty result means the action finished.
// Only ConfigValidationException is caught, so another exception type escapes to the test
// framework rather than passing as an expected rejection.
std::optional<Failure> failureOf(const std::function<void()> &action) {
    try {
        action();
    } catch (const ConfigValidationException &e) {
        return Failure{e.type(), e.field()};
    }
    return std::nullopt;
}

} // namespace

// Qt Test runs the private slots in order, and a slot ending in _data supplies the rows for the
// slot of the same name, which then runs once per row. The test cases build their own stores and
// payloads and share just the signing key.
class TestSignedConfig : public QObject {
    Q_OBJECT
private slots:
    void verify_data();
    void verify();
    void verifyAcceptsExtraMembersAndAnswersThePayload();
    void parse_data();
    void parse();
    void parseKeepsEveryField();
    void exceptionText();
    void shippedAssetVerifiesWithTheBuiltInKey();
    void loadCachedConfig_data();
    void loadCachedConfig();
    void saveSuccess();
    void resolutionOrder_data();
    void resolutionOrder();
    void hosts();
};

// Each row is an envelope that must be refused. The expected field is "signature" for
// invalidSignature and empty for the other types. The enum travels as an int, so the column needs
// no metatype of its own.
void TestSignedConfig::verify_data() {
    QTest::addColumn<QByteArray>("envelope");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("field");
    const QByteArray good = envelopeOf(validPayload());
    const auto row = [](const char *name, const QByteArray &envelope, BootstrapFailureType type, const char *field) {
        QTest::newRow(name) << envelope << int(type) << QString::fromLatin1(field);
    };
    using T = BootstrapFailureType;
    // Padding with 65537 - good.size() spaces makes the text exactly one byte too long. Trailing
    // spaces are legal JSON and the envelope is otherwise good, so only the size limit can reject
    // it.
    QByteArray oversize = good;
    oversize.append(QByteArray(65537 - good.size(), ' '));
    row("over 65,536 bytes, even with valid JSON", oversize, T::invalidConfig, "");
    row("not JSON", "{\"format\":", T::malformedJson, "");
    row("an array", "[1,2]", T::malformedJson, "");
    row("payload missing", json::dumpBytes([&] { Json j = json::parse(good); j.erase("payload"); return j; }()),
        T::malformedJson, "");
    row("signature a number", withMember(good, "signature", 5), T::malformedJson, "");
    row("key_id null", withMember(good, "key_id", nullptr), T::malformedJson, "");
    row("payload not base64", withMember(good, "payload", "@@@"), T::malformedJson, "");
    row("signature not base64", withMember(good, "signature", "%%%"), T::malformedJson, "");
    row("another format", withMember(good, "format", "vel-signed-config/2"), T::invalidSignature, "signature");
    // The signature itself is genuine here; only the id is one the verifier has no key for. An
    // unknown id is reported like a bad signature, not as malformed input.
    row("unknown key id", envelopeOf(json::dumpBytes(validPayload()), QStringLiteral("zz")), T::invalidSignature,
        "signature");
    // The signature is decoded, cut to 63 bytes and encoded again, so it is still proper base64.
    // The failure must therefore be invalidSignature, unlike the "%%%" row, which fails at
    // decoding.
    const QByteArray signature = QByteArray::fromBase64(QByteArray::fromStdString(json::parse(good)["signature"]));
    row("63-byte signature", withMember(good, "signature", signature.left(63).toBase64().toStdString()),
        T::invalidSignature, "signature");
    // A well-formed payload with serial 8 sits under the signature made for serial 7. Everything
    // decodes, so only the signature check can catch the swap.
    row("payload changed after signing",
        withMember(good, "payload", json::dumpBytes(validPayload(8)).toBase64().toStdString()), T::invalidSignature,
        "signature");
    {
        // The envelope claims id t1, so the key lookup succeeds, but the signature comes from a
        // different private key. Matching the id alone must not be enough.
        const auto other = signing::SigningKey::generate();
        row("signed by another key", signing::makeEnvelope(other, QStringLiteral("t1"), json::dumpBytes(validPayload())),
            T::invalidSignature, "signature");
    }
    // The byte C3 opens a two-byte UTF-8 sequence and 28 cannot continue it. The signature covers
    // exactly these bytes, so the envelope passes that check and fails while the payload is
    // decoded.
    row("signed payload not UTF-8", envelopeOf(QByteArray("{\"a\":\"\xC3\x28\"}")), T::malformedJson, "");
    row("signed payload not JSON", envelopeOf(QByteArray("schema_version=1")), T::malformedJson, "");
}

void TestSignedConfig::verify() {
    QFETCH(QByteArray, envelope);
    QFETCH(int, type);
    QFETCH(QString, field);
    const auto failure = failureOf([&] { (void)testVerifier().verify(envelope); });
    // This has to come before the comparisons: they dereference the optional, which is empty if
    // verify accepted the envelope. QVERIFY returns from the slot when it fails.
    QVERIFY(failure);
    QCOMPARE(int(failure->first), type);
    QCOMPARE(failure->second, field);
}

void TestSignedConfig::verifyAcceptsExtraMembersAndAnswersThePayload() {
    // The extra member is added after signing, yet verification still succeeds and returns the
    // payload alone. Members outside the signed payload therefore carry no guarantee and do not
    // reach the result.
    const QByteArray envelope = withMember(envelopeOf(validPayload()), "comment", "mirror 3");
    QCOMPARE(testVerifier().verify(envelope), validPayload());
    // A key that is not 32 bytes never verifies, whatever the signature.
    const SignedConfigVerifier shortKey({{QStringLiteral("t1"), testKey().rawPublicKey().left(31)}});
    const auto failure = failureOf([&] { (void)shortKey.verify(envelope); });
    QVERIFY(failure);
    QCOMPARE(failure->first, BootstrapFailureType::invalidSignature);
}

// Each row changes one member of a valid payload. In general a wrong JSON type gives invalidSchema
// and a right type with a bad value gives invalidConfig. Two members differ: schema_version always
// fails as invalidSchema, and config_serial as invalidConfig even when it is a string.
void TestSignedConfig::parse_data() {
    QTest::addColumn<QString>("pointer");
    QTest::addColumn<QByteArray>("value"); // JSON text; empty removes the member
    QTest::addColumn<int>("type");         // -1: parses
    QTest::addColumn<QString>("field");
    const auto row = [](const char *pointer, const char *value, int type, const char *field) {
        QTest::addRow("%s = %s", pointer, value) << QString::fromLatin1(pointer) << QByteArray(value) << type
                                                 << QString::fromLatin1(field);
    };
    constexpr int ok = -1;
    constexpr int schema = int(BootstrapFailureType::invalidSchema);
    constexpr int config = int(BootstrapFailureType::invalidConfig);
    constexpr int malformed = int(BootstrapFailureType::malformedJson);
    row("", "[]", malformed, "");
    row("/schema_version", "2", schema, "schema_version");
    // JSON 1.0 equals 1 in value but is stored as a floating-point number, and the parser insists
    // on an integer. The same holds for config_serial below.
    row("/schema_version", "1.0", schema, "schema_version");
    row("/schema_version", "", schema, "schema_version");
    row("/config_serial", "1.0", config, "config_serial");
    row("/config_serial", "0", config, "config_serial");
    // This is 2^53 - 1, and the next row is 2^53, so the upper bound is inclusive. With the zero
    // row above, serials run from 1 to 2^53 - 1.
    row("/config_serial", "9007199254740991", ok, "");
    row("/config_serial", "9007199254740992", config, "config_serial");
    row("/config_serial", "\"7\"", config, "config_serial");
    row("/app", "[]", schema, "app");
    row("/app/name", "3", schema, "app.name");
    row("/app/name", "\"\"", config, "app.name");
    row("/app/minimum_supported_version", "1", schema, "app.minimum_supported_version");
    row("/app/minimum_supported_version", "\"1.0\"", config, "app.minimum_supported_version");
    // The baseline's latest_version is 1.4.0, so a minimum of 2.0.0 would demand a release that
    // does not exist. The value is well formed; the relation between the two fields is what fails.
    row("/app/minimum_supported_version", "\"2.0.0\"", config, "app.minimum_supported_version");
    row("/api", "null", schema, "api");
    row("/api/base_url", "1", schema, "api.base_url");
    row("/api/base_url", "\"http://api.velnoria.example\"", config, "api.base_url");
    row("/api/base_url", "\"https://evil.example\"", config, "api.base_url");
    row("/api/base_url", "\"https://u@api.velnoria.example\"", config, "api.base_url");
    row("/api/base_url", "\"https://api.velnoria.example/api\"", config, "api.base_url");
    // An explicit port is refused even when it is 443, the https default. User info, a path and a
    // query are refused as well; a bare trailing slash is accepted.
    row("/api/base_url", "\"https://api.velnoria.example:443\"", config, "api.base_url");
    row("/api/base_url", "\"https://api.velnoria.example/?a=1\"", config, "api.base_url");
    row("/api/version", "\"v2\"", config, "api.version");
    row("/api/version", "1", schema, "api.version");
    row("/update", "\"on\"", schema, "update");
    row("/update/enabled", "\"yes\"", schema, "update.enabled");
    row("/update/mandatory", "0", schema, "update.mandatory");
    row("/update/latest_version", "\"latest\"", config, "update.latest_version");
    // The same rule from the other side: 0.9.9 is below the minimum of 1.0.0. The error names the
    // minimum field although the row changed latest_version.
    row("/update/latest_version", "\"0.9.9\"", config, "app.minimum_supported_version");
    row("/update/download_url", "\"https://u@h/x\"", config, "update.download_url");
    row("/update/download_url", "\"http://dl.example/x\"", config, "update.download_url");
    row("/update/download_url", "\"https:///x\"", config, "update.download_url");
    row("/update/download_url", "[]", schema, "update.download_url");
    // The digest is optional: leaving it out parses, as does the null in the baseline. When
    // present it must be 64 hex digits in lower case.
    row("/update/sha256", "", ok, "");
    row("/update/sha256", "\"" "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef" "\"", ok, "");
    row("/update/sha256", "\"" "0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF" "\"", config,
        "update.sha256");
    row("/update/sha256", "12", schema, "update.sha256");
    row("/update/release_notes", "[1]", schema, "update.release_notes");
    row("/update/release_notes", "\"notes\"", schema, "update.release_notes");
    row("/update/release_notes", "[]", ok, "");
    const std::string note500 = "\"" + std::string(500, 'n') + "\"";
    const std::string note501 = "\"" + std::string(501, 'n') + "\"";
    std::string twenty = "[", twentyOne = "[";
    for (int i = 0; i < 20; ++i) twenty += (i ? "," : "") + note500;
    // The longer list is built from the still unclosed text, so this must run before the bracket
    // is appended to twenty. Its 21st note is a single letter, which leaves the count as the only
    // limit it breaks. The limits shown are 20 notes and 500 characters each.
    twentyOne = twenty + ",\"x\"]";
    twenty += "]";
    static std::vector<std::string> keep{twenty, twentyOne, "[" + note501 + "]"};
    row("/update/release_notes", keep[0].c_str(), ok, "");
    row("/update/release_notes", keep[1].c_str(), config, "update.release_notes");
    row("/update/release_notes", keep[2].c_str(), config, "update.release_notes");
}

void TestSignedConfig::parse() {
    QFETCH(QString, pointer);
    QFETCH(QByteArray, value);
    QFETCH(int, type);
    QFETCH(QString, field);
    Json payload = validPayload();
    payload["api"]["base_url"] = "https://api." + std::string(build::kServiceDomain);
    if (pointer.isEmpty()) {
        payload = json::parse(value);
    } else {
        // For a removal the pointer is split into parent and last token: /update/sha256 erases the
        // key sha256 from the object at /update.
        const Json::json_pointer at(pointer.toStdString());
        if (value.isEmpty())
            payload[at.parent_pointer()].erase(at.back());
        else
            payload[at] = json::parse(value);
    }
    // The rows are written for the release domain; the local build's domain
    // is put in their place.
    if (payload.is_object() && payload.contains("api") && payload["api"].is_object() &&
        payload["api"].contains("base_url") && payload["api"]["base_url"].is_string()) {
        // The guards above skip rows that turned the payload into an array, api into null or
        // base_url into a number. Indexing a null api by key would turn it into an object and undo
        // the row. Just the host is swapped, so a port, path or query under test survives, and a
        // foreign host stays foreign.
        std::string url = payload["api"]["base_url"];
        const std::string release = "api.velnoria.example";
        if (const auto at = url.find(release); at != std::string::npos)
            url.replace(at, release.size(), "api." + std::string(build::kServiceDomain));
        payload["api"]["base_url"] = url;
    }
    const auto failure = failureOf([&] { (void)RemoteConfig::parse(payload); });
    if (type < 0) {
        // The conditional keeps the message from reading an empty optional on a passing row. On a
        // failing one it prints the type and field that were reported.
        QVERIFY2(!failure, failure ? qPrintable(ConfigValidationException(failure->first, failure->second).toString()) : "");
        return;
    }
    QVERIFY(failure);
    // Comparing names instead of numbers makes a mismatch readable in the test log.
    QCOMPARE(bootstrapFailureTypeName(failure->first), bootstrapFailureTypeName(BootstrapFailureType(type)));
    QCOMPARE(failure->second, field);
}

void TestSignedConfig::parseKeepsEveryField() {
    Json payload = validPayload(42);
    payload["api"]["base_url"] = "https://api." + std::string(build::kServiceDomain) + "/";
    payload["update"]["sha256"] = std::string(64, 'a');
    // Goes the whole way from signed envelope through verification to the parsed struct, so a
    // field lost at either stage shows up below.
    const RemoteConfig config = decodeSignedConfig(envelopeOf(payload), testVerifier());
    QCOMPARE(config.configSerial, 42);
    QCOMPARE(config.minimumSupportedVersion.toString(), QStringLiteral("1.0.0"));
    // The trailing slash is kept as written, not normalised away. Code that appends a path to
    // baseUrl must cope with both forms, since parse also accepts the URL without it.
    QCOMPARE(config.api.baseUrl, QStringLiteral("https://api.") + QLatin1String(build::kServiceDomain) + '/');
    QCOMPARE(config.api.version, QStringLiteral("v1"));
    QVERIFY(config.update.enabled);
    QVERIFY(!config.update.mandatory);
    QCOMPARE(config.update.latestVersion.toString(), QStringLiteral("1.4.0"));
    QCOMPARE(config.update.downloadUrl, QUrl(QStringLiteral("https://dl.example/velnoria.deb")));
    QCOMPARE(config.update.sha256, QString(64, 'a'));
    QCOMPARE(config.update.releaseNotes, QStringList{QStringLiteral("Faster start")});
}

void TestSignedConfig::exceptionText() {
    const ConfigValidationException e(BootstrapFailureType::invalidConfig, QStringLiteral("api.version"));
    QCOMPARE(e.toString(), QStringLiteral("ConfigValidationException(invalidConfig, field: api.version)"));
    QCOMPARE(QString::fromLatin1(e.what()), e.toString());
}

void TestSignedConfig::shippedAssetVerifiesWithTheBuiltInKey() {
    const QByteArray asset = BootstrapConfigStore::loadBundledConfig();
    QVERIFY(!asset.isEmpty());
    QVERIFY(!asset.contains("PRIVATE"));
    // Uses the key compiled into the build, not the test key, so the bundled asset must have been
    // signed with the matching private key. Changing either one alone fails here.
    const RemoteConfig config = decodeSignedConfig(asset, SignedConfigVerifier::builtIn());
    QCOMPARE(config.configSerial, 1);
    QVERIFY(!config.update.enabled);
    // A minimum above this build's version would block every offline start.
    QCOMPARE(config.minimumSupportedVersion, *SemVer::tryParse(buildAppVersion()));
    // Both versions in the asset must equal this build's own, so raising the app version means
    // producing and signing a new asset as well.
    QCOMPARE(config.update.latestVersion, *SemVer::tryParse(buildAppVersion()));
    QVERIFY(config.api.baseUrl.startsWith(QLatin1String("https://")));
    QCOMPARE(QString::fromLatin1(build::kConfigKeyId).size(), 2);
    QCOMPARE(QByteArray(build::kConfigPublicKey).size(), 44);
}

// The stored envelope wins if it verifies and its serial is not below the highest accepted one;
// otherwise the built-in one is tried under the same rule. Values carry the LL suffix because Qt
// Test requires the streamed type to match the qint64 column exactly.
void TestSignedConfig::loadCachedConfig_data() {
    QTest::addColumn<qint64>("storedSerial");  // 0: nothing stored; -1: a forged envelope
    QTest::addColumn<qint64>("highest");       // 0: none
    QTest::addColumn<qint64>("bundledSerial"); // 0: the built-in text is broken
    QTest::addColumn<qint64>("expected");      // 0: none
    QTest::newRow("stored, no highest") << 5LL << 0LL << 2LL << 5LL;
    QTest::newRow("stored equal to highest") << 5LL << 5LL << 2LL << 5LL;
    // Stored 4 is below 5, and so is the built-in 2, so no configuration is returned. In the next
    // row the built-in 6 passes the mark and is used.
    QTest::newRow("stored below highest, built-in too") << 4LL << 5LL << 2LL << 0LL;
    QTest::newRow("stored below highest, built-in newer") << 4LL << 5LL << 6LL << 6LL;
    QTest::newRow("nothing stored") << 0LL << 0LL << 2LL << 2LL;
    QTest::newRow("forged stored") << -1LL << 0LL << 2LL << 2LL;
    QTest::newRow("both broken") << -1LL << 0LL << 0LL << 0LL;
}

void TestSignedConfig::loadCachedConfig() {
    QFETCH(qint64, storedSerial);
    QFETCH(qint64, highest);
    QFETCH(qint64, bundledSerial);
    QFETCH(qint64, expected);
    auto preferences = PreferencesStore::inMemory();
    const auto local = [](qint64 serial) {
        Json payload = validPayload(serial);
        payload["api"]["base_url"] = "https://api." + std::string(build::kServiceDomain);
        return envelopeOf(payload);
    };
    if (storedSerial > 0)
        preferences->setString(QLatin1String(BootstrapConfigStore::kCachedSignedConfigKey),
                               QString::fromUtf8(local(storedSerial)));
    if (storedSerial < 0)
        preferences->setString(QLatin1String(BootstrapConfigStore::kCachedSignedConfigKey),
                               QString::fromUtf8(withMember(local(9), "payload", "e30=")));
    // Zero leaves the key unwritten, so these rows cover a store with no mark at all rather than a
    // mark of zero.
    if (highest > 0) preferences->setInt(QLatin1String(BootstrapConfigStore::kHighestConfigSerialKey), highest);
    const QByteArray bundled = bundledSerial > 0 ? local(bundledSerial) : QByteArray("not an envelope");
    const BootstrapConfigStore store(*preferences, [bundled] { return bundled; });
    const auto config = store.loadCachedConfig(testVerifier());
    // Zero can stand for "no configuration" because the parser refuses a serial of 0.
    QCOMPARE(config ? config->configSerial : 0, expected);
}

void TestSignedConfig::saveSuccess() {
    auto preferences = PreferencesStore::inMemory();
    const ConfigDomainSequence domains(ConfigDomainSequence::builtIn().hosts());
    // The loader is left empty because this test never loads a configuration. The store works on
    // the preferences object passed in, so its writes can be read back directly below.
    BootstrapConfigStore store(*preferences, {}, domains);
    QCOMPARE(store.highestAcceptedSerial(), std::nullopt);
    QCOMPARE(store.lastSuccessfulIndex(), std::nullopt);

    // The text is stored as given: {"a":1} is no envelope and is still accepted. Verification has
    // to happen before saveSuccess is called.
    store.saveSuccess(3, "{\"a\":1}", 9);
    QCOMPARE(store.highestAcceptedSerial(), 9);
    QCOMPARE(store.lastSuccessfulIndex(), 3);
    // The mirror is remembered by host text, not by index, and lastSuccessfulIndex turns it back
    // into 3 through the domain list.
    QCOMPARE(preferences->getString(QLatin1String(BootstrapConfigStore::kLastSuccessfulDomainKey)), domains.hostFor(3));

    // A lower serial never lowers the mark; the primary mirror is not remembered.
    store.saveSuccess(0, "{\"b\":2}", 4);
    QCOMPARE(store.highestAcceptedSerial(), 9);
    QCOMPARE(store.lastSuccessfulIndex(), 3);
    // The cached text is replaced even though serial 4 is below the mark of 9. The replay rule is
    // applied on loading, not on saving.
    QCOMPARE(preferences->getString(QLatin1String(BootstrapConfigStore::kCachedSignedConfigKey)), QStringLiteral("{\"b\":2}"));

    // A serial stored as another type is no serial.
    preferences->setString(QLatin1String(BootstrapConfigStore::kHighestConfigSerialKey), QStringLiteral("9"));
    QCOMPARE(store.highestAcceptedSerial(), std::nullopt);
}

// The primary, index 0, always comes first. Then the order runs from the remembered mirror up to
// the last index and wraps round to 1, so each mirror is tried once.
void TestSignedConfig::resolutionOrder_data() {
    QTest::addColumn<int>("last"); // -1: none
    QTest::addColumn<int>("lastIndex");
    QTest::addColumn<QList<int>>("order");
    QTest::newRow("none stored") << -1 << 11 << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    QTest::newRow("primary stored") << 0 << 11 << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    // After 0 come 5 to 11, then the skipped 1 to 4.
    QTest::newRow("5 stored") << 5 << 11 << QList<int>{0, 5, 6, 7, 8, 9, 10, 11, 1, 2, 3, 4};
    QTest::newRow("11 stored") << 11 << 11 << QList<int>{0, 11, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    QTest::newRow("out of range") << 12 << 11 << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    // A last index of 0 is raised to 1, giving two entries. In the next row 40 is lowered to 11,
    // the highest index of the twelve mirrors.
    QTest::newRow("last index clamped up") << -1 << 0 << QList<int>{0, 1};
    QTest::newRow("last index clamped down") << 3 << 40 << QList<int>{0, 3, 4, 5, 6, 7, 8, 9, 10, 11, 1, 2};
}

void TestSignedConfig::resolutionOrder() {
    QFETCH(int, last);
    QFETCH(int, lastIndex);
    QFETCH(QList<int>, order);
    QCOMPARE(ConfigDomainSequence::resolutionOrder(last < 0 ? std::nullopt : std::optional<int>(last), lastIndex), order);
}

void TestSignedConfig::hosts() {
    QStringList entries;
    // The names count from 1 and the indices from 0, so index 2 is Mirror3. The mixed case and the
    // path are there to be checked below.
    for (int i = 1; i <= 12; ++i) entries.append(QStringLiteral("https://Mirror%1.example/cfg").arg(i));
    const ConfigDomainSequence domains(entries);
    QCOMPARE(domains.hostFor(2), QStringLiteral("Mirror3.example/cfg"));
    QCOMPARE(domains.configUrlFor(2), QUrl(QStringLiteral("https://Mirror3.example/cfg/config.json")));
    // Lookup ignores case and a trailing dot, so a remembered host is still found when written
    // differently.
    QCOMPARE(domains.indexOfHost(QStringLiteral("MIRROR3.EXAMPLE/CFG.")), 2);
    QCOMPARE(domains.indexOfHost(QStringLiteral("mirror13.example/cfg")), std::nullopt);
    // Twelve entries allow indices 0 to 11, so 12 is the first one past the end. Both directions
    // throw instead of clamping, unlike resolutionOrder.
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, domains.hostFor(12));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, domains.hostFor(-1));
    QCOMPARE(ConfigDomainSequence::builtIn().hosts().size(), 12);
    for (const QString &host : ConfigDomainSequence::builtIn().hosts()) QVERIFY(!host.contains(QLatin1String("://")));
}

// The moc include below is needed because the Q_OBJECT class is defined in a .cpp file; without it
// the class's meta-object code would be missing at link time.
VEL_TEST_MAIN_CORE(TestSignedConfig)
#include "tst_signed_config.moc"
