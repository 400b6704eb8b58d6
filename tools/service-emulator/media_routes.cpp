// Sample media with HTTP byte ranges. Playback seeks and resumed downloads ask
// for ranges and check the ETag through If-Range, so those rules follow HTTP
// exactly; anything the emulator does not support (several ranges in one
// request, a malformed header) falls back to the whole file, which HTTP allows.

#include "emulator_http.h"
#include "emulator_routes.h"

#include "core/utils/logging.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHttpServer>
#include <QLocale>

#include <algorithm>
#include <limits>
#include <optional>

namespace vel::emulator {
namespace {

QByteArray mimeTypeFor(const QString &path) {
    static const std::pair<QLatin1StringView, QByteArray> kTypes[] = {
        {QLatin1StringView("m4a"), QByteArrayLiteral("audio/mp4")},
        {QLatin1StringView("mp3"), QByteArrayLiteral("audio/mpeg")},
        {QLatin1StringView("mp4"), QByteArrayLiteral("video/mp4")},
        {QLatin1StringView("m3u8"), QByteArrayLiteral("application/vnd.apple.mpegurl")},
        {QLatin1StringView("ts"), QByteArrayLiteral("video/mp2t")},
    };
    const QString suffix = QFileInfo(path).suffix();
    for (const auto &[extension, type] : kTypes) {
        if (suffix.compare(extension, Qt::CaseInsensitive) == 0) return type;
    }
    return QByteArrayLiteral("application/octet-stream");
}

// The file to serve for `relative`, or nothing. Segments are checked before the
// file system is asked, and the canonical path afterwards, so neither "..",
// an absolute path nor a symbolic link leads out of the media folder.
std::optional<QString> resolveMediaFile(const QString &root, const QString &relative) {
    if (relative.isEmpty() || relative.startsWith(QLatin1Char('/')) || relative.contains(QLatin1Char('\\')))
        return std::nullopt;
    for (QChar c : relative) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) return std::nullopt;
    }
    for (const QString &segment : relative.split(QLatin1Char('/'))) {
        if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String("..")) return std::nullopt;
    }
    const QString canonical = QFileInfo(root + QLatin1Char('/') + relative).canonicalFilePath();
    const QString inside = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    if (canonical.isEmpty() || !canonical.startsWith(inside)) return std::nullopt;
    if (!QFileInfo(canonical).isFile()) return std::nullopt;
    return canonical;
}

// Digits only; saturates instead of overflowing, so a huge start still reads
// as "past the end" rather than as a malformed header.
std::optional<qint64> parseDigits(QByteArrayView text) {
    if (text.isEmpty()) return std::nullopt;
    qint64 value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const int digit = c - '0';
        value = value > (std::numeric_limits<qint64>::max() - digit) / 10 ? std::numeric_limits<qint64>::max()
                                                                          : value * 10 + digit;
    }
    return value;
}

struct RangeDecision {
    enum Kind { Whole, Partial, Unsatisfiable } kind = Whole;
    qint64 first = 0; // inclusive
    qint64 last = 0;  // inclusive
};

RangeDecision decideRange(const QByteArray &header, qint64 size) {
    const QByteArray value = header.trimmed();
    const qsizetype equals = value.indexOf('=');
    if (equals < 0 || value.left(equals).trimmed().compare("bytes", Qt::CaseInsensitive) != 0) return {};
    const QByteArray spec = value.mid(equals + 1).trimmed();
    if (spec.contains(',')) return {}; // several ranges would need multipart/byteranges
    const qsizetype dash = spec.indexOf('-');
    if (dash < 0) return {};
    const QByteArray firstText = spec.left(dash).trimmed();
    const QByteArray lastText = spec.mid(dash + 1).trimmed();

    if (firstText.isEmpty()) {
        const auto suffix = parseDigits(lastText);
        if (!suffix) return {};
        if (*suffix == 0 || size == 0) return {RangeDecision::Unsatisfiable};
        return {RangeDecision::Partial, size - std::min(*suffix, size), size - 1};
    }
    const auto first = parseDigits(firstText);
    if (!first) return {};
    std::optional<qint64> last;
    if (!lastText.isEmpty()) {
        last = parseDigits(lastText);
        if (!last || *last < *first) return {};
    }
    if (*first >= size) return {RangeDecision::Unsatisfiable};
    return {RangeDecision::Partial, *first, std::min(last.value_or(size - 1), size - 1)};
}

