// Cover colours over synthetic images: the swatch picked, one extraction for
// two requests within 10 s, a picture of an old source ignored, every page of
// one source taking the colour, the LRU of 96 and the tint that gives up at
// the background.

#include "features/details/controllers/cover_palette.h"
#include "support/fake_clock.h"
#include "support/pending.h"
#include "support/wait.h"

#include <QtTest/QtTest>

using namespace vel;
using namespace vel::test;
using namespace std::chrono_literals;

namespace {

QImage filled(const QColor &color, int side = 64) {
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

// The extraction runs on the global pool: on a busy machine it takes what
// the machine gives it.
template<typename T>
bool settle(const std::shared_ptr<Pending<T>> &p) {
    return waitUntil([&] { return p->done; });
}

// Keeps every worker of the global pool busy until it goes, so that a run
// started meanwhile is still under way however fast the machine is.
class PoolHold {
public:
    PoolHold() : m_workers(QThreadPool::globalInstance()->maxThreadCount()) {
        for (int i = 0; i < m_workers; ++i)
            QThreadPool::globalInstance()->start([this] {
                m_started.release();
                m_release.acquire();
            });
        m_started.acquire(m_workers);
    }
    ~PoolHold() { m_release.release(m_workers); }

private:
    const int m_workers;
    QSemaphore m_started;
    QSemaphore m_release;
};

} // namespace

class TestCoverPalette : public QObject {
    Q_OBJECT

private slots:
    void swatchesOfASyntheticCover() {
        QImage image(64, 64, QImage::Format_ARGB32);
        image.fill(QColor(40, 40, 40));
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 64; ++x) image.setPixelColor(x, y, QColor(220, 30, 40));
        const CoverSwatches s = extractSwatches(image);
        QVERIFY(s.vibrant);
        QVERIFY(s.vibrant->red() > 200);
        QCOMPARE(*s.dominant, QColor(40, 40, 40));
        QCOMPARE(*pickCoverColor(s), *s.vibrant);
        QVERIFY(!pickCoverColor(extractSwatches(QImage())));
    }

    void tintStopsAtTheBackgroundWhenContrastIsNeverReached() {
        const QColor gray(128, 128, 128);
        // Gray text on a gray page never reaches 4.5: the page colour itself.
        QCOMPARE(coverTint(QColor(255, 0, 0), gray, QColor(120, 120, 120)), gray);
        const QColor tint = coverTint(QColor(255, 0, 0), QColor(10, 10, 20), QColor(255, 255, 255));
        QVERIFY(contrastRatio(QColor(255, 255, 255), tint) >= 4.5);
    }

    void twoRequestsWithinTenSecondsShareOneExtraction() {
        FakeClock clock;
        CoverColorService service(&clock);
        const QString source = QStringLiteral("https://img.example/a.jpg");
        auto first = launch(service.extractCoverColor(source, filled(QColor(200, 40, 60))));
        clock.advanceBy(9s);
        auto second = launch(service.extractCoverColor(source, filled(QColor(200, 40, 60))));
        QVERIFY(settle(first));
        QVERIFY(settle(second));
        QCOMPARE(service.extractions(), 1);
        QVERIFY(first->value->has_value());
        QCOMPARE(**first->value, **second->value);
        // Now cached: no third run.
        auto third = launch(service.extractCoverColor(source, filled(QColor(200, 40, 60))));
        QVERIFY(third->done);
        QCOMPARE(service.extractions(), 1);
    }

    void aRequestAfterTenSecondsStartsAnotherRun() {
        FakeClock clock;
        CoverColorService service(&clock);
        const QString source = QStringLiteral("https://img.example/b.jpg");
        std::optional<PoolHold> hold(std::in_place);
        auto first = launch(service.extractCoverColor(source, filled(QColor(20, 40, 200))));
        clock.advanceBy(10s);
        auto second = launch(service.extractCoverColor(source, filled(QColor(20, 40, 200))));
        QCOMPARE(service.extractions(), 2);
        hold.reset();
        QVERIFY(settle(first));
        QVERIFY(settle(second));
    }

    // A picture read for the old source, or for another one, is ignored:
    // the seed colour stays until the picture of the new source comes.
    void aSwitchedSourceKeepsTheSeedColourAndIgnoresTheOldPicture() {
        FakeClock clock;
        CoverColorService service(&clock);
        CoverPaletteBuilder builder;
        builder.setService(&service);
        builder.setArtSeed(3);
        builder.setSource(QStringLiteral("https://img.example/old.jpg"));
        builder.setSource(QStringLiteral("https://img.example/new.jpg"));
        builder.takeImage(filled(QColor(200, 20, 20)), QStringLiteral("https://img.example/old.jpg"));
        builder.takeImage(filled(QColor(200, 20, 20)), QStringLiteral("https://img.example/other.jpg"));
        // Nothing was even started for them.
        QCOMPARE(service.extractions(), 0);
        QVERIFY(!builder.extracted());
        QCOMPARE(builder.color(), coverSeedColor(3, true));
        builder.takeImage(filled(QColor(20, 200, 20)), QStringLiteral("https://img.example/new.jpg"));
        QTRY_VERIFY(builder.extracted());
        QVERIFY(builder.color().green() > 150);
    }

    // Two washes of one cover (the page's and its head's): the picture one
    // of them reads gives both their colour, and a later page of that cover
    // has it at once.
    void everyPaletteOfTheSourceTakesTheColour() {
        CoverColorService service;
        const QString source = QStringLiteral("https://img.example/shared.jpg");
        CoverPaletteBuilder head, wash;
        head.setService(&service);
        wash.setService(&service);
        head.setSource(source);
        wash.setSource(source);
        head.takeImage(filled(QColor(30, 60, 210)), source);
        QTRY_VERIFY(head.extracted() && wash.extracted());
        QCOMPARE(wash.color(), head.color());
        CoverPaletteBuilder later;
        later.setService(&service);
        later.setSource(source);
        QVERIFY(later.extracted());
        QCOMPARE(service.extractions(), 1);
    }

    void anEmptyPictureGivesNoColourAndNeverThrows() {
        CoverColorService service;
        auto run = launch(service.extractCoverColor(QStringLiteral("https://img.example/c.jpg?sig=secret"), QImage()));
        QVERIFY(settle(run));
        QVERIFY(!run->error);
        QVERIFY(!run->value->has_value());
        CoverPaletteBuilder builder;
        builder.setService(&service);
        builder.setSource(QStringLiteral("https://img.example/d.jpg"));
        builder.takeImage(QImage(), QStringLiteral("https://img.example/d.jpg"));
        QVERIFY(!builder.extracted());
    }

    void cacheKeepsTheNinetySixMostRecentlyUsed() {
        CoverColorCache cache;
        for (int i = 0; i < 96; ++i) cache.put(QString::number(i), QColor(i, 0, 0));
        QVERIFY(cache.take(QStringLiteral("0")));  // now the most recent
        cache.put(QStringLiteral("new"), Qt::white);
        QCOMPARE(cache.size(), 96);
        QVERIFY(cache.take(QStringLiteral("0")));
        QVERIFY(!cache.take(QStringLiteral("1")));
    }
};

QTEST_GUILESS_MAIN(TestCoverPalette)
#include "tst_cover_palette.moc"
