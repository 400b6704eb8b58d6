/*
 * Checks how settings are loaded from stored preferences, changed, written back and shown to QML.
 * Most tests put raw values into an in-memory store, hydrate a fresh service from it, and then
 * compare the service's properties and what the store holds afterwards. Hydration is the turning
 * point: before it setters change memory only, after it they also write. The store is created
 * before the service in each test that uses both, so it outlives the service that writes to it.
 * The application language and the demo settings instance are shared by the whole process, so the
 * language tests first set the language to a known value.
 */
#include "core/downloads/download_migration.h"
#include "core/l10n/app_language.h"
#include "core/settings/settings_service.h"
#include "core/storage/preferences_store.h"
#include "support/test_env.h"
#include "support/wait.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest/QtTest>

// A statically linked QML plugin that nothing refers to is left out by the linker. Without this
// line the import of Velnoria.Core in the last test could not be resolved.
Q_IMPORT_QML_PLUGIN(Velnoria_CorePlugin)

using namespace vel;
using vel::test::waitForOrThrow;

namespace {

// The LL makes the product 64-bit. Caps such as 10 GiB, 10737418240 bytes, do not fit in 32 bits.
constexpr qint64 kGiB = 1024LL * 1024 * 1024;
// The keys are spelled out here on purpose of comparison: if the service changed one, values
// already stored under the old key would be lost, and these tests would fail.
const QString kCapKey = QStringLiteral("settings.storage_cap_bytes");
const QString kMarkerKey = QStringLiteral("settings.storage_cap_default_migrated_v1");
const QString kLayoutsKey = QStringLiteral("settings.explore_layouts");
const QString kLanguageKey = QStringLiteral("settings.language_code");

// A plain number in a QVariant has the type int, which put() does not accept. This gives it the
// 64-bit type that put() stores as an integer.
QVariant i64(qint64 v) { return QVariant::fromValue<qint64>(v); }

// An invalid QVariant stands for "absent".
void put(PreferencesStore &prefs, const QString &key, const QVariant &value) {
    // The type of the QVariant selects the setter, so a row can store a value of the wrong type
    // under a key, such as text under a numeric one.
    switch (value.typeId()) {
    case QMetaType::UnknownType: break;
    case QMetaType::QString: prefs.setString(key, value.toString()); break;
    case QMetaType::Bool: prefs.setBool(key, value.toBool()); break;
    case QMetaType::LongLong: prefs.setInt(key, value.toLongLong()); break;
    case QMetaType::Double: prefs.setDouble(key, value.toDouble()); break;
    // QFAIL marks the test as failed but returns only from this helper, so the calling test still
    // runs on.
    default: QFAIL("unsupported stored type in test data");
    }
}

// The reverse of put(): an absent key comes back as an invalid QVariant, so one expected cell can
// describe both a stored value and no value.
QVariant storedValue(const PreferencesStore &prefs, const QString &key) {
    const auto v = prefs.value(key);
    if (!v) return {};
    return std::visit([](const auto &x) { return QVariant::fromValue(x); }, *v);
}

// The device language is passed in as a function, so results do not depend on the locale of the
// machine running the tests.
std::unique_ptr<SettingsService> makeService(QLocale::Language device = QLocale::Persian) {
    return std::make_unique<SettingsService>([device] { return device; });
}

// Flattens the map to text such as "tracks=cards,you=rows" for a readable comparison. Entries
// follow the map's own order, so a change of order fails too.
QString layoutsText(const ExploreLayoutMap &layouts) {
    QStringList parts;
    for (const auto &[tab, layout] : layouts) parts << tab + QLatin1Char('=') + enumValueName(layout);
    return parts.join(QLatin1Char(','));
}

} // namespace

// Qt Test finds its tests through the private slots, so a test defined below must also be declared
// here. A slot ending in _data supplies the rows for the slot it is named after.
class TestSettingsService : public QObject {
    Q_OBJECT
private slots:
    void hydrateReadsEachSetting_data();
    void hydrateReadsEachSetting();
    void language_data();
    void language();
    void storageCapMigration_data();
    void storageCapMigration();
    void exploreLayoutsFromPreferences_data();
    void exploreLayoutsFromPreferences();
    void exploreLayoutFor_data();
    void exploreLayoutFor();
    void setExploreLayout_data();
    void setExploreLayout();
    void settersNotifyThenWrite_data();
    void settersNotifyThenWrite();
    void settersBeforeHydrateChangeMemoryOnly();
    void setLanguageWaitsForCallerStep_data();
    void setLanguageWaitsForCallerStep();
    void readAnalyticsOptIn_data();
    void readAnalyticsOptIn();
    void hydrateRemovesLegacyDownloadRecords();
    void unreadableRowFromFileReadsAsUnusable();
    void qmlSeesTheAppInstance();
};

