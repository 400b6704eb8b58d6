/*
 * Turns the values of the settings service into rows for the page and carries the user's choices
 * back to it. rows() builds the whole list afresh from the current settings and texts, and
 * lookups, maps and writes all start from it. Reading ends in a QVariantMap for QML; writing goes
 * from a focus id to the setter stored in the row. A row is therefore a snapshot, and the changed
 * signal is what tells QML to read again.
 */
#include "features/settings/settings_page_model.h"

#include "app_localizations.h"
#include "core/format/localized.h"
#include "core/l10n/app_language.h"
#include "core/l10n/l10n_support.h"
#include "core/platform/platform_capabilities.h"
#include "core/settings/settings_service.h"
#include "core/utils/async.h"

namespace vel {

// One setting, for both kinds of row: a picker fills options, current and labelOf, a toggle fills
// checked and description, and set serves both.
struct SettingsPageModel::Row {
    int block = 0;
    // Key for find(), which returns the first match, so it has to be unique across all blocks.
    QString focusId;
    bool toggle = false;
    QString label;
    QString icon;
    // Picker: the offered values, the current value and how any value reads.
    QList<Option> options;
    QVariant current;
    // Empty for a toggle, and calling an empty std::function throws, so row() tests toggle first.
    std::function<QString(const QVariant &)> labelOf;
    std::function<void(const QVariant &)> set;
    // Toggle: the value and its description.
    bool checked = false;
    QString description;
    // When set, the row is still listed, but choose() and setToggle() leave its setting alone.
    std::optional<QString> reason;
};

SettingsPageModel::SettingsPageModel(QObject *parent) : SettingsPageModel(demoSettings(), parent) {}

SettingsPageModel::SettingsPageModel(SettingsService &settings, QObject *parent) : QObject(parent), m_settings(settings) {
    // The five lists share one NOTIFY signal, so a change to a single setting makes QML read all
    // of them again.
    connect(&m_settings, &SettingsService::changed, this, &SettingsPageModel::changed);
    connect(&appLanguage(), &AppLanguage::codeChanged, this, &SettingsPageModel::changed);
}

// rowsOf() keeps this order, so the sequence of calls below is the order on the page.
QList<SettingsPageModel::Row> SettingsPageModel::rows() const {
    const AppLocalizations &t = currentLocalizations();
    // The setters capture s by reference; it names the service itself, not a local object, so they
    // stay valid after rows() returns.
    SettingsService &s = m_settings;
    QList<Row> out;
    // offered fills the sheet, while extraLabels names values that may be stored but cannot be
    // picked here. A stored PlayMethod::mxPlayer reads "MX Player" in its row, and the sheet marks
    // none of its three entries.
    auto enumRow = [&](int block, const char *id, QString label, const char *icon, QList<std::pair<int, QString>> offered,
                       QList<std::pair<int, QString>> extraLabels, int current, std::function<void(int)> set,
                       std::optional<SettingsRowId> availability = std::nullopt) {
        Row r;
        r.block = block;
        r.focusId = QString::fromLatin1(id);
        r.label = std::move(label);
        r.icon = QString::fromLatin1(icon);
        QHash<int, QString> names;
        for (const auto &[v, l] : offered) {
            r.options.append({v, l});
            names.insert(v, l);
        }
        for (const auto &[v, l] : extraLabels) names.insert(v, l);
        r.current = current;
        // names is copied into the lambda because the local hash is gone once the helper returns.
        // A value in neither list reads as an empty string.
        r.labelOf = [names](const QVariant &v) { return names.value(v.toInt()); };
        r.set = [set](const QVariant &v) { set(v.toInt()); };
        if (availability) r.reason = SettingsAvailability::reasonFor(*availability, t);
        out.append(std::move(r));
    };
    // The text comes from a function and not from a table, so a number outside the offered list,
    // such as a cap of 2 GiB, still has a label.
    auto numberRow = [&](int block, const char *id, QString label, const char *icon, QList<qint64> offered,
                         std::function<QString(qint64)> labelOf, qint64 current, std::function<void(qint64)> set,
                         SettingsRowId availability) {
        Row r;
        r.block = block;
        r.focusId = QString::fromLatin1(id);
        r.label = std::move(label);
        r.icon = QString::fromLatin1(icon);
        for (qint64 v : offered) r.options.append({v, labelOf(v)});
        r.current = current;
        r.labelOf = [labelOf](const QVariant &v) { return labelOf(v.toLongLong()); };
        // A 64-bit conversion is needed here: the 5 GiB choice is 5368709120, beyond the range of
        // a 32-bit int.
        r.set = [set](const QVariant &v) { set(v.toLongLong()); };
        r.reason = SettingsAvailability::reasonFor(availability, t);
        out.append(std::move(r));
    };
    auto toggleRow = [&](int block, const char *id, QString label, const char *icon, bool value, std::function<void(bool)> set,
                         QString description = {}, std::optional<SettingsRowId> availability = std::nullopt) {
        Row r;
        r.block = block;
        r.focusId = QString::fromLatin1(id);
        r.toggle = true;
        r.label = std::move(label);
        r.icon = QString::fromLatin1(icon);
        r.checked = value;
        r.description = std::move(description);
        r.set = [set](const QVariant &v) { set(v.toBool()); };
        if (availability) r.reason = SettingsAvailability::reasonFor(*availability, t);
        out.append(std::move(r));
    };
    using namespace SettingsEnums;
    const QList<std::pair<int, QString>> qualities{{int(StreamQuality::sd), QStringLiteral("SD - 480p")},
                                                   {int(StreamQuality::hd), QStringLiteral("HD - 720p")},
                                                   {int(StreamQuality::fhd), QStringLiteral("FHD - 1080p")}};

    enumRow(1, "appearance-theme", t.settingsTheme(), "brightness",
            {{int(AppThemeMode::light), t.settingsThemeLight()}, {int(AppThemeMode::dark), t.settingsThemeDark()},
             {int(AppThemeMode::system), t.settingsThemeSystem()}},
            {}, int(s.themeMode()), [&s](int v) { s.setThemeMode(AppThemeMode(v)); });
    {
        // Filled by hand because its values are strings, which the int and qint64 helpers cannot
        // carry.
        Row r;
        r.block = 1;
        r.focusId = QStringLiteral("appearance-language");
        r.label = t.settingsLanguage();
        r.icon = QStringLiteral("language");
        r.options = {{QStringLiteral("en"), QStringLiteral("English")}, {QStringLiteral("fa"), QStringLiteral("فارسی")}};
        r.current = s.languageCode();
        // A code outside the two offered is shown as it is: "de" would read "de", with no entry
        // marked in the sheet.
        r.labelOf = [](const QVariant &v) {
            const QString code = v.toString();
            if (code == QLatin1String("en")) return QStringLiteral("English");
            if (code == QLatin1String("fa")) return QStringLiteral("فارسی");
            return code;
        };
        r.set = [&s](const QVariant &v) { fireAndForget(s.setLanguage(v.toString()), QStringLiteral("[settings] ")); };
        out.append(std::move(r));
    }
    enumRow(2, "playback-streaming-quality", t.settingsStreamingQuality(), "hd", qualities, {}, int(s.streamingQuality()),
            [&s](int v) { s.setStreamingQuality(StreamQuality(v)); });
    toggleRow(2, "playback-autoplay-next-episode", t.settingsAutoplayNextEpisode(), "skipNext", s.autoplayNextEpisode(),
              [&s](bool v) { s.setAutoplayNextEpisode(v); });
    toggleRow(2, "playback-auto-skip-intro", t.settingsAutoSkipIntro(), "fastForward", s.autoSkipIntro(),
              [&s](bool v) { s.setAutoSkipIntro(v); });
    enumRow(2, "playback-play-method", t.settingsPlayMethod(), "screen",
            {{int(PlayMethod::builtIn), t.settingsPlayBuiltIn()}, {int(PlayMethod::vlc), QStringLiteral("VLC")},
             {int(PlayMethod::askEveryTime), t.settingsAskEveryTime()}},
            {{int(PlayMethod::mxPlayer), QStringLiteral("MX Player")}, {int(PlayMethod::kmPlayer), QStringLiteral("KM Player")}},
            int(s.playMethod()), [&s](int v) { s.setPlayMethod(PlayMethod(v)); });
    // adm has a label but no entry: a stored value keeps its name in the row, but after another
    // choice this sheet cannot bring it back.
    enumRow(3, "downloads-download-method", t.settingsDownloadMethod(), "offlineDownload",
            {{int(DownloadMethod::builtIn), t.settingsDownloadBuiltIn()}, {int(DownloadMethod::browser), t.settingsDownloadBrowser()},
             {int(DownloadMethod::askEveryTime), t.settingsAskEveryTime()}},
            {{int(DownloadMethod::adm), t.settingsDownloadAdm()}}, int(s.downloadMethod()),
            [&s](int v) { s.setDownloadMethod(DownloadMethod(v)); });
    enumRow(3, "downloads-quality", t.settingsDownloadQuality(), "download", qualities, {}, int(s.downloadQuality()),
            [&s](int v) { s.setDownloadQuality(StreamQuality(v)); }, SettingsRowId::DownloadsQuality);
    toggleRow(3, "downloads-wifi-only", t.settingsWifiOnly(), "wifi", s.wifiOnlyDownloads(),
              [&s](bool v) { s.setWifiOnlyDownloads(v); }, {}, SettingsRowId::DownloadsWifiOnly);
    // The LL suffix makes the products 64-bit; with a 32-bit int, 5 * GiB would overflow.
    constexpr qint64 GiB = 1024LL * 1024 * 1024;
    numberRow(3, "downloads-storage-cap", t.settingsStorageLimit(), "storage", {0, GiB, 5 * GiB, 10 * GiB, 25 * GiB, 50 * GiB, 100 * GiB},
              [&t](qint64 v) { return v == 0 ? t.settingsUnlimited() : formatBytes(v, t, true); }, s.storageCapBytes(),
              [&s](qint64 v) { s.setStorageCapBytes(v); }, SettingsRowId::DownloadsStorageCap);
    // Off is -1 here, not 0 as in the prefetch row below. 0 is not offered, and a stored 0 would
    // go through the days text.
    numberRow(3, "downloads-auto-delete-watched", t.settingsAutoDeleteWatched(), "timedDelete", {-1, 1, 3, 7, 14, 30},
              [&t](qint64 v) { return v == -1 ? t.settingsOff() : t.settingsAutoDeleteWatchedDays(v); },
              s.downloadAutoDeleteWatchedDays(), [&s](qint64 v) { s.setDownloadAutoDeleteWatchedDays(v); },
              SettingsRowId::DownloadsAutoDeleteWatched);
    numberRow(3, "downloads-prefetch-count", t.settingsPrefetchCount(), "offlineDownload", {0, 1, 2, 3},
              [&t](qint64 v) { return v == 0 ? t.settingsOff() : t.settingsPrefetchCountEpisodes(v); }, s.downloadPrefetchCount(),
              [&s](qint64 v) { s.setDownloadPrefetchCount(v); }, SettingsRowId::DownloadsPrefetchCount);
    enumRow(4, "accessibility-subtitle-size", t.settingsSubtitleSize(), "textSize",
            {{int(SubtitleFontSize::small), t.settingsSubtitleSmall()}, {int(SubtitleFontSize::normal), t.settingsSubtitleNormal()},
             {int(SubtitleFontSize::large), t.settingsSubtitleLarge()}},
            {}, int(s.subtitleFontSize()), [&s](int v) { s.setSubtitleFontSize(SubtitleFontSize(v)); });
    toggleRow(5, "privacy-content-warnings", t.settingsContentWarnings(), "warning", s.showContentWarnings(),
              [&s](bool v) { s.setShowContentWarnings(v); });
    toggleRow(5, "privacy-share-analytics", t.settingsShareAnalytics(), "analytics", s.analyticsOptIn(),
              [&s](bool v) { s.setAnalyticsOptIn(v); }, SettingsAvailability::shareAnalyticsDescription(t),
              SettingsRowId::PrivacyShareAnalytics);
    return out;
}

std::optional<SettingsPageModel::Row> SettingsPageModel::find(const QString &focusId) const {
    // The list is a temporary that lives until the loop ends, so the match can be moved out of it
    // instead of copied.
    for (Row &r : rows())
        if (r.focusId == focusId) return std::move(r);
    return std::nullopt;
}

namespace {
// Takes loose values because Row is private to the class and a free function cannot name it. Both
// kinds of row get the same eight keys, and a missing reason becomes an empty string.
QVariantMap mapOf(const QString &focusId, bool toggle, const QString &label, const QString &icon, const QString &value,
                  bool checked, const QString &description, const std::optional<QString> &reason) {
    return QVariantMap{{QStringLiteral("focusId"), focusId},
                       {QStringLiteral("kind"), toggle ? QStringLiteral("toggle") : QStringLiteral("picker")},
                       {QStringLiteral("label"), label},
                       {QStringLiteral("icon"), icon},
                       {QStringLiteral("value"), value},
                       {QStringLiteral("checked"), checked},
                       {QStringLiteral("description"), description},
                       {QStringLiteral("reason"), reason.value_or(QString())}};
}
} // namespace

QVariantList SettingsPageModel::rowsOf(int block) const {
    QVariantList out;
    for (const Row &r : rows())
        if (r.block == block) out.append(row(r.focusId));
    return out;
}

// A toggle carries its state in checked and leaves value empty; a picker does the reverse, with
// checked staying false.
QVariantMap SettingsPageModel::row(const QString &focusId) const {
    const auto r = find(focusId);
    if (!r) return {};
    return mapOf(r->focusId, r->toggle, r->label, r->icon, r->toggle ? QString() : r->labelOf(r->current), r->checked,
                 r->description, r->reason);
}

// The labels keep the order of the options, so a position in them is the index choose() expects.
// Both calls rebuild the row, but the offered values are fixed, so the index still fits.
QVariantMap SettingsPageModel::picker(const QString &focusId) const {
    const auto r = find(focusId);
    if (!r || r->toggle) return {};
    QStringList labels;
    // With a storage cap of 10 GiB the loop passes 0, 1 and 5 GiB and sets 3; with 2 GiB nothing
    // matches and -1 remains.
    int current = -1;
    for (int i = 0; i < r->options.size(); ++i) {
        labels << r->options[i].label;
        if (r->options[i].value == r->current) current = i;
    }
    return QVariantMap{{QStringLiteral("title"), r->label}, {QStringLiteral("labels"), labels}, {QStringLiteral("currentIndex"), current}};
}

void SettingsPageModel::choose(const QString &focusId, int index) {
    const auto r = find(focusId);
    if (!r || r->toggle || r->reason || index < 0 || index >= r->options.size()) return;
    // r is an own copy, so rows rebuilt in answer to the setter's change do not touch the value
    // being passed.
    r->set(r->options[index].value);
}

// The kind test matters because QVariant converts freely: true sent to an enum row would arrive as
// 1 and select whichever value has that number.
void SettingsPageModel::setToggle(const QString &focusId, bool value) {
    const auto r = find(focusId);
    if (!r || !r->toggle || r->reason) return;
    r->set(value);
}

} // namespace vel
