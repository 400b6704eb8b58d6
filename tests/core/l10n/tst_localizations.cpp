/*
 * Checks the English and Persian texts at run time: plurals, digits, text direction, country
 * names, the error for an unknown locale, placeholder filling and the switch of language. The
 * table-driven tests build their texts or codes in a `_data` slot, and the slot of the same name
 * compares each row with the expected wording. One test walks the meta-object of the texts class
 * instead of a table, so a newly added text is covered without a new row. Most tests ask for a
 * language by code and share nothing; the last one changes the app-wide language setting and
 * therefore sets its own starting point.
 */
#include "app_localizations.h"
#include "core/format/localized.h"
#include "core/l10n/app_language.h"
#include "core/l10n/l10n_support.h"
#include "l10n_object.h"
#include "support/plain_text.h"
#include "support/test_env.h"

#include <QMetaMethod>
#include <QSignalSpy>
#include <QtTest/QtTest>

using namespace vel;

// Qt Test runs the private slots as tests and calls a slot named with the suffix `_data` first to
// fill the table of its partner. The two names must stay matched, or the test runs without its
// rows.
class TestLocalizations : public QObject {
    Q_OBJECT
private slots:
    void pluralAndArgumentTexts_data();
    void pluralAndArgumentTexts();
    void fixedTextsKeepTheirNonJoiners();
    void titleFirstFormsReadInTheLanguage_data();
    void titleFirstFormsReadInTheLanguage();
    void everyTextReadsInItsLanguage();
    void countryNames_data();
    void countryNames();
    void unsupportedLocaleThrows();
    void fillSubstitutesOnce();
    void languageFollowsAppLanguage();
};

// The texts are made while the table is built, so each row already holds a finished string and the
// test body only has to compare two strings.
void TestLocalizations::pluralAndArgumentTexts_data() {
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    const auto en = lookupAppLocalizations(QStringLiteral("en"));
    const auto fa = lookupAppLocalizations(QStringLiteral("fa"));
    QTest::newRow("en one track") << "en" << en->detailTrackCount(1) << "1 track";
    // Zero takes the plural form in English, unlike one in the row above.
    QTest::newRow("en zero tracks") << "en" << en->detailTrackCount(0) << "0 tracks";
    // Persian counts are written with Persian digits, so the expected text holds ۱ and not 1.
    QTest::newRow("fa one track") << "fa" << fa->detailTrackCount(1) << QStringLiteral("۱ آهنگ");
    QTest::newRow("en partial failed one") << "en" << en->detailDownloadBatchPartialFailed(1) << "Couldn't start 1 download";
    QTest::newRow("en partial failed many") << "en" << en->detailDownloadBatchPartialFailed(3) << "Couldn't start 3 downloads";
    QTest::newRow("fa partial failed") << "fa" << fa->detailDownloadBatchPartialFailed(1) << QStringLiteral("۱ دانلود شروع نشد");
    // Counts of a thousand and more are compact, not written out.
    QTest::newRow("en compact") << "en" << en->detailEpisodeCount(1500) << "1.5K episodes";
    QTest::newRow("en million") << "en" << en->libraryPlaylistItemCount(2000000) << "2M items";
    // Speeds keep at least one decimal (1.0 and not 1) and a second one where it is needed, as in
    // 1.25. They use Latin digits in Persian too.
    QTest::newRow("speed en") << "en" << en->speedMenuValue(1.0) << "1.0x";
    QTest::newRow("speed fa") << "fa" << fa->speedMenuValue(1.0) << "1.0x";
    QTest::newRow("speed 1.25") << "fa" << fa->speedMenuValue(1.25) << "1.25x";
    QTest::newRow("speed 2") << "en" << en->speedMenuValue(2) << "2.0x";
    // U+2068 opens a first-strong isolate and U+2069 closes it. The inserted value gets its own
    // direction inside the pair and cannot reorder the words around it.
    QTest::newRow("codec en") << "en" << en->playbackErrorFileCodec(QStringLiteral("HEVC")) << QStringLiteral("This file uses \u2068HEVC\u2069.");
    QTest::newRow("codec fa") << "fa" << fa->playbackErrorFileCodec(QStringLiteral("HEVC")) << QStringLiteral("قالب این فایل \u2068HEVC\u2069 است.");
    // Season and episode go in as ready strings, so the caller chooses the digits: the Persian row
    // below passes ۱ and ۲ itself.
    QTest::newRow("queue title en") << "en"
                                    << en->playerEpisodeQueueTitle(QStringLiteral("Show"), QStringLiteral("1"), QStringLiteral("2"))
                                    << QStringLiteral("\u2068Show\u2069 — S\u20681\u2069E\u20682\u2069");
    QTest::newRow("queue title fa") << "fa"
                                    << fa->playerEpisodeQueueTitle(QStringLiteral("Show"), QStringLiteral("۱"), QStringLiteral("۲"))
                                    << QStringLiteral("\u2068Show\u2069 — فصل \u2068۱\u2069 قسمت \u2068۲\u2069");
    // A title that looks like a placeholder is inserted as it is.
    QTest::newRow("braces in args") << "en"
                                    << en->playerEpisodeQueueTitle(QStringLiteral("{season}"), QStringLiteral("1"), QStringLiteral("2"))
                                    << QStringLiteral("\u2068{season}\u2069 — S\u20681\u2069E\u20682\u2069");
    QTest::newRow("days en") << "en" << en->settingsAutoDeleteWatchedDays(1) << "1 day";
    QTest::newRow("days fa") << "fa" << fa->settingsAutoDeleteWatchedDays(30) << QStringLiteral("۳۰ روز");
    // The formatting helpers follow the texts object they are given.
    QTest::newRow("compact via texts") << "fa" << formatCompactCount(1000, *fa) << QStringLiteral("۱K");
    // This code pads both numbers to two digits, S01 E02, while the queue title above inserts its
    // arguments unpadded.
    QTest::newRow("episode code via texts") << "en" << seasonEpisodeCode(1, 2, *en) << "S01 E02";
}

