// The texts of the detail pages: durations, track titles, artist facts and
// episode titles, in both languages.

#include "app_localizations.h"
#include "core/build_config.h"
#include "features/details/controllers/detail_formatters.h"
#include "features/details/movie/movie_detail_screen_state.h"
#include "support/plain_text.h"

#include <QtTest/QtTest>

using namespace vel;
using namespace std::chrono_literals;

// Both languages are members, so any slot can format the same input with either. A slot whose name
// ends in _data only fills a table; Qt Test then runs the slot of the same name once for each row.
class TestDetailFormatters : public QObject {
    Q_OBJECT

    AppLocalizationsEn en;
    AppLocalizationsFa fa;

private slots:
    // Tracks use clock form, and hours appear only when there are some: 3725 s is 1 h, 2 min and 5
    // s, so "1:02:05", with every part but the first padded to two digits. Videos use words and
    // drop a zero part, so 120 min has no minutes. Persian changes the digits as well as the
    // words.
    void durations() {
        QCOMPARE(formatTrackDuration(61s, en), QStringLiteral("1:01"));
        QCOMPARE(formatTrackDuration(3725s, en), QStringLiteral("1:02:05"));
        QCOMPARE(formatTrackDuration(61s, fa), QStringLiteral("۱:۰۱"));
        QCOMPARE(formatVideoDuration(45min, en), QStringLiteral("45 min"));
        QCOMPARE(formatVideoDuration(120min, en), QStringLiteral("2 hr"));
        QCOMPARE(formatVideoDuration(135min, en), QStringLiteral("2 hr 15 min"));
        QCOMPARE(formatVideoDuration(45min, fa), QStringLiteral("۴۵ دقیقه"));
    }