// Two rules differ by kind of setting. When the key is absent, the enumeration settings keep a
// choice made before hydration, while the switches and numbers tested for it go back to their
// defaults. A value that is present but unusable gives the default in both groups.
void TestSettingsService::hydrateReadsEachSetting_data() {
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("preset"); // set before hydrate; invalid: none
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("expected");
    const QVariant none;
    const QString theme = QStringLiteral("settings.theme_mode");
    QTest::newRow("theme: unknown name") << "themeMode" << theme << QVariant("light") << QVariant("neon") << "dark";
    // Names are matched with exact case, so "System" is unknown and gives dark, not system.
    QTest::newRow("theme: other case") << "themeMode" << theme << QVariant("light") << QVariant("System") << "dark";
    // The integer 0 is not read as an enumerator's number. It also replaces the early choice of
    // light, unlike the absent key in the next row.
    QTest::newRow("theme: integer") << "themeMode" << theme << QVariant("light") << i64(0) << "dark";
    QTest::newRow("theme: absent keeps") << "themeMode" << theme << QVariant("light") << none << "light";
    QTest::newRow("theme: system") << "themeMode" << theme << none << QVariant("system") << "system";
    const QString play = QStringLiteral("settings.play_method");
    QTest::newRow("play: vlc") << "playMethod" << play << none << QVariant("vlc") << "vlc";
    // Only the bare enumerator name counts. With its scope in front, the value is unknown and
    // gives builtIn.
    QTest::newRow("play: qualified name") << "playMethod" << play << QVariant("askEveryTime") << QVariant("PlayMethod::vlc") << "builtIn";
    const QString dl = QStringLiteral("settings.download_method");
    QTest::newRow("download method: adm") << "downloadMethod" << dl << none << QVariant("adm") << "adm";
    QTest::newRow("download method: absent keeps") << "downloadMethod" << dl << QVariant("browser") << none << "browser";
    QTest::newRow("streaming: fhd") << "streamingQuality" << "settings.streaming_quality" << none << QVariant("fhd") << "fhd";
    QTest::newRow("download quality: unknown") << "downloadQuality" << "settings.download_quality" << QVariant("sd") << QVariant("4k") << "hd";
    const QString sub = QStringLiteral("settings.subtitle_font_size");
    QTest::newRow("subtitles: large") << "subtitleFontSize" << sub << none << QVariant("large") << "large";
    QTest::newRow("subtitles: absent keeps") << "subtitleFontSize" << sub << QVariant("small") << none << "small";
    const QString wifi = QStringLiteral("settings.wifi_only_downloads");
    QTest::newRow("wifi: true") << "wifiOnlyDownloads" << wifi << none << QVariant(true) << "true";
    QTest::newRow("wifi: absent resets") << "wifiOnlyDownloads" << wifi << QVariant(true) << none << "false";
    // The text "true" is not converted to a boolean, so the default false applies.
    QTest::newRow("wifi: text") << "wifiOnlyDownloads" << wifi << none << QVariant("true") << "false";
    // Digits stored as text are not converted either. The expected number is the default cap, 10 *
    // 1024 * 1024 * 1024 bytes.
    QTest::newRow("cap: text") << "storageCapBytes" << kCapKey << none << QVariant("5368709120") << "10737418240";
    QTest::newRow("cap: real") << "storageCapBytes" << kCapKey << none << QVariant(5.0) << "10737418240";
    // Zero is a valid cap and must survive loading. It must not be confused with a missing or
    // unusable value, which here gives 10 GiB.
    QTest::newRow("cap: zero") << "storageCapBytes" << kCapKey << none << i64(0) << "0";
    QTest::newRow("cap: negative") << "storageCapBytes" << kCapKey << none << i64(-1) << "10737418240";
    const QString del = QStringLiteral("downloads.auto_delete_watched_days");
    QTest::newRow("auto delete: 7") << "downloadAutoDeleteWatchedDays" << del << none << i64(7) << "7";
    // A stored boolean must not pass as the number 1, so the result is the default of -1.
    QTest::newRow("auto delete: boolean") << "downloadAutoDeleteWatchedDays" << del << none << QVariant(true) << "-1";
    QTest::newRow("auto delete: absent resets") << "downloadAutoDeleteWatchedDays" << del << i64(3) << none << "-1";
    QTest::newRow("auto delete: -5") << "downloadAutoDeleteWatchedDays" << del << none << i64(-5) << "-1";
    // 36500 days is the largest accepted value. One more, in the next row, is not cut back to the
    // limit but replaced by -1.
    QTest::newRow("auto delete: a century") << "downloadAutoDeleteWatchedDays" << del << none << i64(36500) << "36500";
    QTest::newRow("auto delete: beyond a century") << "downloadAutoDeleteWatchedDays" << del << none << i64(36501) << "-1";
    const QString pre = QStringLiteral("downloads.prefetch_count");
    QTest::newRow("prefetch: 2") << "downloadPrefetchCount" << pre << none << i64(2) << "2";
    QTest::newRow("prefetch: text") << "downloadPrefetchCount" << pre << none << QVariant("2") << "0";
    QTest::newRow("prefetch: negative") << "downloadPrefetchCount" << pre << none << i64(-1) << "0";
    // A count beyond the range gives the default 0, not the nearest allowed value.
    QTest::newRow("prefetch: 101") << "downloadPrefetchCount" << pre << none << i64(101) << "0";
    const QString conc = QStringLiteral("downloads.max_concurrent");
    QTest::newRow("concurrent: 5") << "maxConcurrentDownloads" << conc << none << i64(5) << "5";
    QTest::newRow("concurrent: real") << "maxConcurrentDownloads" << conc << none << QVariant(5.0) << "3";
    QTest::newRow("concurrent: -5") << "maxConcurrentDownloads" << conc << none << i64(-5) << "3";
    // Unlike the prefetch count, zero is not usable here. It gives the default 3, as does 33,
    // while 32 is still accepted.
    QTest::newRow("concurrent: 0") << "maxConcurrentDownloads" << conc << none << i64(0) << "3";
    QTest::newRow("concurrent: 32") << "maxConcurrentDownloads" << conc << none << i64(32) << "32";
    QTest::newRow("concurrent: 33") << "maxConcurrentDownloads" << conc << none << i64(33) << "3";
    const QString autoplay = QStringLiteral("settings.autoplay_next");
    QTest::newRow("autoplay: false") << "autoplayNextEpisode" << autoplay << none << QVariant(false) << "false";
    QTest::newRow("autoplay: absent resets") << "autoplayNextEpisode" << autoplay << QVariant(false) << none << "true";
    QTest::newRow("skip intro: true") << "autoSkipIntro" << "settings.auto_skip_intro" << none << QVariant(true) << "true";
    QTest::newRow("warnings: false") << "showContentWarnings" << "settings.show_content_warnings" << none << QVariant(false) << "false";
    const QString analytics = QStringLiteral("settings.analytics_opt_in");
    QTest::newRow("analytics: false") << "analyticsOptIn" << analytics << none << QVariant(false) << "false";
    // The wrong type gives the default true, even though both the early choice and the text say
    // false.
    QTest::newRow("analytics: text") << "analyticsOptIn" << analytics << QVariant(false) << QVariant("false") << "true";
}