void TestLocalizations::pluralAndArgumentTexts() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(text, expected);
}

// Persian spelling needs the zero-width non-joiner (U+200C) between some letters. It is invisible
// in an editor, so the expected text writes it as an escape; a text that lost it would look almost
// the same but fail here.
void TestLocalizations::fixedTextsKeepTheirNonJoiners() {
    const auto fa = lookupAppLocalizations(QStringLiteral("fa"));
    QVERIFY(fa->playbackGateStreamLimitToast().startsWith(QStringLiteral("در حال حاضر دستگاه\u200cهای زیادی")));
    QCOMPARE(lookupAppLocalizations(QStringLiteral("en"))->playbackErrorStalled(),
             QStringLiteral("Playback stalled — nothing is playing."));
    QCOMPARE(fa->localeName(), QStringLiteral("fa"));
}

// Persian sentences that start with a title: the title goes inside an isolate,
// so the first Persian letter, not the title, gives the sentence its
// direction (the question mark ends up to the left of a Latin title);
// English reads the same words as before, left to right.
void TestLocalizations::titleFirstFormsReadInTheLanguage_data() {
    // The first two columns hold the texts as the app gets them, with their direction marks; the
    // other two hold the bare words a reader sees.
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("persian");
    QTest::addColumn<QString>("englishWords");
    QTest::addColumn<QString>("persianWords");
    // The two language classes are used directly here, without the lookup by code.
    AppLocalizationsEn en;
    AppLocalizationsFa fa;
    const QString g = QStringLiteral("Gamma");
    QTest::newRow("playlist delete") << en.libraryDeleteTitle(g) << fa.libraryDeleteTitle(g) << "Delete Gamma?"
                                     << QStringLiteral("Gamma حذف شود؟");
    QTest::newRow("playlist item remove") << en.libraryRemoveTitle(g) << fa.libraryRemoveTitle(g) << "Remove Gamma?"
                                          << QStringLiteral("Gamma حذف شود؟");
    QTest::newRow("download delete") << en.downloadsConfirmDeleteTitle(g) << fa.downloadsConfirmDeleteTitle(g)
                                     << "Delete Gamma?" << QStringLiteral("Gamma حذف شود؟");
    QTest::newRow("open profile") << en.homeOpenProfile(g) << fa.homeOpenProfile(g) << "Gamma, open profile"
                                  << QStringLiteral("Gamma، باز کردن پروفایل");
    QTest::newRow("account card") << en.accountCardOpenProfile(g) << fa.accountCardOpenProfile(g)
                                  << "Gamma, open profile" << QStringLiteral("Gamma، باز کردن پروفایل");
    // The seconds are passed as text, so each language gets them in its own digits.
    QTest::newRow("countdown") << en.playerOverlayCountdownAnnouncement(g, QStringLiteral("5"))
                               << fa.playerOverlayCountdownAnnouncement(g, QStringLiteral("۵"))
                               << "Gamma plays in 5 seconds. Choose Cancel to stay."
                               << QStringLiteral("Gamma تا ۵ ثانیه دیگر پخش می\u200cشود. برای ماندن، «لغو» را بزنید.");
    QTest::newRow("queue title") << en.playerEpisodeQueueTitle(g, QStringLiteral("1"), QStringLiteral("2"))
                                 << fa.playerEpisodeQueueTitle(g, QStringLiteral("۱"), QStringLiteral("۲"))
                                 << QStringLiteral("Gamma — S1E2") << QStringLiteral("Gamma — فصل ۱ قسمت ۲");
    // No Persian letter at all outside the arguments: a right-to-left mark
    // in front gives the direction.
    QTest::newRow("chip count") << en.detailChipCount(g, QStringLiteral("3")) << fa.detailChipCount(g, QStringLiteral("۳"))
                                << "Gamma (3)" << QStringLiteral("Gamma (۳)");
    // The Persian comma is a separator without a strong direction, so this row depends on the
    // leading mark just as the one above does.
    QTest::newRow("row label") << en.libraryRowLabel(g, QStringLiteral("Beta")) << fa.libraryRowLabel(g, QStringLiteral("Beta"))
                               << "Gamma, Beta" << QStringLiteral("Gamma، Beta");
    // The codec name and the depth are both arguments; the direction of the Persian text comes
    // from its last word, which stands outside them.
    QTest::newRow("codec depth") << en.videoCodecBitDepthLabel(QStringLiteral("HEVC"), QStringLiteral("10"))
                                 << fa.videoCodecBitDepthLabel(QStringLiteral("HEVC"), QStringLiteral("۱۰"))
                                 << "HEVC 10-bit" << QStringLiteral("HEVC ۱۰ بیتی");
    // The title comes last here, and the time that opens the text is an argument too, so the fixed
    // Persian words in the middle set the direction.
    QTest::newRow("time left") << en.detailLeftLabel(QStringLiteral("20 min"), g)
                               << fa.detailLeftLabel(QStringLiteral("۲۰ دقیقه"), g) << "20 min left · Gamma"
                               << QStringLiteral("۲۰ دقیقه باقی\u200cمانده · Gamma");
}

