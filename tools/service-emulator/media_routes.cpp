// Sample media with HTTP byte ranges. Playback seeks and resumed downloads ask
// for ranges and check the ETag through If-Range, so those rules follow HTTP
// exactly; anything the emulator does not support (several ranges in one
// request, a malformed header) falls back to the whole file, which HTTP allows.
// Bodies are streamed from the file, never read whole.

#include "emulator_http.h"
#include "emulator_routes.h"

#include "core/utils/logging.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QHash>
#include <QHttpServerRequest>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHttpServer>
#include <QLocale>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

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

// A fault armed by a test for one media file, used up one request at a time.
struct MediaFault {
    enum class Mode { drop, stall, flip, ignoreRange, status, drip } mode = Mode::drop;
    qint64 afterBytes = 0; // of the body: drop or stall after, or flip the byte at; drip: bytes per 20 ms
    int status = 0;
    int retryAfter = 0;
    int times = 1;
};

// Which validators and digest a file is served with, set by a test: a server
// that sends only some of them is one a download must cope with.
struct MediaHeaders {
    enum class Tag { strong, weak, none } etag = Tag::strong;
    bool lastModified = true;
    bool digest = true;
};

QHash<QString, MediaHeaders> &mediaHeaders() {
    static QHash<QString, MediaHeaders> headers;
    return headers;
}

// Shared by the plain and the TLS listener: faults are armed on one and may
// be met on the other.
QHash<QString, QList<MediaFault>> &mediaFaults() {
    static QHash<QString, QList<MediaFault>> faults;
    return faults;
}

// What the media route was asked, for tests: path, Range, If-Range, status.
QList<Json> &mediaRequests() {
    static QList<Json> log;
    return log;
}

