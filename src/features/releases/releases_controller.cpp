/*
 * Holds what the releases page shows and carries out its downloads and shares. load() replaces the
 * catalog and notify() tells QML, which then reads the properties again; rows and texts are
 * computed from the catalog and the expanded set at each read, in the current language. A download
 * or share finds its file by id and passes a copy to ReleaseActions, which falls back to the
 * clipboard and a toast. Since a load can outlast the page or be overtaken by another, its result
 * is stored only if the controller still stands and no newer load has begun.
 */
#include "features/releases/releases_controller.h"

#include "app_localizations.h"
#include "core/format/localized.h"
#include "core/l10n/l10n_support.h"
#include "core/platform/clipboard_port.h"
#include "core/platform/platform_ports.h"
#include "core/utils/async.h"
#include "core/utils/logging.h"
#include "core/widgets/chrome/chrome_ports.h"

#include <QPointer>

namespace vel {

namespace {
void showToast(const ReleaseActions &a, const QString &text) {
    // An unset check counts as standing.
    if (a.alive && !a.alive()) return;
    if (a.toast) a.toast(text);
    else chrome::ChromeToasts::instance().show(text);
}
} // namespace

QCoro::Task<> ReleaseActions::download(AppReleaseFile file) const {
    bool opened = false;
    try {
        // No port, a refusal and an exception all end the same way: the address is copied and a
        // toast says so.
        opened = links && links->openExternal(file.downloadUrl);
    } catch (...) {
        opened = false;
    }
    if (opened) co_return;
    if (clipboard) clipboard->setText(file.downloadUrl);
    showToast(*this, currentLocalizations().releasesOpenFailed());
}

QString ReleaseActions::shareText(const AppReleaseFile &file, const QString &languageCode) {
    // Any language but "fa" gets the English text, so "de" reads English. The texts follow the
    // argument, not the current language.
    const auto texts = lookupAppLocalizations(languageCode == QLatin1String("fa") ? languageCode : QStringLiteral("en"));
    return texts->releasesShareText(file.version + texts->releasesShareFor() + releasePlatformName(file.platform, *texts)
                                    + QStringLiteral(": ") + file.downloadUrl);
}

QCoro::Task<> ReleaseActions::share_(AppReleaseFile file, QString languageCode) const {
    const QString text = shareText(file, languageCode);
    // Native sharing needs both the flag and a function. If it answers false or throws, the text
    // is copied instead.
    if (useNativeShare && share) {
        bool shared = false;
        try {
            shared = co_await share(text);
        } catch (...) {
        }
        if (shared) co_return;
    }
    if (clipboard) clipboard->setText(text);
    showToast(*this, currentLocalizations().releasesLinkCopied());
}

// The values follow the order of the fields in ReleaseActions and must move with them. There is no
// share function, so sharing copies; the empty alive check is filled in by the other constructor,
// and the empty toast means the shell's.
ReleasesController::ReleasesController(QObject *parent)
    : ReleasesController(appReleasesRepository(), ReleasePlatforms::forTarget(),
                         ReleaseActions{&externalLinkPort(), {}, &clipboardPort(), false, {}, {}}, parent) {}

ReleasesController::ReleasesController(RemoteReleasesRepository &repository, std::optional<ReleasePlatform> platform,
                                       ReleaseActions actions, QObject *parent)
    : QObject(parent), m_repository(repository), m_platform(platform), m_actions(std::move(actions)) {
    // A check given by the caller is kept. The default captures a watcher of m_life, not the
    // controller itself.
    if (!m_actions.alive) m_actions.alive = [alive = m_life.watch()] { return alive.alive(); };
    fireAndForget(load(), QStringLiteral("[releases] "));
}

ReleasesController::~ReleasesController() { dispose(); }

// Called from QML and again by the destructor. The flag silences notify() and makes a load under
// way drop its result; ending m_life is what the default alive check looks at.
void ReleasesController::dispose() {
    m_disposed = true;
    m_life.end();
}

void ReleasesController::notify() {
    if (!m_disposed) emit changed();
}

QCoro::Task<> ReleasesController::load() {
    // Each load takes a new number. If a reload starts as 2 while 1 is waiting, the answer to 1
    // finds 1 != 2 and is dropped, leaving the loading flag to load 2.
    const quint64 generation = ++m_generation;
    m_loading = true;
    m_failed = false;
    notify();
    QPointer<ReleasesController> self(this);
    std::optional<AppReleaseCatalog> result;
    try {
        result = co_await m_repository.fetchCatalog();
    } catch (...) {
    }
    // self comes first: once the controller is destroyed, reading the other two members would
    // touch freed memory.
    if (!self || m_disposed || generation != m_generation) co_return;
    // After a failure the previous catalog stays, so the version line, notes and older rows still
    // have their content.
    if (result) m_catalog = std::move(*result);
    else m_failed = true;
    m_loading = false;
    notify();
}

QList<AppReleaseFile> ReleasesController::latestFiles() const {
    if (!m_platform) return m_catalog.latest;
    QList<AppReleaseFile> mine, others;
    // Both parts keep the service's order: on linux, [android, linux, windows] becomes [linux,
    // android, windows].
    for (const AppReleaseFile &f : m_catalog.latest) (f.platform == *m_platform ? mine : others).append(f);
    return mine + others;
}

QString ReleasesController::body() const {
    // The order of the tests matters. Reloading over a catalog that has content keeps showing it,
    // a failure hides the list even if an old one is held, and "empty" looks at the latest files
    // alone, whatever versions exist.
    if (m_loading && m_catalog.isEmpty()) return QStringLiteral("spinner");
    if (m_failed) return QStringLiteral("failed");
    if (m_catalog.latest.isEmpty()) return QStringLiteral("empty");
    return QStringLiteral("list");
}

QString ReleasesController::versionLine() const {
    // first() must not be called on an empty list.
    if (m_catalog.versions.isEmpty()) return QString();
    const AppLocalizations &texts = currentLocalizations();
    return texts.releasesVersion(localizeDigits(m_catalog.versions.first().version, texts));
}

QString ReleasesController::notes() const {
    if (m_catalog.versions.isEmpty()) return QString();
    return m_catalog.versions.first().notesFor(currentLocalizations().localeName()).value_or(QString());
}

QVariantMap ReleasesController::rowOf(const AppReleaseFile &file) const {
    const AppLocalizations &texts = currentLocalizations();
    // Indexed by the value of ReleasePlatform, so the order must match the enum and a new platform
    // needs its icon at the same place.
    static const char *icons[] = {"android", "window", "laptop", "terminal", "devices"};
    const QString name = releasePlatformName(file.platform, texts);
    // Converted to local time before the day is taken: 23:30 UTC on the 1st is already the 2nd at
    // +03:30.
    const QString detail =
        joinIsolated({formatBytes(file.sizeBytes, texts),
                      file.releasedAt ? formatReleaseDate(file.releasedAt->toLocalTime().date(), texts) : QString()},
                     QStringLiteral(" • "), texts);
    const QString label = name + texts.releasesLabelSeparator() + file.variantLabel();
    return QVariantMap{{QStringLiteral("id"), file.id},
                       {QStringLiteral("title"), name},
                       {QStringLiteral("subtitle"),
                        joinIsolated({file.variantLabel(), texts.releasesVersion(localizeDigits(file.version, texts))},
                                     QStringLiteral(" • "), texts)},
                       {QStringLiteral("icon"), QString::fromLatin1(icons[static_cast<int>(file.platform)])},
                       {QStringLiteral("thisDevice"), m_platform && file.platform == *m_platform},
                       {QStringLiteral("detail"), detail},
                       {QStringLiteral("downloadLabel"), texts.releasesDownloadLabel(label)},
                       {QStringLiteral("shareLabel"), texts.releasesShareLabel(label)}};
}

QVariantList ReleasesController::latestRows() const {
    QVariantList out;
    for (const AppReleaseFile &f : latestFiles()) out.append(rowOf(f));
    return out;
}

QVariantList ReleasesController::olderRows() const {
    const AppLocalizations &texts = currentLocalizations();
    QVariantList out;
    for (const AppReleaseVersion &v : m_catalog.olderVersions()) {
        QVariantList files;
        for (const AppReleaseFile &f : v.files) files.append(rowOf(f));
        // "version" stays as served because it is the key toggleExpanded() gets back and
        // m_expanded holds; only the title has localized digits.
        out.append(QVariantMap{
            {QStringLiteral("version"), v.version},
            {QStringLiteral("title"), texts.releasesVersion(localizeDigits(v.version, texts))},
            {QStringLiteral("subtitle"), v.releasedAt ? formatReleaseDate(v.releasedAt->toLocalTime().date(), texts) : QString()},
            {QStringLiteral("expanded"), m_expanded.contains(v.version)},
            {QStringLiteral("files"), files}});
    }
    return out;
}

void ReleasesController::reload() { fireAndForget(load(), QStringLiteral("[releases] ")); }

void ReleasesController::toggleExpanded(const QString &version) {
    // remove() tells whether the version was there, so a single call either collapses it or leads
    // to the insert. The set is not cleared by a reload, so open versions stay open.
    if (!m_expanded.remove(version)) m_expanded.insert(version);
    notify();
}

std::optional<AppReleaseFile> ReleasesController::fileById(qint64 id) const {
    // The latest files are searched first, so their record wins if an older version lists the same
    // id.
    for (const AppReleaseFile &f : m_catalog.latest)
        if (f.id == id) return f;
    for (const AppReleaseVersion &v : m_catalog.versions)
        for (const AppReleaseFile &f : v.files)
            if (f.id == id) return f;
    return std::nullopt;
}

void ReleasesController::download(qint64 fileId) {
    // An id no longer in the catalog, after a reload for instance, does nothing.
    if (const auto file = fileById(fileId)) fireAndForget(m_actions.download(*file), QStringLiteral("[releases] "));
}

void ReleasesController::share(qint64 fileId) {
    if (const auto file = fileById(fileId))
        fireAndForget(m_actions.share_(*file, currentLocalizations().localeName()), QStringLiteral("[releases] "));
}

} // namespace vel