void TestSettingsService::hydrateReadsEachSetting() {
    QFETCH(QString, property);
    QFETCH(QString, key);
    QFETCH(QVariant, preset);
    QFETCH(QVariant, stored);
    QFETCH(QString, expected);
    auto prefs = PreferencesStore::inMemory();
    put(*prefs, key, stored);
    auto s = makeService();
    const QByteArray name = property.toUtf8();
    // setProperty returns false for a name the class does not declare, so a misspelled property
    // fails here instead of becoming a dynamic one.
    if (preset.isValid()) QVERIFY(s->setProperty(name.constData(), preset));
    waitForOrThrow(s->hydrate(*prefs));
    // Comparing as text lets one column serve enumerations, booleans and numbers.
    QCOMPARE(s->property(name.constData()).toString(), expected);
    // Neither the early setter nor the load wrote the absent key.
    if (!stored.isValid()) QVERIFY(!prefs->contains(key));
}

// "code" is what the service keeps, and "resolved" is the language actually used. They differ when
// a stored code is well formed but has no translation of its own.
void TestSettingsService::language_data() {
    QTest::addColumn<int>("device");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("resolved");
    const QVariant none;
    QTest::newRow("fresh, Persian") << int(QLocale::Persian) << none << "fa" << "fa";
    // A device language other than English falls back to Persian here, not to English.
    QTest::newRow("fresh, German") << int(QLocale::German) << none << "fa" << "fa";
    QTest::newRow("fresh, English") << int(QLocale::English) << none << "en" << "en";
    QTest::newRow("stored fa on English") << int(QLocale::English) << QVariant("fa") << "fa" << "fa";
    QTest::newRow("stored en on Persian") << int(QLocale::Persian) << QVariant("en") << "en" << "en";
    // The stored choice is kept as it is, and only the resolved code becomes en. Here the fallback
    // is English even on a Persian device.
    QTest::newRow("stored de kept") << int(QLocale::Persian) << QVariant("de") << "de" << "en";
    QTest::newRow("integer, English") << int(QLocale::English) << i64(1) << "en" << "en";
    QTest::newRow("integer, German") << int(QLocale::German) << i64(1) << "fa" << "fa";
    QTest::newRow("stored pt-BR kept") << int(QLocale::Persian) << QVariant("pt-BR") << "pt-BR" << "en";
    // 10 << 20 is 10485760 letters. Each one is harmless by itself, so it is the length that must
    // rule the value out, and the device language is used.
    QTest::newRow("10 MiB, English") << int(QLocale::English) << QVariant(QString(10 << 20, QLatin1Char('a'))) << "en" << "en";
    // Text that does not look like a language code is treated like a missing one: the device
    // decides, giving fa for German and en for English.
    QTest::newRow("empty, German") << int(QLocale::German) << QVariant("") << "fa" << "fa";
    QTest::newRow("digits, English") << int(QLocale::English) << QVariant("12") << "en" << "en";
    QTest::newRow("markup, English") << int(QLocale::English) << QVariant("<b>en</b>") << "en" << "en";
}

