// Sample media with HTTP byte ranges. Playback seeks and resumed downloads ask
// for ranges and check the ETag through If-Range, so those rules follow HTTP
// exactly; anything the emulator does not support (several ranges in one
// request, a malformed header) falls back to the whole file, which HTTP allows.
// Bodies are streamed from the file, never read whole.

#include "emulator_http.h"
#include "emulator_routes.h"

#include "core/utils/logging.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHttpServer>
#include <QLocale>
#include <QSslSocket>
#include <QTcpSocket>

#include <algorithm>
#include <limits>
#include <memory>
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

// Copies `length` bytes from the file's current position to the socket a
// chunk at a time, topping the socket's buffer up only as it drains, so a
// download holds about two chunks in memory however large the file and however
// slowly the client reads. (QHttpServerResponder::write(QIODevice *) in Qt 6.4
// goes 512 bytes per event-loop turn and never waits for the socket.) The
// stream is the socket's child: a client that goes away ends it.
class FileStream final : public QObject {
public:
    static void start(QTcpSocket *socket, std::unique_ptr<QFile> file, qint64 length) {
        (new FileStream(socket, std::move(file), length))->pump();
    }

private:
    static constexpr qint64 kChunkBytes = 64 * 1024;

    FileStream(QTcpSocket *socket, std::unique_ptr<QFile> file, qint64 length)
        : QObject(socket), m_socket(socket), m_tls(qobject_cast<QSslSocket *>(socket)), m_file(std::move(file)),
          m_left(length) {
        connect(socket, &QIODevice::bytesWritten, this, &FileStream::pump);
        if (m_tls) connect(m_tls, &QSslSocket::encryptedBytesWritten, this, &FileStream::pump);
    }

    void pump() {
        while (m_left > 0 && queued() < kChunkBytes) {
            const QByteArray chunk = m_file->read(std::min(kChunkBytes, m_left));
            if (chunk.isEmpty()) {
                // The length has gone out already: a short body must not pass for a whole one.
                qCWarning(lcEmulator) << "short read of" << m_file->fileName() << m_file->errorString();
                m_left = 0;
                m_socket->abort();
                break;
            }
            m_socket->write(chunk);
            m_left -= chunk.size();
        }
        if (m_left == 0) deleteLater();
    }

    // What the socket has yet to send, before and after encryption.
    qint64 queued() const { return m_socket->bytesToWrite() + (m_tls ? m_tls->encryptedBytesToWrite() : 0); }

    QTcpSocket *m_socket;
    QSslSocket *m_tls;
    std::unique_ptr<QFile> m_file;
    qint64 m_left;
};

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

    auto media = std::make_unique<QFile>(*file);
    if (!media->open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        qCWarning(lcEmulator) << "cannot open" << *file << media->errorString();
        writeError(responder, request, StatusCode::InternalServerError, "unreadable");
        return;
    }
    const QFileInfo info(*media);
    const qint64 size = media->size();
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

    StatusCode status = StatusCode::Ok;
    qint64 first = 0;
    qint64 length = size;
    switch (range.kind) {
    case RangeDecision::Unsatisfiable:
        headers.append({QByteArrayLiteral("Content-Range"), "bytes */" + QByteArray::number(size)});
        writeResponse(responder, request, StatusCode::RequestRangeNotSatisfiable, headers, {});
        return;
    case RangeDecision::Partial:
        status = StatusCode::PartialContent;
        first = range.first;
        length = range.last - range.first + 1;
        headers.append({QByteArrayLiteral("Content-Range"), "bytes " + QByteArray::number(range.first) + '-' +
                                                                QByteArray::number(range.last) + '/' +
                                                                QByteArray::number(size)});
        break;
    case RangeDecision::Whole:
        break;
    }

    const bool body = request.method() != QHttpServerRequest::Method::Head && length > 0;
    if (body && !media->seek(first)) {
        qCWarning(lcEmulator) << "cannot seek in" << *file << media->errorString();
        writeError(responder, request, StatusCode::InternalServerError, "unreadable");
        return;
    }
    writeResponse(responder, request, status, headers, {}, length);
    if (body) FileStream::start(responder.socket(), std::move(media), length);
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
