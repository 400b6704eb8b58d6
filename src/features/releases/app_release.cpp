/*
 * Reads the release service's answer into catalog records and supplies the texts that describe
 * them. fetchCatalog requests the answer and hands it to appReleaseCatalogFromJson, which builds
 * both its lists of files through filesOf and appReleaseFileFromJson. Reading is forgiving: an
 * unusable entry is dropped and an unreadable field left empty, so one bad record does not cost
 * the rest. The exception is a platform of the wrong type, whose error passes through every step
 * up to whoever awaits the catalog.
 */
#include "features/releases/app_release.h"

#include "app_localizations.h"
#include "core/build_config.h"
#include "core/network/api_client.h"
#include "core/network/api_config.h"

#include <QUrl>

#include <cmath>
#include <memory>

namespace vel {

namespace ReleasePlatforms {
// The match is exact and case-sensitive: "Windows" gives unknown.
ReleasePlatform fromName(const QString &name) {
    if (name == QLatin1String("android")) return ReleasePlatform::android;
    if (name == QLatin1String("windows")) return ReleasePlatform::windows;
    if (name == QLatin1String("macos")) return ReleasePlatform::macos;
    if (name == QLatin1String("linux")) return ReleasePlatform::linux;
    return ReleasePlatform::unknown;
}
ReleasePlatform forTarget() { return fromName(QString::fromLatin1(build::kPlatformName)); }
} // namespace ReleasePlatforms

QString AppReleaseFile::variantLabel() const {
    if (variant.isEmpty()) return QString();
    QStringList parts = variant.split(QLatin1Char('-'));
    // Splitting yields at least one part even without a dash, so index 0 exists.
    parts[0] = parts[0].toUpper();
    return parts.join(QStringLiteral(" · "));
}

std::optional<QString> AppReleaseVersion::notesFor(const QString &languageCode) const {
    const bool persian = languageCode == QLatin1String("fa");
    // Pointers spare copying the notes. The first that is not blank wins and is returned
    // untrimmed.
    for (const auto *candidate : persian ? std::array{&notesFa, &notesEn} : std::array{&notesEn, &notesFa})
        if (*candidate && !(*candidate)->trimmed().isEmpty()) return **candidate;
    return std::nullopt;
}

QList<AppReleaseVersion> AppReleaseCatalog::olderVersions() const {
    // The service's order counts, nothing is sorted here: the first entry is the current version,
    // the rest are older.
    return versions.size() >= 2 ? versions.mid(1) : QList<AppReleaseVersion>();
}

namespace {

QString stringOr(const Json &object, std::string_view key) {
    return json::lenient<QString>(object, key).value_or(QString());
}

std::optional<QDateTime> dateOf(const Json &object, std::string_view key) {
    const auto it = object.find(key);
    // The type is tested first because get_ref throws on a value that is not a string.
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return json::parseDateTime(it->get_ref<const std::string &>());
}

QList<AppReleaseFile> filesOf(const Json &object, std::string_view key) {
    QList<AppReleaseFile> out;
    const auto it = object.find(key);
    if (it == object.end() || !it->is_array()) return out;
    for (const Json &element : *it)
        if (element.is_object())
            if (auto file = appReleaseFileFromJson(element)) out.append(std::move(*file));
    return out;
}

} // namespace

std::optional<AppReleaseFile> appReleaseFileFromJson(const Json &object) {
    AppReleaseFile f;
    const auto platform = json::optional<QString>(object, "platform");
    // Read before the id is checked, so a platform of 5 throws even for an entry without an id,
    // which would otherwise just be left out.
    f.platform = platform ? ReleasePlatforms::fromName(*platform) : ReleasePlatform::unknown;
    const auto id = json::lenient<std::int64_t>(object, "id");
    if (!id) return std::nullopt;
    f.id = *id;
    f.downloadUrl = stringOr(object, "download_url");
    const QUrl url(f.downloadUrl, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (f.downloadUrl.isEmpty() || !url.isValid() || url.host().isEmpty()
        || (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        return std::nullopt;
    f.version = stringOr(object, "version");
    f.variant = stringOr(object, "variant");
    const auto size = object.find("size_bytes");
    // A size may also come as a float: 1048576.0 is stored as 1048576 and a fraction is cut off.
    // The bound lies just below 2^63 (about 9.22e18), as casting a larger double to qint64 is
    // undefined. Any other type leaves 0.
    if (size != object.end() && size->is_number_integer()) f.sizeBytes = json::lenient<std::int64_t>(object, "size_bytes").value_or(0);
    else if (size != object.end() && size->is_number_float() && std::isfinite(size->get<double>())
             && std::abs(size->get<double>()) < 9.2e18)
        f.sizeBytes = static_cast<qint64>(size->get<double>());
    f.releasedAt = dateOf(object, "released_at");
    return f;
}

AppReleaseCatalog appReleaseCatalogFromJson(const Json &answer) {
    AppReleaseCatalog catalog;
    if (!answer.is_object()) return catalog;
    catalog.latest = filesOf(answer, "latest");
    const auto versions = answer.find("versions");
    if (versions != answer.end() && versions->is_array()) {
        for (const Json &v : *versions) {
            if (!v.is_object()) continue;
            // A version stays in the list even when its fields are missing or its files were all
            // dropped.
            AppReleaseVersion version;
            version.version = stringOr(v, "version");
            version.releasedAt = dateOf(v, "released_at");
            version.notesEn = json::lenient<QString>(v, "notes_en");
            version.notesFa = json::lenient<QString>(v, "notes_fa");
            version.files = filesOf(v, "files");
            catalog.versions.append(std::move(version));
        }
    }
    return catalog;
}

QString releasePlatformName(ReleasePlatform platform, const AppLocalizations &texts) {
    switch (platform) {
    case ReleasePlatform::android: return texts.platformAndroid();
    case ReleasePlatform::windows: return texts.platformWindows();
    case ReleasePlatform::macos: return texts.platformMacos();
    case ReleasePlatform::linux: return texts.platformLinux();
    case ReleasePlatform::unknown: break;
    }
    return QStringLiteral("—");
}

QCoro::Task<AppReleaseCatalog> RemoteReleasesRepository::fetchCatalog() {
    const Json answer = co_await m_client.get(QStringLiteral("/releases"), false);
    co_return appReleaseCatalogFromJson(answer);
}

RemoteReleasesRepository &appReleasesRepository() {
    static RemoteReleasesRepository repository(appApiClient());
    return repository;
}

} // namespace vel