void logMediaRequest(const QString &relative, const QHttpServerRequest &request, int status) {
    if (mediaRequests().size() >= 10'000) mediaRequests().removeFirst();
    Json entry = Json::object();
    entry["file"] = relative.toStdString();
    entry["range"] = headerValue(request, "Range").toStdString();
    entry["ifRange"] = headerValue(request, "If-Range").toStdString();
    entry["authorization"] = !headerValue(request, "Authorization").isEmpty();
    entry["status"] = status;
    mediaRequests().append(std::move(entry));
}

std::optional<MediaFault> takeFault(const QString &relative) {
    auto it = mediaFaults().find(relative);
    if (it == mediaFaults().end() || it->isEmpty()) return std::nullopt;
    MediaFault fault = it->first();
    if (--it->first().times <= 0) it->removeFirst();
    return fault;
}

// "sha-256=:<base64>:" of the whole file, the representation a range is part
// of. Kept per path, size and time, so a replaced file gets a new digest.
QByteArray reprDigest(QFile &file) {
    static QHash<QString, QByteArray> cache;
    const QFileInfo info(file);
    const QString key = info.filePath() + QLatin1Char('|') + QString::number(info.size()) + QLatin1Char('|') +
                        QString::number(info.lastModified().toMSecsSinceEpoch());
    if (const auto it = cache.constFind(key); it != cache.constEnd()) return *it;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const qint64 at = file.pos();
    file.seek(0);
    hash.addData(&file);
    file.seek(at);
    const QByteArray value = "sha-256=:" + hash.result().toBase64() + ':';
    cache.insert(key, value);
    return value;
}

// Copies `length` bytes from the file's current position to the socket a
// chunk at a time, topping the socket's buffer up only as it drains, so a
// download holds about two chunks in memory however large the file and however
// slowly the client reads. (QHttpServerResponder::write(QIODevice *) in Qt 6.4
// goes 512 bytes per event-loop turn and never waits for the socket.) The
// stream is the socket's child: a client that goes away ends it.
class FileStream final : public QObject {
public:
    static void start(QTcpSocket *socket, std::unique_ptr<QFile> file, qint64 length,
                      std::optional<MediaFault> fault = std::nullopt) {
        auto *stream = new FileStream(socket, std::move(file), length);
        stream->m_fault = fault;
        stream->pump();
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
        if (m_fault && m_fault->mode == MediaFault::Mode::drip) {
            drip();
            return;
        }
        while (m_left > 0 && queued() < kChunkBytes) {
            qint64 want = std::min(kChunkBytes, m_left);
            const bool cuts = m_fault && (m_fault->mode == MediaFault::Mode::drop ||
                                          m_fault->mode == MediaFault::Mode::stall);
            if (cuts && m_sent >= m_fault->afterBytes) {
                if (m_fault->mode == MediaFault::Mode::drop) {
                    // Sends what is queued, then closes: a body shorter than its length.
                    m_socket->disconnectFromHost();
                }
                m_left = 0;
                m_fault.reset();
                return; // a stall keeps the connection open and silent
            }
            if (cuts) want = std::min(want, m_fault->afterBytes - m_sent);
            QByteArray chunk = m_file->read(want);
            if (m_fault && m_fault->mode == MediaFault::Mode::flip && m_fault->afterBytes >= m_sent &&
                m_fault->afterBytes < m_sent + chunk.size()) {
                chunk[m_fault->afterBytes - m_sent] = char(chunk[m_fault->afterBytes - m_sent] ^ 0xff);
            }
            m_sent += chunk.size();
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

    // A slow server: a few bytes, then a pause, until the body is out.
    void drip() {
        if (m_dripping || m_left == 0) return;
        const QByteArray chunk = m_file->read(std::min(std::max<qint64>(1, m_fault->afterBytes), m_left));
        if (chunk.isEmpty()) {
            m_left = 0;
            m_socket->abort();
            return;
        }
        m_socket->write(chunk);
        m_left -= chunk.size();
        if (m_left == 0) {
            deleteLater();
            return;
        }
        m_dripping = true;
        QTimer::singleShot(20, this, [this] {
            m_dripping = false;
            drip();
        });
    }

    // What the socket has yet to send, before and after encryption.
    qint64 queued() const { return m_socket->bytesToWrite() + (m_tls ? m_tls->encryptedBytesToWrite() : 0); }

    QTcpSocket *m_socket;
    QSslSocket *m_tls;
    std::unique_ptr<QFile> m_file;
    qint64 m_left;
    qint64 m_sent = 0;
    bool m_dripping = false;
    std::optional<MediaFault> m_fault;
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

    const std::optional<MediaFault> fault =
        request.method() == QHttpServerRequest::Method::Get ? takeFault(relative) : std::nullopt;
    if (fault && fault->mode == MediaFault::Mode::status) {
        Headers extra;
        if (fault->retryAfter > 0) extra.append({QByteArrayLiteral("Retry-After"), QByteArray::number(fault->retryAfter)});
        extra.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")});
        logMediaRequest(relative, request, fault->status);
        writeResponse(responder, request, StatusCode(fault->status), extra, errorBody("scripted"));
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
    const MediaHeaders sent = mediaHeaders().value(relative);
    Headers headers{
        {QByteArrayLiteral("Content-Type"), mimeTypeFor(*file)},
        {QByteArrayLiteral("Accept-Ranges"), QByteArrayLiteral("bytes")},
    };
    if (sent.etag == MediaHeaders::Tag::strong) headers.append({QByteArrayLiteral("ETag"), etag});
    if (sent.etag == MediaHeaders::Tag::weak) headers.append({QByteArrayLiteral("ETag"), "W/" + etag});
    if (sent.lastModified) headers.append({QByteArrayLiteral("Last-Modified"), lastModified});
    if (sent.digest) headers.append({QByteArrayLiteral("Repr-Digest"), reprDigest(*media)});

    RangeDecision range;
    const QByteArray rangeHeader = headerValue(request, "Range");
    const QByteArray ifRange = headerValue(request, "If-Range");
    const bool rangesIgnored = fault && fault->mode == MediaFault::Mode::ignoreRange;
    if (!rangesIgnored && !rangeHeader.isEmpty() && (ifRange.isEmpty() || ifRangeMatches(ifRange, etag, lastModified)))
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
    logMediaRequest(relative, request, int(status));
    writeResponse(responder, request, status, headers, {}, length);
    if (body) FileStream::start(responder.socket(), std::move(media), length, fault);
}

} // namespace

void registerMediaRoutes(QHttpServer &server, EmulatorContext &context) {
    // The QUrl argument is only there because its converter matches "/" too; the
    // path is read from the request again, fully decoded.
    server.route(QStringLiteral("/media/<arg>"), QHttpServerRequest::Method::Get | QHttpServerRequest::Method::Head,
                 [&context](const QUrl &, const QHttpServerRequest &request, QHttpServerResponder &&responder) {
                     serveMedia(context, request, responder);
                 });
    // Test hook: {"file": relative path, "mode": "drop" | "stall" | "flip" |
    // "ignoreRange" | "status", "afterBytes", "status", "retryAfter", "times"}.
    server.route(QStringLiteral("/api/v1/_test/media-faults"), QHttpServerRequest::Method::Post,
                 [](const QHttpServerRequest &request) {
                     const auto body = json::tryParse(request.body().toStdString());
                     const auto file = body ? json::lenient<QString>(*body, "file") : std::nullopt;
                     const auto mode = body ? json::lenient<std::string>(*body, "mode") : std::nullopt;
                     static const std::pair<std::string_view, MediaFault::Mode> kModes[] = {
                         {"drop", MediaFault::Mode::drop},   {"stall", MediaFault::Mode::stall},
                         {"flip", MediaFault::Mode::flip},   {"ignoreRange", MediaFault::Mode::ignoreRange},
                         {"status", MediaFault::Mode::status}, {"drip", MediaFault::Mode::drip}};
                     std::optional<MediaFault::Mode> chosen;
                     for (const auto &[name, value] : kModes) {
                         if (mode && *mode == name) chosen = value;
                     }
                     if (!file || !chosen) return errorResponse(StatusCode::BadRequest, "VALIDATION_ERROR");
                     MediaFault fault;
                     fault.mode = *chosen;
                     fault.afterBytes = std::max<qint64>(0, json::lenient<std::int64_t>(*body, "afterBytes").value_or(0));
                     fault.status = json::lenient<int>(*body, "status").value_or(500);
                     fault.retryAfter = json::lenient<int>(*body, "retryAfter").value_or(0);
                     fault.times = std::max(1, json::lenient<int>(*body, "times").value_or(1));
                     mediaFaults()[*file].append(fault);
                     return QHttpServerResponse(StatusCode::NoContent);
                 });
    // Test hook: {"file": relative path, "etag": "strong" | "weak" | "none",
    // "lastModified": bool, "digest": bool}; absent keys keep the defaults
    // (a strong tag, the date and the digest). Kept until the faults are cleared.
    server.route(QStringLiteral("/api/v1/_test/media-headers"), QHttpServerRequest::Method::Post,
                 [](const QHttpServerRequest &request) {
                     const auto body = json::tryParse(request.body().toStdString());
                     const auto file = body ? json::lenient<QString>(*body, "file") : std::nullopt;
                     if (!file) return errorResponse(StatusCode::BadRequest, "VALIDATION_ERROR");
                     MediaHeaders headers;
                     const std::string tag = json::lenient<std::string>(*body, "etag").value_or("strong");
                     if (tag == "weak") headers.etag = MediaHeaders::Tag::weak;
                     else if (tag == "none") headers.etag = MediaHeaders::Tag::none;
                     else if (tag != "strong") return errorResponse(StatusCode::BadRequest, "VALIDATION_ERROR");
                     headers.lastModified = json::lenient<bool>(*body, "lastModified").value_or(true);
                     headers.digest = json::lenient<bool>(*body, "digest").value_or(true);
                     mediaHeaders().insert(*file, headers);
                     return QHttpServerResponse(StatusCode::NoContent);
                 });
    server.route(QStringLiteral("/api/v1/_test/media-requests"), QHttpServerRequest::Method::Get, [] {
        Json log = Json::array();
        for (const Json &entry : mediaRequests()) log.push_back(entry);
        return jsonResponse(Json{{"data", std::move(log)}});
    });
    server.route(QStringLiteral("/api/v1/_test/media-faults"), QHttpServerRequest::Method::Delete, [] {
        mediaFaults().clear();
        mediaHeaders().clear();
        mediaRequests().clear();
        return QHttpServerResponse(StatusCode::NoContent);
    });
}

} // namespace vel::emulator
