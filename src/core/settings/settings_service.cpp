/*
 * Holds the settings in memory and mirrors them to a preference store. hydrate() binds the store,
 * runs the download migration, then reads each setting behind guarded() and notifies once at the
 * end. A setter changes its field, calls notify(), which recomputes the root record and emits the
 * signals, and then writes through the store pointer. Before hydrate(), or after the store is
 * destroyed, that pointer is null and changes stay in memory. The storage cap may need a second
 * step, resolveStorageCapMigration(), once it is known whether downloads exist.
 */
#include "core/settings/settings_service.h"

#include "core/downloads/download_migration.h"
#include "core/l10n/app_language.h"
#include "core/storage/preferences_store.h"
#include "core/utils/async.h"
#include "core/utils/json.h"
#include "core/utils/logging.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QQmlEngine>
#include <QRegularExpression>

#include <algorithm>
#include <limits>
#include <coroutine>
#include <exception>

namespace vel {

namespace {

// The key strings are part of the stored format: under a changed key the value saved earlier reads
// as absent and the setting returns to its default.
const QString kThemeMode = QStringLiteral("settings.theme_mode");
const QString kLanguageCode = QStringLiteral("settings.language_code");
const QString kStreamingQuality = QStringLiteral("settings.streaming_quality");
const QString kDownloadQuality = QStringLiteral("settings.download_quality");
const QString kWifiOnlyDownloads = QStringLiteral("settings.wifi_only_downloads");
const QString kStorageCapBytes = QStringLiteral("settings.storage_cap_bytes");
// Marks the cap question as settled. It is separate from the cap because a fresh installation
// settles it without storing a cap.
const QString kStorageCapMigrated = QStringLiteral("settings.storage_cap_default_migrated_v1");
const QString kAutoDeleteWatchedDays = QStringLiteral("downloads.auto_delete_watched_days");
const QString kPrefetchCount = QStringLiteral("downloads.prefetch_count");
const QString kMaxConcurrent = QStringLiteral("downloads.max_concurrent");
const QString kAutoplayNext = QStringLiteral("settings.autoplay_next");
const QString kExploreLayouts = QStringLiteral("settings.explore_layouts");
const QString kAutoSkipIntro = QStringLiteral("settings.auto_skip_intro");
const QString kSubtitleFontSize = QStringLiteral("settings.subtitle_font_size");
const QString kShowContentWarnings = QStringLiteral("settings.show_content_warnings");
const QString kAnalyticsOptIn = QStringLiteral("settings.analytics_opt_in");
const QString kDownloadMethod = QStringLiteral("settings.download_method");
const QString kPlayMethod = QStringLiteral("settings.play_method");

const QString kHydratePrefix = QStringLiteral("SettingsService.hydrate error: ");

// One setting's load: whatever goes wrong in it gives that setting its
// fallback and leaves the other settings to load normally.
template<typename Read, typename Fallback>
void guarded(const char *what, Read &&read, Fallback &&fallback) {
    try {
        read();
        return;
    } catch (...) {
        printWithPrefix(kHydratePrefix, QLatin1String(what) + QStringLiteral(": ") +
                                            describeException(std::current_exception()));
    }
    // If the fallback throws as well, the load still goes on to the next setting.
    try {
        fallback();
    } catch (...) {
    }
}

// An absent enumeration keeps what the service holds (a choice made before the
// load survives it); a stored name of no value, or a value of another type,
// gives the fallback.
template<typename E>
E readEnum(const PreferencesStore &prefs, const QString &key, E current, E fallback) {
    // Asked first because an empty result from getString() could not tell an absent key from an
    // unusable value. With a current theme of light, an absent key keeps light, while a stored
    // "blue" gives dark.
    if (!prefs.contains(key)) return current;
    const std::optional<QString> name = prefs.getString(key);
    if (!name) return fallback;
    return enumValueFromName<E>(*name).value_or(fallback);
}

// Unlike readEnum(), this does not look at the value held before the load: without a stored bool
// the fallback applies.
bool readBool(const PreferencesStore &prefs, const QString &key, bool fallback) {
    return prefs.getBool(key).value_or(fallback);
}

// An integer outside the setting's range is as unusable as a value of another
// type: it gives the fallback too.
qint64 readInt(const PreferencesStore &prefs, const QString &key, qint64 fallback, qint64 min, qint64 max) {
    // Both bounds are inclusive. For the concurrent downloads (1 to 32, fallback 3) a stored 32 is
    // kept, while 0 and 33 both read as 3; nothing is clamped to the nearest bound.
    const std::optional<qint64> value = prefs.getInt(key);
    return value && *value >= min && *value <= max ? *value : fallback;
}

// Days, or -1 for never. A century is far beyond any choice and still safe to
// turn into microseconds.
constexpr qint64 kMaxAutoDeleteDays = 36500;
// The page offers up to 3; more may have been set by hand, but not a whole
// catalogue.
constexpr qint64 kMaxPrefetchCount = 100;
constexpr qint64 kMaxConcurrentDownloads = 32;

// A stored code the texts do not know is kept as the user's choice, as long as
// it looks like a language code ("de", "pt-BR"); anything else is damage.
bool isPlausibleLanguageCode(const QString &code) {
    // Without a separator at most three letters pass, so "de" matches and "german" does not.
    // "pt-BR" passes as two letters, a separator and a suffix of two.
    static const QRegularExpression pattern(QStringLiteral(R"(^[A-Za-z]{2,3}(?:[-_][A-Za-z0-9]{2,8})?$)"));
    // The longest code the pattern describes has 3 + 1 + 8 = 12 characters, so longer text is
    // turned away before the pattern runs.
    return code.size() <= 12 && pattern.match(code).hasMatch();
}

// Entries whose value is not a layout name are dropped one by one; anything
// that is not a JSON object gives no entries at all.
ExploreLayoutMap parseExploreLayouts(const QString &text) {
    ExploreLayoutMap out;
    // Damaged text gives an empty optional here, so the tabs fall back on their defaults. From
    // {"tracks":"cards","you":"grid","x":3} only the entry for "tracks" survives.
    const std::optional<Json> doc = json::tryParse(json::toStd(text));
    if (!doc || !doc->is_object()) return out;
    for (auto it = doc->begin(); it != doc->end(); ++it) {
        if (!it.value().is_string()) continue;
        const auto layout = enumValueFromName<ExploreLayout>(json::toQString(it.value().get<std::string>()));
        if (layout) out.emplace_back(json::toQString(it.key()), *layout);
    }
    return out;
}

QString dumpExploreLayouts(const ExploreLayoutMap &layouts) {
    // Starts as an object so that an empty map is written as {} and not as null, which
    // parseExploreLayouts() would not take for an object.
    Json object = Json::object();
    for (const auto &[tab, layout] : layouts) object[json::toStd(tab)] = json::toStd(enumValueName(layout));
    return json::toQString(json::dump(object));
}

} // namespace

SettingsService::SettingsService(DeviceLanguageSource deviceLanguage, QObject *parent)
    : QObject(parent), m_deviceLanguage(std::move(deviceLanguage)) {
    // An empty std::function throws when called, so it is replaced here once and
    // deviceLanguageCode() can call it without a check.
    if (!m_deviceLanguage) m_deviceLanguage = [] { return QLocale::system().language(); };
}

SettingsService *SettingsService::create(QQmlEngine *, QJSEngine *) {
    SettingsService *instance = &demoSettings();
    // The engine would otherwise own the object that create() returns and delete it on shutdown,
    // while demoSettings() still hands out the same pointer.
    QQmlEngine::setObjectOwnership(instance, QQmlEngine::CppOwnership);
    return instance;
}

QString SettingsService::deviceLanguageCode() const {
    // Persian is the default audience: every language without texts of its own
    // gets Persian, not English.
    return m_deviceLanguage() == QLocale::English ? QStringLiteral("en") : QStringLiteral("fa");
}

// Sets the stored choice and the language of the texts together so they cannot drift apart. It
// neither notifies nor writes; that is left to the caller.
void SettingsService::applyLanguage(const QString &code) {
    m_languageCode = code;
    appLanguage().setCode(code);
}

QCoro::Task<> SettingsService::hydrate(PreferencesStore &prefsArg) {
    // Bound before the first await, so a setter called while the migration is suspended already
    // writes to this store, and the reads below see the stored choice.
    m_prefs = &prefsArg;
    // The reference is not trusted across the await: the store may be gone.
    const QPointer<PreferencesStore> store(&prefsArg);

    // A failed migration is logged and does not keep the settings from loading.
    try {
        co_await DownloadMigration::run(prefsArg);
    } catch (...) {
        printWithPrefix(kHydratePrefix, describeException(std::current_exception()));
    }
    // With the store gone, the values in memory stay as they are and no signal is sent.
    if (!store) co_return;
    const PreferencesStore &prefs = *store;

    guarded("themeMode",
            [&] { m_themeMode = readEnum(prefs, kThemeMode, m_themeMode, AppThemeMode::dark); },
            [&] { m_themeMode = AppThemeMode::dark; });
    guarded("languageCode",
            [&] {
                // "de" is kept although it may have no texts. An absent, empty or malformed code
                // gives the device language, whatever was held before the load.
                const std::optional<QString> stored = prefs.getString(kLanguageCode);
                applyLanguage(stored && isPlausibleLanguageCode(*stored) ? *stored : deviceLanguageCode());
            },
            [&] { applyLanguage(deviceLanguageCode()); });
    guarded("streamingQuality",
            [&] { m_streamingQuality = readEnum(prefs, kStreamingQuality, m_streamingQuality, StreamQuality::hd); },
            [&] { m_streamingQuality = StreamQuality::hd; });
    guarded("downloadQuality",
            [&] { m_downloadQuality = readEnum(prefs, kDownloadQuality, m_downloadQuality, StreamQuality::hd); },
            [&] { m_downloadQuality = StreamQuality::hd; });
    guarded("wifiOnlyDownloads",
            [&] { m_wifiOnlyDownloads = readBool(prefs, kWifiOnlyDownloads, false); },
            [&] { m_wifiOnlyDownloads = false; });
    guarded("storageCapBytes",
            [&] {
                // The lower bound is 0 because 0 is a real choice, no cap. A stored -5 is out of
                // range and gives the 10 GiB default.
                m_storageCapBytes = readInt(prefs, kStorageCapBytes, kDefaultStorageCapBytes, 0,
                                            std::numeric_limits<qint64>::max());
            },
            [&] { m_storageCapBytes = kDefaultStorageCapBytes; });
    // Must run after the cap is read, since it may replace that value with 0. With the marker set,
    // the cap stands as read; with a cap but no marker, the cap stands and the marker is added;
    // with neither, the cap is 0 and the migration stays pending.
    guarded("storageCapMigration",
            [&] {
                m_capMigrationPending = false;
                if (prefs.getBool(kStorageCapMigrated).value_or(false)) return;
                // Tests for the key and not for a usable number: a damaged cap also settles the
                // migration, and then the default read above applies.
                if (prefs.contains(kStorageCapBytes)) {
                    // Written through the pointer because prefs is a const view of the same store.
                    store->setBool(kStorageCapMigrated, true);
                    return;
                }
                // Until the download store says whether this installation
                // downloaded before caps existed, no cap is enforced.
                m_capMigrationPending = true;
                m_storageCapBytes = 0;
            },
            [&] { m_capMigrationPending = false; });
    // The lower bound equals the fallback: -1 is a valid choice, never, and also what an unusable
    // value becomes.
    guarded("downloadAutoDeleteWatchedDays",
            [&] { m_downloadAutoDeleteWatchedDays = readInt(prefs, kAutoDeleteWatchedDays, -1, -1, kMaxAutoDeleteDays); },
            [&] { m_downloadAutoDeleteWatchedDays = -1; });
    guarded("downloadPrefetchCount",
            [&] { m_downloadPrefetchCount = readInt(prefs, kPrefetchCount, 0, 0, kMaxPrefetchCount); },
            [&] { m_downloadPrefetchCount = 0; });
    guarded("maxConcurrentDownloads",
            [&] { m_maxConcurrentDownloads = readInt(prefs, kMaxConcurrent, 3, 1, kMaxConcurrentDownloads); },
            [&] { m_maxConcurrentDownloads = 3; });
    guarded("autoplayNextEpisode",
            [&] { m_autoplayNextEpisode = readBool(prefs, kAutoplayNext, true); },
            [&] { m_autoplayNextEpisode = true; });
    guarded("exploreLayouts",
            [&] {
                // Text that is absent replaces the map with an empty one, so layouts chosen before
                // the load are not merged in.
                const std::optional<QString> text = prefs.getString(kExploreLayouts);
                m_exploreLayouts = text ? parseExploreLayouts(*text) : ExploreLayoutMap{};
            },
            [&] { m_exploreLayouts.clear(); });
    guarded("autoSkipIntro",
            [&] { m_autoSkipIntro = readBool(prefs, kAutoSkipIntro, false); },
            [&] { m_autoSkipIntro = false; });
    guarded("subtitleFontSize",
            [&] { m_subtitleFontSize = readEnum(prefs, kSubtitleFontSize, m_subtitleFontSize, SubtitleFontSize::normal); },
            [&] { m_subtitleFontSize = SubtitleFontSize::normal; });
    guarded("showContentWarnings",
            [&] { m_showContentWarnings = readBool(prefs, kShowContentWarnings, true); },
            [&] { m_showContentWarnings = true; });
    // Goes through the same function that serves callers before the load, so both give the same
    // answer for the same store.
    guarded("analyticsOptIn",
            [&] { m_analyticsOptIn = readAnalyticsOptIn(prefs); },
            [&] { m_analyticsOptIn = true; });
    guarded("downloadMethod",
            [&] { m_downloadMethod = readEnum(prefs, kDownloadMethod, m_downloadMethod, DownloadMethod::builtIn); },
            [&] { m_downloadMethod = DownloadMethod::builtIn; });
    guarded("playMethod",
            [&] { m_playMethod = readEnum(prefs, kPlayMethod, m_playMethod, PlayMethod::builtIn); },
            [&] { m_playMethod = PlayMethod::builtIn; });

    // Sent once, after the cap migration step has had its say, so listeners do not see a
    // half-loaded state or a cap that is about to become 0.
    notify();
}

// Runs to its end without suspending. It does nothing before hydrate() or when the marker or a cap
// was found there.
QCoro::Task<> SettingsService::resolveStorageCapMigration(bool downloadsExist) {
    if (!m_capMigrationPending) co_return;
    // Cleared first, so a second call, even one made from a listener of the signal below, returns
    // at once.
    m_capMigrationPending = false;
    // A cap the user set while the migration was pending is theirs to keep.
    if (!m_prefs || !m_prefs->contains(kStorageCapBytes)) {
        if (downloadsExist) {
            m_storageCapBytes = 0;
            // The 0 has to be stored: left absent, it would read as the 10 GiB default at the next
            // start and cap an installation that had none.
            writeInt(kStorageCapBytes, 0);
        } else {
            // Not written: an absent cap already reads as the default.
            m_storageCapBytes = kDefaultStorageCapBytes;
        }
    }
    // Marked after the cap is written. The reverse order could leave a marker without the 0, which
    // hydrate() would then read as the default cap.
    if (m_prefs) m_prefs->setBool(kStorageCapMigrated, true);
    notify();
}

// An installation that has stored no choice counts as opted in.
bool SettingsService::readAnalyticsOptIn(const PreferencesStore &prefs) {
    return prefs.getBool(kAnalyticsOptIn).value_or(true);
}

ExploreLayout SettingsService::exploreLayoutFor(const QString &tabKey) const {
    for (const auto &[tab, layout] : m_exploreLayouts) {
        if (tab == tabKey) return layout;
    }
    return exploreLayoutDefaultFor(tabKey);
}

void SettingsService::setExploreLayout(const QString &tabKey, ExploreLayout layout) {
    // Compares with the layout shown, default included. For "tracks" with no entry, rows returns
    // here and cards is recorded; a later rows then overwrites that entry and does not remove it.
    if (layout == exploreLayoutFor(tabKey)) return;
    ExploreLayoutMap next = m_exploreLayouts;
    auto it = std::find_if(next.begin(), next.end(), [&](const auto &entry) { return entry.first == tabKey; });
    if (it != next.end()) {
        // Replaced in place, which keeps one entry per tab and the order in which tabs were first
        // set.
        it->second = layout;
    } else {
        next.emplace_back(tabKey, layout);
    }
    m_exploreLayouts = std::move(next);
    notify();
    if (m_prefs) m_prefs->setString(kExploreLayouts, dumpExploreLayouts(m_exploreLayouts));
}

// QVariantMap sorts by key, so QML does not see the order of first setting. The layouts go out as
// value names, not numbers.
QVariantMap SettingsService::exploreLayoutsForQml() const {
    QVariantMap out;
    for (const auto &[tab, layout] : m_exploreLayouts) out.insert(tab, enumValueName(layout));
    return out;
}

void SettingsService::notify() {
    // Built afresh from the fields on each call. Glass quality and power saving are constants
    // here, so only the theme mode and the language code can make it differ.
    SettingsRoot next;
    next.glassQuality = GlassQualityPref::off;
    next.languageCode = m_languageCode;
    next.powerSaving = true;
    next.themeMode = m_themeMode;
    if (next != m_root) {
        // Stored before the signal, so a slot that reads root() gets the new record. After a
        // change of streaming quality the records are equal and only changed() is sent.
        m_root = next;
        emit rootChanged(m_root);
    }
    emit changed();
}

// The three write helpers drop the value when no store is bound, so setters need no check of their
// own.
void SettingsService::writeString(const QString &key, const QString &value) {
    if (m_prefs) m_prefs->setString(key, value);
}

void SettingsService::writeInt(const QString &key, qint64 value) {
    if (m_prefs) m_prefs->setInt(key, value);
}

void SettingsService::writeBool(const QString &key, bool value) {
    if (m_prefs) m_prefs->setBool(key, value);
}

// The order is the same in the setters below: the field first, so listeners read the new value,
// then the signal, then the write under the enumerator's name that readEnum() looks up.
void SettingsService::setThemeMode(AppThemeMode value) {
    m_themeMode = value;
    notify();
    writeString(kThemeMode, enumValueName(value));
}

// The code is taken by value because the coroutine suspends: a reference to the caller's string
// could be dangling when it resumes.
QCoro::Task<> SettingsService::setLanguage(QString code) {
    // The service may be destroyed during the wait. The guard must be made before it and tested
    // before any member is touched.
    const QPointer<SettingsService> self(this);
    co_await NextTurn{};
    if (!self) co_return;
    applyLanguage(code);
    notify();
    writeString(kLanguageCode, code);
}

void SettingsService::setStreamingQuality(StreamQuality value) {
    m_streamingQuality = value;
    notify();
    writeString(kStreamingQuality, enumValueName(value));
}

void SettingsService::setDownloadQuality(StreamQuality value) {
    m_downloadQuality = value;
    notify();
    writeString(kDownloadQuality, enumValueName(value));
}

void SettingsService::setWifiOnlyDownloads(bool value) {
    m_wifiOnlyDownloads = value;
    notify();
    writeBool(kWifiOnlyDownloads, value);
}

// Storing the key is also what makes resolveStorageCapMigration() respect this cap if the
// migration is still pending.
void SettingsService::setStorageCapBytes(qint64 value) {
    m_storageCapBytes = value;
    notify();
    writeInt(kStorageCapBytes, value);
}

void SettingsService::setDownloadAutoDeleteWatchedDays(qint64 value) {
    m_downloadAutoDeleteWatchedDays = value;
    notify();
    writeInt(kAutoDeleteWatchedDays, value);
}

void SettingsService::setDownloadPrefetchCount(qint64 value) {
    m_downloadPrefetchCount = value;
    notify();
    writeInt(kPrefetchCount, value);
}

void SettingsService::setAutoplayNextEpisode(bool value) {
    m_autoplayNextEpisode = value;
    notify();
    writeBool(kAutoplayNext, value);
}

void SettingsService::setAutoSkipIntro(bool value) {
    m_autoSkipIntro = value;
    notify();
    writeBool(kAutoSkipIntro, value);
}

void SettingsService::setSubtitleFontSize(SubtitleFontSize value) {
    m_subtitleFontSize = value;
    notify();
    writeString(kSubtitleFontSize, enumValueName(value));
}

void SettingsService::setShowContentWarnings(bool value) {
    m_showContentWarnings = value;
    notify();
    writeBool(kShowContentWarnings, value);
}

// The stored value also answers readAnalyticsOptIn() at the next start, before any settings are
// loaded.
void SettingsService::setAnalyticsOptIn(bool value) {
    m_analyticsOptIn = value;
    notify();
    writeBool(kAnalyticsOptIn, value);
}

void SettingsService::setDownloadMethod(DownloadMethod value) {
    m_downloadMethod = value;
    notify();
    writeString(kDownloadMethod, enumValueName(value));
}

void SettingsService::setPlayMethod(PlayMethod value) {
    m_playMethod = value;
    notify();
    writeString(kPlayMethod, enumValueName(value));
}

SettingsService &demoSettings() {
    // Only the pointer is static, so no destructor runs at exit and late users still find the
    // object. The empty language source makes the constructor use the system locale.
    static SettingsService *instance = new SettingsService(SettingsService::DeviceLanguageSource{});
    return *instance;
}

} // namespace vel

// Giving the language source a default argument would stop the build here.
static_assert(!std::is_default_constructible_v<vel::SettingsService>, "QML would bypass create()");
