#include "covers.h"

#include "core/utils/text_hash.h"

#include <QBuffer>
#include <QColor>
#include <QHash>
#include <QHttpServerRequest>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QUrl>

#include <algorithm>

namespace vel::emulator {

QString coverIdOf(const MediaItem &item) {
    if (item.kind() == MediaKind::Song && item.albumId()) return *item.albumId();
    return item.id();
}

std::string coverUrlFor(const QHttpServerRequest &request, const QString &coverId, CoverShape shape) {
    QUrl origin = request.url();
    origin.setPath(QStringLiteral("/covers/") + QString::fromLatin1(QUrl::toPercentEncoding(coverId)) +
                       QStringLiteral(".png"),
                   QUrl::TolerantMode);
    origin.setQuery(shape == CoverShape::Wide ? QStringLiteral("w=1280&h=720") : QStringLiteral("w=512"));
    origin.setFragment(QString());
    return origin.toString(QUrl::FullyEncoded).toStdString();
}

std::string coverUrlOf(const QHttpServerRequest &request, const MediaItem &item, CoverShape shape) {
    return coverUrlFor(request, coverIdOf(item), shape);
}

QByteArray coverPng(const QString &coverId, int width, int height) {
    width = std::clamp(width, 16, 1600);
    height = std::clamp(height, 16, 1600);
    // A page asks for dozens at once and the emulator answers on one thread:
    // each picture is drawn once.
    static QHash<QString, QByteArray> made;
    const QString key = QStringLiteral("%1 %2x%3").arg(coverId).arg(width).arg(height);
    if (const auto it = made.constFind(key); it != made.cend()) return *it;
    // Mixed, so ids that differ in one letter ("al1", "al2") get far-apart hues.
    auto seed = static_cast<quint64>(stableTextHash(coverId));
    seed ^= seed >> 33;
    seed *= 0xff51afd7ed558ccdULL;
    seed ^= seed >> 33;
    const int hue = int(seed % 360);
    QImage image(width, height, QImage::Format_RGB32);
    // One hue per id, lighter at the top: a picture, not a flat swatch, whose
    // main colour is still the id's.
    QPainter painter(&image);
    QLinearGradient fill(0, 0, width * 0.3, height);
    fill.setColorAt(0, QColor::fromHsv(hue, 120, 215));
    fill.setColorAt(1, QColor::fromHsv(hue, 160, 150));
    painter.fillRect(image.rect(), fill);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromHsv((hue + 40) % 360, 90, 235, 90));
    const int r = std::min(width, height) / 3;
    painter.drawEllipse(QPoint(width * 2 / 3, height / 3), r, r);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Light compression: quick to make, still a real PNG.
    image.save(&buffer, "PNG", 80);
    if (made.size() < 4096) made.insert(key, bytes);
    return bytes;
}

} // namespace vel::emulator
