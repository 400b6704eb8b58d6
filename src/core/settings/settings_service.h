#pragma once
// The user's settings: one observable holder that the settings page changes and
// playback, downloads, the explore page and the application view read. Values
// live in memory; once hydrated, every change is also written to preferences.

#include "core/settings/settings_enums.h"

#include <QCoro/QCoroTask>
#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <utility>
#include <vector>

class QQmlEngine;
class QJSEngine;

namespace vel {

class PreferencesStore;

// What the application view rebuilds from. Kept apart from the other settings
// so that a change of, say, the streaming quality does not rebuild every page.
struct SettingsRoot {
    Q_GADGET
    QML_VALUE_TYPE(settingsRoot)
    Q_PROPERTY(vel::SettingsEnums::GlassQualityPref glassQuality MEMBER glassQuality)
    Q_PROPERTY(QString languageCode MEMBER languageCode)
    Q_PROPERTY(bool powerSaving MEMBER powerSaving)
    Q_PROPERTY(vel::SettingsEnums::AppThemeMode themeMode MEMBER themeMode)
public:
    GlassQualityPref glassQuality = GlassQualityPref::off;
    QString languageCode = QStringLiteral("fa");
    bool powerSaving = true;
    AppThemeMode themeMode = AppThemeMode::dark;

    friend bool operator==(const SettingsRoot &, const SettingsRoot &) = default;
};

// Explore tab key to layout, in the order the entries were first set, which is
// also the order they are written in.
using ExploreLayoutMap = std::vector<std::pair<QString, ExploreLayout>>;

class SettingsService : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(vel::SettingsEnums::AppThemeMode themeMode READ themeMode WRITE setThemeMode NOTIFY changed)
    Q_PROPERTY(QString languageCode READ languageCode NOTIFY changed)
    Q_PROPERTY(vel::SettingsEnums::StreamQuality streamingQuality READ streamingQuality WRITE setStreamingQuality NOTIFY changed)
    Q_PROPERTY(vel::SettingsEnums::StreamQuality downloadQuality READ downloadQuality WRITE setDownloadQuality NOTIFY changed)
    Q_PROPERTY(bool wifiOnlyDownloads READ wifiOnlyDownloads WRITE setWifiOnlyDownloads NOTIFY changed)
    Q_PROPERTY(qint64 storageCapBytes READ storageCapBytes WRITE setStorageCapBytes NOTIFY changed)
    Q_PROPERTY(qint64 downloadAutoDeleteWatchedDays READ downloadAutoDeleteWatchedDays WRITE setDownloadAutoDeleteWatchedDays NOTIFY changed)
    Q_PROPERTY(qint64 downloadPrefetchCount READ downloadPrefetchCount WRITE setDownloadPrefetchCount NOTIFY changed)
    Q_PROPERTY(qint64 maxConcurrentDownloads READ maxConcurrentDownloads NOTIFY changed)
    Q_PROPERTY(bool autoplayNextEpisode READ autoplayNextEpisode WRITE setAutoplayNextEpisode NOTIFY changed)
    Q_PROPERTY(QVariantMap exploreLayouts READ exploreLayoutsForQml NOTIFY changed)
    Q_PROPERTY(bool autoSkipIntro READ autoSkipIntro WRITE setAutoSkipIntro NOTIFY changed)
    Q_PROPERTY(vel::SettingsEnums::SubtitleFontSize subtitleFontSize READ subtitleFontSize WRITE setSubtitleFontSize NOTIFY changed)
    Q_PROPERTY(bool showContentWarnings READ showContentWarnings WRITE setShowContentWarnings NOTIFY changed)
    Q_PROPERTY(bool analyticsOptIn READ analyticsOptIn WRITE setAnalyticsOptIn NOTIFY changed)
    Q_PROPERTY(vel::SettingsEnums::DownloadMethod downloadMethod READ downloadMethod WRITE setDownloadMethod NOTIFY changed)
    Q_PROPERTY(vel::SettingsEnums::PlayMethod playMethod READ playMethod WRITE setPlayMethod NOTIFY changed)
    Q_PROPERTY(vel::SettingsRoot root READ root NOTIFY rootChanged)
public:
    static constexpr qint64 kDefaultStorageCapBytes = 10LL * 1024 * 1024 * 1024;

    // The platform's language; injectable so tests do not depend on the
    // machine's locale.
    using DeviceLanguageSource = std::function<QLocale::Language()>;

    // Built-in defaults, nothing read or written until hydrate(). The app uses
    // demoSettings(); separate instances are for tests.
    // No default for the language source: a default-constructible singleton
    // would make QML build its own instance instead of calling create().
    explicit SettingsService(DeviceLanguageSource deviceLanguage, QObject *parent = nullptr);

    static SettingsService *create(QQmlEngine *, QJSEngine *);

    // Loads every setting from `prefs` and from then on writes every change to
    // it. A damaged or mistyped value never stops the load; that setting falls
    // back on its own.
    QCoro::Task<> hydrate(PreferencesStore &prefs);

    // Whether the store had neither a cap nor the settled marker at hydrate(),
    // so the cap is held at 0 until the download store knows whether this
    // installation downloaded anything before caps existed.
    bool storageCapMigrationPending() const { return m_capMigrationPending; }
    // Settles a pending cap migration: an installation that already has
    // downloads keeps downloading without a cap, a fresh one gets the default.
    QCoro::Task<> resolveStorageCapMigration(bool downloadsExist);

