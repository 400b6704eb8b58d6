// The cover colour of a 1000 × 1000 JPEG (64 × 64 decode, palette, pick)
// next to a bare QImageReader 64 × 64 decode of the same bytes, in one run.
// The app reads the picture back from the scene instead of decoding it; the
// decode stands in for that here.
#include "features/details/controllers/cover_palette.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

const QByteArray &jpeg() {
    static const QByteArray bytes = [] {
        QImage image(1000, 1000, QImage::Format_RGB32);
        QPainter painter(&image);
        QLinearGradient gradient(0, 0, 1000, 1000);
        gradient.setColorAt(0, QColor(180, 40, 90));
        gradient.setColorAt(1, QColor(20, 60, 140));
        painter.fillRect(image.rect(), gradient);
        for (int i = 0; i < 40; ++i)
            painter.fillRect(QRect((i * 97) % 900, (i * 53) % 900, 100, 60), QColor::fromHsv((i * 37) % 360, 200, 220));
        painter.end();
        QByteArray out;
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG", 90);
        return out;
    }();
    return bytes;
}

QImage decode64() {
    QBuffer buffer;
    buffer.setData(jpeg());
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setScaledSize(QSize(64, 64));
    return reader.read();
}

void BM_BareDecode64(benchmark::State &state) {
    for (auto _ : state) benchmark::DoNotOptimize(decode64());
}
BENCHMARK(BM_BareDecode64);

void BM_CoverColor(benchmark::State &state) {
    for (auto _ : state) {
        const QImage image = decode64();
        benchmark::DoNotOptimize(vel::pickCoverColor(vel::extractSwatches(image)));
    }
}
BENCHMARK(BM_CoverColor);

} // namespace

BENCHMARK_MAIN();
