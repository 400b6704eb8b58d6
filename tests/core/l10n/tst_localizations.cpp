#include "app_localizations.h"
#include "core/format/localized.h"
#include "core/l10n/app_language.h"
#include "core/l10n/l10n_support.h"
#include "l10n_object.h"
#include "support/test_env.h"

#include <QSignalSpy>
#include <QtTest/QtTest>

using namespace vel;

class TestLocalizations : public QObject {
    Q_OBJECT
private slots:
    void pluralAndArgumentTexts_data();
    void pluralAndArgumentTexts();
    void fixedTextsKeepTheirNonJoiners();
    void countryNames_data();
    void countryNames();
    void unsupportedLocaleThrows();
    void fillSubstitutesOnce();
    void languageFollowsAppLanguage();
};

void TestLocalizations::pluralAndArgumentTexts_data() {
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    const auto en = lookupAppLocalizations(QStringLiteral("en"));
    const auto fa = lookupAppLocalizations(QStringLiteral("fa"));
    QTest::newRow("en one track") << "en" << en->detailTrackCount(1) << "1 track";
    QTest::newRow("en zero tracks") << "en" << en->detailTrackCount(0) << "0 tracks";
    QTest::newRow("fa one track") << "fa" << fa->detailTrackCount(1) << QStringLiteral("۱ آهنگ");
    QTest::newRow("en partial failed one") << "en" << en->detailDownloadBatchPartialFailed(1) << "Couldn't start 1 download";
    QTest::newRow("en partial failed many") << "en" << en->detailDownloadBatchPartialFailed(3) << "Couldn't start 3 downloads";
    QTest::newRow("fa partial failed") << "fa" << fa->detailDownloadBatchPartialFailed(1) << QStringLiteral("۱ دانلود شروع نشد");
    // Counts of a thousand and more are compact, not written out.
    QTest::newRow("en compact") << "en" << en->detailEpisodeCount(1500) << "1.5K episodes";
    QTest::newRow("en million") << "en" << en->libraryPlaylistItemCount(2000000) << "2M items";
    QTest::newRow("speed en") << "en" << en->speedMenuValue(1.0) << "1.0x";
    QTest::newRow("speed fa") << "fa" << fa->speedMenuValue(1.0) << "1.0x";
    QTest::newRow("speed 1.25") << "fa" << fa->speedMenuValue(1.25) << "1.25x";
    QTest::newRow("speed 2") << "en" << en->speedMenuValue(2) << "2.0x";
    QTest::newRow("codec en") << "en" << en->playbackErrorFileCodec(QStringLiteral("HEVC")) << "This file uses HEVC.";
    QTest::newRow("codec fa") << "fa" << fa->playbackErrorFileCodec(QStringLiteral("HEVC")) << QStringLiteral("قالب این فایل HEVC است.");
    QTest::newRow("queue title en") << "en"
                                    << en->playerEpisodeQueueTitle(QStringLiteral("Show"), QStringLiteral("1"), QStringLiteral("2"))
                                    << QStringLiteral("Show — S1E2");
    QTest::newRow("queue title fa") << "fa"
                                    << fa->playerEpisodeQueueTitle(QStringLiteral("Show"), QStringLiteral("۱"), QStringLiteral("۲"))
                                    << QStringLiteral("Show — فصل ۱ قسمت ۲");
    // A title that looks like a placeholder is inserted as it is.
    QTest::newRow("braces in args") << "en"
                                    << en->playerEpisodeQueueTitle(QStringLiteral("{season}"), QStringLiteral("1"), QStringLiteral("2"))
                                    << QStringLiteral("{season} — S1E2");
    QTest::newRow("days en") << "en" << en->settingsAutoDeleteWatchedDays(1) << "1 day";
    QTest::newRow("days fa") << "fa" << fa->settingsAutoDeleteWatchedDays(30) << QStringLiteral("۳۰ روز");
    // The formatting helpers follow the texts object they are given.
    QTest::newRow("compact via texts") << "fa" << formatCompactCount(1000, *fa) << QStringLiteral("۱K");
    QTest::newRow("episode code via texts") << "en" << seasonEpisodeCode(1, 2, *en) << "S01 E02";
}

void TestLocalizations::pluralAndArgumentTexts() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(text, expected);
}

void TestLocalizations::fixedTextsKeepTheirNonJoiners() {
    const auto fa = lookupAppLocalizations(QStringLiteral("fa"));
    QVERIFY(fa->playbackGateStreamLimitToast().startsWith(QStringLiteral("در حال حاضر دستگاه\u200cهای زیادی")));
    QCOMPARE(lookupAppLocalizations(QStringLiteral("en"))->playbackErrorStalled(),
             QStringLiteral("Playback stalled — nothing is playing."));
    QCOMPARE(fa->localeName(), QStringLiteral("fa"));
}

void TestLocalizations::countryNames_data() {
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("expected");
    QTest::newRow("IR en") << "en" << "IR" << "Iran";
    QTest::newRow("IR fa") << "fa" << "IR" << QStringLiteral("ایران");
    QTest::newRow("lower case stays") << "fa" << "ir" << "ir";
    QTest::newRow("unknown stays") << "en" << "XX" << "XX";
    QTest::newRow("AZ fa") << "fa" << "AZ" << QStringLiteral("جمهوری آذربایجان");
}

void TestLocalizations::countryNames() {
    QFETCH(QString, lang);
    QFETCH(QString, code);
    QFETCH(QString, expected);
    QCOMPARE(lookupAppLocalizations(lang)->artistCountryName(code), expected);
}

void TestLocalizations::unsupportedLocaleThrows() {
    try {
        lookupAppLocalizations(QStringLiteral("de"));
        QFAIL("no error");
    } catch (const UnsupportedLocaleError &e) {
        QVERIFY(QString::fromUtf8(e.what()).startsWith(
            QStringLiteral("AppLocalizations.delegate failed to load unsupported locale \"de\". This is likely")));
    }
}

void TestLocalizations::fillSubstitutesOnce() {
    QCOMPARE(l10n::fill(u"{a}-{b}-{c}", {{u"a", QStringLiteral("{b}")}, {u"b", QStringLiteral("2")}}),
             QStringLiteral("{b}-2-{c}"));
    QCOMPARE(l10n::fill(u"{unclosed", {{u"unclosed", QStringLiteral("x")}}), QStringLiteral("{unclosed"));
}

void TestLocalizations::languageFollowsAppLanguage() {
    appLanguage().setCode(QStringLiteral("en"));
    L10n &texts = L10n::instance();
    QCOMPARE(texts.localeName(), QStringLiteral("en"));
    QSignalSpy spy(&texts, &L10n::languageChanged);
    appLanguage().setCode(QStringLiteral("fa"));
    QCOMPARE(spy.count(), 1);
    QVERIFY(texts.rightToLeft());
    QCOMPARE(texts.downloadsUnavailableItemLabel(), QStringLiteral("مورد ناموجود"));
    QCOMPARE(currentLocalizations().localeName(), QStringLiteral("fa"));
    // A damaged stored code never breaks a lookup: it reads as English.
    appLanguage().setCode(QStringLiteral("de"));
    QCOMPARE(texts.localeName(), QStringLiteral("en"));
    QCOMPARE(currentLocalizations().localeName(), QStringLiteral("en"));
    QCOMPARE(spy.count(), 2);
}

VEL_TEST_MAIN_CORE(TestLocalizations)
#include "tst_localizations.moc"
