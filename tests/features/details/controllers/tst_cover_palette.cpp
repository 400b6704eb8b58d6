// Cover colours over synthetic images: the swatch picked, one extraction for
// two requests within 10 s, a source switched mid-run keeping the seed colour,
// the LRU of 96 and the tint that gives up at the background.

#include "features/details/controllers/cover_palette.h"
#include "support/fake_clock.h"
#include "support/pending.h"

#include <QBuffer>
#include <QtTest/QtTest>

using namespace vel;
using namespace vel::test;
using namespace std::chrono_literals;

namespace {

QByteArray png(const QColor &color, int side = 200) {
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Answers each source once the test releases it.
struct GatedLoader {
    QHash<QString, SharedFuture<QByteArray>> gates;
    int calls = 0;
    CoverBytesLoader loader() {
        return [this](QString source) -> QCoro::Task<QByteArray> {
            ++calls;
            if (!gates.contains(source)) gates.insert(source, SharedFuture<QByteArray>());
            const auto gate = gates.value(source);
            co_return co_await gate;
        };
    }
    void release(const QString &source, const QByteArray &bytes) { gates[source].setValue(bytes); }
};

template<typename T>
bool settle(const std::shared_ptr<Pending<T>> &p) {
    for (int i = 0; i < 400 && !p->done; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    return p->done;
}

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
        GatedLoader gated;
        CoverColorService service(gated.loader(), &clock);
        const QString source = QStringLiteral("https://img.example/a.jpg");
        auto first = launch(service.extractCoverColor(source));
        clock.advanceBy(9s);
        auto second = launch(service.extractCoverColor(source));
        gated.release(source, png(QColor(200, 40, 60)));
        QVERIFY(settle(first));
        QVERIFY(settle(second));
        QCOMPARE(service.extractions(), 1);
        QVERIFY(first->value->has_value());
        QCOMPARE(**first->value, **second->value);
        // Now cached: no third run.
        auto third = launch(service.extractCoverColor(source));
        QVERIFY(third->done);
        QCOMPARE(service.extractions(), 1);
    }

    void aRequestAfterTenSecondsStartsAnotherRun() {
        FakeClock clock;
        GatedLoader gated;
        CoverColorService service(gated.loader(), &clock);
        const QString source = QStringLiteral("https://img.example/b.jpg");
        auto first = launch(service.extractCoverColor(source));
        clock.advanceBy(10s);
        auto second = launch(service.extractCoverColor(source));
        QCOMPARE(service.extractions(), 2);
        gated.release(source, png(QColor(20, 40, 200)));
        QVERIFY(settle(first));
        QVERIFY(settle(second));
    }

    void aSwitchedSourceKeepsTheSeedColourAndIgnoresTheOldResult() {
        FakeClock clock;
        GatedLoader gated;
        CoverColorService service(gated.loader(), &clock);
        CoverPaletteBuilder builder;
        builder.setService(&service);
        builder.setArtSeed(3);
        builder.setSource(QStringLiteral("https://img.example/old.jpg"));
        builder.setSource(QStringLiteral("https://img.example/new.jpg"));
        gated.release(QStringLiteral("https://img.example/old.jpg"), png(QColor(200, 20, 20)));
        for (int i = 0; i < 200; ++i) {
            QCoreApplication::processEvents();
            QThread::msleep(1);
        }
        QVERIFY(!builder.extracted());
        QCOMPARE(builder.color(), coverSeedColor(3, true));
        gated.release(QStringLiteral("https://img.example/new.jpg"), png(QColor(20, 200, 20)));
        QTRY_VERIFY(builder.extracted());
        QVERIFY(builder.color().green() > 150);
    }

    void unusableBytesGiveNoColourAndNeverThrow() {
        GatedLoader gated;
        CoverColorService service(gated.loader());
        auto run = launch(service.extractCoverColor(QStringLiteral("https://img.example/c.jpg?sig=secret")));
        gated.release(QStringLiteral("https://img.example/c.jpg?sig=secret"), QByteArray("not an image"));
        QVERIFY(settle(run));
        QVERIFY(!run->error);
        QVERIFY(!run->value->has_value());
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