void TestSettingsService::language() {
    QFETCH(int, device);
    QFETCH(QVariant, stored);
    QFETCH(QString, code);
    QFETCH(QString, resolved);
    auto prefs = PreferencesStore::inMemory();
    put(*prefs, kLanguageKey, stored);
    // Start from the opposite of the expected code so a missed update shows.
    appLanguage().setCode(code == QLatin1String("en") ? QStringLiteral("fa") : QStringLiteral("en"));
    auto s = makeService(static_cast<QLocale::Language>(device));
    waitForOrThrow(s->hydrate(*prefs));
    QCOMPARE(s->languageCode(), code);
    // The code is exposed in three places, the service, its root object and the application
    // language, and hydration must bring them all into step.
    QCOMPARE(s->root().languageCode, code);
    QCOMPARE(appLanguage().code(), code);
    QCOMPARE(appLanguage().resolvedCode(), resolved);
    // The device language is used, not stored.
    QCOMPARE(storedValue(*prefs, kLanguageKey), stored);
}

// With neither a cap nor a marker stored, hydration cannot tell a new installation from an old
// one. It reports 0 and stays pending until resolveStorageCapMigration() learns whether downloads
// exist.
void TestSettingsService::storageCapMigration_data() {
    QTest::addColumn<QVariant>("cap");
    QTest::addColumn<QVariant>("marker");
    QTest::addColumn<QVariant>("userCap"); // set between hydrate and resolve
    QTest::addColumn<bool>("downloadsExist");
    // A cell's type must match its column exactly, so the rows write 0LL. A plain 0 is an int and
    // would be rejected.
    QTest::addColumn<qint64>("capAfterHydrate");
    QTest::addColumn<bool>("pending");
    QTest::addColumn<qint64>("capAfterResolve");
    QTest::addColumn<QVariant>("capStored");
    const QVariant none;
    // Without downloads the 10 GiB default applies, but it is not written: the store still has no
    // cap afterwards.
    QTest::newRow("fresh, no downloads") << none << none << none << false << 0LL << true << 10 * kGiB << none;
    // Existing downloads keep the cap at 0, and here the 0 must be written. With the marker set
    // and no cap stored, the next start would read 10 GiB, as the "settled, cap absent" row shows.
    QTest::newRow("fresh, downloads") << none << none << none << true << 0LL << true << 0LL << i64(0);
    QTest::newRow("2 GiB kept") << i64(2 * kGiB) << none << none << false << 2 * kGiB << false << 2 * kGiB << i64(2 * kGiB);
    // Even an unusable cap counts as present, so nothing is pending. The default is used and the
    // stored text stays untouched.
    QTest::newRow("cap as text") << QVariant("x") << none << none << true << 10 * kGiB << false << 10 * kGiB << QVariant("x");
    QTest::newRow("settled, cap absent") << none << QVariant(true) << none << true << 10 * kGiB << false << 10 * kGiB << none;
    // Only a boolean true settles the migration. The text "true" leaves it pending, and resolving
    // replaces it with a real boolean.
    QTest::newRow("marker as text") << none << QVariant("true") << none << false << 0LL << true << 10 * kGiB << none;
    // A cap chosen while the migration is pending wins over the result for existing downloads,
    // which would have been 0.
    QTest::newRow("user cap while pending") << none << none << i64(5 * kGiB) << true << 0LL << true << 5 * kGiB << i64(5 * kGiB);
}

