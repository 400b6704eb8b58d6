/*
 * Checks the tables that turn advisories, genres, quality codes and language codes into text for
 * display. Each table slot lists inputs with their expected results, and its partner slot runs
 * once per row. Lookups forgive letter case and outer spaces, while text with no entry comes back
 * as it was sent, except that quality codes are upper-cased.
 */
#include "core/format/copy_tables.h"
#include "support/test_env.h"

#include <QtTest/QtTest>

using namespace vel;
using namespace Qt::StringLiterals;

namespace {
// Interface languages, given as the first argument to the localized functions; qualityLabel takes
// none.
const QString en = QStringLiteral("en");
const QString fa = QStringLiteral("fa");
} // namespace

class TestCopyTables : public QObject {
    Q_OBJECT
private slots:
    void advisory_data();
    void advisory();
    void advisoriesKeepOrder();
    void genre_data();
    void genre();
    void qualityLabel_data();
    void qualityLabel();
    void languageName_data();
    void languageName();
};

void TestCopyTables::advisory_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("persian");
    QTest::newRow("violence") << "violence" << "Violence" << u"خشونت"_s;
    QTest::newRow("language") << "Language" << "Language" << u"الفاظ نامناسب"_s;
    // The key is trimmed, lower-cased and its hyphen read as a space, so " Drug-Use " finds the
    // same entry as "drug use".
    QTest::newRow("padded hyphenated") << " Drug-Use " << "Drug use" << u"مصرف مواد مخدر"_s;
    QTest::newRow("space") << "drug use" << "Drug use" << u"مصرف مواد مخدر"_s;
    QTest::newRow("mixed run is one separator") << "DRUG \t- USE" << "Drug use" << u"مصرف مواد مخدر"_s;
    QTest::newRow("fear") << "fear" << "Frightening scenes" << u"صحنه\u200Cهای ترسناک"_s;
    QTest::newRow("nudity") << "NUDITY" << "Nudity" << u"برهنگی"_s;
    QTest::newRow("flashing lights") << "Flashing-Lights" << "Flashing lights" << u"نورهای چشمک\u200Cزن"_s;
    // Underscores in a row are not folded into one separator as the mixed run above is, so the
    // lookup misses and the text returns unchanged.
    QTest::newRow("two underscores") << "drug__use" << "drug__use" << "drug__use";
    // Trimming serves the lookup only; the fallback is the original text with its spaces.
    QTest::newRow("unknown kept as sent") << " Gore " << " Gore " << " Gore ";
}

void TestCopyTables::advisory() {
    QFETCH(QString, text);
    QFETCH(QString, english);
    QFETCH(QString, persian);
    QCOMPARE(localizedAdvisory(en, text), english);
    QCOMPARE(localizedAdvisory(fa, text), persian);
    // Only Persian has its own labels.
    QCOMPARE(localizedAdvisory(QStringLiteral("de"), text), english);
}

void TestCopyTables::advisoriesKeepOrder() {
    const QStringList in{QStringLiteral("nudity"), QStringLiteral("gore"), QStringLiteral("violence")};
    // "gore" has no entry yet keeps its place in the middle: nothing is dropped or sorted.
    QCOMPARE(localizedAdvisories(en, in), (QStringList{"Nudity", "gore", "Violence"}));
    QCOMPARE(localizedAdvisories(fa, in), (QStringList{u"برهنگی"_s, "gore", u"خشونت"_s}));
    QCOMPARE(localizedAdvisories(fa, {}), QStringList());
}

