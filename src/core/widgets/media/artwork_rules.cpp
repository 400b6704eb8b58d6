/*
 * Turns an artwork's address, shown size and seed into a download address, a decode limit and
 * placeholder colours. The functions keep no state between calls; logical sizes are multiplied by
 * the device pixel ratio before they are compared or rounded. Unusable input falls back instead of
 * failing: the address comes back as it was, and a side counts as 0.
 */
#include "artwork_rules.h"

#include <QRegularExpression>
#include <QUrl>

#include <cmath>

namespace vel {

int snapArtworkWidth(int cap, qreal targetPixelWidth) {
    for (int width : kArtworkWidths) {
        if (width > cap) return cap;
        if (width >= targetPixelWidth) return width;
    }
    return cap;
}

QString artworkUrlForSize(const QString &url, qreal logicalWidth, qreal devicePixelRatio) {
    if (!url.contains(QLatin1String("/media-file/"))) return url;
    // The delimiter belongs to the match so that a name merely ending in w, as in `?maxw=5`, is
    // passed over; it is captured so the replacement can put it back.
    static const QRegularExpression widthParam(QStringLiteral("([?&])w=(\\d+)"));
    const QRegularExpressionMatch match = widthParam.match(url);
    if (!match.hasMatch()) return url;
    const qreal target = logicalWidth * devicePixelRatio;
    if (!std::isfinite(target) || !(target > 0)) return url;
    bool ok = false;
    const qlonglong current = match.captured(2).toLongLong(&ok);
    // Digits too long for an integer ask for more than any table width.
    const int cap = (!ok || current >= 1280) ? 1280 : 768;
    // With `w=1280` in the address, 200 logical at ratio 2 wants 400 and gets 440; with `w=500`, a
    // target of 900 stops at 768.
    const int width = snapArtworkWidth(cap, target);
    if (ok && width == current) return url;
    QString out = url;
    out.replace(match.capturedStart(0), match.capturedLength(0),
                match.captured(1) + QStringLiteral("w=") + QString::number(width));
    return out;
}

bool isFetchableArtworkUrl(const QString &url) {
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.host().isEmpty()) return false;
    const QString scheme = parsed.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

QSize artworkDecodeSize(QSizeF logicalSize, qreal devicePixelRatio) {
    const auto side = [devicePixelRatio](qreal logical) -> int {
        if (!std::isfinite(logical) || !(logical > 0)) return 0;
        const qreal px = logical * devicePixelRatio;
        if (!std::isfinite(px) || !(px > 0)) return 0;
        return int(std::lround(px));
    };
    const int w = side(logicalSize.width());
    const int h = side(logicalSize.height());
    // 200 by 300 at ratio 2 gives (0, 600); a square is limited by its width.
    if (h == 0 || (w != 0 && w >= h)) return QSize(w, 0);
    return QSize(0, h);
}

int artworkGradientIndex(std::int64_t artSeed) {
    // `%` keeps the seed's sign: -3 leaves -3, moved up to 5, so the table index stays within
    // 0..7.
    const std::int64_t r = artSeed % 8;
    return int(r < 0 ? r + 8 : r);
}

std::pair<QColor, QColor> artworkGradient(std::int64_t artSeed, bool dark) {
    static constexpr QRgb kDark[8][2] = {
        {0xFF0F2A43, 0xFF3C6E9F}, {0xFF2A1140, 0xFF7B4397}, {0xFF3D0C11, 0xFFB4434E}, {0xFF0B3D2E, 0xFF3E8E7E},
        {0xFF40320B, 0xFFB08D3C}, {0xFF1B1B2F, 0xFF53547E}, {0xFF33202A, 0xFF9A5071}, {0xFF10343B, 0xFF3E8290},
    };
    static constexpr QRgb kLight[8][2] = {
        {0xFFAFCBE8, 0xFFDCEBF7}, {0xFFD8C2E8, 0xFFEDE0F4}, {0xFFE9BFC3, 0xFFF5DEE0}, {0xFFB7DED2, 0xFFDCF0EA},
        {0xFFEAD9AE, 0xFFF6EDD9}, {0xFFC4C5DD, 0xFFE4E4F1}, {0xFFE3C4D0, 0xFFF3DEE7}, {0xFFB6DCE1, 0xFFDBEEF0},
    };
    const auto &row = (dark ? kDark : kLight)[artworkGradientIndex(artSeed)];
    return {QColor::fromRgba(row[0]), QColor::fromRgba(row[1])};
}

// `fromRgba` keeps the alpha byte, which the QColor constructor taking a QRgb ignores.
QColor artworkGlyphColor(bool dark) { return dark ? QColor::fromRgba(0x3DFFFFFF) : QColor::fromRgba(0x42000000); }

} // namespace vel