void TestSettingsService::storageCapMigration() {
    QFETCH(QVariant, cap);
    QFETCH(QVariant, marker);
    QFETCH(QVariant, userCap);
    QFETCH(bool, downloadsExist);
    QFETCH(qint64, capAfterHydrate);
    QFETCH(bool, pending);
    QFETCH(qint64, capAfterResolve);
    QFETCH(QVariant, capStored);
    auto prefs = PreferencesStore::inMemory();
    put(*prefs, kCapKey, cap);
    put(*prefs, kMarkerKey, marker);
    auto s = makeService();
    waitForOrThrow(s->hydrate(*prefs));
    QCOMPARE(s->storageCapBytes(), capAfterHydrate);
    QCOMPARE(s->storageCapMigrationPending(), pending);
    // Hydration writes the marker itself when a cap is already stored, as in the 2 GiB row. While
    // the decision is pending it must not, or the next start would skip it.
    QCOMPARE(prefs->getBool(kMarkerKey).value_or(false), !pending);

    if (userCap.isValid()) s->setStorageCapBytes(userCap.toLongLong());
    // The spy starts after the user's cap is set, so it counts only signals from the resolve step.
    QSignalSpy changed(s.get(), &SettingsService::changed);
    waitForOrThrow(s->resolveStorageCapMigration(downloadsExist));
    // A pending migration notifies once, even in the user cap row, where the cap stays at 5 GiB. A
    // settled one stays silent.
    QCOMPARE(changed.count(), pending ? 1 : 0);
    QVERIFY(!s->storageCapMigrationPending());
    QCOMPARE(s->storageCapBytes(), capAfterResolve);
    QCOMPARE(storedValue(*prefs, kCapKey), capStored);
    QCOMPARE(prefs->getBool(kMarkerKey), std::optional<bool>(true));
}

void TestSettingsService::exploreLayoutsFromPreferences_data() {
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("expected");
    // Entries are judged one by one: the unknown name "grid" and the number 3 are dropped while
    // their neighbours are kept.
    QTest::newRow("grid and number dropped")
        << QVariant(R"({"tracks":"cards","movies":"grid","you":"rows","series":3})") << "tracks=cards,you=rows";
    QTest::newRow("names are exact") << QVariant(R"({"a":"Cards","b":null,"c":["rows"]})") << "";
    // The closing brace is missing. A text that does not parse gives no entries at all, not the
    // part before the break.
    QTest::newRow("invalid JSON") << QVariant(R"({"tracks":"cards")") << "";
    QTest::newRow("not an object") << QVariant(R"(["cards"])") << "";
    QTest::newRow("stored as integer") << i64(1) << "";
    QTest::newRow("absent drops an early choice") << QVariant() << "";
}

void TestSettingsService::exploreLayoutsFromPreferences() {
    QFETCH(QVariant, stored);
    QFETCH(QString, expected);
    auto prefs = PreferencesStore::inMemory();
    put(*prefs, kLayoutsKey, stored);
    auto s = makeService();
    // An early choice that none of the expected texts contain. Hydration replaces the whole map
    // and does not merge into it, so this entry must be gone in each row.
    s->setExploreLayout(QStringLiteral("movies"), ExploreLayout::rows);
    waitForOrThrow(s->hydrate(*prefs));
    QCOMPARE(layoutsText(s->exploreLayouts()), expected);
}

// Tabs without an entry have defaults: rows for "tracks" and "you", cards for other names. The
// match is exact, so "Tracks" counts as another tab.
void TestSettingsService::exploreLayoutFor_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("tab");
    QTest::addColumn<ExploreLayout>("expected");
    QTest::newRow("tracks") << "" << "tracks" << ExploreLayout::rows;
    QTest::newRow("you") << "" << "you" << ExploreLayout::rows;
    QTest::newRow("unknown tab") << "" << "movies" << ExploreLayout::cards;
    QTest::newRow("other case") << "" << "Tracks" << ExploreLayout::cards;
    QTest::newRow("stored wins") << R"({"tracks":"cards"})" << "tracks" << ExploreLayout::cards;
}

void TestSettingsService::exploreLayoutFor() {
    QFETCH(QString, stored);
    QFETCH(QString, tab);
    QFETCH(ExploreLayout, expected);
    auto prefs = PreferencesStore::inMemory();
    // An empty cell means the key is left absent, so the default for the tab is what gets tested.
    if (!stored.isEmpty()) prefs->setString(kLayoutsKey, stored);
    auto s = makeService();
    waitForOrThrow(s->hydrate(*prefs));
    QCOMPARE(s->exploreLayoutFor(tab), expected);
}

void TestSettingsService::setExploreLayout_data() {
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("tab");
    QTest::addColumn<ExploreLayout>("layout");
    QTest::addColumn<QVariant>("written");
    QTest::addColumn<bool>("notifies");
    const QVariant none;
    // Choosing the layout a tab already shows changes nothing, so there is no write and no signal,
    // and the tab goes on following its default.
    QTest::newRow("tracks to its default") << none << "tracks" << ExploreLayout::rows << none << false;
    QTest::newRow("movies to its default") << none << "movies" << ExploreLayout::cards << none << false;
    QTest::newRow("tracks to cards") << none << "tracks" << ExploreLayout::cards << QVariant(R"({"tracks":"cards"})") << true;
    // Once a tab has an entry, going back to the default stores that layout by name. The entry is
    // not removed.
    QTest::newRow("back to default stays explicit")
        << QVariant(R"({"tracks":"cards"})") << "tracks" << ExploreLayout::rows << QVariant(R"({"tracks":"rows"})") << true;
    // The whole map is written out again. The unusable "x" was dropped on loading and so vanishes
    // from the store, and the new tab goes after the existing one.
    QTest::newRow("appended, dropped entry gone") << QVariant(R"({"you":"cards","x":"grid"})") << "movies" << ExploreLayout::rows
                                                  << QVariant(R"({"you":"cards","movies":"rows"})") << true;
    QTest::newRow("same as stored") << QVariant(R"({"movies":"rows"})") << "movies" << ExploreLayout::rows
                                    << QVariant(R"({"movies":"rows"})") << false;
}