void TestLocalizations::titleFirstFormsReadInTheLanguage() {
    QFETCH(QString, english);
    QFETCH(QString, persian);
    QFETCH(QString, englishWords);
    QFETCH(QString, persianWords);
    // Comparing the plain form checks the wording apart from the invisible marks, which get their
    // own checks below.
    QCOMPARE(test::plainText(english), englishWords);
    QCOMPARE(test::plainText(persian), persianWords);
    // QString::isRightToLeft looks for the first strongly directed character and skips what is
    // inside an isolate. A Latin title at the front of a Persian text therefore does not count,
    // but it would if the isolate were lost.
    QVERIFY2(!english.isRightToLeft(), qPrintable(english));
    QVERIFY2(persian.isRightToLeft(), qPrintable(persian));
    // The codec row carries no title, so there is no isolated Gamma to look for.
    if (englishWords.contains(QStringLiteral("Gamma"))) {
        QVERIFY(english.contains(QStringLiteral("\u2068Gamma\u2069")));
        QVERIFY(persian.contains(QStringLiteral("\u2068Gamma\u2069")));
    }
}

// Every text with arguments, filled with values in the other script (a
// Latin title starting with a digit in Persian, a Persian one in English),
// reads in its language's direction, and each value sits whole in one
// isolate of its own direction.
void TestLocalizations::everyTextReadsInItsLanguage() {
    // Not sentences: a country's name and a speed are shown as they are.
    const QSet<QByteArray> notSentences{"artistCountryName", "speedMenuValue"};
    // Leaves the app (a shared message): nothing added.
    const QSet<QByteArray> plain{"releasesShareText"};
    // A digit has no strong direction and the exclamation mark is neutral, so both could drift to
    // the wrong side of the value if it were not isolated.
    const QString latin = QStringLiteral("2 Fast!");
    const QString persian = QStringLiteral("گامای ۲!");
    L10nTexts english(lookupAppLocalizations(QStringLiteral("en")));
    L10nTexts farsi(lookupAppLocalizations(QStringLiteral("fa")));
    // Both objects have the same class, so one meta-object serves for the two languages.
    const QMetaObject *meta = english.metaObject();
    int checked = 0;
    // Starting at methodOffset leaves out what is inherited from QObject, such as deleteLater.
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        // Signals and slots have other method types and are passed over; invokable methods remain.
        if (method.methodType() != QMetaMethod::Method || notSentences.contains(method.name())) continue;
        // The argument array below has three places, so a text with more parameters must stop the
        // test here before the loop writes past its end.
        QVERIFY2(method.parameterCount() <= 3, method.methodSignature().constData());
        for (L10nTexts *texts : {&english, &farsi}) {
            const bool rtl = texts == &farsi;
            const QString value = rtl ? latin : persian;
            qint64 count = 3;
            double number = 1.5;
            // A default-made argument is empty and stands for "not given", so passing all three
            // places works for methods with fewer parameters.
            QGenericArgument args[3];
            bool hasString = false;
            for (int p = 0; p < method.parameterCount(); ++p) {
                const int type = method.parameterType(p);
                if (type == QMetaType::QString) {
                    // The argument keeps a pointer, not a copy. The value lives until the end of
                    // this pass, and the direct call below finishes before that.
                    args[p] = QGenericArgument("QString", &value);
                    hasString = true;
                } else if (type == QMetaType::LongLong) {
                    args[p] = QGenericArgument("qint64", &count);
                } else {
                    // A parameter of another type fails here, so adding one to the texts means
                    // adding a branch with a sample value.
                    QCOMPARE(type, int(QMetaType::Double));
                    args[p] = QGenericArgument("double", &number);
                }
            }
            QString out;
            QVERIFY2(method.invoke(texts, Qt::DirectConnection, Q_RETURN_ARG(QString, out), args[0], args[1], args[2]),
                     method.methodSignature().constData());
            // The message names the method and the language, since one loop covers them all and
            // the position in the source would not tell them apart.
            const QByteArray where = method.name() + (rtl ? " fa: " : " en: ") + out.toUtf8();
            QVERIFY2(out.isRightToLeft() == rtl, where.constData());
            // The whole value must sit between the marks; an isolate around part of it, or around
            // the value plus other words, does not match.
            if (hasString && !plain.contains(method.name()))
                QVERIFY2(out.contains(QChar(0x2068) + value + QChar(0x2069)), where.constData());
            // The shared message must equal its own plain form, which means it carries no
            // direction marks. Its overall direction has still been checked above.
            if (plain.contains(method.name())) QVERIFY2(out == test::plainText(out), where.constData());
            ++checked;
        }
    }
    // Guards against passing because nothing was found to check. Each method counts twice, once
    // per language, so the limit needs at least 76 methods.
    QVERIFY2(checked > 150, qPrintable(QString::number(checked)));
}

