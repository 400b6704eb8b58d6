/*
 * Turns engine error text into a code that callers can act on, and strips URLs down to what may be
 * shown or logged. A code goes into a PlaybackError, whose text form PlaybackFailure stores for
 * what(). The functions keep no state beyond their compiled patterns.
 */
#include "core/playback/playback_error.h"

#include <QHashFunctions>
#include <QRegularExpression>

namespace vel {

namespace {
// Yields the enumerator's own identifier, so renaming one changes the printed text. A number
// outside the enum gives an empty string.
template<typename E>
QString valueName(E value) {
    return QString::fromLatin1(QMetaEnum::fromType<E>().valueToKey(static_cast<int>(value)));
}
} // namespace

QString playbackErrorKindName(PlaybackErrorKind kind) { return valueName(kind); }
QString playbackErrorCodeName(PlaybackErrorCode code) { return valueName(code); }

QString PlaybackError::toString() const {
    return QStringLiteral("PlaybackError(%1/%2: %3)")
        .arg(playbackErrorKindName(m_kind), playbackErrorCodeName(m_code), m_message);
}

// Covers the same three fields as operator==, so equal errors hash alike.
size_t qHash(const PlaybackError &error, size_t seed) noexcept {
    return qHashMulti(seed, error.message(), static_cast<int>(error.kind()), static_cast<int>(error.code()));
}

// Order decides: "Connection timed out" also contains "connection", yet becomes timeout because
// that test runs first. "HTTP error 404" gives http4xx through its first digit.
PlaybackErrorCode classifyNativePlaybackError(const QString &text) {
    // \d and \b stay ASCII: QRegularExpression does not enable Unicode
    // properties unless asked.
    static const QRegularExpression httpStatus(QStringLiteral(R"(\b(?:http|error)\D{0,12}([45])\d\d\b)"));
    const QString lower = text.toLower();
    if (const auto match = httpStatus.match(lower); match.hasMatch()) {
        return match.capturedView(1) == QLatin1String("4") ? PlaybackErrorCode::http4xx : PlaybackErrorCode::http5xx;
    }
    const auto containsAny = [&lower](std::initializer_list<const char *> needles) {
        for (const char *needle : needles) {
            if (lower.contains(QLatin1String(needle))) return true;
        }
        return false;
    };
    if (containsAny({"timed out", "timeout"})) return PlaybackErrorCode::timeout;
    if (containsAny({"network", "connection", "resolve", "tcp", "tls"})) return PlaybackErrorCode::network;
    if (containsAny({"unrecognized file format", "no demuxer", "unsupported"})) return PlaybackErrorCode::unsupportedContainer;
    if (containsAny({"decod", "codec"})) return PlaybackErrorCode::decode;
    return PlaybackErrorCode::unknown;
}

// m_text is built from m_error, since the parameter has been moved from; this relies on m_error
// being declared first.
PlaybackFailure::PlaybackFailure(PlaybackError error)
    : m_error(std::move(error)), m_text(m_error.toString().toStdString()) {}

QString redactUrlQueries(QString text, const QString &knownQuery) {
    if (!knownQuery.isEmpty()) text.replace(knownQuery, QString());
    // A scheme, "://", then everything up to white space or a quote.
    static const QRegularExpression url(QStringLiteral(R"([A-Za-z][A-Za-z0-9+.\-]*://[^\s"'<>]*)"));
    QString out;
    out.reserve(text.size());
    qsizetype last = 0;
    auto it = url.globalMatch(text);
    while (it.hasNext()) {
        const auto match = it.next();
        const QStringView found = match.capturedView(0);
        out += QStringView(text).mid(last, match.capturedStart(0) - last);
        // Cuts at whichever of "?" and "#" comes first; with neither, the URL stays whole.
        qsizetype cut = found.size();
        for (QChar stop : {QLatin1Char('?'), QLatin1Char('#')}) {
            const qsizetype at = found.indexOf(stop);
            if (at >= 0) cut = std::min(cut, at);
        }
        out += found.left(cut);
        last = match.capturedEnd(0);
    }
    out += QStringView(text).mid(last);
    return out;
}

} // namespace vel