void TestSettingsService::setExploreLayout() {
    QFETCH(QVariant, stored);
    QFETCH(QString, tab);
    QFETCH(ExploreLayout, layout);
    QFETCH(QVariant, written);
    QFETCH(bool, notifies);
    auto prefs = PreferencesStore::inMemory();
    put(*prefs, kLayoutsKey, stored);
    auto s = makeService();
    waitForOrThrow(s->hydrate(*prefs));
    // Created after hydration, so only the signals of the setter are counted.
    QSignalSpy changed(s.get(), &SettingsService::changed);
    s->setExploreLayout(tab, layout);
    QCOMPARE(changed.count(), notifies ? 1 : 0);
    // Holds in the silent rows too: there the layout was in effect before the call.
    QCOMPARE(s->exploreLayoutFor(tab), layout);
    QCOMPARE(storedValue(*prefs, kLayoutsKey), written);
}

// rootChanges separates the settings that are part of the root object from the rest. Among these
// rows only a real change of theme reaches it.
void TestSettingsService::settersNotifyThenWrite_data() {
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("written");
    QTest::addColumn<int>("rootChanges");
    QTest::newRow("theme") << "themeMode" << QVariant("light") << "settings.theme_mode" << QVariant("light") << 1;
    // Dark is already in effect, yet the setter still notifies and writes it, so the choice
    // becomes an explicit one in the store. The root object did not change and stays silent.
    QTest::newRow("theme, same value") << "themeMode" << QVariant("dark") << "settings.theme_mode" << QVariant("dark") << 0;
    QTest::newRow("streaming") << "streamingQuality" << QVariant("fhd") << "settings.streaming_quality" << QVariant("fhd") << 0;
    QTest::newRow("download quality") << "downloadQuality" << QVariant("sd") << "settings.download_quality" << QVariant("sd") << 0;
    QTest::newRow("wifi") << "wifiOnlyDownloads" << QVariant(true) << "settings.wifi_only_downloads" << QVariant(true) << 0;
    QTest::newRow("cap") << "storageCapBytes" << i64(5) << "settings.storage_cap_bytes" << i64(5) << 0;
    QTest::newRow("auto delete") << "downloadAutoDeleteWatchedDays" << i64(30) << "downloads.auto_delete_watched_days" << i64(30) << 0;
    QTest::newRow("prefetch") << "downloadPrefetchCount" << i64(2) << "downloads.prefetch_count" << i64(2) << 0;
    QTest::newRow("autoplay") << "autoplayNextEpisode" << QVariant(false) << "settings.autoplay_next" << QVariant(false) << 0;
    QTest::newRow("skip intro") << "autoSkipIntro" << QVariant(true) << "settings.auto_skip_intro" << QVariant(true) << 0;
    QTest::newRow("subtitles") << "subtitleFontSize" << QVariant("small") << "settings.subtitle_font_size" << QVariant("small") << 0;
    QTest::newRow("warnings") << "showContentWarnings" << QVariant(false) << "settings.show_content_warnings" << QVariant(false) << 0;
    QTest::newRow("analytics") << "analyticsOptIn" << QVariant(false) << "settings.analytics_opt_in" << QVariant(false) << 0;
    QTest::newRow("download method") << "downloadMethod" << QVariant("askEveryTime") << "settings.download_method" << QVariant("askEveryTime") << 0;
    QTest::newRow("play method") << "playMethod" << QVariant("kmPlayer") << "settings.play_method" << QVariant("kmPlayer") << 0;
}