// Codes are matched exactly as given. One that is not known, and that includes a lower-case "ir",
// comes back unchanged instead of failing.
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
    // QFAIL leaves the function, so reaching it means the lookup returned normally for a locale it
    // must refuse.
    try {
        lookupAppLocalizations(QStringLiteral("de"));
        QFAIL("no error");
    } catch (const UnsupportedLocaleError &e) {
        QVERIFY(QString::fromUtf8(e.what()).startsWith(
            QStringLiteral("AppLocalizations.delegate failed to load unsupported locale \"de\". This is likely")));
    }
}

void TestLocalizations::fillSubstitutesOnce() {
    // Inserted values are not scanned again: a becomes the text {b} and stays so, where a second
    // pass would give 2-2-{c}. A name without a value, {c}, is left as written.
    QCOMPARE(l10n::fill(u"{a}-{b}-{c}", {{u"a", QStringLiteral("{b}")}, {u"b", QStringLiteral("2")}}),
             QStringLiteral("{b}-2-{c}"));
    // Without a closing brace there is no placeholder, even though the name matches a given value.
    QCOMPARE(l10n::fill(u"{unclosed", {{u"unclosed", QStringLiteral("x")}}), QStringLiteral("{unclosed"));
}

void TestLocalizations::languageFollowsAppLanguage() {
    // The setting is shared by the whole process, so English is set first, before the spy exists.
    // The change to Persian is then a real change and counts as exactly one signal.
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
    // The damaged code took the texts from Persian back to English, which is a change of language
    // and so the second signal.
    QCOMPARE(spy.count(), 2);
}

// The class with Q_OBJECT is defined in this source file and not in a header, so its generated moc
// code is included by hand below.
VEL_TEST_MAIN_CORE(TestLocalizations)
#include "tst_localizations.moc"