void TestCopyTables::genre_data() {
    // The language is a column here because English bypasses the table, so the two languages need
    // different inputs.
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    const QString sciFi = u"علمی\u200Cتخیلی"_s;
    QTest::newRow("Science Fiction") << fa << "Science Fiction" << sciFi;
    QTest::newRow("sci-fi") << fa << "sci-fi" << sciFi;
    QTest::newRow("Sci_Fi") << fa << "Sci_Fi" << sciFi;
    // Spaces around a slash join with it into one separator, so this matches "sci-fi".
    QTest::newRow("slash and spaces") << fa << " SCI / FI " << sciFi;
    // The whole text is looked up, never its parts: "Rock" has an entry, but it is not picked out
    // of this longer name.
    QTest::newRow("Rock & Roll has no entry") << fa << "Rock & Roll" << "Rock & Roll";
    QTest::newRow("unknown kept untrimmed") << fa << " Polka " << " Polka ";
    QTest::newRow("rock") << fa << "Rock" << u"راک"_s;
    QTest::newRow("two words") << fa << "Dark Comedy" << u"کمدی سیاه"_s;
    QTest::newRow("combined genres have no entry") << fa << "Action & Adventure" << "Action & Adventure";
    QTest::newRow("biography") << fa << "Biography" << u"زندگی\u200Cنامه"_s;
    QTest::newRow("thriller") << fa << "Thriller" << u"هیجان\u200Cانگیز"_s;
    QTest::newRow("psychological thriller") << fa << "Psychological Thriller"
                                            << u"هیجان\u200Cانگیز روان\u200Cشناختی"_s;
    QTest::newRow("reality tv") << fa << "Reality-TV" << u"واقع\u200Cنما"_s;
    QTest::newRow("talk show") << fa << "Talk Show" << u"گفت\u200Cوگومحور"_s;
    QTest::newRow("vampire") << fa << "vampire" << u"خون\u200Cآشام"_s;
    QTest::newRow("synthwave") << fa << "Synthwave" << u"سینت\u200Cویو"_s;
    QTest::newRow("post-apocalyptic") << fa << "Post-Apocalyptic" << u"پسا\u200Cآخرالزمانی"_s;
    QTest::newRow("supernatural") << fa << "Supernatural" << u"ماوراءطبیعی"_s;
    // In English even a variant spelling is left alone, with no tidying to "Science Fiction".
    QTest::newRow("en as sent") << en << "scifi" << "scifi";
    QTest::newRow("en untouched") << en << " Science Fiction " << " Science Fiction ";
}

void TestCopyTables::genre() {
    QFETCH(QString, language);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(localizedGenre(language, text), expected);
}

void TestCopyTables::qualityLabel_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("expected");
    QTest::newRow("sd") << "sd" << "SD - 480p";
    QTest::newRow("HD") << "HD" << "HD - 720p";
    QTest::newRow("padded fhd") << " fhd " << "FHD - 1080p";
    // This code gets no resolution after it, only capitals.
    QTest::newRow("4k upper-cased") << "4k" << "4K";
    // Upper-casing applies to the text as sent, so the outer spaces survive, while the known " fhd
    // " above loses them.
    QTest::newRow("unknown keeps spaces") << " uhd " << " UHD ";
    QTest::newRow("empty") << "" << "";
}

void TestCopyTables::qualityLabel() {
    QFETCH(QString, code);
    QFETCH(QString, expected);
    // The vel:: is needed: inside the class the plain name finds the test slot, which takes no
    // arguments.
    QCOMPARE(vel::qualityLabel(code), expected);
}

// A subtitle track's language, as the service sends it, named in the
// interface language; what is no code stays as sent.
void TestCopyTables::languageName_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("persian");
    QTest::newRow("en") << "en" << "English" << u"انگلیسی"_s;
    QTest::newRow("fa") << "fa" << "Persian" << u"فارسی"_s;
    // Trimming, ignoring case and dropping the region reduce " FA-ir " to "fa".
    QTest::newRow("region and case") << " FA-ir " << "Persian" << u"فارسی"_s;
    QTest::newRow("underscore region") << "en_US" << "English" << u"انگلیسی"_s;
    QTest::newRow("three letters") << "ara" << "Arabic" << u"عربی"_s;
    // With no Persian name the English one is used, not the bare code, so a reader sees "Swedish"
    // rather than "sv".
    QTest::newRow("no Persian name here") << "sv" << "Swedish" << "Swedish";
    QTest::newRow("a name stays") << "English (SDH)" << "English (SDH)" << "English (SDH)";
    // Shaped like a code but naming no language, so it falls through unchanged in both languages.
    QTest::newRow("unknown code stays") << "xx" << "xx" << "xx";
    QTest::newRow("empty") << "" << "" << "";
}

void TestCopyTables::languageName() {
    QFETCH(QString, text);
    QFETCH(QString, english);
    QFETCH(QString, persian);
    // Each row is checked in both interface languages, so a fallback has to hold for the two
    // alike.
    QCOMPARE(localizedLanguageName(en, text), english);
    QCOMPARE(localizedLanguageName(fa, text), persian);
}

// Nothing here opens a window or handles input, unlike the focus tests.
VEL_TEST_MAIN_CORE(TestCopyTables)
#include "tst_copy_tables.moc"