void TestSettingsService::settersNotifyThenWrite() {
    QFETCH(QString, property);
    QFETCH(QVariant, value);
    QFETCH(QString, key);
    QFETCH(QVariant, written);
    QFETCH(int, rootChanges);
    auto prefs = PreferencesStore::inMemory();
    auto s = makeService();
    waitForOrThrow(s->hydrate(*prefs));
    QSignalSpy rootSpy(s.get(), &SettingsService::rootChanged);
    int notified = 0;
    // Starts as true so that the check below also fails if the signal does not come.
    bool writtenBeforeListener = true;
    connect(s.get(), &SettingsService::changed, this, [&] {
        ++notified;
        // Looks into the store at the moment of the signal. The key must still be missing, since
        // memory changes first, listeners run next and the write comes last.
        writtenBeforeListener = prefs->contains(key);
    });
    const QByteArray name = property.toUtf8();
    QVERIFY(s->setProperty(name.constData(), value));
    QCOMPARE(notified, 1);
    QVERIFY(!writtenBeforeListener);
    QCOMPARE(rootSpy.count(), rootChanges);
    // Enumerations are passed and read back by name, so the text of the property can be compared
    // with the value that was set.
    QCOMPARE(s->property(name.constData()).toString(), value.toString());
    QCOMPARE(storedValue(*prefs, key), written);
}

// Without hydration the service has been given no store, so setters can only change memory and
// notify.
void TestSettingsService::settersBeforeHydrateChangeMemoryOnly() {
    auto prefs = PreferencesStore::inMemory();
    auto s = makeService();
    QSignalSpy changed(s.get(), &SettingsService::changed);
    QSignalSpy rootSpy(s.get(), &SettingsService::rootChanged);
    s->setThemeMode(AppThemeMode::light);
    s->setPlayMethod(PlayMethod::vlc);
    s->setStorageCapBytes(7);
    s->setExploreLayout(QStringLiteral("movies"), ExploreLayout::rows);
    waitForOrThrow(s->setLanguage(QStringLiteral("en")));
    // One signal for each of the five setters, the language included once its task has finished.
    QCOMPARE(changed.count(), 5);
    // Only the theme and the language are part of the root object, hence two of the five.
    QCOMPARE(rootSpy.count(), 2);
    QCOMPARE(s->themeMode(), AppThemeMode::light);
    QCOMPARE(s->storageCapBytes(), qint64(7));
    QCOMPARE(s->exploreLayoutFor(QStringLiteral("movies")), ExploreLayout::rows);

    // Loading an empty store keeps the enumeration choices and writes nothing
    // at all: no early value and no default reaches the file.
    waitForOrThrow(s->hydrate(*prefs));
    QCOMPARE(s->themeMode(), AppThemeMode::light);
    QCOMPARE(s->playMethod(), PlayMethod::vlc);
    // An empty key list also covers the migration marker, which stays unwritten until the cap
    // migration is resolved.
    QCOMPARE(prefs->keys(), QStringList());
}

void TestSettingsService::setLanguageWaitsForCallerStep_data() {
    QTest::addColumn<bool>("hydrated");
    QTest::newRow("hydrated") << true;
    QTest::newRow("not hydrated") << false;
}

void TestSettingsService::setLanguageWaitsForCallerStep() {
    QFETCH(bool, hydrated);
    auto prefs = PreferencesStore::inMemory();
    auto s = makeService(QLocale::Persian);
    if (hydrated) waitForOrThrow(s->hydrate(*prefs));
    // The application language is shared with the other tests. Setting it to fa makes the later
    // change to en visible, also in the row without hydration.
    appLanguage().setCode(QStringLiteral("fa"));
    QSignalSpy changed(s.get(), &SettingsService::changed);
    QSignalSpy rootSpy(s.get(), &SettingsService::rootChanged);

    // Calling setLanguage() only yields a task. Until the caller waits for it, the service, the
    // application language, the store and the listeners must see no change.
    auto task = s->setLanguage(QStringLiteral("en"));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(s->languageCode(), QStringLiteral("fa"));
    QCOMPARE(appLanguage().code(), QStringLiteral("fa"));
    QVERIFY(!prefs->contains(kLanguageKey));

    // The task is handed over by move. Finishing it applies the language everywhere, with one
    // signal of each kind.
    waitForOrThrow(std::move(task));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(rootSpy.count(), 1);
    QCOMPARE(s->root().languageCode, QStringLiteral("en"));
    QCOMPARE(appLanguage().code(), QStringLiteral("en"));
    // The language changes in memory in both rows, but it reaches the store only if the service
    // was hydrated from it.
    QCOMPARE(storedValue(*prefs, kLanguageKey), hydrated ? QVariant(QStringLiteral("en")) : QVariant());
}

// Only a stored boolean false opts out. The text "false" and the integer 0 have the wrong type and
// count as no answer, which means true.
void TestSettingsService::readAnalyticsOptIn_data() {
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("expected");
    QTest::newRow("absent") << QVariant() << true;
    QTest::newRow("false") << QVariant(false) << false;
    QTest::newRow("true") << QVariant(true) << true;
    QTest::newRow("text") << QVariant("false") << true;
    QTest::newRow("integer") << i64(0) << true;
}