    // Usable before and without hydrate(): analytics and crash reporting are
    // set up before the settings are loaded.
    static bool readAnalyticsOptIn(const PreferencesStore &prefs);

    AppThemeMode themeMode() const { return m_themeMode; }
    // As stored: may be a code the texts do not know ("de"); AppLanguage resolves
    // it. A stored text that is no language code reads as the device language.
    QString languageCode() const { return m_languageCode; }
    StreamQuality streamingQuality() const { return m_streamingQuality; }
    StreamQuality downloadQuality() const { return m_downloadQuality; }
    bool wifiOnlyDownloads() const { return m_wifiOnlyDownloads; }
    // 0 means no cap; a negative stored cap reads as the default.
    qint64 storageCapBytes() const { return m_storageCapBytes; }
    // -1 means never; a stored count outside -1..36500 reads as -1.
    qint64 downloadAutoDeleteWatchedDays() const { return m_downloadAutoDeleteWatchedDays; }
    // A stored count outside 0..100 reads as 0.
    qint64 downloadPrefetchCount() const { return m_downloadPrefetchCount; }
    // Read from preferences only; nothing in the client changes it. A stored
    // count outside 1..32 reads as 3.
    qint64 maxConcurrentDownloads() const { return m_maxConcurrentDownloads; }
    bool autoplayNextEpisode() const { return m_autoplayNextEpisode; }
    ExploreLayoutMap exploreLayouts() const { return m_exploreLayouts; }
    bool autoSkipIntro() const { return m_autoSkipIntro; }
    SubtitleFontSize subtitleFontSize() const { return m_subtitleFontSize; }
    bool showContentWarnings() const { return m_showContentWarnings; }
    bool analyticsOptIn() const { return m_analyticsOptIn; }
    DownloadMethod downloadMethod() const { return m_downloadMethod; }
    PlayMethod playMethod() const { return m_playMethod; }
    SettingsRoot root() const { return m_root; }

    // The layout the user chose for a tab, else the tab's default.
    Q_INVOKABLE vel::SettingsEnums::ExploreLayout exploreLayoutFor(const QString &tabKey) const;
    // A choice equal to what the tab shows already is not recorded; any other
    // is, even when it later equals the default again.
    Q_INVOKABLE void setExploreLayout(const QString &tabKey, vel::SettingsEnums::ExploreLayout layout);

    // Setters notify even when the value is unchanged and do not wait for the
    // preference write.
    void setThemeMode(AppThemeMode value);
    // Takes effect on a later event-loop turn, never inside the caller's step:
    // switching language rebuilds the whole view, which must not happen in the
    // middle of the handler that asked for it.
    QCoro::Task<> setLanguage(QString code);
    void setStreamingQuality(StreamQuality value);
    void setDownloadQuality(StreamQuality value);
    void setWifiOnlyDownloads(bool value);
    void setStorageCapBytes(qint64 value);
    void setDownloadAutoDeleteWatchedDays(qint64 value);
    void setDownloadPrefetchCount(qint64 value);
    void setAutoplayNextEpisode(bool value);
    void setAutoSkipIntro(bool value);
    void setSubtitleFontSize(SubtitleFontSize value);
    void setShowContentWarnings(bool value);
    void setAnalyticsOptIn(bool value);
    void setDownloadMethod(DownloadMethod value);
    void setPlayMethod(PlayMethod value);

signals:
    // After every change of any setting.
    void changed();
    // Only when the theme mode or the language code differs from before.
    void rootChanged(const vel::SettingsRoot &root);

private:
    QString deviceLanguageCode() const;
    void applyLanguage(const QString &code);
    void notify();
    void writeString(const QString &key, const QString &value);
    void writeInt(const QString &key, qint64 value);
    void writeBool(const QString &key, bool value);
    QVariantMap exploreLayoutsForQml() const;

    DeviceLanguageSource m_deviceLanguage;
    QPointer<PreferencesStore> m_prefs;
    bool m_capMigrationPending = false;

    AppThemeMode m_themeMode = AppThemeMode::dark;
    QString m_languageCode = QStringLiteral("fa");
    StreamQuality m_streamingQuality = StreamQuality::hd;
    StreamQuality m_downloadQuality = StreamQuality::hd;
    bool m_wifiOnlyDownloads = false;
    qint64 m_storageCapBytes = kDefaultStorageCapBytes;
    qint64 m_downloadAutoDeleteWatchedDays = -1;
    qint64 m_downloadPrefetchCount = 0;
    qint64 m_maxConcurrentDownloads = 3;
    bool m_autoplayNextEpisode = true;
    ExploreLayoutMap m_exploreLayouts;
    bool m_autoSkipIntro = false;
    SubtitleFontSize m_subtitleFontSize = SubtitleFontSize::normal;
    bool m_showContentWarnings = true;
    bool m_analyticsOptIn = true;
    DownloadMethod m_downloadMethod = DownloadMethod::builtIn;
    PlayMethod m_playMethod = PlayMethod::builtIn;
    SettingsRoot m_root;
};

// The one instance, created on first use and never destroyed.
SettingsService &demoSettings();

} // namespace vel
