#include "core/playback/lyrics.h"

#include <QRegularExpression>

#include <algorithm>
#include <optional>

namespace vel {

namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::minutes;
using std::chrono::seconds;

// Lines are stamped below 1000 minutes, so an offset of a day already moves
// every one to the start or far past the end; larger ones would overflow once
// in microseconds.
constexpr qint64 kMaxOffsetMs = 24LL * 60 * 60 * 1000;

bool isAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// Reads one run of ASCII digits of at most `maxDigits`; the run must end there.
std::optional<int> readDigits(QStringView s, qsizetype &pos, int minDigits, int maxDigits, QString *raw = nullptr) {
    const qsizetype start = pos;
    while (pos < s.size() && isAsciiDigit(s[pos])) ++pos;
    const qsizetype n = pos - start;
    if (n < minDigits || n > maxDigits) return std::nullopt;
    if (raw) *raw = s.mid(start, n).toString();
    return s.mid(start, n).toInt();
}

// One "[m:ss]" / "[m:ss.f]" tag at `pos`; on success `pos` moves past it.
// Minutes have one to three digits, seconds exactly two, the fraction one to
// three (filled up on the right: "5" is 500 ms, "05" is 50 ms).
std::optional<microseconds> readTimeTag(QStringView s, qsizetype &pos) {
    qsizetype p = pos;
    if (p >= s.size() || s[p] != QLatin1Char('[')) return std::nullopt;
    ++p;
    const auto mins = readDigits(s, p, 1, 3);
    if (!mins || p >= s.size() || s[p] != QLatin1Char(':')) return std::nullopt;
    ++p;
    const auto secs = readDigits(s, p, 2, 2);
    if (!secs || p >= s.size()) return std::nullopt;
    int fractionMs = 0;
    if (s[p] == QLatin1Char('.')) {
        ++p;
        QString raw;
        if (!readDigits(s, p, 1, 3, &raw) || p >= s.size()) return std::nullopt;
        fractionMs = raw.leftJustified(3, QLatin1Char('0')).toInt();
    }
    if (s[p] != QLatin1Char(']')) return std::nullopt;
    pos = p + 1;
    return minutes(*mins) + seconds(*secs) + milliseconds(fractionMs);
}

QStringView trimmedEnd(QStringView s) {
    qsizetype n = s.size();
    while (n > 0 && s[n - 1].isSpace()) --n;
    return s.left(n);
}

} // namespace

QList<LyricLine> parseLrc(const QString &text) {
    static const QRegularExpression offsetTag(QStringLiteral(R"(^\[offset:\s*([+-]?\d+)\s*\])"),
                                              QRegularExpression::CaseInsensitiveOption);
    QList<LyricLine> lines;
    qint64 offsetMs = 0;
    for (QStringView piece : QStringView(text).split(QLatin1Char('\n'))) {
        piece = trimmedEnd(piece);
        if (piece.isEmpty()) continue;

        if (const auto match = offsetTag.match(piece.trimmed()); match.hasMatch()) {
            const QStringView digits = match.capturedView(1);
            bool ok = false;
            const qint64 value = digits.toLongLong(&ok);
            // The pattern admits only digits, so a failed read is a magnitude
            // beyond 64 bits.
            const qint64 wide = ok ? value : digits.startsWith(u'-') ? -kMaxOffsetMs : kMaxOffsetMs;
            offsetMs = std::clamp(wide, -kMaxOffsetMs, kMaxOffsetMs);
            continue;
        }

        QList<microseconds> stamps;
        qsizetype pos = 0;
        while (const auto stamp = readTimeTag(piece, pos)) stamps.append(*stamp);
        if (stamps.isEmpty()) continue;
        const QString lyric = piece.mid(pos).trimmed().toString();
        for (const microseconds stamp : stamps) lines.append(LyricLine{stamp, lyric});
    }

    if (offsetMs != 0) {
        const microseconds shift = milliseconds(offsetMs);
        for (LyricLine &line : lines) line.time = std::max(microseconds(0), line.time - shift);
    }
    std::stable_sort(lines.begin(), lines.end(), [](const LyricLine &a, const LyricLine &b) { return a.time < b.time; });
    return lines;
}

} // namespace vel
