#pragma once
// The releases page's state: the last loaded catalog, this platform's files
// first, the expanded older versions, and the download and share actions.

#include "core/utils/lifetime.h"
#include "features/releases/app_release.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QSet>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace vel {

class ClipboardPort;
class ExternalLinkPort;

// What the page does with a file. The share function hands a text to the
// system share sheet (none on this platform: sharing copies).
struct ReleaseActions {
    ExternalLinkPort *links = nullptr;
    std::function<QCoro::Task<bool>(QString)> share;
    ClipboardPort *clipboard = nullptr;
    bool useNativeShare = false;
    // Whether the page still stands (toasts only then).
    std::function<bool()> alive;
    // Shows a toast (default: the shell's).
    std::function<void(QString)> toast;

    QCoro::Task<> download(AppReleaseFile file) const;
    QCoro::Task<> share_(AppReleaseFile file, QString languageCode) const;
    // "VELNORIA 2.1.0 for Linux: https://…" (the version as served).
    static QString shareText(const AppReleaseFile &file, const QString &languageCode);
};

class ReleasesController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    // "spinner", "failed", "empty" or "list"
    Q_PROPERTY(QString body READ body NOTIFY changed)
    Q_PROPERTY(QString versionLine READ versionLine NOTIFY changed)
    Q_PROPERTY(QString notes READ notes NOTIFY changed)
    // [{id, title, subtitle, icon, thisDevice, detail, downloadLabel, shareLabel}]
    Q_PROPERTY(QVariantList latestRows READ latestRows NOTIFY changed)
    // [{version, title, subtitle, expanded, files: [...]}]
    Q_PROPERTY(QVariantList olderRows READ olderRows NOTIFY changed)
public:
    // Over the app's repository, this build's platform and the app's ports;
    // starts one load.
    explicit ReleasesController(QObject *parent = nullptr);
    ReleasesController(RemoteReleasesRepository &repository, std::optional<ReleasePlatform> platform,
                       ReleaseActions actions, QObject *parent);
    ~ReleasesController() override;

    bool loading() const { return m_loading; }
    bool failed() const { return m_failed; }
    const AppReleaseCatalog &catalog() const { return m_catalog; }
    QList<AppReleaseFile> latestFiles() const;
    QString body() const;
    QString versionLine() const;
    QString notes() const;
    QVariantList latestRows() const;
    QVariantList olderRows() const;

    QCoro::Task<> load();
    Q_INVOKABLE void dispose();

    Q_INVOKABLE void reload();
    Q_INVOKABLE void toggleExpanded(const QString &version);
    Q_INVOKABLE void download(qint64 fileId);
    Q_INVOKABLE void share(qint64 fileId);

signals:
    void changed();

private:
    std::optional<AppReleaseFile> fileById(qint64 id) const;
    QVariantMap rowOf(const AppReleaseFile &file) const;
    void notify();

    RemoteReleasesRepository &m_repository;
    std::optional<ReleasePlatform> m_platform;
    ReleaseActions m_actions;
    AppReleaseCatalog m_catalog;
    bool m_loading = false;
    bool m_failed = false;
    bool m_disposed = false;
    quint64 m_generation = 0;
    QSet<QString> m_expanded;
    LifeToken m_life;
};

} // namespace vel
