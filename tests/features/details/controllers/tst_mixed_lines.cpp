// Lines that join runs of different scripts, laid out by the text engine of
// the views with the app's own font: in Persian each run keeps its place and
// its own order, so the line reads right to left in the order it was written
// (the film's "۲۰۲۱ · Drama · ۱ ساعت ۳۷ دقیقه", the series' "۲ فصل", the
// downloads size line "۳٫۰ MB از ۸٫۰ MB"); in English left to right.

#include "app/app_fonts.h"
#include "app_localizations.h"
#include "core/data/demo_catalog.h"
#include "features/details/movie/movie_detail_screen_state.h"
#include "features/details/series/series_detail_screen_state.h"
#include "features/downloads/downloads_controller.h"
#include "support/fake_download_engine.h"
#include "support/plain_text.h"
#include "support/test_env.h"
#include "support/wait.h"

#include <QGlyphRun>
#include <QRegularExpression>
#include <QTextLayout>
#include <QtTest/QtTest>

using namespace vel;

namespace {

// Where each of `pieces` (found in `line` in that order) stands once the line
// is laid out: the centre of its glyphs, as Text and TextEdit lay it out (one
// line, direction from the text).
QList<qreal> centres(const QString &line, const QStringList &pieces, const QFont &font) {
    QTextLayout layout(line, font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine row = layout.createLine();
    row.setLineWidth(4000);
    layout.endLayout();
    QList<qreal> out;
    qsizetype from = 0;
    for (const QString &piece : pieces) {
        const qsizetype at = line.indexOf(piece, from);
        if (at < 0) qFatal("piece not in the line");
        QRectF box;
        for (const QGlyphRun &run : layout.glyphRuns(int(at), int(piece.size()))) box |= run.boundingRect();
        out << box.center().x();
        from = at + piece.size();
    }
    return out;
}

QString sizeLineOfADownload(const AppLocalizations &texts) {
    test::FakeDownloadEngine engine;
    DownloadItem item;
    item.id = item.mediaId = QStringLiteral("mv2");
    item.kind = MediaKind::Movie;
    item.title = QStringLiteral("The Last Lighthouse");
    item.status = DownloadItemStatus::downloading;
    item.receivedBytes = 3 * 1024 * 1024;
    item.totalBytes = 8 * 1024 * 1024;
    engine.restored.items = {item};
    DownloadStore store(engine, {});
    test::waitForOrThrow(store.restore());
    DownloadsController controller(DownloadsController::Deps{
        .store = &store,
        .wifiProbe = [] { return std::optional<bool>(true); },
        .offlineItems = [] { return QList<MediaItem>{}; },
        .watchProgress = [] { return QHash<QString, double>{}; },
        .texts = [&texts]() -> const AppLocalizations & { return texts; }});
    // The rows live in their blocks' own models.
    for (const auto &block : controller.entries()->entries()) {
        if (!block.rows) continue;
        for (const auto &entry : block.rows->entries())
            if (entry.type == QLatin1String("row")) return entry.data.value(QStringLiteral("statusLine")).toString();
    }
    return {};
}

} // namespace

class TestMixedLines : public QObject {
    Q_OBJECT

    QFont m_font;
    AppLocalizationsEn en;
    AppLocalizationsFa fa;

private slots:
    void initTestCase() {
        const QString family = loadAppFonts();
        QVERIFY(!family.isEmpty());
        m_font = QFont(family);
        m_font.setPixelSize(14);
    }

    void readsInOrder_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("pieces"); // in reading order
        QTest::addColumn<bool>("rightToLeft");
        const MediaItem film = demoCatalogById().value(QStringLiteral("mv2"));
        const MediaItem series = demoCatalogById().value(QStringLiteral("sr1"));
        QTest::newRow("film, Persian")
            << videoHeroLine(film, true, fa)
            << QStringList{"۲۰۲۱", "Drama", "۱", "ساعت", "۳۷", "دقیقه"} << true;
        QTest::newRow("film, English")
            << videoHeroLine(film, true, en) << QStringList{"2021", "Drama", "1", "hr", "37", "min"} << false;
        QTest::newRow("series, Persian")
            << seriesMetaLine(series, 2, fa) << QStringList{"۲۰۲۲", "Drama", "۲", "فصل"} << true;
        QTest::newRow("download size, Persian")
            << sizeLineOfADownload(fa) << QStringList{"۳٫۰", "MB", "از", "۸٫۰", "MB"} << true;
        QTest::newRow("download size, English")
            << sizeLineOfADownload(en) << QStringList{"3.0", "MB", "of", "8.0", "MB"} << false;
    }
    void readsInOrder() {
        QFETCH(QString, line);
        QFETCH(QStringList, pieces);
        QFETCH(bool, rightToLeft);
        // The words are those written; only their places are in question.
        QCOMPARE(test::plainText(line).split(QRegularExpression(QStringLiteral("[ ·]+")), Qt::SkipEmptyParts),
                 pieces);
        const QList<qreal> x = centres(line, pieces, m_font);
        for (qsizetype i = 1; i < x.size(); ++i) {
            const bool inOrder = rightToLeft ? x[i] < x[i - 1] : x[i] > x[i - 1];
            QVERIFY2(inOrder, qPrintable(QStringLiteral("\"%1\" stands on the wrong side of \"%2\" in %3")
                                             .arg(pieces[i], pieces[i - 1], test::plainText(line))));
        }
    }
};

VEL_TEST_MAIN_GUI(TestMixedLines)
#include "tst_mixed_lines.moc"
