#pragma once
// The published installers of the application: the catalog records, how the
// service's answer is read, and the anonymous data source.

#include "core/utils/json.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// The code generator reads headers with the compiler's GNU predefinitions,
// where "linux" is a macro; the build itself has none.
#ifdef linux
#undef linux
#endif

namespace vel {

class ApiClient;
class AppLocalizations;

enum class ReleasePlatform { android, windows, macos, linux, unknown };

namespace ReleasePlatforms {
// The platform of this build (the build's platform name).
ReleasePlatform forTarget();
ReleasePlatform fromName(const QString &name);
} // namespace ReleasePlatforms

struct AppReleaseFile {
    qint64 id = 0;
    QString version;
    ReleasePlatform platform = ReleasePlatform::unknown;
    QString variant;
    qint64 sizeBytes = 0;
    std::optional<QDateTime> releasedAt;
    QString downloadUrl;
    // "a-b-c" reads "A · b · c".
    QString variantLabel() const;
    bool operator==(const AppReleaseFile &) const = default;
};

struct AppReleaseVersion {
    QString version;
    std::optional<QDateTime> releasedAt;
    std::optional<QString> notesEn;
    std::optional<QString> notesFa;
    QList<AppReleaseFile> files;
    // Persian first for "fa", English first otherwise; blank notes do not count.
    std::optional<QString> notesFor(const QString &languageCode) const;
    bool operator==(const AppReleaseVersion &) const = default;
};

struct AppReleaseCatalog {
    QList<AppReleaseFile> latest;
    QList<AppReleaseVersion> versions;
    bool isEmpty() const { return latest.isEmpty() && versions.isEmpty(); }
    QList<AppReleaseVersion> olderVersions() const;
};

// Nothing for a file to leave out (no integer id, no http(s) address with a
// host); throws JsonError when "platform" is neither text nor null.
std::optional<AppReleaseFile> appReleaseFileFromJson(const Json &object);
AppReleaseCatalog appReleaseCatalogFromJson(const Json &answer);

QString releasePlatformName(ReleasePlatform platform, const AppLocalizations &texts);

class RemoteReleasesRepository {
public:
    explicit RemoteReleasesRepository(ApiClient &client) : m_client(client) {}
    virtual ~RemoteReleasesRepository() = default;
    // GET /releases without credentials.
    virtual QCoro::Task<AppReleaseCatalog> fetchCatalog();

private:
    ApiClient &m_client;
};

// Created over the app's client on first use, kept for the process.
RemoteReleasesRepository &appReleasesRepository();

} // namespace vel