    // The artist's name is cut from the front of a title only when a dash follows it, compared
    // without regard to case. A title that is just the name stays, since nothing would be left,
    // and "Artistry" stays because the name merely begins a longer word.
    void trackTitles_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("artist");
        QTest::addColumn<QString>("shown");
        QTest::newRow("dash") << "Artist - Song" << "artist" << "Song";
        QTest::newRow("only the name") << "Artist" << "Artist" << "Artist";
        QTest::newRow("longer word") << "Artistry" << "Artist" << "Artistry";
        QTest::newRow("em dash") << "  Nova — Glow" << "Nova" << "Glow";
        QTest::newRow("no artist") << "Nova - Glow" << "" << "Nova - Glow";
    }
    void trackTitles() {
        QFETCH(QString, title);
        QFETCH(QString, artist);
        QFETCH(QString, shown);
        // A table cell cannot hold an absent artist, so the empty string is turned into nullopt
        // here.
        QCOMPARE(displayTrackTitle(title, artist.isEmpty() ? std::nullopt : std::optional(artist)), shown);
    }

    void artistFacts() {
        // Surrounding spaces go and each word gets a capital, also after a hyphen or slash.
        // Letters that are already capitals are kept, so "EDM" does not become "Edm".
        QCOMPARE(formatArtistGenre(QStringLiteral("  hip-hop / rap ")), QStringLiteral("Hip-Hop / Rap"));
        QCOMPARE(formatArtistGenre(QStringLiteral("EDM")), QStringLiteral("EDM"));
        QCOMPARE(formatArtistGenre(QStringLiteral("   ")), QString());
        ArtistFacts band;
        band.kind = ArtistKind::Group;
        // A full date is reduced to its year. With only a start the text is open-ended, with both
        // ends it is a range, and a person with only a death year gets the short form. Facts
        // without any date give no text at all.
        band.formed = QStringLiteral("1999-01-01");
        QCOMPARE(*formatArtistSpan(band, en), QStringLiteral("Since 1999"));
        band.disbanded = QStringLiteral("2010");
        QCOMPARE(*formatArtistSpan(band, fa), QStringLiteral("۱۹۹۹–۲۰۱۰"));
        ArtistFacts person;
        person.died = QStringLiteral("2001");
        QCOMPARE(*formatArtistSpan(person, en), QStringLiteral("d. 2001"));
        QVERIFY(!formatArtistSpan(ArtistFacts(), en));
        // The first text is the Persian one, the second the English one. A blank text counts as
        // missing, so the Persian interface falls back to English here.
        QCOMPARE(selectArtistBio(QStringLiteral("  "), QStringLiteral("English"), QStringLiteral("fa")),
                 QStringLiteral("English"));
        QCOMPARE(selectArtistBio(QStringLiteral("Farsi"), QStringLiteral("English"), QStringLiteral("en")),
                 QStringLiteral("English"));
    }

    // A title that only repeats season and episode codes says nothing to the reader, so the
    // numbered name replaces it; a real title is kept behind the number. The code needs two digits
    // in each part, which is why "S1E3" is not taken as generated.
    void episodeTitles() {
        QCOMPARE(episodeDisplayTitle(1, QStringLiteral("Pilot"), en), QStringLiteral("E1 — Pilot"));
        QCOMPARE(episodeDisplayTitle(1, QStringLiteral("Pilot"), fa), QStringLiteral("قسمت ۱ — Pilot"));
        QCOMPARE(episodeDisplayTitle(3, QStringLiteral("s01e03 1080p"), en), QStringLiteral("Episode 3"));
        QVERIFY(isAutoEpisodeTitle(QStringLiteral(" S01E03 ")));
        QVERIFY(!isAutoEpisodeTitle(QStringLiteral("S1E3")));
    }

    // An episode tile's title line, its name and what a screen reader says,
    // and the resume banner's title, in both languages.
    void episodeTexts_data() {
        QTest::addColumn<bool>("persian");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<QString>("titleLine");
        QTest::addColumn<QString>("label");
        QTest::newRow("real title") << false << 1 << "Pilot" << 45 << "E1 — Pilot" << "Episode 1, Pilot, 45 min";
        QTest::newRow("real title fa") << true << 1 << "Pilot" << 45 << "قسمت ۱ — Pilot" << "قسمت ۱، Pilot، ۴۵ دقیقه";
        // The label is made of the name, the title and the duration. A generated title is itself
        // replaced by the name, so "Episode 5" is expected twice. 62 minutes reads as 1 hr 2 min.
        QTest::newRow("generated with quality") << false << 5 << "S02E05 720p" << 62 << "Episode 5"
                                                << "Episode 5, Episode 5, 1 hr 2 min";
        QTest::newRow("generated fa") << true << 5 << "S02E05 720p" << 60 << "قسمت ۵" << "قسمت ۵، قسمت ۵، ۱ ساعت";
        // Padding and letter case do not keep a code from being recognised, nor does the quality
        // text after it.
        QTest::newRow("lower case, padded") << false << 3 << "  s01e03 1080p " << 40 << "Episode 3"
                                            << "Episode 3, Episode 3, 40 min";
        // Zero minutes stands for an unknown duration. The label then is exactly the title line,
        // not the longer form with its last part left out.
        QTest::newRow("no duration: the title line") << false << 2 << "Homecoming" << 0 << "E2 — Homecoming"
                                                     << "E2 — Homecoming";
        QTest::newRow("no duration fa") << true << 12 << "S01E12" << 0 << "قسمت ۱۲" << "قسمت ۱۲";
        QTest::newRow("too few digits is a title") << false << 3 << "S1E3" << 0 << "E3 — S1E3" << "E3 — S1E3";
    }
    void episodeTexts() {
        QFETCH(bool, persian);
        QFETCH(int, number);
        QFETCH(QString, title);
        QFETCH(int, minutes);
        QFETCH(QString, titleLine);
        QFETCH(QString, label);
        // The two localizations are different classes, so the conditional needs one side cast to
        // their common base before it can bind a reference to either.
        const AppLocalizations &t = persian ? static_cast<const AppLocalizations &>(fa) : en;
        QCOMPARE(episodeDisplayTitle(number, title, t), titleLine);
        QCOMPARE(episodeSemanticLabel(number, title, std::chrono::minutes(minutes), t), label);
    }

    void seriesLines() {
        QCOMPARE(test::plainText(seriesEpisodeCaption(QStringLiteral("Show"), 2, en)), QStringLiteral("Show · Season 2"));
        // The title in a first-strong isolate, each part in a right-to-left
        // one, after a mark that gives the line the interface's direction.
        QCOMPARE(seriesEpisodeCaption(QStringLiteral("Show"), 12, fa),
                 QStringLiteral("\u200F\u2067\u2068Show\u2069\u2069 · \u2067فصل ۱۲\u2069"));
        QCOMPARE(seriesResumeTitle(2, 3, QStringLiteral("Pilot"), en), QStringLiteral("S2 E3 — Pilot"));
        QCOMPARE(seriesResumeTitle(2, 13, QStringLiteral("Pilot"), fa), QStringLiteral("فصل ۲ قسمت ۱۳ — Pilot"));
        // The first flag decides whether anything can be played at all; the second, whether there
        // is a position to resume. Without the first the second has no effect, so false with true
        // still gives "Coming soon".
        QCOMPARE(seriesPlayLabel(true, true, en), QStringLiteral("Resume"));
        QCOMPARE(seriesPlayLabel(true, false, en), QStringLiteral("Play from start"));
        QCOMPARE(seriesPlayLabel(false, true, en), QStringLiteral("Coming soon"));
        QCOMPARE(seriesPlayLabel(true, true, fa), QStringLiteral("ادامه"));
        QCOMPARE(seriesPlayLabel(true, false, fa), QStringLiteral("پخش از ابتدا"));
        QCOMPARE(seriesPlayLabel(false, false, fa), QStringLiteral("به‌زودی"));
    }

    void genreLabelsShortenAtGraphemes() {
        // Ten units a character, the ellipsis included.
        const auto width = [](const QString &text) { return 10.0 * text.size(); };
        QCOMPARE(fitArtistGenreLabel(QStringLiteral("Jazz"), 40, width), QStringLiteral("Jazz"));
        // The full text needs 70 units and 40 are available. The ellipsis takes 10, which leaves
        // room for three characters: "Hip…" fills the width exactly, so a text as wide as the
        // limit still fits.
        QCOMPARE(fitArtistGenreLabel(QStringLiteral("Hip Hop"), 40, width), QStringLiteral("Hip…"));
        // Even one letter with the ellipsis needs 20 units, more than the 15 given, so the
        // ellipsis stands alone.
        QCOMPARE(fitArtistGenreLabel(QStringLiteral("Electronic"), 15, width), QStringLiteral("…"));
        // An unbounded width must return the text whole, without any arithmetic on infinity
        // spoiling the result.
        QCOMPARE(fitArtistGenreLabel(QStringLiteral("Electronic"), std::numeric_limits<double>::infinity(), width),
                 QStringLiteral("Electronic"));
        // "e" with a combining acute is one character: never split.
        const QString marked = QStringLiteral("Ce\u0301ltic");
        // Of the 40 units the ellipsis takes 10, leaving three UTF-16 units: C, e and the accent.
        // Either the marked letter is kept complete or it is dropped whole; a cut between the e
        // and its accent would match neither condition below.
        const QString cut = fitArtistGenreLabel(marked, 40, width);
        QVERIFY(cut == QStringLiteral("C…") || cut.startsWith(QStringLiteral("Ce\u0301")));
    }

    // The share link keeps only the path of whatever text a view hands it.
    void shareLinks_data() {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("path");
        QTest::newRow("detail path") << "/movie/5" << "/movie/5";
        QTest::newRow("no leading slash") << "movie/5" << "/movie/5";
        QTest::newRow("query and fragment dropped") << "/movie/5?t=30#top" << "/movie/5";
        // Scheme, host and query all go, so a link can only ever point at the app's own origin.
        QTest::newRow("another host") << "https://elsewhere.example/artist/a1?x=1" << "/artist/a1";
        QTest::newRow("host without scheme") << "//elsewhere.example/series/s1" << "/series/s1";
        // The encoded slash belongs to the id. Decoding it would split the id into two path
        // segments and lead to another page.
        QTest::newRow("encoded id kept") << "/track/a%2Fb" << "/track/a%2Fb";
        QTest::newRow("space encoded") << "/album/a b" << "/album/a%20b";
        // With no path left the link is the root of the site, never the bare origin.
        QTest::newRow("empty") << "" << "/";
        QTest::newRow("only a query") << "?q=1" << "/";
    }
    void shareLinks() {
        QFETCH(QString, given);
        QFETCH(QString, path);
        // The path always begins with a slash, so any trailing slashes of the configured origin
        // are removed first; otherwise the expected link would contain two in a row.
        QString origin = QString::fromUtf8(build::kWebOrigin);
        while (origin.endsWith(QLatin1Char('/'))) origin.chop(1);
        QCOMPARE(canonicalShareUrl(given), origin + path);
    }

    void filmRemainingTime() {
        // The film lasts 100 minutes and the entry stands at 40, which leaves 60, shown as "1 hr
        // left". The second film has no media source and the entry no duration yet, so nothing can
        // be computed and only the title remains.
        const MediaItem film(QStringLiteral("mv"), QStringLiteral("Film"), QString(), MediaKind::Movie, 1,
                             {.source = MediaSource(std::nullopt, QUrl(QStringLiteral("https://x.example/v")), 100min)});
        const MediaItem bare(QStringLiteral("mv"), QStringLiteral("Film"), QString(), MediaKind::Movie, 1);
        WatchHistoryEntry entry;
        entry.positionMs = 40 * 60 * 1000;
        QCOMPARE(test::plainText(movieElapsedLabel(film, entry, en)), QStringLiteral("1 hr left · Film"));
        QCOMPARE(movieElapsedLabel(bare, entry, en), QStringLiteral("Film"));
        // A duration recorded in the entry takes precedence over the film's 100 minutes. The
        // position of 40 minutes then lies past the end at 30, and the remainder stops at 0
        // instead of going negative.
        entry.durationMs = 30 * 60 * 1000;
        QCOMPARE(test::plainText(movieElapsedLabel(film, entry, en)), QStringLiteral("0 min left · Film"));
        QCOMPARE(movieElapsedLabel(film, entry, fa), QStringLiteral("\u2067۰ دقیقه\u2069 باقی‌مانده · \u2068Film\u2069"));
    }

    // A film's line in Persian: the year, the genre as the catalog sends it
    // and the duration, each isolated, so no digit crosses to a neighbour.
    void filmHeroLine() {
        const MediaItem film(QStringLiteral("mv2"), QStringLiteral("The Last Lighthouse"), QString(), MediaKind::Movie, 1,
                             {.source = MediaSource(std::nullopt, QUrl(QStringLiteral("https://x.example/v")), 97min),
                              .genre = QStringLiteral("Drama"),
                              .year = 2021});
        // The line opens with a direction mark and each part sits in an isolate of the interface's
        // direction, even the Latin genre. The English line has the same structure with the
        // left-to-right counterparts. 97 minutes becomes 1 hour 37.
        QCOMPARE(videoHeroLine(film, true, fa),
                 QStringLiteral("\u200F\u2067۲۰۲۱\u2069 · \u2067Drama\u2069 · \u2067۱ ساعت ۳۷ دقیقه\u2069"));
        QCOMPARE(videoHeroLine(film, true, en),
                 QStringLiteral("\u200E\u20662021\u2069 · \u2066Drama\u2069 · \u20661 hr 37 min\u2069"));
        // A film without year, genre or duration gives a truly empty string, without a lone
        // direction mark, so a check for emptiness still works.
        QCOMPARE(videoHeroLine(MediaItem(QStringLiteral("x"), QStringLiteral("X"), QString(), MediaKind::Movie, 1), true, fa),
                 QString());
    }
};

// The formatters work on text alone, so a core application without the GUI is enough to run them.
QTEST_GUILESS_MAIN(TestDetailFormatters)
#include "tst_detail_formatters.moc"