void TestSettingsService::readAnalyticsOptIn() {
    QFETCH(QVariant, stored);
    QFETCH(bool, expected);
    auto prefs = PreferencesStore::inMemory();
    put(*prefs, QStringLiteral("settings.analytics_opt_in"), stored);
    // The function is static and needs only the store, so the choice can be read without creating
    // or hydrating a service. Its answers for absent and text values must agree with those of
    // hydrate().
    QCOMPARE(SettingsService::readAnalyticsOptIn(*prefs), expected);
}

void TestSettingsService::hydrateRemovesLegacyDownloadRecords() {
    auto prefs = PreferencesStore::inMemory();
    // An old key that hydration removes. The prefetch count shares the "downloads." prefix and
    // must survive, so the removal cannot go by prefix.
    prefs->setString(QStringLiteral("downloads.records"), QStringLiteral("[]"));
    prefs->setInt(QStringLiteral("downloads.prefetch_count"), 4);
    auto s = makeService();
    waitForOrThrow(s->hydrate(*prefs));
    QVERIFY(!prefs->contains(QStringLiteral("downloads.records")));
    QCOMPARE(s->downloadPrefetchCount(), 4);
    // Nothing to remove is not an error.
    waitForOrThrow(DownloadMigration::run(*prefs));
}

void TestSettingsService::unreadableRowFromFileReadsAsUnusable() {
    // The cap row says integer but holds text. Read as 0 it meant no cap at all.
    const QString file = test::tempRoot() + QStringLiteral("/unreadable-cap.sqlite");
    {
        auto prefs = PreferencesStore::open(file);
        // A valid row is written first, so the store creates its own table and type entry. The
        // block then releases the store before the file is opened a second time.
        prefs->setInt(kCapKey, 2 * kGiB);
    }
    {
        // Goes around the store with a plain SQLite connection, because the store's setters would
        // not produce a row whose type and content disagree. The connection has its own name so
        // that it does not replace the default one.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
        db.setDatabaseName(file);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("UPDATE prefs SET value = 'abc' WHERE key = 'settings.storage_cap_bytes'")));
        // If the key or table did not match, the update would succeed without changing a row, and
        // the test would be checking an intact cap.
        QCOMPARE(q.numRowsAffected(), 1);
        db.close();
    }
    // Must come after the block: Qt requires that no QSqlDatabase or QSqlQuery still uses a
    // connection when it is removed.
    QSqlDatabase::removeDatabase(QStringLiteral("raw"));
    auto prefs = PreferencesStore::open(file);
    auto s = makeService();
    waitForOrThrow(s->hydrate(*prefs));
    // Neither 0 nor the 2 GiB written earlier: the broken row gives the default cap.
    QCOMPARE(s->storageCapBytes(), 10 * kGiB);
    // The row exists even though it cannot be read, so the cap counts as stored and the migration
    // is settled.
    QVERIFY(!s->storageCapMigrationPending());
}

void TestSettingsService::qmlSeesTheAppInstance() {
    QQmlEngine engine;
    // The module is looked up among the compiled-in resources, so the test does not depend on an
    // installed copy.
    engine.addImportPath(QStringLiteral(":/"));
    QQmlComponent component(&engine);
    // Value names are lower case, so QML reaches them through their
    // enumeration: SettingsEnums.AppThemeMode.dark.
    component.setData(R"(
        import QtQml
        import Velnoria.Core
        QtObject {
            property bool dark: SettingsService.themeMode === SettingsEnums.AppThemeMode.dark
            property bool rootDark: SettingsService.root.themeMode === SettingsEnums.AppThemeMode.dark
            property var vlc: SettingsEnums.PlayMethod.vlc
            property bool powerSaving: SettingsService.root.powerSaving
        }
    )", QUrl());
    // create() returns null when the text or an import fails, and errorString() then gives the
    // reason. The object is declared after the engine and so is destroyed before it.
    std::unique_ptr<QObject> object(component.create());
    QVERIFY2(object, qPrintable(component.errorString()));
    // Compares the setting with the enumerator inside QML. If either name were undefined there,
    // the strict comparison would not hold.
    QVERIFY(object->property("dark").toBool());
    QVERIFY(object->property("rootDark").toBool());
    // QML hands an enumerator over as a plain int, so the expected value is converted to int as
    // well.
    QCOMPARE(object->property("vlc"), QVariant(int(PlayMethod::vlc)));
    QVERIFY(object->property("powerSaving").toBool());
    // The factory that QML calls for the singleton must return the instance C++ uses. A second one
    // would leave the two sides with different settings.
    QCOMPARE(SettingsService::create(nullptr, nullptr), &demoSettings());
    // C++ ownership keeps a QML engine from deleting the shared instance, which has to outlive any
    // single engine.
    QCOMPARE(QQmlEngine::objectOwnership(&demoSettings()), QQmlEngine::CppOwnership);
}

VEL_TEST_MAIN_CORE(TestSettingsService)
#include "tst_settings_service.moc"