// If-Range compares strongly: a weak tag never matches, and a date must be
// exactly the Last-Modified this emulator sends.
bool ifRangeMatches(const QByteArray &ifRange, const QByteArray &etag, const QByteArray &lastModified) {
    const QByteArray value = ifRange.trimmed();
    if (value.startsWith('"') || value.startsWith("W/")) return value == etag;
    return value == lastModified;
}

QByteArray httpDate(const QDateTime &time) {
    return QLocale::c().toString(time.toUTC(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'")).toLatin1();
}

void serveMedia(const EmulatorContext &context, const QHttpServerRequest &request, QHttpServerResponder &responder) {
    // Fully decoded, so "%2e%2e" and "%2F" are checked as the dots and slashes they stand for.
    const QString path = request.url().path(QUrl::FullyDecoded);
    const QString relative = path.mid(QLatin1String("/media/").size());
    const auto file = resolveMediaFile(context.mediaDir, relative);
    if (!file) {
        qCDebug(lcEmulator) << "media refused or missing:" << path;
        writeError(responder, request, StatusCode::NotFound, "not_found");
        return;
    }

    QFile media(*file);
    if (!media.open(QIODevice::ReadOnly)) {
        qCWarning(lcEmulator) << "cannot open" << *file << media.errorString();
        writeError(responder, request, StatusCode::InternalServerError, "unreadable");
        return;
    }
    const QFileInfo info(media);
    const qint64 size = media.size();
    const QDateTime modified = info.lastModified();
    const QByteArray etag = '"' + QByteArray::number(size, 16) + '-' +
                            QByteArray::number(modified.toMSecsSinceEpoch(), 16) + '"';
    const QByteArray lastModified = httpDate(modified);
    Headers headers{
        {QByteArrayLiteral("Content-Type"), mimeTypeFor(*file)},
        {QByteArrayLiteral("Accept-Ranges"), QByteArrayLiteral("bytes")},
        {QByteArrayLiteral("ETag"), etag},
        {QByteArrayLiteral("Last-Modified"), lastModified},
    };

    RangeDecision range;
    const QByteArray rangeHeader = headerValue(request, "Range");
    const QByteArray ifRange = headerValue(request, "If-Range");
    if (!rangeHeader.isEmpty() && (ifRange.isEmpty() || ifRangeMatches(ifRange, etag, lastModified)))
        range = decideRange(rangeHeader, size);

    const bool head = request.method() == QHttpServerRequest::Method::Head;
    switch (range.kind) {
    case RangeDecision::Unsatisfiable:
        headers.append({QByteArrayLiteral("Content-Range"), "bytes */" + QByteArray::number(size)});
        writeResponse(responder, request, StatusCode::RequestRangeNotSatisfiable, headers, {});
        return;
    case RangeDecision::Partial: {
        const qint64 length = range.last - range.first + 1;
        headers.append({QByteArrayLiteral("Content-Range"), "bytes " + QByteArray::number(range.first) + '-' +
                                                                QByteArray::number(range.last) + '/' +
                                                                QByteArray::number(size)});
        QByteArray body;
        if (!head) {
            body = media.seek(range.first) ? media.read(length) : QByteArray();
            if (body.size() != length) {
                qCWarning(lcEmulator) << "short read of" << *file << media.errorString();
                writeError(responder, request, StatusCode::InternalServerError, "unreadable");
                return;
            }
        }
        writeResponse(responder, request, StatusCode::PartialContent, headers, body, length);
        return;
    }
    case RangeDecision::Whole:
        writeResponse(responder, request, StatusCode::Ok, headers, head ? QByteArray() : media.readAll(), size);
        return;
    }
}

} // namespace

void registerMediaRoutes(QHttpServer &server, EmulatorContext &context) {
    // The QUrl argument is only there because its converter matches "/" too; the
    // path is read from the request again, fully decoded.
    server.route(QStringLiteral("/media/<arg>"), QHttpServerRequest::Method::Get | QHttpServerRequest::Method::Head,
                 [&context](const QUrl &, const QHttpServerRequest &request, QHttpServerResponder &&responder) {
                     serveMedia(context, request, responder);
                 });
}

} // namespace vel::emulator
